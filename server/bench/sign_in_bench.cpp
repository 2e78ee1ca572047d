// Sign-in throughput of a real pvserver: PAIRS sign-in + /auth/me pairs over CONNECTIONS
// keep-alive connections, with the latency of each pair, and the server's CPU per sign-in.
//
//   pv_server_sign_in_bench [PAIRS=2000] [CONNECTIONS=4]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "harness.h"

using pv::server::test::HttpClient;
using pv::server::test::TestServer;

namespace {

double childCpuSeconds() {
  // RUSAGE_CHILDREN covers only children that have ended and been waited for, so a server still
  // running adds nothing. User and system time are summed and microseconds brought to seconds: 1 s
  // and 500000 µs give 1.5.
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = argc > 1 ? std::atoi(argv[1]) : 2000;
  int connections = argc > 2 ? std::atoi(argv[2]) : 4;
  // atoi gives 0 for text that is no number, so such arguments end here too.
  if (pairs < 1 || connections < 1) {
    std::fprintf(stderr, "usage: %s [PAIRS] [CONNECTIONS]\n", argv[0]);
    return 2;
  }
  std::vector<double> latencies;
  std::mutex latencyMutex;
  std::atomic<int> next{0}, failures{0};
  double wall = 0;
  double cpuBefore = 0;
  {
    TestServer server;
    server.addUser("bench@example.com", "correct horse battery");
    cpuBefore = childCpuSeconds();  // the account command's hashing is not the bench's
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
      threads.emplace_back([&] {
        HttpClient client = server.api();
        std::vector<double> mine;
        // Each thread draws the next pair number until they run out: with 2000 pairs, 0 to 1999
        // are worked on, and a faster connection takes more of them.
        while (next++ < pairs) {
          auto begin = std::chrono::steady_clock::now();
          // Drops the token of the round before, so that signing in starts without one.
          client.setBearer("");
          auto signIn = client.post("/auth/desktop/login", {{"email", "bench@example.com"},
                                                            {"password", "correct horse battery"}});
          auto json = signIn.json();
          if (signIn.status != 200 || !json.contains("token")) {
            // A failed sign-in records no latency, but a failed /auth/me below still does, so the
            // pairs printed at the end can include failed ones.
            ++failures;
            continue;
          }
          client.setBearer(json["token"]);
          if (client.get("/auth/me").status != 200) ++failures;
          mine.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - begin)
                             .count());
        }
        // Merged once per thread, after its last pair, so waiting for the lock enters no latency.
        std::lock_guard lock(latencyMutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
    }
    // The wall time and the unlocked reads of the latencies below need all threads finished.
    for (std::thread& thread : threads) thread.join();
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }  // the server stops here, so its CPU time is counted below
  double serverCpu = childCpuSeconds() - cpuBefore;
  std::sort(latencies.begin(), latencies.end());
  // Takes the entry at p times the count, rounded down, so the list must be sorted first: 0.50 of
  // 2000 is index 1000. The index is held to the last entry, and an empty list gives 0.
  auto percentile = [&](double p) {
    return latencies.empty() ? 0.0
                             : latencies[std::min(latencies.size() - 1,
                                                  static_cast<std::size_t>(p * latencies.size()))];
  };
  std::printf("sign-in + /auth/me: %zu pairs over %d keep-alive connections, %d failed\n",
              latencies.size(), connections, failures.load());
  std::printf("  p50 %.1f ms, p95 %.1f ms, max %.1f ms per pair\n", percentile(0.50),
              percentile(0.95), latencies.empty() ? 0.0 : latencies.back());
  std::printf("  throughput %.1f pairs/s (%.1f s wall)\n", latencies.size() / wall, wall);
  // The divisor is at least 1, so a run in which no sign-in worked does not divide by zero.
  std::printf("  server CPU %.1f ms per sign-in (argon2id, 3 passes over 32 MiB)\n",
              1000.0 * serverCpu / std::max<std::size_t>(1, latencies.size()));
  return failures == 0 ? 0 : 1;
}
