/*
 * Builds the PDFs that the tests feed in and inspects the ones they get back. Files come about in
 * two ways: through qpdf from a DocumentSpec, or as literal text with a computed cross-reference
 * table when the exact syntax matters. For inspection, results are parsed with qpdf, reduced to
 * the marker text of their pages, or handed to the qpdf command-line tool. The markers tie both
 * halves together, since pageMarkers searches for the very text operator that makePdf writes.
 */
#include "pdf_fixtures.h"

#include "pdf/qpdf_document.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace pv::test {
namespace {

std::string box(double w, double h) {
  std::ostringstream text;
  text << "[0 0 " << w << " " << h << "]";
  return text.str();
}

}  // namespace

Bytes makePdf(const DocumentSpec& spec) {
  QPDF pdf;
  pdf.emptyPDF();
  auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
  resources.getKey("/Font").replaceKey("/F1", font);
  auto root = pdf.getRoot();
  auto tree = root.getKey("/Pages");
  // The tree has room for one MediaBox, so the first page's size then applies to the whole
  // document and the other sizes are ignored. The page list must not be empty in this case.
  if (spec.inheritAttributes) {
    tree.replaceKey("/Resources", resources);
    tree.replaceKey("/MediaBox", QPDFObjectHandle::parse(box(spec.pages.front().width,
                                                             spec.pages.front().height)));
  }
  if (spec.treeRotate) tree.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*spec.treeRotate));
  auto kids = tree.getKey("/Kids");
  for (const auto& page : spec.pages) {
    auto dict = QPDFObjectHandle::parse("<< /Type /Page >>");
    if (!spec.inheritAttributes) {
      dict.replaceKey("/MediaBox", QPDFObjectHandle::parse(box(page.width, page.height)));
      dict.replaceKey("/Resources", resources);
    }
    if (page.rotate) dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*page.rotate));
    // The marker goes into the string unescaped, so it must not contain parentheses or
    // backslashes. The baseline lies 40 points below the top edge, at 260 on a page 300 high.
    const std::string content = "BT /F1 12 Tf 20 " + std::to_string(page.height - 40) + " Td (" +
                                page.marker + ") Tj ET\n";
    dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    dict.replaceKey("/Parent", tree);
    kids.appendItem(pdf.makeIndirectObject(dict));
  }
  // The pages were appended to /Kids directly, not through qpdf's page functions, so /Count has to
  // be set by hand, and qpdf's cached page list refreshed below, before the file is written.
  tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(spec.pages.size())));
  if (spec.documentLevelExtras) {
    auto info = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Title (Quarterly report) /Creator (Some editor) /CreationDate (D:20200101000000Z) >>"));
    pdf.getTrailer().replaceKey("/Info", info);
    root.replaceKey("/Outlines", pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>")));
    root.replaceKey("/AcroForm", QPDFObjectHandle::parse("<< /Fields [] >>"));
    root.replaceKey("/Names", QPDFObjectHandle::parse("<< /Dests << /Names [] >> >>"));
    root.replaceKey("/Metadata", QPDFObjectHandle::newStream(&pdf, "<x:xmpmeta/>"));
  }
  pdf.updateAllPagesCache();

  Bytes out;
  pdf::BytesPipeline collect(out);
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&collect);
  // The owner password alone decides whether the file is encrypted; a user password without one
  // has no effect. With an empty user password the file opens without asking but is still
  // encrypted. Accessibility access is allowed, while extraction, changes and printing are denied.
  if (!spec.ownerPassword.empty()) {
    writer.setR6EncryptionParameters(spec.userPassword.c_str(), spec.ownerPassword.c_str(), true,
                                     false, false, false, false, false, qpdf_r3p_none, true);
  }
  writer.write();
  return out;
}

Bytes pdfFromObjects(const std::vector<std::string>& objects, const std::vector<int>& generations) {
  const auto generation = [&](std::size_t i) { return i < generations.size() ? generations[i] : 0; };
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset must be noted before the object is appended. The first one is 9, the length of
    // the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " " + std::to_string(generation(i)) + " obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, because readers find entries by
    // multiplication: 10 digits, a space, 5 digits, a space, n, then a space and a newline as the
    // two-byte line end.
    std::snprintf(line, sizeof line, "%010zu %05d n \n", offsets[i], generation(i));
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return Bytes(out.begin(), out.end());
}

std::string streamObject(const std::string& dictionaryEntries, const std::string& content) {
  // /Length counts the content alone; the newline before endstream isn't part of the data.
  return "<< " + dictionaryEntries + " /Length " + std::to_string(content.size()) +
         " >>\nstream\n" + content + "\nendstream";
}

Bytes nestedFormsPdf(int depth, int repeats) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X 6 0 R "
      ">> >> /Contents 4 0 R >>",
      streamObject("", "/X Do"), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  // The first form becomes object 6, which the page refers to, so depth must be at least 1. While
  // a form is being built, objects.size() + 1 will be its own number and + 2 that of the next:
  // form 6 is made with five objects in the list and draws 7. With depth 3 and repeats 10, the
  // word is shown 10 x 10 = 100 times.
  for (int level = 1; level <= depth; ++level) {
    std::string content = "BT /F 10 Tf 10 10 Td (deep) Tj ET";
    std::string resources = "/Font << /F 5 0 R >>";
    if (level < depth) {
      content.clear();
      for (int i = 0; i < repeats; ++i) content += "q /X Do Q ";
      resources = "/XObject << /X " + std::to_string(objects.size() + 2) + " 0 R >>";
    }
    objects.push_back(streamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << " + resources + " >>",
        content));
  }
  return pdfFromObjects(objects);
}

Bytes makePdf(int pages, const std::string& prefix) {
  DocumentSpec spec;
  for (int i = 1; i <= pages; ++i) spec.pages.push_back({prefix + std::to_string(i)});
  return makePdf(spec);
}

std::unique_ptr<QPDF> parse(const Bytes& pdf, const char* password) {
  auto result = std::make_unique<QPDF>();
  result->setSuppressWarnings(true);
  // A copy the document owns: callers often pass a temporary result.
  auto* buffer = new Buffer(pdf.size());
  std::copy(pdf.begin(), pdf.end(), buffer->getBuffer());
  // The last argument makes the input source own the buffer and free it with the document.
  result->processInputSource(std::make_shared<BufferInputSource>("result", buffer, true), password);
  return result;
}

std::vector<std::string> pageMarkers(QPDF& pdf) {
  static const std::regex shown(R"(\(([^)]*)\) Tj)");
  std::vector<std::string> markers;
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    auto data = page.getKey("/Contents").getStreamData(qpdf_dl_all);
    const std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    std::smatch match;
    // A page without a match still adds an entry, so positions in the result stay page indexes.
    // Redacted pages, which only draw a picture, show up this way.
    markers.push_back(std::regex_search(text, match, shown) ? match[1].str() : "");
  }
  return markers;
}

bool passesQpdfCheck(const Bytes& pdf, std::string* output) {
  // The process id keeps test programs running in parallel from overwriting each other's file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("pv-check-" + std::to_string(::getpid()) + ".pdf");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // qpdf opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  const std::string command = "qpdf --check '" + path.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // qpdf also exits with a nonzero status for mere warnings, so those fail the check too. So does
  // a shell that can't start the tool.
  const int status = pipe ? ::pclose(pipe) : -1;
  std::filesystem::remove(path);
  if (output) *output = text;
  return status == 0;
}

}  // namespace pv::test
