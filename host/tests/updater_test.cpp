/*
 * Tests the updater from its parts up to whole runs: version order, feed parsing, minisign
 * signatures, swapping the executable, restarting, and last the update commands against a loopback
 * HTTP server. MinisignTestKey signs the packages, the Install fixture gives them straight to
 * installPackage(), and UpdateFromServer publishes a feed with a package and drives update_check
 * and then update_install. That order counts, since update_install accepts only what a check on
 * the same CommandSet offered. The refusal tests look at the reported cause and also at the target
 * file, which must keep its old content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <mutex>
#include <random>

#include "commands/command_set.h"
#include "common/files.h"
#include "loopback_http_server.h"
#include "minisign_signer.h"
#include "test_support.h"
#include "updater/install.h"
#include "updater/minisign.h"
#include "updater/restart.h"
#include "updater/update_feed.h"
#include "updater/updater.h"
#include "updater/updater_commands.h"
#include "updater/version.h"

namespace pv {
namespace {

using nlohmann::json;
using updater::InstallOutcome;

// The standard fixes what mt19937 yields for a seed, so the same size and seed give the same bytes
// in each run and a failure can be repeated. Each number is cut to its low eight bits.
Bytes randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The files in a folder, to see that nothing was left behind.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so the names are sorted to be compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Null means the check worked and found nothing newer; a failed check answers with an error
// instead. The function returns void because ASSERT_EQ needs that, and a failed assertion leaves
// this helper, not the test that called it.
void expectNoOffer(const CommandSet& set) {
  const auto reply = callNow(set, "update_check", {});
  ASSERT_EQ(reply.kind, Reply::Kind::Json) << reply.message;
  EXPECT_TRUE(reply.value.is_null()) << reply.value;
}

// ---- versions ----

struct NewerCase {
  const char* candidate;
  const char* current;
  bool newer;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without it
// the struct would be printed as raw bytes.
void PrintTo(const NewerCase& c, std::ostream* out) {
  *out << '"' << c.candidate << "\" against \"" << c.current << '"';
}

class VersionOrder : public ::testing::TestWithParam<NewerCase> {};

TEST_P(VersionOrder, OffersOnlyAStrictlyNewerVersion) {
  const auto& c = GetParam();
  EXPECT_EQ(updater::isNewer(c.candidate, c.current), c.newer)
      << c.candidate << " against " << c.current;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    ::testing::Values(NewerCase{"1.3.0", "1.2.8", true}, NewerCase{"1.2.9", "1.2.8", true},
                      NewerCase{"2.0.0", "1.99.99", true}, NewerCase{"1.2.10", "1.2.9", true},
                      NewerCase{"1.10.0", "1.9.9", true}, NewerCase{"1.2.8", "1.2.8", false},
                      NewerCase{"1.2.7", "1.2.8", false}, NewerCase{"1.1.99", "1.2.8", false},
                      NewerCase{"0.9.0", "1.2.8", false},
                      // pre-releases
                      NewerCase{"1.3.0-beta.1", "1.2.8", true},
                      NewerCase{"1.2.8-rc.1", "1.2.8", false},
                      NewerCase{"1.2.8", "1.2.8-rc.1", true},
                      NewerCase{"1.2.9-rc.2", "1.2.9-rc.1", true},
                      // build metadata never orders
                      NewerCase{"1.2.8+build.7", "1.2.8", false},
                      NewerCase{"1.2.9+build.1", "1.2.8+build.9", true},
                      // a leading "v" is read as the same version
                      NewerCase{"v1.3.0", "1.2.8", true}, NewerCase{"v1.2.8", "1.2.8", false},
                      // not versions: never an offer
                      NewerCase{"1.3", "1.2.8", false}, NewerCase{"1.3.0.1", "1.2.8", false},
                      NewerCase{"01.3.0", "1.2.8", false}, NewerCase{"1.03.0", "1.2.8", false},
                      NewerCase{"1.3.0-", "1.2.8", false}, NewerCase{"1.3.0-01", "1.2.8", false},
                      NewerCase{"1.3.0-beta..1", "1.2.8", false},
                      NewerCase{"1.3.0+", "1.2.8", false}, NewerCase{"1.3.x", "1.2.8", false},
                      NewerCase{" 1.3.0", "1.2.8", false}, NewerCase{"-1.3.0", "1.2.8", false},
                      NewerCase{"latest", "1.2.8", false}, NewerCase{"", "1.2.8", false},
                      NewerCase{"99999999999999999999.0.0", "1.2.8", false},
                      NewerCase{"1.3.0", "not a version", false}));

TEST(VersionPrecedence, FollowsTheSemanticVersioningOrder) {
  // Each one outranks all before it.
  const std::vector<std::string> ordered = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1",   "1.0.0",            "1.0.1",      "1.1.0",
      "2.0.0"};
  // Compares each of the 11 versions with each other and with itself, 121 pairs, so the result
  // must also turn round when the arguments do. In the list, beta.2 before beta.11 shows numeric
  // identifiers comparing as numbers, and alpha.1 before alpha.beta shows numbers ranking below
  // words.
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const auto a = updater::parseVersion(ordered[i]);
    ASSERT_TRUE(a) << ordered[i];
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      const auto b = updater::parseVersion(ordered[j]);
      const int expected = i < j ? -1 : (i == j ? 0 : 1);
      EXPECT_EQ(updater::compareVersions(*a, *b), expected) << ordered[i] << " vs " << ordered[j];
    }
  }
  // The "v" is dropped, the pre-release is split at its dots, and the build text after the plus
  // stays in one piece.
  const auto parsed = updater::parseVersion("v12.0.3-rc.1+abc.5");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->major, 12u);
  EXPECT_EQ(parsed->minor, 0u);
  EXPECT_EQ(parsed->patch, 3u);
  EXPECT_EQ(parsed->preRelease, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(parsed->build, "abc.5");
}

// ---- the feed ----

const char* kSignatureText = "untrusted comment: x\nRUQ=\ntrusted comment: y\nAA==\n";

// A complete, valid feed from which the tests remove or replace one part at a time. The darwin
// entry has another url and signature, so reading the wrong platform's entry would show.
json feedJson(const std::string& version = "1.3.0") {
  return {{"version", version},
          {"notes", "Faster rendering."},
          {"pub_date", "2026-11-02T09:00:00Z"},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://dl.example.test/pdf/1.3.0/parvelo-pdf"},
                              {"signature", kSignatureText}}},
            {"darwin-x86_64", {{"url", "https://dl.example.test/pdf/1.3.0/mac.tar.gz"},
                               {"signature", "other"}}}}}};
}

TEST(UpdateFeed, ReadsThisPlatformsEntry) {
  const auto text = feedJson().dump();
  const auto release = updater::parseFeed(text, updater::kPlatform);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.3.0");
  EXPECT_EQ(release->notes, "Faster rendering.");
  EXPECT_EQ(release->date, "2026-11-02T09:00:00Z");
  EXPECT_EQ(release->url, "https://dl.example.test/pdf/1.3.0/parvelo-pdf");
  EXPECT_EQ(release->signature, kSignatureText);
  EXPECT_EQ(release->rawJson, text);
  EXPECT_EQ(updater::feedAddress("https://dl.example.test"),
            "https://dl.example.test/dl/pdf/latest.json");
}

TEST(UpdateFeed, NotesAndDateMayBeMissing) {
  auto feed = feedJson();
  feed.erase("notes");
  feed.erase("pub_date");
  const auto release = updater::parseFeed(feed.dump(), updater::kPlatform);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->notes, "");
  // A missing date stays unset, while missing notes become empty text.
  EXPECT_FALSE(release->date);
}

// `cause` is only a part of the expected reason and is searched for in the full one. `name`
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BadFeed {
  const char* name;
  std::string text;
  const char* cause;
};

void PrintTo(const BadFeed& c, std::ostream* out) { *out << c.name; }

class UpdateFeedRefusal : public ::testing::TestWithParam<BadFeed> {};

TEST_P(UpdateFeedRefusal, GivesNothingAndSaysWhy) {
  std::string cause;
  EXPECT_FALSE(updater::parseFeed(GetParam().text, updater::kPlatform, &cause));
  EXPECT_NE(cause.find(GetParam().cause), std::string::npos) << cause;
}

json without(json feed, const std::string& key) {
  feed.erase(key);
  return feed;
}
// Replaces the whole entry instead of merging into it, so a field left out of `entry` is really
// absent from the feed.
json withEntry(json entry) {
  auto feed = feedJson();
  feed["platforms"]["linux-x86_64"] = std::move(entry);
  return feed;
}

// "[]" is valid JSON and still refused, as the feed must be an object. NumericVersion has no entry
// for this platform either, yet expects "no version", so the version is judged before the
// platforms. The function at the end names each test after its row instead of by a bare index.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFeedRefusal,
    ::testing::Values(
        BadFeed{"NotJson", "<html>gateway timeout</html>", "not a JSON object"},
        BadFeed{"Array", "[]", "not a JSON object"},
        BadFeed{"NoVersion", without(feedJson(), "version").dump(), "no version"},
        BadFeed{"NumericVersion", json{{"version", 13}, {"platforms", json::object()}}.dump(),
                "no version"},
        BadFeed{"BadVersion", feedJson("1.3").dump(), "not a semantic version"},
        BadFeed{"NotesNotText", [] { auto f = feedJson(); f["notes"] = 1; return f.dump(); }(),
                "notes"},
        BadFeed{"NoPlatforms", without(feedJson(), "platforms").dump(), "no platforms"},
        BadFeed{"OtherPlatformsOnly",
                [] {
                  auto f = feedJson();
                  f["platforms"].erase("linux-x86_64");
                  return f.dump();
                }(),
                "no entry for linux-x86_64"},
        BadFeed{"NoUrl", withEntry({{"signature", "s"}}).dump(), "no http(s) url"},
        BadFeed{"FileUrl", withEntry({{"url", "file:///etc/passwd"}, {"signature", "s"}}).dump(),
                "no http(s) url"},
        BadFeed{"NoSignature", withEntry({{"url", "https://dl.example.test/p"}}).dump(),
                "no signature"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- signatures ----

TEST(Minisign, VerifiesBothSignatureFormsOfTheRightKey) {
  test::MinisignTestKey signer;
  const auto key = updater::parsePublicKey(signer.publicKeyBase64());
  ASSERT_TRUE(key);
  const auto package = randomBytes(100'000, 1);
  // The prehashed form signs the BLAKE2b-512 hash of the package and the legacy form the package
  // itself. The verifier is not told which one it gets and has to go by the "ED" or "Ed" that
  // starts the signature line's data.
  for (bool prehashed : {true, false}) {
    std::string cause;
    EXPECT_TRUE(updater::verifySignature(package, signer.sign(package, prehashed), *key, &cause))
        << (prehashed ? "prehashed: " : "legacy: ") << cause;
  }
  // Windows line ends in the signature file change nothing.
  auto signature = signer.sign(package);
  std::string crlf;
  for (char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(updater::verifySignature(package, crlf, *key));
}

TEST(Minisign, RefusesAPackageWithOneBitFlipped) {
  test::MinisignTestKey signer;
  const auto key = updater::parsePublicKey(signer.publicKeyBase64());
  ASSERT_TRUE(key);
  const auto package = randomBytes(100'000, 2);
  for (bool prehashed : {true, false}) {
    const auto signature = signer.sign(package, prehashed);
    // The first, a middle and the last byte, so a verifier that covered only part of the package
    // would be caught.
    for (std::size_t at : {std::size_t{0}, package.size() / 2, package.size() - 1}) {
      auto tampered = package;
      tampered[at] ^= 0x01;
      std::string cause;
      EXPECT_FALSE(updater::verifySignature(tampered, signature, *key, &cause)) << at;
      EXPECT_EQ(cause, "the signature does not match the data");
    }
    // The signed bytes are all still there in their places, so only the added length can give this
    // one away.
    auto longer = package;
    longer.push_back(0);
    EXPECT_FALSE(updater::verifySignature(longer, signature, *key));
  }
}

TEST(Minisign, RefusesAnotherKey) {
  test::MinisignTestKey trusted;
  test::MinisignTestKey stranger;
  const auto key = updater::parsePublicKey(trusted.publicKeyBase64());
  ASSERT_TRUE(key);
  const auto package = randomBytes(5000, 3);
  std::string cause;
  // The two keys got random ids of their own, so this refusal comes from comparing ids. The case
  // below makes the ids equal and leaves it to the signature itself.
  EXPECT_FALSE(updater::verifySignature(package, stranger.sign(package), *key, &cause));
  EXPECT_EQ(cause, "the signature was made with another key");

  // A stranger who copies the trusted key id still cannot sign.
  stranger.setKeyId(trusted.keyId());
  EXPECT_FALSE(updater::verifySignature(package, stranger.sign(package), *key, &cause));
  EXPECT_EQ(cause, "the signature does not match the data");
}

// Replaces line `index` of a signature file.
std::string withLine(const std::string& file, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    auto end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  lines.at(index) = line;
  std::string joined;
  for (const auto& l : lines) joined += l + "\n";
  return joined;
}

TEST(Minisign, RefusesAChangedTrustedCommentOrGlobalSignature) {
  test::MinisignTestKey signer;
  const auto key = updater::parsePublicKey(signer.publicKeyBase64());
  ASSERT_TRUE(key);
  const auto package = bytesOf("the new executable");
  const auto signature = signer.sign(package, true, "timestamp:1\tfile:parvelo-pdf\tversion:1.3.0");
  ASSERT_TRUE(updater::verifySignature(package, signature, *key));

  std::string cause;
  // The global signature covers the signature bytes followed by the trusted comment. With another
  // comment the package's own signature still matches, so only the global one can refuse this
  // file.
  EXPECT_FALSE(updater::verifySignature(
      package,
      withLine(signature, 2, "trusted comment: timestamp:1\tfile:parvelo-pdf\tversion:9.9.9"),
      *key, &cause));
  EXPECT_EQ(cause, "the trusted comment's signature does not verify");

  // A global signature taken from another, valid signature by the same key.
  const auto other = signer.sign(package, true, "something else");
  // The file ends with a newline at size - 1, so the search starts one before it and finds the
  // newline ahead of the last line; adding 1 gives that line's start. The final newline is then
  // dropped, because withLine() adds its own.
  auto otherGlobal = other.substr(other.rfind('\n', other.size() - 2) + 1);
  otherGlobal.pop_back();
  // Ed25519 signing is deterministic, so both files carry the same package signature and differ
  // only in the comment. The borrowed global signature is therefore genuine but vouches for
  // "something else".
  EXPECT_FALSE(
      updater::verifySignature(package, withLine(signature, 3, otherGlobal), *key, &cause));
  EXPECT_EQ(cause, "the trusted comment's signature does not verify");
}

TEST(Minisign, RefusesMalformedSignatureFiles) {
  test::MinisignTestKey signer;
  const auto key = updater::parsePublicKey(signer.publicKeyBase64());
  ASSERT_TRUE(key);
  const auto package = bytesOf("data");
  const auto good = signer.sign(package);
  // The signature line with its algorithm changed from "ED" to "Ez".
  auto line = good.substr(good.find('\n') + 1);
  line = line.substr(0, line.find('\n'));
  // Room to spare: the line decodes to 74 bytes, 2 for the algorithm, 8 for the key id and 64 for
  // the signature. It is cut to the decoded length afterwards.
  std::string raw(80, '\0');
  std::size_t rawLength = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), line.data(),
                              line.size(), nullptr, &rawLength, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  raw.resize(rawLength);
  // Only the algorithm's second letter changes. Key id and signature stay as they were, so the
  // algorithm is the one thing left to object to.
  raw[1] = 'z';
  const auto unknownAlgorithm = withLine(good, 1, test::MinisignTestKey::base64(raw));

  // The shortened signature line is still valid base64: 74 bytes encode to 100 characters, and the
  // first 96 decode to 72 bytes, two too few. In the same way "AAAA" decodes cleanly, but to 3
  // bytes where the global signature needs 64. Both must be refused for their length.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not a minisign signature file"},
      {"just some text", "not a minisign signature file"},
      {withLine(good, 0, "comment: missing the untrusted prefix"), "not a minisign signature file"},
      {withLine(good, 2, "comment: missing the trusted prefix"), "not a minisign signature file"},
      {withLine(good, 1, "not base64!"), "malformed"},
      {withLine(good, 1, line.substr(0, line.size() - 4)), "malformed"},
      {withLine(good, 3, "AAAA"), "malformed"},
      {unknownAlgorithm, "unknown algorithm"},
  };
  for (const auto& [file, expected] : cases) {
    std::string cause;
    EXPECT_FALSE(updater::verifySignature(package, file, *key, &cause)) << file;
    EXPECT_NE(cause.find(expected), std::string::npos) << file << " → " << cause;
  }
}

// Made once with the minisign tool (0.11): `minisign -G`, then `minisign -S` (prehashed) and
// `minisign -S -l` (legacy) over kToolMessage, to keep this reader in step with the real tool.
constexpr std::string_view kToolPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0U3MjVGNTUzQ0QwNDM1QwpS"
    "V1JjUTlBOFZWOXlmbGNtQlc0MXdkZzNvejBMamxXN0pKczNLUm1MaVlNRXFQdklmMFMxbHQrOAo=";
constexpr std::string_view kToolMessage = "Parvelo test package\n";
constexpr std::string_view kToolPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RURcQ9A8VV9yfnc0a8caHc3OT7UgfRvzmyhlRwBeFaVaVjeoKKjisCKyM6OR7oKjRPSSqu4MSTMf"
    "S52obiILlwlIeniX7mRh6AQ=\n"
    "trusted comment: release 9.9.9\n"
    "upT0OXnO0q/z0zHzpDOC3djCpyg3fp7fbB4qEVjwE1Y81C/G4MjzfLDdLg23D3rj2kCrw1xF9JLeHmpThjAGCg==\n";
constexpr std::string_view kToolLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWRcQ9A8VV9yfklqaXnCoOh+PkWwsJ+QmgITXd5U28FUoxuEOSCQS+wXoz4VJ/tBHYMRtzMsnOKy"
    "WiaH7tKgSg4lA2Tkn12l9QE=\n"
    "trusted comment: legacy release\n"
    "up0nuuzPni2t8unRcseqmICVAh5KbflH+34YBvwcnrCf0b+nVauixckQ8uaJw4cXxNEKldIOIR9EQttqeapTDw==\n";

TEST(Minisign, AcceptsWhatTheMinisignToolWrites) {
  // The other tests sign with MinisignTestKey. If that class and the verifier misread the format
  // in the same way, those tests would still pass, while these fixed signatures would not.
  std::string cause;
  const auto key = updater::parsePublicKey(kToolPublicKey, &cause);
  ASSERT_TRUE(key) << cause;
  const auto message = bytesOf(kToolMessage);
  EXPECT_TRUE(updater::verifySignature(message, kToolPrehashed, *key, &cause)) << cause;
  EXPECT_TRUE(updater::verifySignature(message, kToolLegacy, *key, &cause)) << cause;
  // One added "!" is enough: both tool signatures have to fail for it, in the prehashed and in the
  // legacy form.
  const auto other = bytesOf("Parvelo test package!\n");
  EXPECT_FALSE(updater::verifySignature(other, kToolPrehashed, *key));
  EXPECT_FALSE(updater::verifySignature(other, kToolLegacy, *key));
}

TEST(Minisign, TheBuiltInKeyIsAPublicKeyFile) {
  // The length follows from the file's form: a comment line of 55 characters with a 16-digit id, a
  // key line of 56, and two newlines make 113 bytes, which base64 turns into 38 groups of 4, or
  // 152 characters.
  EXPECT_EQ(updater::builtInPublicKey().size(), 152u);
  std::string cause;
  EXPECT_TRUE(updater::parsePublicKey(updater::builtInPublicKey(), &cause)) << cause;
}

TEST(Minisign, RefusesKeySettingsThatAreNotPublicKeyFiles) {
  test::MinisignTestKey signer;
  const auto file = signer.publicKeyFile();
  // The text after the first newline without the closing one. With the newline at 55 in a file of
  // 113 bytes, that is 56 characters from position 56.
  const auto keyLine = file.substr(file.find('\n') + 1, file.size() - file.find('\n') - 2);
  // "RW…" is the base64 of "Ed…"; "FW…" starts with another byte.
  const std::string wrongAlgorithm = "untrusted comment: x\nF" + keyLine.substr(1) + "\n";

  // The settings fail at successive layers: the outer base64, the two lines of the file, the
  // length of the decoded key, and its algorithm. "AAAA" decodes to 3 bytes where 42 are needed: 2
  // for the algorithm, 8 for the key id and 32 for the key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not base64 at all!", "not base64"},
      {test::MinisignTestKey::base64(keyLine), "no untrusted comment line and key line"},
      {test::MinisignTestKey::base64("untrusted comment: x\nAAAA\n"), "42-byte"},
      {test::MinisignTestKey::base64(wrongAlgorithm), "not an Ed25519"},
  };
  for (const auto& [setting, expected] : cases) {
    std::string cause;
    EXPECT_FALSE(updater::parsePublicKey(setting, &cause)) << setting;
    EXPECT_NE(cause.find(expected), std::string::npos) << setting << " → " << cause;
  }
}

// ---- installing ----

class Install : public ::testing::Test {
 protected:
  // Runs after all members are built, so target_ already names a path inside folder_ and signer_
  // has its key. Each test starts with an old executable in place, which shows whether a swap took
  // place.
  Install() {
    test::writeText(target_, "old executable");
    ::chmod(target_.c_str(), 0755);
    key_ = *updater::parsePublicKey(signer_.publicKeyBase64());
  }

  // Signs as a release of 1.3.0 would be.
  std::string sign(ByteView package) const { return signer_.sign(package, true, kVouched); }

  // Handed both to the signer as the trusted comment and to installPackage() as the text it must
  // find there. It ties a signature to one program, version and platform.
  static constexpr std::string_view kVouched = "parvelo-pdf 1.3.0 linux-x86_64";
  test::MinisignTestKey signer_;
  updater::PublicKey key_;
  test::TempFolder folder_;
  std::filesystem::path target_ = folder_ / "parvelo-pdf";
};

TEST_F(Install, SwapsInTheVerifiedPackageAsAnExecutable) {
  const auto package = randomBytes(300'000, 4);
  std::string cause;
  ASSERT_EQ(updater::installPackage(package, sign(package), key_, kVouched, target_, &cause),
            InstallOutcome::Installed)
      << cause;
  EXPECT_EQ(*files::readAll(target_), package);
  struct stat info {};
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so nothing
  // beyond 0755 may be set.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // The target alone: no temporary file may stay behind next to it.
  EXPECT_EQ(listing(folder_.path()), std::vector<std::string>{"parvelo-pdf"});
}

TEST_F(Install, ReplacesTheFileRatherThanWritingIntoIt) {
  // A process still running the old executable keeps its own, unchanged image.
  const auto holder = std::filesystem::path(folder_ / "running");
  // The link is a second name for the old file's inode, much as a running process keeps hold of
  // it. Putting a new file at target_ leaves that inode alone, whereas writing into target_ would
  // change what both names show.
  std::filesystem::create_hard_link(target_, holder);
  const auto package = bytesOf("new executable");
  ASSERT_EQ(updater::installPackage(package, sign(package), key_, kVouched, target_),
            InstallOutcome::Installed);
  EXPECT_EQ(test::readText(target_), "new executable");
  EXPECT_EQ(test::readText(holder), "old executable");
}

TEST_F(Install, RefusesWhatDoesNotVerifyAndLeavesEverythingAsItWas) {
  auto package = randomBytes(50'000, 5);
  const auto signature = sign(package);
  package[1234] ^= 0x80;
  test::MinisignTestKey stranger;
  const auto strangers = randomBytes(50'000, 6);

  // An older build's package, properly signed but for its own version, must not pass as 1.3.0;
  // nor may one whose comment names no version at all.
  const auto older = randomBytes(50'000, 7);
  // The first pair has a changed byte and the second the wrong key with the right comment. The
  // other three are properly signed by the right key, so only the comparison of their trusted
  // comment with kVouched can refuse them: another version, another platform, and a comment that
  // names neither.
  for (const auto& [bytes, sig] :
       {std::pair{package, signature},
        std::pair{strangers, stranger.sign(strangers, true, kVouched)},
        std::pair{older, signer_.sign(older, true, "parvelo-pdf 1.2.5 linux-x86_64")},
        std::pair{older, signer_.sign(older, true, "parvelo-pdf 1.3.0 macos-x86_64")},
        std::pair{older, signer_.sign(older)}}) {
    std::string cause;
    EXPECT_EQ(updater::installPackage(bytes, sig, key_, kVouched, target_, &cause),
              InstallOutcome::NotVerified);
    EXPECT_FALSE(cause.empty());
    EXPECT_EQ(test::readText(target_), "old executable");
    EXPECT_EQ(listing(folder_.path()), std::vector<std::string>{"parvelo-pdf"});
  }
}

TEST_F(Install, AFailedSwapLeavesTheTargetAndNoTemporaryFile) {
  // Renaming a file over a folder that holds something fails after the package was written.
  const auto blocked = folder_ / "blocked";
  std::filesystem::create_directories(blocked);
  test::writeText(blocked / "keep", "kept");
  const auto package = bytesOf("new executable");
  std::string cause;
  EXPECT_EQ(updater::installPackage(package, sign(package), key_, kVouched, blocked, &cause),
            InstallOutcome::Failed);
  // The signature is good, so the install gets as far as the swap, and the cause must name that
  // step.
  EXPECT_NE(cause.find("replace"), std::string::npos) << cause;
  EXPECT_EQ(test::readText(blocked / "keep"), "kept");
  EXPECT_EQ(listing(folder_.path()), (std::vector<std::string>{"blocked", "parvelo-pdf"}));

  // A folder that does not exist: nothing can be written at all.
  EXPECT_EQ(updater::installPackage(package, sign(package), key_, kVouched,
                                    folder_ / "missing" / "parvelo-pdf", &cause),
            InstallOutcome::Failed);
  EXPECT_EQ(listing(folder_.path()), (std::vector<std::string>{"blocked", "parvelo-pdf"}));
}

// ---- restart ----

TEST(Restart, RunsThePathEvenAfterTheFileWasReplaced) {
  // Linux adds " (deleted)" to the /proc link of a running program whose file was removed or
  // replaced. After an update the path without that ending is the new executable, which is the one
  // to start.
  EXPECT_EQ(updater::executableFromLink("/opt/parvelo/parvelo-pdf"), "/opt/parvelo/parvelo-pdf");
  EXPECT_EQ(updater::executableFromLink("/opt/parvelo/parvelo-pdf (deleted)"),
            "/opt/parvelo/parvelo-pdf");
  const auto running = updater::runningExecutable();
  ASSERT_TRUE(running);
  EXPECT_EQ(running->filename(), "pv_host_tests");
}

TEST(Restart, ReplacesTheProcessWithTheSameProgramAndTheGivenArguments) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // A successful restart replaces the calling process, so it is done in a child, with the child's
  // output sent through the pipe.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    // This test program, run again, lists the tests that match the filter it was given.
    updater::restartProcess({"pv_host_tests", "--gtest_list_tests",
                             "--gtest_filter=Restart.ReplacesTheProcess*"});
    ::_exit(111);
  }
  ::close(pipeFds[1]);
  std::string output;
  char chunk[4096];
  // read() returns 0 only once no write end is open, which is why the parent closed its own copy
  // first. Reading to the end before waitpid() also keeps the child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) output.append(chunk, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // The child exits with 111 if restartProcess() returns, so 0 means that the new program ran and
  // ended by itself.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // gtest_main's own greeting comes first.
  EXPECT_TRUE(output.ends_with(
      "\nRestart.\n  ReplacesTheProcessWithTheSameProgramAndTheGivenArguments\n"))
      << output;
}

TEST(Restart, CommandAnswersNullThenAsksForTheRestart) {
  CommandSet set;
  int asked = 0;
  // The callback only counts, so the command can be tested without replacing this process.
  updater::addRestartCommand(set, [&asked] { ++asked; });
  const auto reply = callNow(set, "app_restart", {});
  ASSERT_EQ(reply.kind, Reply::Kind::Json);
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(asked, 1);
}

// ---- end to end: feed, download with progress, verification, install ----

class UpdateFromServer : public ::testing::Test {
 protected:
  // Fills in the configuration but registers no commands. Tests call addCommands() themselves, so
  // they can change config_ first, as those for the size limit and the broken key do.
  UpdateFromServer() {
    test::writeText(target_, "installed 1.2.8");
    config_ = updater::UpdaterConfig{
        .feedUrl = updater::feedAddress(server_.base()),
        .publicKey = signer_.publicKeyBase64(),
        .currentVersion = "1.2.8",
        .target = target_,
    };
  }

  // Replaces the feed, which has a single address, but gives the package an address per version,
  // so one published earlier can still be downloaded. The signature is taken as given and may be
  // one that does not fit the package.
  void publish(const std::string& version, const Bytes& package, const std::string& signature,
               bool announceLength = true) {
    server_.route("/dl/pdf/latest.json",
                  {.body = json{{"version", version},
                                {"notes", "Notes for " + version},
                                {"pub_date", "2026-11-02T09:00:00Z"},
                                {"platforms",
                                 {{"linux-x86_64",
                                   {{"url", server_.base() + "/files/parvelo-pdf-" + version},
                                    {"signature", signature}}}}}}
                               .dump(),
                   .contentType = "application/json"});
    server_.route("/files/parvelo-pdf-" + version,
                  {.body = textOf(package), .announceLength = announceLength});
  }

  // Signed as the release steps sign `version`.
  std::string signFor(const std::string& version, ByteView package,
                      const test::MinisignTestKey& key) const {
    // Takes the comment from the updater's own function, so the signature names the version in the
    // form that the install step compares with.
    return key.sign(package, true, updater::vouchedComment(version, "linux-x86_64"));
  }
  std::string signFor(const std::string& version, ByteView package) const {
    return signFor(version, package, signer_);
  }

  // update_install with what an offer names.
  Reply install(const json& offer) {
    // Only the version and the url are sent. The signature is not among them, so the updater has
    // to use the one it read during the check.
    return callNow(set_, "update_install",
                   Request{{{"version", offer["version"]}, {"url", offer["url"]}}, nullptr});
  }

  // Checks, expects an offer of `version`, and installs it.
  Reply checkAndInstall(const std::string& version) {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    const auto offer = callNow(set_, "update_check", {});
    EXPECT_EQ(offer.kind, Reply::Kind::Json) << offer.message;
    EXPECT_EQ(offer.value.value("version", ""), version) << offer.value;
    return install(offer.value);
  }

  void addCommands() {
    updater::addUpdaterCommands(set_, config_,
                                [this](const std::string& event, const json& payload) {
                                  // Progress may be reported from another thread than the test's,
                                  // so events_ is changed only under the lock.
                                  std::lock_guard lock(mutex_);
                                  events_.emplace_back(event, payload);
                                });
  }

  // Returns a copy made under the lock, so a test can walk through it without holding the lock.
  std::vector<std::pair<std::string, json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  test::LoopbackHttpServer server_;
  test::MinisignTestKey signer_;
  test::TempFolder folder_;
  // Declared after folder_, because members are built in the order of their declaration and this
  // path needs the folder.
  std::filesystem::path target_ = folder_ / "parvelo-pdf";
  updater::UpdaterConfig config_;
  CommandSet set_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, json>> events_;
};

TEST_F(UpdateFromServer, ChecksDownloadsWithProgressVerifiesAndInstalls) {
  const auto package = randomBytes(700'000, 7);
  publish("1.3.0", package, signFor("1.3.0", package));
  addCommands();

  const auto offer = callNow(set_, "update_check", {});
  ASSERT_EQ(offer.kind, Reply::Kind::Json) << offer.message;
  EXPECT_EQ(offer.value["available"], true);
  EXPECT_EQ(offer.value["version"], "1.3.0");
  EXPECT_EQ(offer.value["url"], server_.base() + "/files/parvelo-pdf-1.3.0");
  EXPECT_EQ(offer.value["currentVersion"], "1.2.8");
  EXPECT_EQ(offer.value["notes"], "Notes for 1.3.0");
  EXPECT_EQ(offer.value["body"], "Notes for 1.3.0");
  EXPECT_EQ(offer.value["date"], "2026-11-02T09:00:00Z");
  // rawJson is the feed as text inside the answer, so it has to be parsed once more.
  EXPECT_EQ(json::parse(offer.value["rawJson"].get<std::string>())["version"], "1.3.0");
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");  // a check installs nothing

  const auto installed = install(offer.value);
  ASSERT_EQ(installed.kind, Reply::Kind::Json) << installed.message << ": " << installed.cause;
  EXPECT_TRUE(installed.value.is_null());
  EXPECT_EQ(*files::readAll(target_), package);
  EXPECT_EQ(listing(folder_.path()), std::vector<std::string>{"parvelo-pdf"});

  const auto progress = events();
  // At least two events, so progress is reported along the way and not just once at the end.
  ASSERT_GE(progress.size(), 2u);
  // Each event must report more bytes than the one before, starting above 0, and the last must
  // reach the package's full 700,000.
  std::uint64_t previous = 0;
  for (const auto& [event, payload] : progress) {
    EXPECT_EQ(event, "update-progress");
    EXPECT_EQ(payload["total"], package.size());
    EXPECT_GT(payload["downloaded"].get<std::uint64_t>(), previous);
    previous = payload["downloaded"].get<std::uint64_t>();
  }
  EXPECT_EQ(previous, package.size());

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);  // the feed once, then the offered package
  EXPECT_EQ(requests[0].target, "/dl/pdf/latest.json");
  EXPECT_EQ(requests[1].target, "/files/parvelo-pdf-1.3.0");
}

// The page was offered 1.3.0; the feed moved on to 1.3.1 before the user said yes.
TEST_F(UpdateFromServer, InstallsExactlyTheOfferedVersion) {
  const auto offered = bytesOf("build 1.3.0");
  publish("1.3.0", offered, signFor("1.3.0", offered));
  addCommands();
  const auto offer = callNow(set_, "update_check", {});
  ASSERT_EQ(offer.kind, Reply::Kind::Json) << offer.message;

  const auto later = bytesOf("build 1.3.1");
  publish("1.3.1", later, signFor("1.3.1", later));
  // The feed now holds only 1.3.1 with its signature. The install can succeed only with the url
  // and signature kept from the earlier check, and the 1.3.0 package is still served at its own
  // address.
  const auto reply = install(offer.value);
  ASSERT_EQ(reply.kind, Reply::Kind::Json) << reply.message << ": " << reply.cause;
  EXPECT_EQ(test::readText(target_), "build 1.3.0");
}

TEST_F(UpdateFromServer, InstallsNothingThatNoCheckOffered) {
  const auto package = bytesOf("build 1.3.0");
  publish("1.3.0", package, signFor("1.3.0", package));
  addCommands();
  const auto url = server_.base() + "/files/parvelo-pdf-1.3.0";
  // Exactly what the feed offers, but no check has run yet, so it is refused all the same.
  const json unoffered = {{"version", "1.3.0"}, {"url", url}};
  EXPECT_EQ(install(unoffered).message, "No update is available.");

  const auto offer = callNow(set_, "update_check", {});
  ASSERT_EQ(offer.kind, Reply::Kind::Json) << offer.message;
  // Each request differs from the offer in one field, first the url and then the version, so both
  // have to match.
  for (const json& other : {json{{"version", "1.3.0"}, {"url", url + "-elsewhere"}},
                            json{{"version", "1.4.0"}, {"url", url}}}) {
    const auto reply = install(other);
    ASSERT_EQ(reply.kind, Reply::Kind::Error) << other;
    EXPECT_EQ(reply.message, "No update is available.");
  }
  EXPECT_EQ(callNow(set_, "update_install", {}).kind, Reply::Kind::Error);
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.target, "/dl/pdf/latest.json");  // no package was fetched
  }
}

// Whoever controls the feed can relabel an older signed build as a newer version; the version
// the signature vouches for gives it away.
TEST_F(UpdateFromServer, AnOlderSignedBuildRelabelledAsNewerIsNotInstalled) {
  const auto older = bytesOf("build 1.2.5");
  // The first two signatures are valid but name version 1.2.5 or no version. The third names
  // 1.3.0, but its comment was changed after signing, so the global signature no longer fits.
  for (const auto& signature :
       {signFor("1.2.5", older), signer_.sign(older),
        withLine(signFor("1.2.5", older), 2, "trusted comment: parvelo-pdf 1.3.0 linux-x86_64")}) {
    publish("1.3.0", older, signature);
    // A new set for each round, so no offer is left over from the round before.
    CommandSet set;
    updater::addUpdaterCommands(set, config_, nullptr);
    const auto offer = callNow(set, "update_check", {});
    ASSERT_EQ(offer.kind, Reply::Kind::Json) << offer.message;
    const auto reply = callNow(set, "update_install",
                               Request{{{"version", "1.3.0"}, {"url", offer.value["url"]}}, nullptr});
    ASSERT_EQ(reply.kind, Reply::Kind::Error);
    EXPECT_EQ(reply.message, "The update could not be verified, so it was not installed.");
    EXPECT_EQ(test::readText(target_), "installed 1.2.8");
  }
}

TEST_F(UpdateFromServer, ATamperedPackageIsNotInstalled) {
  const auto package = randomBytes(200'000, 8);
  auto served = package;
  // One flipped bit and the same length: the download itself succeeds, and only checking the
  // signature, made over the unchanged package, can find it.
  served[99'999] ^= 0x04;
  publish("1.3.0", served, signFor("1.3.0", package));
  addCommands();

  const auto reply = checkAndInstall("1.3.0");
  ASSERT_EQ(reply.kind, Reply::Kind::Error);
  EXPECT_EQ(reply.message, "The update could not be verified, so it was not installed.");
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
  EXPECT_EQ(listing(folder_.path()), std::vector<std::string>{"parvelo-pdf"});
}

TEST_F(UpdateFromServer, APackageSignedWithAnotherKeyIsNotInstalled) {
  test::MinisignTestKey stranger;
  const auto package = randomBytes(20'000, 9);
  // The stranger signs the right package with the right comment, so the key is the only thing that
  // is wrong.
  publish("1.3.0", package, signFor("1.3.0", package, stranger));
  addCommands();

  const auto reply = checkAndInstall("1.3.0");
  ASSERT_EQ(reply.kind, Reply::Kind::Error);
  EXPECT_EQ(reply.message, "The update could not be verified, so it was not installed.");
  EXPECT_NE(reply.cause.find("another key"), std::string::npos) << reply.cause;
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
}

TEST_F(UpdateFromServer, NothingIsOfferedOrInstalledUnlessNewer) {
  const auto package = bytesOf("same version again");
  // The installed version itself, an older one, and a pre-release of the installed one, which
  // ranks below it: none is newer than 1.2.8.
  for (const char* version : {"1.2.8", "1.2.7", "1.2.8-rc.9"}) {
    publish(version, package, signFor(version, package));
    CommandSet set;
    updater::addUpdaterCommands(set, config_, nullptr);
    expectNoOffer(set);
    // Names exactly the version and url that the feed holds. It is refused because the check made
    // no offer of them.
    const auto install = callNow(
        set, "update_install",
        Request{{{"version", version}, {"url", server_.base() + "/files/parvelo-pdf-" + version}},
                nullptr});
    ASSERT_EQ(install.kind, Reply::Kind::Error) << version;
    EXPECT_EQ(install.message, "No update is available.");
  }
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.target, "/dl/pdf/latest.json");  // no package was fetched
  }
}

// A check that fails says so; only a feed that really offers nothing newer answers null.
TEST_F(UpdateFromServer, AFailedCheckFailsInsteadOfOfferingNothing) {
  addCommands();
  const auto expectFailure = [](const CommandSet& set) {
    const auto reply = callNow(set, "update_check", {});
    ASSERT_EQ(reply.kind, Reply::Kind::Error) << reply.value;
    EXPECT_EQ(reply.message, "Could not check for updates.");
    EXPECT_FALSE(reply.cause.empty());
  };
  // No route yet: the server answers 404.
  expectFailure(set_);
  // The feed can now be fetched but not parsed, so this failure comes from a later step than the
  // 404 before it.
  server_.route("/dl/pdf/latest.json", {.body = "{not json"});
  expectFailure(set_);

  // No server at all.
  std::string closedBase;
  {
    test::LoopbackHttpServer gone;
    // The server ends with this scope, which leaves an address where nothing listens any more.
    closedBase = gone.base();
  }
  // The new address goes to a second set, since set_ was given its configuration at the start of
  // the test.
  config_.feedUrl = updater::feedAddress(closedBase);
  CommandSet set;
  updater::addUpdaterCommands(set, config_, nullptr);
  expectFailure(set);
}

TEST_F(UpdateFromServer, AMissingPackageFailsToDownload) {
  const auto package = bytesOf("never served");
  publish("1.3.0", package, signFor("1.3.0", package));
  // Replaces the package route that publish() made, so the feed still offers 1.3.0 but its file is
  // gone.
  server_.route("/files/parvelo-pdf-1.3.0", {.status = 404, .body = "gone"});
  addCommands();
  const auto reply = checkAndInstall("1.3.0");
  ASSERT_EQ(reply.kind, Reply::Kind::Error);
  EXPECT_EQ(reply.message, "Could not download the update.");
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
}

TEST_F(UpdateFromServer, ProgressWithoutALengthCarriesATotalOfZero) {
  const auto package = randomBytes(300'000, 10);
  publish("1.3.0", package, signFor("1.3.0", package), /*announceLength=*/false);
  addCommands();
  const auto reply = checkAndInstall("1.3.0");
  ASSERT_EQ(reply.kind, Reply::Kind::Json) << reply.message << ": " << reply.cause;
  const auto progress = events();
  ASSERT_FALSE(progress.empty());
  // Without an announced length the full size is unknown during the download and is reported as 0,
  // while the downloaded count still rises to 300,000.
  for (const auto& [event, payload] : progress) EXPECT_EQ(payload["total"], 0);
  EXPECT_EQ(progress.back().second["downloaded"], package.size());
  EXPECT_EQ(*files::readAll(target_), package);
}

TEST_F(UpdateFromServer, APackageOverTheSizeLimitIsAbandoned) {
  const auto package = randomBytes(10'000, 11);
  publish("1.3.0", package, signFor("1.3.0", package));
  // Below the package's 10,000 bytes, and set before addCommands() hands the configuration over.
  // The cause has to name this limit.
  config_.maxPackageBytes = 4096;
  addCommands();
  const auto reply = checkAndInstall("1.3.0");
  ASSERT_EQ(reply.kind, Reply::Kind::Error);
  EXPECT_EQ(reply.message, "Could not download the update.");
  EXPECT_NE(reply.cause.find("larger than 4096"), std::string::npos) << reply.cause;
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
}

TEST_F(UpdateFromServer, ABrokenKeySettingInstallsNothing) {
  const auto package = bytesOf("signed but unverifiable");
  publish("1.3.0", package, signFor("1.3.0", package));
  // The check still makes its offer, as it needs no key. The install then refuses before
  // downloading, which the list of requests confirms.
  config_.publicKey = "not a key";
  addCommands();
  const auto reply = checkAndInstall("1.3.0");
  ASSERT_EQ(reply.kind, Reply::Kind::Error);
  EXPECT_EQ(reply.message, "The update could not be verified, so it was not installed.");
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.target, "/dl/pdf/latest.json");  // no package was fetched
  }
  EXPECT_EQ(test::readText(target_), "installed 1.2.8");
}

}  // namespace
}  // namespace pv
