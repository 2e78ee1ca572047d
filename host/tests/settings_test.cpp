/*
 * Exercises the settings code through environment variables and real files: where the client
 * settings and the install identity are kept, what is read back when their files are missing,
 * damaged or replaced by links, and which addresses the page is given. Each test points the
 * variables it needs at values of its own with ScopedEnv, which puts the old ones back at the end
 * of its scope. A temporary folder therefore has to be declared before the variable that names it.
 */
#include <gtest/gtest.h>

#include <regex>

#include "commands/commands.h"
#include "settings/client_settings.h"
#include "settings/endpoints.h"
#include "settings/install_identity.h"
#include "test_support.h"

namespace pv {
namespace {

// A lower-case version 4 UUID: the third group starts with 4 for the version and the fourth with
// 8, 9, a or b for the variant, as in 1b4e28ba-2fa1-41d2-883f-0016d3cca427.
const std::regex kUuidV4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

TEST(ClientSettings, FolderFollowsXdgConfigHomeElseHome) {
  test::ScopedEnv home("HOME", "/home/someone");
  {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(settings::configFolder(), std::filesystem::path("/cfg/com.parvelo.pdf"));
  }
  // Unset on purpose, since a value from the session that runs the tests would win over HOME.
  test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(settings::configFolder(), std::filesystem::path("/home/someone/.config/com.parvelo.pdf"));
  // Destroyed before `home`, so HOME goes back to "/home/someone" first and to its real value
  // after that.
  test::ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(settings::configFolder(), std::nullopt);
  EXPECT_EQ(settings::readClientSettingsText(), "{}");
}

TEST(ClientSettings, TextIsStoredUnchangedAndBadTextReadsEmpty) {
  test::TempFolder folder;
  test::ScopedEnv xdg("XDG_CONFIG_HOME", folder.path().string());
  // The keys are not in alphabetical order, so a round trip through nlohmann::json, which sorts
  // them, would show up as a difference.
  const std::string text = R"({"recents":[],"unknownKey":1,"thumbsOpen":false})";
  ASSERT_TRUE(settings::writeClientSettingsText(text));
  EXPECT_EQ(settings::readClientSettingsText(), text);
  // The byte 0xff never occurs in UTF-8, so the whole text is given up and reads as an empty
  // object.
  test::writeText(folder / "com.parvelo.pdf" / "client.json", "\xff\xfe not utf-8");
  EXPECT_EQ(settings::readClientSettingsText(), "{}");
}

// Members are built in this order: the folder, the variable that points at it, then the path.
// Nothing is created at file_, so each test decides what installId() finds there.
class InstallIdentity : public ::testing::Test {
 protected:
  test::TempFolder state_;
  test::ScopedEnv env_{"XDG_STATE_HOME", state_.path().string()};
  std::filesystem::path file_ = state_ / "com.parvelo.pdf" / "install-id";
};

TEST_F(InstallIdentity, MadeLazilyInTheUsersStateFolderAndKept) {
  EXPECT_FALSE(std::filesystem::exists(file_));
  const auto id = settings::installId();
  EXPECT_TRUE(std::regex_match(id, kUuidV4)) << id;
  EXPECT_EQ(test::readText(file_), id);  // no line end
  EXPECT_EQ(std::filesystem::status(file_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(settings::installId(), id);
}

TEST_F(InstallIdentity, StoredValueIsTrimmedAndAnythingButAUuidIsReplaced) {
  std::filesystem::create_directories(file_.parent_path());
  test::writeText(file_, "1b4e28ba-2fa1-41d2-883f-0016d3cca427\n");
  EXPECT_EQ(settings::installId(), "1b4e28ba-2fa1-41d2-883f-0016d3cca427");

  // Each value fails in its own way: blank, other text, one character too many, a UUID only on the
  // second line, and a UUID padded to 336 characters. The padded one may not just be trimmed on
  // reading, because the file must afterwards hold exactly the returned id.
  for (const std::string& stored : std::vector<std::string>{
           "   \n ", "not an identity", "1b4e28ba-2fa1-41d2-883f-0016d3cca427x",
        "password=hunter2\n1b4e28ba-2fa1-41d2-883f-0016d3cca427",
        "1b4e28ba-2fa1-41d2-883f-0016d3cca427" + std::string(300, ' ')}) {
    test::writeText(file_, stored);
    const auto fresh = settings::installId();
    EXPECT_TRUE(std::regex_match(fresh, kUuidV4)) << fresh;
    EXPECT_EQ(test::readText(file_), fresh);
  }
}

// A link planted at the identity's place must neither leak the file it names through the ping
// nor get that file overwritten.
TEST_F(InstallIdentity, ALinkIsNeitherReadNorWrittenThrough) {
  std::filesystem::create_directories(file_.parent_path());
  // The first target would pass as a stored identity if the link were followed for reading; the
  // empty one would be filled in if it were followed for writing.
  for (const std::string target : {"1b4e28ba-2fa1-41d2-883f-0016d3cca427", ""}) {
    test::TempFolder elsewhere;
    test::writeText(elsewhere / "secret", target);
    // The first round leaves a regular file here, and create_symlink fails when the name is taken.
    std::filesystem::remove(file_);
    std::filesystem::create_symlink(elsewhere / "secret", file_);

    const auto id = settings::installId();
    EXPECT_TRUE(std::regex_match(id, kUuidV4)) << id;
    EXPECT_NE(id, target);
    EXPECT_EQ(test::readText(elsewhere / "secret"), target);
    EXPECT_FALSE(std::filesystem::is_symlink(file_));
    EXPECT_EQ(test::readText(file_), id);
  }
}

TEST(InstallIdentityFolder, IsTheStateHomeElseHomeNeverTheTemporaryFolder) {
  test::ScopedEnv tmp("TMPDIR", "/tmp");
  test::ScopedEnv home("HOME", "/home/someone");
  {
    test::ScopedEnv state("XDG_STATE_HOME", "/state");
    EXPECT_EQ(settings::installIdPath(), std::filesystem::path("/state/com.parvelo.pdf/install-id"));
  }
  // XDG paths have to be absolute, so "state" is ignored and HOME decides.
  test::ScopedEnv relative("XDG_STATE_HOME", "state");
  EXPECT_EQ(settings::installIdPath(),
            std::filesystem::path("/home/someone/.local/state/com.parvelo.pdf/install-id"));
  test::ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(settings::installIdPath(), std::nullopt);
  EXPECT_TRUE(std::regex_match(settings::installId(), kUuidV4));
}

TEST(InstallIdentityUnstorable, IsStillAnswered) {
  test::TempFolder folder;
  test::writeText(folder / "file", "");
  // No folder can be made below a regular file, so the id cannot be stored, yet the caller still
  // gets a valid one.
  test::ScopedEnv state("XDG_STATE_HOME", (folder / "file").string());  // a file, not a folder
  EXPECT_TRUE(std::regex_match(settings::installId(), kUuidV4));
}

// The page takes its addresses from the host alone, so one setting moves the app and the page
// together.
TEST(Endpoints, ThePageIsToldTheConfiguredApiBaseAndWebOrigin) {
  struct Case {
    std::optional<std::string> api, web;
    nlohmann::json answer;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt,
       {{"apiBase", "https://api.parvelo.com/api"}, {"webOrigin", "https://parvelo.com"}}},
      {"http://127.0.0.1:8123/api/", "http://127.0.0.1:8124",
       {{"apiBase", "http://127.0.0.1:8123/api"}, {"webOrigin", "http://127.0.0.1:8124"}}},
      {"https://api.example.com/api", "http://localhost:8124",
       {{"apiBase", "https://api.example.com/api"}, {"webOrigin", "http://localhost:8124"}}},
      // The token and typed passwords never travel in the clear to another machine.
      {"http://api.example.com/api", "http://example.com",
       {{"apiBase", "https://api.parvelo.com/api"}, {"webOrigin", "https://parvelo.com"}}},
  };
  for (const auto& c : cases) {
    test::ScopedEnv api("PV_API_BASE", c.api);
    test::ScopedEnv web("PV_WEB_ORIGIN", c.web);
    CommandSet set;
    // The environment is read at this call, so both variables of the row must be set before it.
    commands::addEndpointCommand(set, settings::endpointsFromEnvironment());
    const auto reply = callNow(set, "app_endpoints", {});
    ASSERT_EQ(reply.kind, Reply::Kind::Json) << reply.message;
    EXPECT_EQ(reply.value, c.answer);
  }
}

}  // namespace
}  // namespace pv
