#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "common/files.h"
#include "test_support.h"

namespace pv {
namespace {

std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::size_t entriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// A write that fails part-way, as on a full disk, must leave the user's previous file intact.
TEST(ReplaceAtomically, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  test::TempFolder folder;
  const auto target = folder / "report.pdf";
  test::writeText(target, "previous contents");

  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string cause;
  const bool written = files::replaceAtomically(target, bytes(std::string(4096, 'x')), &cause);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_FALSE(cause.empty());
  EXPECT_EQ(test::readText(target), "previous contents");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(ReplaceAtomically, ReplacesWholeKeepsModeAndWritesThroughLinks) {
  test::TempFolder folder;
  const auto target = folder / "doc.pdf";
  test::writeText(target, "a much longer previous text");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(files::replaceAtomically(target, bytes("new")));
  EXPECT_EQ(test::readText(target), "new");
  struct stat info {};
  ::stat(target.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  std::filesystem::create_symlink(target, folder / "link.pdf");
  ASSERT_TRUE(files::replaceAtomically(folder / "link.pdf", bytes("through link")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.pdf"));
  EXPECT_EQ(test::readText(target), "through link");
  EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(ReplaceAtomically, RefusesAFolderAsTarget) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "dir.pdf");
  EXPECT_FALSE(files::replaceAtomically(folder / "dir.pdf", bytes("x")));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.pdf"));
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace pv
