/*
 * Checks files::replaceAtomically on a real file system, in a temporary folder per test. Each test
 * sets up a target, a link or a mode, replaces the contents, and then looks at what a user would
 * see: the text, the permissions, and whether links are still links. Counting the folder's entries
 * afterwards shows that no temporary file was left behind. Some tests change process-wide state,
 * such as the file size limit or the umask, and put it back before their final checks.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "common/files.h"
#include "test_support.h"

namespace pv {
namespace {

// Returns a view, not a copy. A temporary string passed in lives until the end of the full
// expression, which covers the call it is used in; the span must not be stored beyond that.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Counts direct entries only; the iterator leaves out "." and "..", so a folder holding just the
// target gives 1.
std::size_t entriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// A write that fails part-way, as on a full disk, must leave the user's previous file intact.
TEST(ReplaceAtomically, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  test::TempFolder folder;
  const auto target = folder / "report.pdf";
  test::writeText(target, "previous contents");

  // The limit applies to the whole process, so the old value is kept for restoring.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead, as it would on a full disk.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, since an unprivileged process cannot raise its hard limit
  // again. Eight bytes against the 4096 written below makes the write fail part-way.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string cause;
  // The result is kept and checked after the limit is restored, so that the test's own output is
  // not cut off by it.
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
  // Longer than the new contents, so an overwrite in place without truncation would leave a
  // visible tail.
  test::writeText(target, "a much longer previous text");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(files::replaceAtomically(target, bytes("new")));
  EXPECT_EQ(test::readText(target), "new");
  struct stat info {};
  ::stat(target.c_str(), &info);
  // The mask drops the file type bits, leaving the permissions that were set to 0640 before the
  // replacement.
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  std::filesystem::create_symlink(target, folder / "link.pdf");
  ASSERT_TRUE(files::replaceAtomically(folder / "link.pdf", bytes("through link")));
  // The link must survive as a link: replacing it by a plain file would leave the real document
  // with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.pdf"));
  EXPECT_EQ(test::readText(target), "through link");
  // The document and the link, with nothing else left over.
  EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(ReplaceAtomically, NewFilesFollowTheUmaskAndPrivateFilesStayPrivate) {
  test::TempFolder folder;
  // Under this mask a new file with the usual 0666 comes out as 0600, the value expected below.
  const mode_t previousMask = ::umask(077);
  const bool written = files::replaceAtomically(folder / "new.pdf", bytes("fresh"));
  ::umask(022);
  // Written under the wider mask 022, where a newly made file would get 0644. Finding 0600 after
  // the replacement therefore means that the old mode was carried over.
  test::writeText(folder / "private.pdf", "secret");
  ::chmod((folder / "private.pdf").c_str(), 0600);
  const bool replaced = files::replaceAtomically(folder / "private.pdf", bytes("still secret"));
  ::umask(previousMask);

  // Asserted only once the umask is back, because a failing ASSERT leaves the test at once.
  ASSERT_TRUE(written);
  ASSERT_TRUE(replaced);
  struct stat info {};
  ::stat((folder / "new.pdf").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ::stat((folder / "private.pdf").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(test::readText(folder / "private.pdf"), "still secret");
  EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(ReplaceAtomically, ALinkToAFileNotYetMadeWritesThatFile) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "real");
  // The link text is relative, so it has to be resolved against the link's own folder and not
  // against the working directory.
  std::filesystem::create_symlink("real/later.pdf", folder / "link.pdf");
  ASSERT_TRUE(files::replaceAtomically(folder / "link.pdf", bytes("made through a link")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.pdf"));
  EXPECT_EQ(test::readText(folder / "real" / "later.pdf"), "made through a link");
  EXPECT_EQ(entriesIn(folder / "real"), 1u);
}

// In a folder everyone may write to, like /tmp, a link someone else made must not steer our
// write into a file of theirs choosing; the kernel refuses to follow such links when opening,
// and so do we. Making a link owned by another user takes root.
TEST(ReplaceAtomically, RefusesALinkAnotherUserPlantedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link owned by another user";
  test::TempFolder folder;
  const auto shared = folder / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  test::writeText(folder / "victim", "theirs");
  std::filesystem::create_symlink(folder / "victim", shared / "out.pdf");
  // lchown changes the owner of the link itself; chown would follow it and change the victim file.
  ASSERT_EQ(::lchown((shared / "out.pdf").c_str(), 65534, 65534), 0);

  std::string cause;
  EXPECT_FALSE(files::replaceAtomically(shared / "out.pdf", bytes("mine"), &cause));
  EXPECT_NE(cause.find("another user"), std::string::npos) << cause;
  EXPECT_EQ(test::readText(folder / "victim"), "theirs");
  // Only the planted link is there: the refusal left no temporary file in the shared folder.
  EXPECT_EQ(entriesIn(shared), 1u);

  // Our own link in the same folder is followed.
  ASSERT_EQ(::lchown((shared / "out.pdf").c_str(), 0, 0), 0);
  EXPECT_TRUE(files::replaceAtomically(shared / "out.pdf", bytes("mine")));
  EXPECT_EQ(test::readText(folder / "victim"), "mine");
}

TEST(ReplaceAtomically, RefusesAFolderAsTarget) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "dir.pdf");
  // Even an empty folder must be refused rather than removed to make way for the file.
  EXPECT_FALSE(files::replaceAtomically(folder / "dir.pdf", bytes("x")));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.pdf"));
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace pv
