/*
 * Makes the inputs of the conversion tests and turns results back into values they can compare.
 * textPdf writes a PDF by hand, keeping object numbers and byte offsets in step as it goes.
 * scannedPdf draws such a PDF and wraps the pictures into a new one, so the words survive only as
 * pixels.
 */
#include "test_pdfs.h"

#include <zip.h>

#include <stdexcept>

#include "pv/images.h"
#include "pv/render.h"

namespace pv::convert::test {
namespace {

constexpr double kPageHeight = 792;

// Parentheses delimit a PDF string and the backslash escapes, so "a(b" has to be written as
// "a\(b"; an unbalanced one would garble the rest of the page.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Fractions are cut off, not rounded: 10.9 becomes 10.
std::string number(double value) {
  // Whole points are enough for test pages, and stay clear of the locale's decimal mark.
  return std::to_string(static_cast<long long>(value));
}

}  // namespace

Bytes textPdf(const std::vector<std::vector<Placed>>& pages) {
  // The object at index i gets number i + 1, so catalog, page tree and font are 1, 2 and 3. The
  // page tree stays empty until the page numbers are known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const auto& texts : pages) {
    std::string content;
    for (const auto& t : texts) {
      // PDF measures y upwards from the bottom edge and places text by its baseline: y = 100 at
      // size 12 becomes 792 - 100 - 12 = 680.
      content += "BT /F1 " + number(t.size) + " Tf " + number(t.x) + " " +
                 number(kPageHeight - t.y - t.size) + " Td (" + escaped(t.text) + ") Tj ET\n";
    }
    // Must run before the two pushes below. The first page becomes object 4 with its content in 5,
    // the next one 6 and 7.
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                      "/F1 3 0 R >> >> /Contents " +
                      std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  // Fills the slot reserved above, now that the list of pages is complete.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's first byte; the first one
    // is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the head of the free list that the format demands, hence the + 1 in the count.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : offsets) {
    const std::string digits = std::to_string(offset);
    // Each entry has to be exactly 20 bytes long, line end included, because readers compute its
    // position; 9 is written as 0000000009.
    pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return Bytes(pdf.begin(), pdf.end());
}

Bytes scannedPdf(const Bytes& pdf, int dpi) {
  std::vector<Bytes> images;
  renderPageImages(pdf, dpi, PageImageFormat::Png, 0,
                   [&](int, Bytes&& png) { images.push_back(std::move(png)); });
  std::vector<ImageEntry> entries;
  for (std::size_t i = 0; i < images.size(); ++i) {
    entries.push_back(ImageEntry{"page" + std::to_string(i) + ".png", "image/png", images[i], 0});
  }
  return imagesToPdf(entries);
}

Bytes damagedPdf() {
  // The page tree it refers to, object 9, does not exist, and there is no cross-reference table
  // either.
  const std::string text = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R\ntrailer garbage";
  return Bytes(text.begin(), text.end());
}

std::vector<std::string> zipEntryNames(const Bytes& zip) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer: it stays the caller's and must live until the
  // archive is closed.
  zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (archive == nullptr) {
    // The archive takes over the source only when opening succeeds; after a failure it still has
    // to be freed here.
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    throw std::runtime_error("not a zip archive");
  }
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // The name belongs to the archive, so it is copied before zip_close.
    names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
  }
  zip_close(archive);
  zip_error_fini(&error);
  return names;
}

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace pv::convert::test
