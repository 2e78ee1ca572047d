/*
 * Checks that a second launch passes its arguments and working directory to the running instance
 * through a Unix socket, and that only a folder and a socket of this user's own are used for it.
 * claimSingleInstance() is called several times in one process, and a claim ends with a server,
 * with handedOver set, or with neither. The claim that holds the server has to stay in scope for
 * as long as its instance should count as running. Temporary folders keep the tests away from a
 * real instance.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "single_instance.h"
#include "test_support.h"

namespace pv {
namespace {

class SingleInstance : public ::testing::Test {
 protected:
  test::TempFolder runtime_;
  test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path().string()};

  std::mutex mutex_;
  std::condition_variable arrived_;
  // Filled by the server's callback, which may run on another thread, so it is read and written
  // under mutex_.
  std::vector<LaunchRequest> received_;

  // The callback keeps `this`, so the server must end before the fixture does. A claim held in the
  // test body does, as locals go before the fixture object.
  void serve(InstanceServer& server) {
    server.start([this](LaunchRequest request) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(request));
      arrived_.notify_all();
    });
  }
};

TEST_F(SingleInstance, SecondLaunchHandsItsArgumentsToTheFirst) {
  auto first = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
  ASSERT_FALSE(first.handedOver);
  ASSERT_TRUE(first.server);
  serve(*first.server);

  // File names are bytes, not text: an invalid UTF-8 name must arrive unchanged.
  const LaunchRequest second{{"prog", "a.pdf", "caf\xe9.pdf", ""}, "/home/x/docs"};
  auto claim = claimSingleInstance("com.test.pdf", second, runtime_.path());
  EXPECT_TRUE(claim.handedOver);
  EXPECT_FALSE(claim.server);

  std::unique_lock lock(mutex_);
  // The predicate is checked before waiting, so a launch that arrived before the lock was taken is
  // not missed. The five seconds only limit how long a failure takes.
  ASSERT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return !received_.empty(); }));
  // The empty last argument must arrive too, so the borders between arguments have to survive and
  // not only their bytes.
  EXPECT_EQ(received_[0].arguments, second.arguments);
  EXPECT_EQ(received_[0].workingDirectory, second.workingDirectory);
}

TEST_F(SingleInstance, NextLaunchAfterTheFirstEndedRunsAsTheInstance) {
  {
    // The claim ends with this scope, and the instance with it.
    auto first = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
    ASSERT_TRUE(first.server);
  }
  // A socket file left behind by an instance that died must not hold up the next one.
  test::writeText(runtime_ / "com.test.pdf.sock", "");
  auto next = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
  EXPECT_FALSE(next.handedOver);
  EXPECT_TRUE(next.server);
}

// Keeps the read, write and execute bits and drops set-id and sticky, so comparing with owner_all
// means exactly 0700.
std::filesystem::perms permissionsOf(const std::filesystem::path& path) {
  return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

TEST(InstanceFolder, WithoutRuntimeDirIsAnOwnerOnlyFolderOfThisUser) {
  test::TempFolder temporary;
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  test::ScopedEnv tmp("TMPDIR", temporary.path().string());
  // The temporary folder is shared between users, so the name carries the user id:
  // com.test.pdf-1000 for user 1000.
  const auto folder = instanceFolder("com.test.pdf");
  EXPECT_EQ(folder, temporary / ("com.test.pdf-" + std::to_string(::getuid())));

  auto claim = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, folder);
  EXPECT_TRUE(claim.server);
  EXPECT_EQ(permissionsOf(folder), std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::exists(folder / "com.test.pdf.sock"));
}

TEST(InstanceFolder, OneOfOursOpenToOthersIsNarrowed) {
  test::TempFolder temporary;
  const auto folder = temporary / "instance";
  // The umask narrows the mode create_directory gives, but not the one chmod sets, so the folder
  // is open to everyone whatever the umask is.
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  auto claim = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, folder);
  EXPECT_TRUE(claim.server);
  EXPECT_EQ(permissionsOf(folder), std::filesystem::perms::owner_all);
}

// Another user could have made the folder, or a link to a folder of theirs, before us.
TEST(InstanceFolder, ALinkOrAForeignFolderIsNotUsed) {
  test::TempFolder temporary;
  std::filesystem::create_directory(temporary / "real");
  std::filesystem::create_directory_symlink(temporary / "real", temporary / "link");
  auto linked = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, temporary / "link");
  // Neither a server nor a hand-over: the claim gives up on this folder, and the one behind the
  // link stays untouched.
  EXPECT_FALSE(linked.server);
  EXPECT_FALSE(linked.handedOver);
  EXPECT_FALSE(std::filesystem::exists(temporary / "real" / "com.test.pdf.sock"));

  // Changing a file's owner to another user takes root, so other runs stop here with the link half
  // already checked.
  if (::getuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  std::filesystem::create_directory(temporary / "foreign");
  ASSERT_EQ(::chown((temporary / "foreign").c_str(), 65534, 65534), 0);
  auto foreign = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, temporary / "foreign");
  EXPECT_FALSE(foreign.server);
  EXPECT_FALSE(std::filesystem::exists(temporary / "foreign" / "com.test.pdf.sock"));
}

// A listener that is not the running instance, reached through a link at the socket's name, or
// through a socket that another user made there, must not receive the launch.
TEST_F(SingleInstance, ASocketThatIsNotThisUsersOwnIsNeverConnectedTo) {
  // Kept alive for the whole test, so the later claims are second launches, which look for a
  // socket to hand their arguments to.
  auto first = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
  ASSERT_TRUE(first.server);
  const auto socketPath = runtime_ / "com.test.pdf.sock";

  test::TempFolder elsewhere;
  const auto strangerPath = elsewhere / "stranger.sock";
  const int stranger = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, strangerPath.c_str());
  ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes a connection to a listening socket without accept(), so a wrong connect
  // would succeed and wait in the queue, where the poll() below finds it.
  ASSERT_EQ(::listen(stranger, 8), 0);

  std::filesystem::remove(socketPath);
  std::filesystem::create_symlink(strangerPath, socketPath);
  auto viaLink = claimSingleInstance("com.test.pdf", {{"prog", "a.pdf"}, "/"}, runtime_.path());
  EXPECT_FALSE(viaLink.handedOver);

  if (::getuid() == 0) {
    std::filesystem::remove(socketPath);
    // The renamed file still leads to the same listening socket, so connecting to the instance's
    // usual name would now reach the stranger.
    std::filesystem::rename(strangerPath, socketPath);
    ASSERT_EQ(::lchown(socketPath.c_str(), 65534, 65534), 0);
    auto foreign = claimSingleInstance("com.test.pdf", {{"prog", "a.pdf"}, "/"}, runtime_.path());
    EXPECT_FALSE(foreign.handedOver);
  }
  // A timeout of zero only looks at what is already queued. That is enough, because both claims
  // have returned by now.
  pollfd waiting{stranger, POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the stranger's socket was connected to";
  ::close(stranger);
}

}  // namespace
}  // namespace pv
