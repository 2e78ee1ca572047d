// Engine benchmarks on real documents (scripts/fetch-bench-pdfs.sh makes them). Run through
// `make bench`; never part of the tests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "pv/assembly.h"
#include "pv/compress.h"
#include "pv/marking.h"
#include "pv/render.h"
#include "pv/text.h"

namespace {

const pv::SharedBytes& input(const std::string& name) {
  static std::map<std::string, pv::SharedBytes> cache;
  auto& slot = cache[name];
  if (!slot) {
    const char* folder = std::getenv("PV_BENCH_DATA");
    const auto path = std::filesystem::path(folder ? folder : "build/bench-data") / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing benchmark input " + path.string());
    slot = std::make_shared<const pv::Bytes>(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>());
  }
  return slot;
}

void openWithMetrics(benchmark::State& state) {
  const auto& pdf = input("doc1000.pdf");
  for (auto _ : state) {
    auto renderer = pv::DocumentRenderer::open(pdf, 1600);
    benchmark::DoNotOptimize(renderer->meta().data());
  }
}
BENCHMARK(openWithMetrics)->Unit(benchmark::kMillisecond);

void renderTextPage(benchmark::State& state) {
  auto renderer = pv::DocumentRenderer::open(input("r-intro.pdf"), 1600);
  for (auto _ : state) benchmark::DoNotOptimize(renderer->render(10, 1600));
}
BENCHMARK(renderTextPage)->Unit(benchmark::kMillisecond);

void extractAllText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pv::extractText(*input("a500.pdf")));
}
BENCHMARK(extractAllText)->Unit(benchmark::kMillisecond)->Iterations(3);

void findWordCold(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pv::findText(*input("a500.pdf"), "function"));
}
BENCHMARK(findWordCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void mergeTwo500(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv::mergePdfs({*input("a500.pdf"), *input("b500.pdf")}));
  }
}
BENCHMARK(mergeTwo500)->Unit(benchmark::kMillisecond);

void extractHalfOf1000(benchmark::State& state) {
  std::vector<int> pages;
  for (int i = 0; i < 1000; i += 2) pages.push_back(i);
  for (auto _ : state) benchmark::DoNotOptimize(pv::extractPages(*input("doc1000.pdf"), pages));
}
BENCHMARK(extractHalfOf1000)->Unit(benchmark::kMillisecond);

void rotate1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pv::rotateAllPages(*input("doc1000.pdf"), 90));
}
BENCHMARK(rotate1000)->Unit(benchmark::kMillisecond);

// The page marks rewrite the whole document, as `qpdf --object-streams=generate in out` does.
void watermark1000(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv::addWatermark(*input("doc1000.pdf"), "CONFIDENTIAL"));
  }
}
BENCHMARK(watermark1000)->Unit(benchmark::kMillisecond);

void pageNumbers1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pv::addPageNumbers(*input("doc1000.pdf")));
}
BENCHMARK(pageNumbers1000)->Unit(benchmark::kMillisecond);

void bates1000(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv::addBatesNumbers(*input("doc1000.pdf"), {.prefix = "ABC"}));
  }
}
BENCHMARK(bates1000)->Unit(benchmark::kMillisecond);

void stamp1000(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv::addStamp(*input("doc1000.pdf"), "CONFIDENTIAL"));
  }
}
BENCHMARK(stamp1000)->Unit(benchmark::kMillisecond);

void compressLight100(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv::compressPages(*input("text100.pdf"), pv::kCompressLight));
  }
}
BENCHMARK(compressLight100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
