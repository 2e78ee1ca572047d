/*
 * Checks that isXfa finds the key /NeedsRendering followed by true in raw PDF bytes, with nothing
 * but PDF white space between them. The first test fixes what counts as a match, using short
 * texts. The second places one marker in large buffers to fix which parts of a file are searched.
 */
#include <gtest/gtest.h>

#include <string>

#include "pv/xfa.h"

namespace pv {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(IsXfa, FindsTheMarkerWithAnyPdfWhiteSpaceBetween) {
  using namespace std::string_literals;
  // `text` is a std::string because one case holds NUL bytes; without its s suffix that literal
  // would end at the first of them.
  const struct {
    const char* name;
    std::string text;
    bool xfa;
  } cases[] = {
      {"one space", "<< /NeedsRendering true >>", true},
      {"no space", "<</NeedsRendering true>>", true},
      {"run touching", "/NeedsRenderingtrue", true},
      {"every white space byte", "/NeedsRendering \n\r\t\f\0\0 true"s, true},
      {"false", "<< /NeedsRendering false >>", false},
      {"other white space", "/NeedsRendering\v true", false},
      {"a comment between", "/NeedsRendering %x\ntrue", false},
      {"key cut short", "/NeedsRenderin true", false},
      {"value cut short", "/NeedsRendering tru", false},
      {"second mention counts", "/NeedsRendering false /NeedsRendering true", true},
      {"empty", "", false},
      {"no marker at all", "%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isXfa(bytesOf(c.text)), c.xfa);
  }
}

TEST(IsXfa, LargeFilesAreScannedInTheirFirstAndLastEightMegabytes) {
  constexpr std::size_t kMiB = 1u << 20;
  const std::string marker = "/NeedsRendering  true";
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t at;  // where the marker starts
    bool xfa;
  };
  // In a 17 MiB file the windows cover 0 to 8 MiB and 9 to 17 MiB, leaving 1 MiB unread. The
  // marker is 21 bytes and must lie wholly in one window: starting at 8 MiB - 21 it fits, one byte
  // later it does not.
  const Case cases[] = {
      {"start", 17 * kMiB, 0, true},
      {"end", 17 * kMiB, 17 * kMiB - marker.size(), true},
      {"ends at the first window's edge", 17 * kMiB, 8 * kMiB - marker.size(), true},
      {"straddles the first window's edge", 17 * kMiB, 8 * kMiB - 6, false},
      {"\"true\" just past the first window", 17 * kMiB, 8 * kMiB - marker.size() + 1, false},
      {"starts at the last window's edge", 17 * kMiB, 9 * kMiB, true},
      {"straddles the last window's edge", 17 * kMiB, 9 * kMiB - 3, false},
      {"middle", 17 * kMiB, 8 * kMiB + kMiB / 2, false},
      // Up to 16 MiB the whole file is read.
      {"middle of a 16 MiB file", 16 * kMiB, 8 * kMiB, true},
      {"straddles 8 MiB in a 16 MiB file", 16 * kMiB, 8 * kMiB - 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes(c.size, ' ');
    std::copy(marker.begin(), marker.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
    EXPECT_EQ(isXfa(bytes), c.xfa);
  }
}

}  // namespace
}  // namespace pv
