/*
 * Runs the host's commands by name, with JSON arguments or a raw body, and checks the kind of
 * reply and its value or error sentence. A fixture gives each test a new command set, blob store
 * and temporary folders. Desktop programs are replaced by small scripts found through PATH, which
 * write down the arguments they were started with. Those scripts run on their own after the
 * command has answered, so a test waits for the record before comparing it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "commands/commands.h"
#include "pv/version.h"
#include "test_support.h"

namespace pv {
namespace {

using nlohmann::json;

class CommandTest : public ::testing::Test {
 protected:
  // The second launch argument names a file that does not exist until a test writes it.
  CommandTest() { commands::addHostCommands(set_, blobs_, {"parvelo-pdf", startup_.string()}); }

  // Without a body the request carries a null one, so a command that takes raw bytes can tell the
  // two forms apart.
  Reply call(const std::string& name, json args = json::object(), SharedBytes body = nullptr) {
    return callNow(set_, name, Request{std::move(args), std::move(body)});
  }

  // A host command's failure reaches the page as its sentence alone: no engine kind.
  static void expectError(const Reply& reply, const std::string& message) {
    EXPECT_EQ(reply.kind, Reply::Kind::Error);
    EXPECT_EQ(reply.rejection(), json({{"message", message}}));
  }
  static void expectJson(const Reply& reply, const json& value) {
    // ASSERT leaves just this helper, so the calling test goes on after a reply of the wrong kind.
    ASSERT_EQ(reply.kind, Reply::Kind::Json) << reply.message;
    EXPECT_EQ(reply.value, value);
  }

  // A stand-in for a desktop program that records its arguments, one per line.
  std::filesystem::path fakeProgram(const std::string& name) {
    std::filesystem::create_directories(bin_.path());
    const auto script = bin_ / name;
    const auto record = bin_ / (name + ".args");
    // The record is written under a temporary name and then renamed, so a waiting test never reads
    // half of it. The script calls mv by its full path because PATH holds just the test's own
    // folder while it runs.
    test::writeText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".tmp'\n"
                            "/bin/mv '" + record.string() + ".tmp' '" + record.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    return record;
  }

  // The program runs detached, so its record appears a moment after the command answered.
  static std::string awaitRecord(const std::filesystem::path& record) {
    // Up to 100 rounds of 50 ms, so about 5 seconds at most.
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return test::readText(record);
  }

  // Must stay above startup_, whose initial value is built from it; members are initialized in the
  // order they are declared.
  test::TempFolder folder_;
  test::TempFolder bin_;
  std::filesystem::path startup_ = folder_ / "start.pdf";
  BlobStore blobs_;
  CommandSet set_;
};

TEST_F(CommandTest, ReadFileAnswersBytesOrItsSentence) {
  test::writeText(folder_ / "a.pdf", "%PDF-1.7");
  auto reply = call("read_file", {{"path", (folder_ / "a.pdf").string()}});
  ASSERT_EQ(reply.kind, Reply::Kind::Bytes);
  EXPECT_EQ(std::string(reply.bytes->begin(), reply.bytes->end()), "%PDF-1.7");

  // A folder and a missing file give the same sentence.
  for (const auto& path : {folder_.path(), folder_ / "missing.pdf"}) {
    expectError(call("read_file", {{"path", path.string()}}), "Could not read the file.");
  }
}

TEST_F(CommandTest, WriteFileTakesJsonArrayOrRawBody) {
  const auto target = folder_ / "out.pdf";
  // The numbers are byte values: 37, 80, 68 and 70 are the characters "%PDF".
  expectJson(call("write_file", {{"path", target.string()}, {"data", {37, 80, 68, 70}}}), nullptr);
  EXPECT_EQ(test::readText(target), "%PDF");

  // A raw body takes the place of the data argument. It is one byte shorter than the file already
  // there, so a write that did not replace the old contents would leave "rawF".
  auto body = std::make_shared<const Bytes>(Bytes{'r', 'a', 'w'});
  expectJson(call("write_file", {{"path", target.string()}}, body), nullptr);
  EXPECT_EQ(test::readText(target), "raw");

  // An empty list is valid data and leaves an empty file; leaving data out is an error.
  expectJson(call("write_file", {{"path", target.string()}, {"data", json::array()}}), nullptr);
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

TEST_F(CommandTest, WriteFileIntoMissingFolderFailsAndCreatesNothing) {
  const auto target = folder_ / "no-such-folder" / "out.pdf";
  expectError(call("write_file", {{"path", target.string()}, {"data", {1}}}),
              "Could not save the file.");
  // The missing parent folder must not be made along the way.
  EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
}

TEST_F(CommandTest, ArgumentsOfWrongShapeFailBeforeTheCommandRuns) {
  const auto target = folder_ / "never.pdf";
  // Each case is a missing argument or one of the wrong type or range. 256 is one more than a byte
  // holds, config_set wants its JSON as text and not as an object, and a blob's id is a number.
  const std::pair<std::string, json> cases[] = {
      {"read_file", json::object()},
      {"read_file", {{"path", 7}}},
      {"write_file", {{"path", target.string()}}},
      {"write_file", {{"path", target.string()}, {"data", {1, 256}}}},
      {"write_file", {{"path", target.string()}, {"data", {"1"}}}},
      {"write_file", {{"path", target.string()}, {"data", "bytes"}}},
      {"open_url", {{"url", true}}},
      {"config_set", {{"data", {{"railOpen", false}}}}},
      {"blob_get", {{"id", "1"}}},
  };
  for (const auto& [name, args] : cases) {
    auto reply = call(name, args);
    EXPECT_EQ(reply.kind, Reply::Kind::Error) << name << " " << args;
    // Checks just the start of the message, which names the command; what follows may differ from
    // case to case.
    EXPECT_TRUE(reply.message.starts_with("invalid args for command " + name)) << reply.message;
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  expectError(call("window_show"), "unknown command window_show");
}

TEST_F(CommandTest, PathExistsFollowsLinksAndNeverFails) {
  test::writeText(folder_ / "here", "");
  std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "dangling");
  expectJson(call("path_exists", {{"path", (folder_ / "here").string()}}), true);
  expectJson(call("path_exists", {{"path", folder_.path().string()}}), true);
  // The link itself exists, but the answer is about its target.
  expectJson(call("path_exists", {{"path", (folder_ / "dangling").string()}}), false);
  expectJson(call("path_exists", {{"path", ""}}), false);
}

TEST_F(CommandTest, OpenUrlAcceptsOnlyLowerCaseWebSchemes) {
  const auto record = fakeProgram("xdg-open");
  test::ScopedEnv path("PATH", bin_.path().string());
  // Upper case and a leading space are refused as they stand, not tidied up first.
  for (const char* url : {"HTTPS://example.com", "mailto:a@b.c", "file:///etc/passwd", "ftp://x",
                          " https://example.com", "javascript:alert(1)"}) {
    expectError(call("open_url", {{"url", url}}), "invalid url");
  }
  EXPECT_FALSE(std::filesystem::exists(record));
  // The script prints one argument per line, so the single line in the record shows that the space
  // did not split the address in two.
  expectJson(call("open_url", {{"url", "https://example.com/a b"}}), nullptr);
  EXPECT_EQ(awaitRecord(record), "https://example.com/a b\n");
}

TEST_F(CommandTest, OpenFamilyHandsPathsToTheDesktopAndReportsAMissingOpener) {
  const struct {
    const char* name;
    const char* failure;
  } cases[] = {
      {"open_path", "Could not open the file location."},
      {"open_file", "Could not open the file."},
  };
  for (const auto& c : cases) {
    {
      test::ScopedEnv path("PATH", (folder_ / "empty").string());
      expectError(call(c.name, {{"path", "/x"}}), c.failure);
    }
    const auto record = fakeProgram("xdg-open");
    test::ScopedEnv path("PATH", bin_.path().string());
    expectJson(call(c.name, {{"path", "/tmp/x y.pdf"}}), nullptr);
    EXPECT_EQ(awaitRecord(record), "/tmp/x y.pdf\n") << c.name;
    // Both rounds use the same record file, so a leftover from the first would satisfy the second
    // one's wait at once.
    std::filesystem::remove(record);
  }
}

TEST_F(CommandTest, RevealOfAMissingFileStillOpensItsFolder) {
  const auto record = fakeProgram("xdg-open");
  test::ScopedEnv path("PATH", bin_.path().string());
  // With no session bus address set, the request has to go through xdg-open, which is given the
  // parent folder in place of the file.
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  expectJson(call("reveal", {{"path", "/tmp/nowhere/missing.pdf"}}), nullptr);
  EXPECT_EQ(awaitRecord(record), "/tmp/nowhere\n");
}

TEST_F(CommandTest, DefaultAppsSettingsUsesTheDesktopsProgramOrFails) {
  {
    test::ScopedEnv path("PATH", (folder_ / "empty").string());
    expectError(call("open_default_apps_settings"), "Could not open System Settings.");
  }
  // This is the one program on PATH here, and it must be started with the page name
  // "default-apps".
  const auto record = fakeProgram("gnome-control-center");
  test::ScopedEnv path("PATH", bin_.path().string());
  expectJson(call("open_default_apps_settings"), nullptr);
  EXPECT_EQ(awaitRecord(record), "default-apps\n");
}

TEST_F(CommandTest, StartupFileIsReadAfreshAndStable) {
  // Answers null while the file is missing. Once it exists its path is given, and asking again
  // gives the same path, so the answer is not used up by reading it.
  expectJson(call("startup_file"), nullptr);
  test::writeText(startup_, "");
  expectJson(call("startup_file"), startup_.string());
  expectJson(call("startup_file"), startup_.string());
}

TEST_F(CommandTest, LaunchFilesWaitUntilThePageTakesThem) {
  LaunchInbox inbox;
  // Files added after this call still show up, so the command works on this very inbox, which must
  // live for as long as the command may be called.
  commands::addLaunchInboxCommand(set_, inbox);
  expectJson(call("launch_files_take"), nlohmann::json::array());
  inbox.add("/a.pdf");
  inbox.add("/b.pdf");
  expectJson(call("launch_files_take"), nlohmann::json::array({"/a.pdf", "/b.pdf"}));
  // Taking empties the inbox, so each file reaches the page once.
  expectJson(call("launch_files_take"), nlohmann::json::array());
}

TEST_F(CommandTest, ConfigRoundTripAndItsFailures) {
  test::ScopedEnv config("XDG_CONFIG_HOME", (folder_ / "config").string());
  // The settings travel as JSON text inside a string, not as a parsed object, and "{}" stands for
  // settings that were never saved.
  expectJson(call("config_get"), "{}");
  expectJson(call("config_set", {{"data", R"({"railOpen":false})"}}), nullptr);
  expectJson(call("config_get"), R"({"railOpen":false})");
  EXPECT_EQ(test::readText(folder_ / "config" / "com.parvelo.pdf" / "client.json"),
            R"({"railOpen":false})");

  // The configuration folder's parent is a plain file, so the folder cannot be made.
  test::writeText(folder_ / "blocked", "");
  test::ScopedEnv blocked("XDG_CONFIG_HOME", (folder_ / "blocked").string());
  expectError(call("config_set", {{"data", "{}"}}), "Could not save settings.");
  // Reading under the blocked folder still gives the empty settings and no error, and the text
  // saved earlier under the other folder does not come back.
  expectJson(call("config_get"), "{}");
}

TEST_F(CommandTest, AppBuildLabel) {
  // The text after the dot is literal, so the build must carry that same stamp for the test to
  // pass.
  expectJson(call("app_build"), "v" + std::string(pv::kVersion) + " \u00b7 3e78343 (2026-10-28)");
}

TEST_F(CommandTest, BlobsLiveFromReadOrPutUntilReleased) {
  test::writeText(folder_ / "doc.pdf", "%PDF-1.4 doc");
  auto opened = call("blob_read_path", {{"path", (folder_ / "doc.pdf").string()}});
  ASSERT_EQ(opened.kind, Reply::Kind::Json) << opened.message;
  // "%PDF-1.4 doc" is 8 characters, a space and 3 more, so 12 bytes.
  EXPECT_EQ(opened.value["size"], 12);
  const auto id = opened.value["id"];

  auto bytes = call("blob_get", {{"id", id}});
  ASSERT_EQ(bytes.kind, Reply::Kind::Bytes);
  EXPECT_EQ(std::string(bytes.bytes->begin(), bytes.bytes->end()), "%PDF-1.4 doc");

  // Writing a blob to a path does not use it up; it stays until it is released.
  expectJson(call("blob_write_path", {{"id", id}, {"path", (folder_ / "copy.pdf").string()}}),
             nullptr);
  EXPECT_EQ(test::readText(folder_ / "copy.pdf"), "%PDF-1.4 doc");

  auto put = call("blob_put", json::object(), std::make_shared<const Bytes>(Bytes{1, 2, 3}));
  ASSERT_EQ(put.kind, Reply::Kind::Json);
  EXPECT_NE(put.value["id"], id);
  EXPECT_EQ(put.value["size"], 3);

  expectJson(call("blob_release", {{"id", id}}), nullptr);
  // Releasing an id that is already gone succeeds and changes nothing.
  expectJson(call("blob_release", {{"id", id}}), nullptr);
  EXPECT_EQ(call("blob_get", {{"id", id}}).kind, Reply::Kind::Error);
  expectError(call("blob_write_path", {{"id", id}, {"path", (folder_ / "x.pdf").string()}}),
              "Could not save the file.");
  expectError(call("blob_read_path", {{"path", folder_.path().string()}}),
              "Could not read the file.");
  // Two blobs were made and one released, and the failed read of a folder added none, so just the
  // one from blob_put is left.
  EXPECT_EQ(blobs_.count(), 1u);
}

}  // namespace
}  // namespace pv
