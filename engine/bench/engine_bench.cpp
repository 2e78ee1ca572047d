// Engine benchmarks on real documents (scripts/fetch-bench-pdfs.sh makes them). Run through
// `make bench`; never part of the tests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "pv/assembly.h"
#include "pv/compress.h"
#include "pv/layout.h"
#include "pv/marking.h"
#include "pv/markup.h"
#include "pv/redaction.h"
#include "pv/render.h"
#include "pv/text.h"
#include "pv/text_edits.h"

namespace {

// Times engine calls on PDF documents taken from a data folder. input() loads a document on its
// first request and then hands out the same shared, constant bytes, so later calls cost a map
// lookup. Code before a benchmark's state loop is untimed setup, and the loop body is what gets
// measured. DoNotOptimize keeps the compiler from discarding results that nothing else reads.
const pv::SharedBytes& input(const std::string& name) {
  static std::map<std::string, pv::SharedBytes> cache;
  // Creates an empty slot on the first request. If the file cannot be opened the slot stays empty,
  // so the next call tries again. Map nodes do not move, so references returned earlier stay valid
  // when other documents are added.
  auto& slot = cache[name];
  if (!slot) {
    const char* folder = std::getenv("PV_BENCH_DATA");
    // The fallback folder is relative to the working directory.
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
    // Opening is inside the loop, so each iteration pays for a fresh renderer.
    auto renderer = pv::DocumentRenderer::open(pdf, 1600);
    benchmark::DoNotOptimize(renderer->meta().data());
  }
}
BENCHMARK(openWithMetrics)->Unit(benchmark::kMillisecond);

void renderTextPage(benchmark::State& state) {
  // Opened outside the loop, so only drawing is timed. Page index 10 means the document needs at
  // least 11 pages.
  auto renderer = pv::DocumentRenderer::open(input("r-intro.pdf"), 1600);
  for (auto _ : state) benchmark::DoNotOptimize(renderer->render(10, 1600));
}
BENCHMARK(renderTextPage)->Unit(benchmark::kMillisecond);

void extractAllText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pv::extractText(*input("a500.pdf")));
}
// The fixed count replaces the library's own choice, which would repeat the call until enough time
// had been measured.
BENCHMARK(extractAllText)->Unit(benchmark::kMillisecond)->Iterations(3);

void findWordCold(benchmark::State& state) {
  // Each iteration starts from the raw bytes; nothing from an earlier search is passed in.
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
  // Takes the even indexes 0, 2, ... 998, which makes 500 pages.
  for (int i = 0; i < 1000; i += 2) pages.push_back(i);
  for (auto _ : state) benchmark::DoNotOptimize(pv::extractPages(*input("doc1000.pdf"), pages));
}
BENCHMARK(extractHalfOf1000)->Unit(benchmark::kMillisecond);

// "Save changes" of the organize editor on 1,000 pages after 10 moves and 10 quarter turns is
// one rebuild; its peer is extracting the same 1,000 pages, the same copy without the changes.
void organizeSave1000(benchmark::State& state) {
  std::vector<pv::PageRef> refs;
  for (int i = 0; i < 1000; ++i) refs.push_back({0, i, 0});
  for (int move = 0; move < 10; ++move) {
    // Swaps 0 with 50, 97 with 147, and so on up to 873 with 923, so the indexes stay below 1,000
    // and no position is swapped twice.
    std::swap(refs[static_cast<std::size_t>(move * 97)], refs[static_cast<std::size_t>(move * 97 + 50)]);
    // Turns positions 7, 96, ... 808. None of them takes part in a swap, so ten different pages
    // end up turned.
    refs[static_cast<std::size_t>(move * 89 + 7)].rotation = 90;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pv::rebuildPages({*input("doc1000.pdf")}, refs));
}
BENCHMARK(organizeSave1000)->Unit(benchmark::kMillisecond);

void extractAllOf1000(benchmark::State& state) {
  std::vector<int> pages;
  for (int i = 0; i < 1000; ++i) pages.push_back(i);
  for (auto _ : state) benchmark::DoNotOptimize(pv::extractPages(*input("doc1000.pdf"), pages));
}
BENCHMARK(extractAllOf1000)->Unit(benchmark::kMillisecond);

void rotate1000(benchmark::State& state) {
  // Each iteration turns the unchanged cached document, so the quarter turns do not add up.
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
    // Only the prefix is set. The other options keep their defaults, so each iteration does the
    // same numbering.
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

// Redaction of one page of a manual: a render of that page, a copy of the rest and the check.
void redactOnePageOf500(benchmark::State& state) {
  // The first value is the zero-based page, so the document needs at least 250 pages. The same
  // boxes go to the redaction and to its check.
  const std::vector<pv::RedactionBox> boxes = {{249, 0.1, 0.1, 0.5, 0.1}};
  for (auto _ : state) {
    const auto result = pv::redactPages(*input("a500.pdf"), boxes);
    // The check runs inside the loop and is part of the measured time. A failure is reported as an
    // error for this benchmark.
    if (!pv::verifyRedaction(result, boxes).passed) state.SkipWithError("the check failed");
  }
}
BENCHMARK(redactOnePageOf500)->Unit(benchmark::kMillisecond);

// Fifty editor items spread over a manual, a signature among them; the peer is qpdf rewriting
// the same document.
void markup50On500(benchmark::State& state) {
  const auto signature = pv::DocumentRenderer::open(input("r-intro.pdf"), 260)->render(0, 260);
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string url = "data:image/png;base64,";
  // Base64: three bytes are packed into 24 bits and read out as four 6-bit digits, highest first.
  // Bytes past the end count as zero.
  for (std::size_t i = 0; i < signature.size(); i += 3) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (i + k < signature.size() ? signature[i + k] : 0);
    for (std::size_t k = 0; k < 4; ++k) {
      // Digits without data become padding. With 4 bytes, the second group starts at i = 3: k = 0
      // and 1 satisfy i + k <= 4 and give digits, while k = 2 and 3 give "=".
      url += i + k <= signature.size() ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
  }
  std::vector<pv::MarkupRecord> records;
  for (int i = 0; i < 50; ++i) {
    pv::MarkupRecord r;
    // Uses pages 0, 10, ... 490, so the document needs at least 491.
    r.page = i * 10;
    r.color = "#e03131";
    // The remainder spreads the 50 records as 10 images, 20 texts, 10 highlights and 10 drawings.
    switch (i % 5) {
      case 0:
        r.kind = pv::MarkupRecord::Kind::Image;
        r.nx = 0.6, r.ny = 0.8, r.nw = 0.26, r.nh = 0.08;
        r.dataUrl = url;
        break;
      case 1:
      case 2:
        r.kind = pv::MarkupRecord::Kind::Text;
        r.nx = 0.1, r.ny = 0.05;
        r.text = "Reviewed, see note " + std::to_string(i);
        r.size = 14;
        break;
      case 3:
        r.kind = pv::MarkupRecord::Kind::Highlight;
        r.points = {{0.1, 0.3}, {0.7, 0.3}};
        r.size = 14;
        // Replaces the red that was set for every record above.
        r.color = "#ffd43b";
        break;
      default:
        r.kind = pv::MarkupRecord::Kind::Draw;
        // A zigzag of 40 points: x runs from 0.2 to 0.59 while y alternates between 0.5 and 0.51.
        for (int k = 0; k < 40; ++k) r.points.push_back({0.2 + k * 0.01, 0.5 + (k % 2) * 0.01});
        r.size = 2.2;
        break;
    }
    records.push_back(std::move(r));
  }
  for (auto _ : state) benchmark::DoNotOptimize(pv::applyMarkup(*input("a500.pdf"), records));
}
BENCHMARK(markup50On500)->Unit(benchmark::kMillisecond);

// The edit layout of a manual, as the server answers it (JSON included); the peer is
// `mutool draw -F stext` of the same pages (scripts/bench-compare.sh).
void editLayout100(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv::editLayoutJson(pv::editLayout(*input("text100.pdf"))));
  }
}
BENCHMARK(editLayout100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twenty words retyped across a manual, with the layout the editor already holds; the peer is
// qpdf rewriting the same document.
void retype20On500(benchmark::State& state) {
  const auto& pdf = *input("a500.pdf");
  pv::TextOptions options;
  // The optional must hold a vector, even an empty one, before the loop below can push into it.
  options.onlyPages = std::vector<int>();
  // Selects pages 0, 25, ... 475.
  for (int i = 0; i < 20; ++i) options.onlyPages->push_back(i * 25);
  const auto layout = pv::editLayout(pdf, options);
  std::vector<pv::TextEditRecord> records;
  for (const int page : *options.onlyPages) {
    // Indexed by the document's page number, not by the position in onlyPages; at() throws if the
    // layout has no such entry.
    const auto& words = layout.pages.at(static_cast<std::size_t>(page)).words;
    if (words.empty()) continue;
    // The middle word: of 7 words, index 3. The test above guarantees that there is one.
    const auto& w = words[words.size() / 2];
    // The values are matched to the record's fields by position, so their order must follow its
    // declaration.
    records.push_back({page, w.x0, w.x1, std::nullopt, w.top, w.bottom, w.size, w.color, w.font,
                       "Retyped " + std::to_string(page), std::nullopt});
  }
  // Pages without words were skipped above. Fewer edits would make the run lighter and its time
  // not comparable, so it is reported as an error.
  if (records.size() != 20) state.SkipWithError("fewer than 20 pages with words");
  // The layout and its fonts are prepared once, which leaves only the edits in the timed loop.
  const auto fonts = pv::layoutFontsOf(layout);
  for (auto _ : state) benchmark::DoNotOptimize(pv::applyTextEdits(pdf, records, fonts));
}
BENCHMARK(retype20On500)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to the main function that runs the benchmarks registered above.
BENCHMARK_MAIN();
