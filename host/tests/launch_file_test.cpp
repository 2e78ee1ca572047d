/*
 * Checks how chooseLaunchFile picks the document to open from a command line. Files, folders and
 * links are made in a temporary folder, and the function gets argument lists together with the
 * index at which to start looking. It must answer the first argument that ends in .pdf and exists,
 * unchanged, or nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "launch_file.h"
#include "test_support.h"

namespace pv {
namespace {

TEST(LaunchFile, ChoosesFirstExistingArgumentEndingInPdf) {
  test::TempFolder folder;
  test::writeText(folder / "a.txt", "");
  test::writeText(folder / "B.PDF", "");
  test::writeText(folder / "real.pdf", "");
  test::writeText(folder / "report.pdf.bak", "");
  test::writeText(folder / "\u00dcBERSICHT.PDF", "");  // non-ASCII name, upper-case extension
  std::filesystem::create_directory(folder / "folder.pdf");
  std::filesystem::create_symlink(folder / "real.pdf", folder / "link.pdf");
  // The link itself exists but its target does not, and existence is judged by the target.
  std::filesystem::create_symlink(folder / "gone.pdf", folder / "dangling.pdf");
  // Gives full paths, so the cases do not depend on the working directory.
  const auto at = [&](const char* name) { return (folder / name).string(); };

  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> expected;
  };
  // The extension is compared without regard to case and must stand at the very end, so
  // "report.pdf.bak" is passed over. A folder whose name ends in .pdf is accepted: only existence
  // is asked for, not a regular file.
  const Case cases[] = {
      {{"prog", at("a.txt"), at("B.PDF")}, at("B.PDF")},
      {{"prog", at("missing.pdf"), at("real.pdf")}, at("real.pdf")},
      {{"prog", at("report.pdf.bak")}, std::nullopt},
      {{"prog", at("folder.pdf")}, at("folder.pdf")},
      {{"prog", at("link.pdf")}, at("link.pdf")},
      {{"prog", at("dangling.pdf")}, std::nullopt},
      {{"prog", at("\u00dcBERSICHT.PDF")}, at("\u00dcBERSICHT.PDF")},
      {{"prog"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseLaunchFile(c.arguments, 1), c.expected) << c.arguments.back();
  }
}

TEST(LaunchFile, ProgramPathIsSkippedOnlyWhenAsked) {
  test::TempFolder folder;
  test::writeText(folder / "self.pdf", "");
  const std::vector<std::string> arguments = {(folder / "self.pdf").string()};
  // The same single argument is skipped with index 1 and chosen with index 0, so the caller
  // decides whether the list begins with a program path.
  EXPECT_EQ(chooseLaunchFile(arguments, 1), std::nullopt);
  EXPECT_EQ(chooseLaunchFile(arguments, 0), arguments[0]);
}

TEST(LaunchFile, RelativePathIsTestedAgainstOwnWorkingDirectoryAndKeptAsGiven) {
  test::TempFolder here;
  test::writeText(here / "a.pdf", "");
  // The working directory belongs to the whole process and has to be put back for the tests that
  // follow.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(here.path());
  // The answer is "a.pdf" as typed and not an absolute path, though the file was looked up in the
  // current folder.
  EXPECT_EQ(chooseLaunchFile({"prog", "a.pdf"}, 1), "a.pdf");
  EXPECT_EQ(chooseLaunchFile({"prog", "b.pdf"}, 1), std::nullopt);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace pv
