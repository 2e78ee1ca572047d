#include <gtest/gtest.h>

#include <regex>

#include "settings/client_settings.h"
#include "settings/install_identity.h"
#include "test_support.h"

namespace pv {
namespace {

const std::regex kUuidV4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

TEST(ClientSettings, FolderFollowsXdgConfigHomeElseHome) {
  test::ScopedEnv home("HOME", "/home/someone");
  {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(settings::configFolder(), std::filesystem::path("/cfg/com.parvelo.pdf"));
  }
  test::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(settings::configFolder(), std::filesystem::path("/home/someone/.config/com.parvelo.pdf"));
  test::ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_EQ(settings::configFolder(), std::nullopt);
  EXPECT_EQ(settings::readClientSettingsText(), "{}");
}

TEST(ClientSettings, TextIsStoredUnchangedAndBadTextReadsEmpty) {
  test::TempFolder folder;
  test::ScopedEnv xdg("XDG_CONFIG_HOME", folder.path().string());
  const std::string text = R"({"recents":[],"unknownKey":1,"thumbsOpen":false})";
  ASSERT_TRUE(settings::writeClientSettingsText(text));
  EXPECT_EQ(settings::readClientSettingsText(), text);
  test::writeText(folder / "com.parvelo.pdf" / "client.json", "\xff\xfe not utf-8");
  EXPECT_EQ(settings::readClientSettingsText(), "{}");
}

class InstallIdentity : public ::testing::Test {
 protected:
  test::TempFolder appData_;
  test::ScopedEnv env_{"APPDATA", appData_.path().string()};
  std::filesystem::path file_ = appData_ / "Parvelo PDF" / "install-id";
};

TEST_F(InstallIdentity, MadeLazilyUnderAppDataAndKept) {
  EXPECT_FALSE(std::filesystem::exists(file_));
  const auto id = settings::installId();
  EXPECT_TRUE(std::regex_match(id, kUuidV4)) << id;
  EXPECT_EQ(test::readText(file_), id);  // no line end
  EXPECT_EQ(settings::installId(), id);
}

TEST_F(InstallIdentity, StoredValueIsTrimmedAndBlankIsReplaced) {
  std::filesystem::create_directories(file_.parent_path());
  test::writeText(file_, "1b4e28ba-2fa1-41d2-883f-0016d3cca427\n");
  EXPECT_EQ(settings::installId(), "1b4e28ba-2fa1-41d2-883f-0016d3cca427");

  test::writeText(file_, "   \n ");
  const auto fresh = settings::installId();
  EXPECT_TRUE(std::regex_match(fresh, kUuidV4)) << fresh;
  EXPECT_EQ(test::readText(file_), fresh);
}

TEST(InstallIdentityWithoutAppData, LivesInTheTemporaryFolder) {
  test::TempFolder temporary;
  test::ScopedEnv appData("APPDATA", std::nullopt);
  test::ScopedEnv tmp("TMPDIR", temporary.path().string());
  EXPECT_EQ(settings::installIdPath(), temporary / "Parvelo PDF" / "install-id");
}

TEST(InstallIdentityUnstorable, IsStillAnswered) {
  test::TempFolder folder;
  test::writeText(folder / "file", "");
  test::ScopedEnv appData("APPDATA", (folder / "file").string());  // a file, not a folder
  EXPECT_TRUE(std::regex_match(settings::installId(), kUuidV4));
}

}  // namespace
}  // namespace pv
