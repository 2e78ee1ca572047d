/*
 * Checks how platform::withSaveExtension completes a save path, running one table of chosen paths
 * and filter extensions against the expected results.
 */
#include <gtest/gtest.h>

#include "platform/save_name.h"

namespace pv {
namespace {

TEST(SaveName, ANameWithoutAnExtensionGetsTheFiltersOne) {
  struct Case {
    const char* chosen;
    std::vector<std::string> extensions;
    const char* saved;
  };
  // An empty filter falls back to pdf and "*" is passed over for the next extension. Only the last
  // path part counts, so the dot in v1.2 is no extension, nor is the leading dot of .report.
  const Case cases[] = {
      {"/home/u/report", {"pdf"}, "/home/u/report.pdf"},
      {"/home/u/report", {}, "/home/u/report.pdf"},
      {"/home/u/scan", {"png"}, "/home/u/scan.png"},
      {"/home/u/scan", {"*", "jpg"}, "/home/u/scan.jpg"},
      {"/home/u/report.", {"pdf"}, "/home/u/report.pdf"},
      {"/home/u/.report", {"pdf"}, "/home/u/.report.pdf"},
      {"/home/u/v1.2/report", {"pdf"}, "/home/u/v1.2/report.pdf"},
      // Any extension the user typed stays, even one the filter does not list.
      {"/home/u/report.pdf", {"pdf"}, "/home/u/report.pdf"},
      {"/home/u/REPORT.PDF", {"pdf"}, "/home/u/REPORT.PDF"},
      {"/home/u/notes.txt", {"pdf"}, "/home/u/notes.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::withSaveExtension(c.chosen, c.extensions), c.saved) << c.chosen;
  }
}

}  // namespace
}  // namespace pv
