/*
 * Runs ordinary command-line programs through runProcess and checks what a caller relies on:
 * arguments and environment passed on, output kept up to a cap, time and memory limits enforced,
 * and no process left running afterwards. The programs work in a TempFolder, which has to outlive
 * the run because it is their working directory. How a run ended comes back as a result with
 * status, output and flags, while a program that cannot be started raises an exception instead.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>

#include "pv/convert/process_runner.h"

namespace pv::convert {
namespace {

using namespace std::chrono_literals;

// The defaults are 1 GiB of memory and 64 KiB of kept output, so a test spells out just the limits
// it is about.
ProcessLimits limits(std::chrono::milliseconds time, std::size_t memory = std::size_t{1} << 30,
                     std::size_t cap = 64 * 1024) {
  return ProcessLimits{time, memory, cap};
}

// Signal 0 delivers nothing and only asks whether the process exists. One that has ended but is
// not yet reaped still counts as existing, which is why callers poll.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(ProcessRunner, PassesArgumentsAsTheyAreWithoutAShell) {
  TempFolder folder;
  // Quotes, a semicolon and a dollar sign reach the program untouched: no shell reads them.
  const auto result = runProcess({"printf", "%s|%s", "a b; echo $HOME", "'x'"}, folder.path(),
                                 limits(30s));
  EXPECT_TRUE(result.succeeded()) << result.describe();
  EXPECT_EQ(result.out, "a b; echo $HOME|'x'");
}

TEST(ProcessRunner, RunsInItsFolderWithHomeThere) {
  TempFolder folder;
  const auto result = runProcess({"sh", "-c", "pwd; echo $HOME; echo $TMPDIR; echo $EXTRA"},
                                 folder.path(), limits(30s), {{"EXTRA", "given"}});
  const auto dir = folder.path().string();
  // HOME and TMPDIR both point at the working folder, so the same path is printed three times
  // before the extra variable.
  EXPECT_EQ(result.out, dir + "\n" + dir + "\n" + dir + "\ngiven\n");
}

TEST(ProcessRunner, ReportsExitStatusAndStandardError) {
  TempFolder folder;
  const auto result = runProcess({"sh", "-c", "echo broken >&2; exit 3"}, folder.path(), limits(30s));
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err, "broken\n");
  // The description joins the status with what the program wrote to standard error.
  EXPECT_NE(result.describe().find("exited with status 3: broken"), std::string::npos);
}

TEST(ProcessRunner, KeepsOnlyTheCapOfLongOutputWithoutBlockingTheProgram) {
  TempFolder folder;
  // 4 MB through a pipe that holds 64 KB: the program only ends if the runner keeps reading.
  const auto result =
      runProcess({"head", "-c", "4000000", "/dev/zero"}, folder.path(), limits(60s, 1 << 30, 1000));
  // The other 3,999,000 bytes have to be read and dropped: closing the pipe at the cap would make
  // head fail.
  EXPECT_TRUE(result.succeeded()) << result.describe();
  EXPECT_EQ(result.out.size(), 1000u);
}

TEST(ProcessRunner, KillsTheWholeGroupAtTheTimeLimit) {
  TempFolder folder;
  // The shell writes to a relative path, which lands here because it runs in the folder.
  const auto pidFile = folder.path() / "child.pid";
  const auto started = std::chrono::steady_clock::now();
  // The shell puts a sleep in the background and waits for it, so killing the shell alone would
  // leave the sleep running.
  const auto result = runProcess(
      {"sh", "-c", "sleep 300 & echo $! > child.pid; wait"}, folder.path(), limits(1500ms));
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.succeeded());
  // A wide margin for slow machines, yet far below the 300 seconds the sleep would take by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  // A pid of 0 must not go further: kill(0, 0) addresses the caller's own process group and would
  // succeed.
  ASSERT_GT(child, 0);
  // The grandchild was killed too; give the kernel a moment to reap it (init adopts it).
  for (int i = 0; i < 200 && alive(child); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(alive(child));
}

TEST(ProcessRunner, KillsWhatTheProgramLeftBehindWhenItExits) {
  TempFolder folder;
  // The sleep's output goes to /dev/null so that it does not hold the runner's pipes open after
  // the shell has exited. The shell prints the sleep's pid, which is all that standard output
  // holds.
  const auto result = runProcess({"sh", "-c", "sleep 300 > /dev/null 2>&1 & echo $!"},
                                 folder.path(), limits(60s));
  EXPECT_TRUE(result.succeeded()) << result.describe();
  const pid_t child = std::stoi(result.out);
  // Polls for up to 200 × 50 ms = 10 seconds.
  for (int i = 0; i < 200 && alive(child); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(alive(child));
}

TEST(ProcessRunner, StopsWhenAsked) {
  TempFolder folder;
  std::stop_source stop;
  // runProcess blocks this thread, so the request has to come from another one.
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  // The sleep and the time limit both lie minutes away, so an early end can come only from the
  // stop request.
  const auto result = runProcess({"sleep", "300"}, folder.path(), limits(600s), {}, stop.get_token());
  // A std::thread destroyed while still joinable ends the whole program.
  stopper.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.succeeded());
}

TEST(ProcessRunner, HoldsTheProgramToItsMemoryLimit) {
  TempFolder folder;
  // 512 MB asked for under a 256 MB address-space limit.
  const auto result = runProcess({"python3", "-c", "x = bytearray(512 * 1024 * 1024)"},
                                 folder.path(), limits(60s, std::size_t{256} << 20));
  EXPECT_FALSE(result.succeeded());
  // The limit shows up as a failed allocation inside Python, which reports it itself, rather than
  // as a kill.
  EXPECT_NE(result.err.find("MemoryError"), std::string::npos) << result.err;
}

TEST(ProcessRunner, RefusesAProgramThatIsNotThere) {
  TempFolder folder;
  EXPECT_THROW(runProcess({"pv-no-such-program"}, folder.path(), limits(10s)), std::runtime_error);
  EXPECT_THROW(runProcess({"/nonexistent/program"}, folder.path(), limits(10s)), std::runtime_error);
}

TEST(TempFolder, IsRemovedWithItsContents) {
  // Declared outside the block so that the path can still be checked after the folder object is
  // gone.
  std::filesystem::path kept;
  {
    TempFolder folder;
    kept = folder.path();
    std::filesystem::create_directories(kept / "a" / "b");
    std::ofstream(kept / "a" / "b" / "file") << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace pv::convert
