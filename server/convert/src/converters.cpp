/*
 * Turns an uploaded PDF into the result a job kind asks for, and maps job kinds to their names,
 * file extensions and media types through one table. runConversion picks the route: Word,
 * PowerPoint and OCR jobs first open the PDF with the engine and then run a helper program, Excel
 * jobs extract the text and pass it on as sheets, and text and image jobs use the engine alone.
 * Engine calls go through withEngine, so an Error leaves as a ConversionError holding a sentence
 * for the user and a separate cause. Page images collect in a ZipWriter, whose finish must come
 * after the last add.
 */
#include "pv/convert/converters.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "pv/convert/office.h"
#include "pv/convert/spreadsheet.h"
#include "pv/error.h"
#include "pv/render.h"
#include "pv/text.h"

namespace pv::convert {
namespace {

struct JobKindInfo {
  JobKind kind;
  const char* name;
  const char* extension;
  const char* mediaType;
};

// A kind needs a row here and a case in runConversion. Without the row, jobKindNamed cannot find
// it and infoOf throws.
constexpr std::array<JobKindInfo, 7> kJobKinds = {{
    {JobKind::PdfToWord, "pdf-to-word", "docx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {JobKind::PdfToPowerpoint, "pdf-to-powerpoint", "pptx",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {JobKind::PdfToExcel, "pdf-to-excel", "xlsx",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {JobKind::PdfToText, "pdf-to-text", "txt", "text/plain; charset=utf-8"},
    {JobKind::PdfToJpg, "pdf-to-jpg", "zip", "application/zip"},
    {JobKind::PdfToPng, "pdf-to-png", "zip", "application/zip"},
    {JobKind::OcrPdf, "ocr-pdf", "pdf", "application/pdf"},
}};

// The reference points into the constant table, so the strings handed out from it stay valid for
// the life of the program.
const JobKindInfo& infoOf(JobKind kind) {
  for (const auto& info : kJobKinds) {
    if (info.kind == kind) return info;
  }
  throw std::logic_error("INTERNAL ERROR: unknown job kind");
}

constexpr const char* kNotAPdf = "This file is damaged or is not a PDF.";
constexpr const char* kPasswordProtected =
    "This PDF is protected by a password. Unlock it first, then try again.";
constexpr const char* kConversionFailed = "Conversion failed. Please try again.";
constexpr const char* kNoPages = "This PDF has no pages to convert.";

// Engine failures in the sentences a user can act on.
[[noreturn]] void raiseEngineError(const Error& error, const char* doing) {
  // The cause joins the step to the engine's message, as in "reading the text: ...", and travels
  // apart from the user's sentence.
  const std::string cause = std::string(doing) + ": " + error.what();
  switch (error.kind()) {
    case Error::Kind::PasswordNeeded:
    case Error::Kind::PasswordWrong:
    case Error::Kind::Encrypted:
      throw ConversionError(kPasswordProtected, cause);
    case Error::Kind::Parse:
      throw ConversionError(kNotAPdf, cause);
    default:
      throw ConversionError(kConversionFailed, cause);
  }
}

// Catches Error and types derived from it; anything else fn throws passes through unchanged.
// raiseEngineError never returns, so the catch branch needs no value.
template <typename Fn>
auto withEngine(const char* doing, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const Error& error) {
    raiseEngineError(error, doing);
  }
}

// A damaged or locked PDF is refused before a helper program spends minutes on it, with the
// same sentences the engine's own conversions give.
void checkPdfOpens(ByteView pdf) {
  withEngine("checking the PDF", [&] {
    // The view does not own its bytes, so the renderer gets a shared copy.
    const auto renderer = DocumentRenderer::open(std::make_shared<const Bytes>(pdf.begin(), pdf.end()), 1);
    if (renderer->meta().empty()) throw ConversionError(kNoPages, "the document has no pages");
    return 0;
  });
}

// One zip entry per page, stored as is: PNG and JPEG are compressed already, and deflating them
// again costs time for nothing.
class ZipWriter {
 public:
  ZipWriter() {
    zip_error_init(&error_);
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
    if (source_ == nullptr) fail("could not make a zip buffer");
    // zip_open_from_source takes over one reference and zip_close releases it. This extra one
    // keeps the buffer alive for finish to read back, and the destructor drops it.
    zip_source_keep(source_);
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
    if (archive_ == nullptr) fail("could not start a zip archive");
  }
  ~ZipWriter() {
    // Reached when finish did not complete: the archive is dropped unwritten. This body runs
    // before entries_ is destroyed, so libzip lets go of the page bytes first.
    if (archive_ != nullptr) zip_discard(archive_);
    if (source_ != nullptr) zip_source_free(source_);
    zip_error_fini(&error_);
  }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void add(const std::string& name, Bytes&& data) {
    // libzip reads the entry's bytes only when the archive is closed, so they are kept here.
    entries_.push_back(std::make_unique<Bytes>(std::move(data)));
    // Each entry sits behind its own pointer, so this object stays in place when entries_ grows.
    const Bytes& kept = *entries_.back();
    // The final 0 tells libzip not to free the data, which entries_ owns.
    zip_source_t* entry = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (entry == nullptr) fail("could not add " + name);
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes ownership of the source only on success; after a failure it is still
      // ours to free.
      zip_source_free(entry);
      fail("could not add " + name);
    }
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }

  // Call once, after the last add: the archive is gone afterwards.
  Bytes finish() {
    if (zip_close(archive_) != 0) fail("could not write the zip archive");
    // A successful zip_close has already freed the archive, so the destructor must not discard it
    // again. After a failed close the pointer stays set, for the error text and for the discard.
    archive_ = nullptr;
    if (zip_source_open(source_) != 0) fail("could not read the zip archive back");
    Bytes out;
    // An archive of 150000 bytes arrives as 65536, 65536 and 18928 bytes, then a read of 0 ends
    // the loop.
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
      const zip_int64_t n = zip_source_read(source_, buffer.data(), buffer.size());
      if (n < 0) fail("could not read the zip archive back");
      if (n == 0) break;
      out.insert(out.end(), buffer.data(), buffer.data() + n);
    }
    zip_source_close(source_);
    return out;
  }

 private:
  // libzip records failures of an open archive in the archive itself; the constructor's calls
  // report through error_.
  [[noreturn]] void fail(const std::string& doing) {
    const char* detail = archive_ != nullptr ? zip_strerror(archive_) : zip_error_strerror(&error_);
    throw ConversionError(kConversionFailed, doing + ": " + (detail ? detail : "libzip error"));
  }

  zip_error_t error_{};
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
  std::vector<std::unique_ptr<Bytes>> entries_;
};

Bytes pageImagesZip(ByteView pdf, PageImageFormat format, const ConverterSettings& settings,
                    std::stop_token stop) {
  ZipWriter zip;
  const char* extension = format == PageImageFormat::Png ? "png" : "jpg";
  withEngine("drawing the pages", [&] {
    renderPageImages(pdf, settings.imageDpi, format, settings.jpegQuality,
                     [&](int index, Bytes&& image) {
                       // The stop request is looked at once per finished image, so a page being
                       // drawn is completed first.
                       if (stop.stop_requested()) {
                         throw ConversionError(kConversionFailed, "the server is stopping");
                       }
                       char name[32];
                       // Index 0 gives page-0001.png. The zero padding keeps name order equal to
                       // page order up to page 9999.
                       std::snprintf(name, sizeof name, "page-%04d.%s", index + 1, extension);
                       zip.add(name, std::move(image));
                     });
    return 0;
  });
  return zip.finish();
}

Bytes pdfText(ByteView pdf) {
  TextOptions options;
  options.timeLimitMs = 0;  // the job's own limits apply
  const auto text = withEngine("reading the text", [&] { return extractText(pdf, 800, options); });
  std::string joined;
  // Pages "a", "" and "b" give "a\f\fb": a page without text keeps its separator, so page
  // positions can still be counted.
  for (std::size_t i = 0; i < text.pages.size(); ++i) {
    if (i > 0) joined += '\f';  // a form feed between pages, as text tools expect
    joined += text.pages[i].text;
  }
  return Bytes(joined.begin(), joined.end());
}

Bytes ocrPdf(ByteView pdf, const ConverterSettings& settings, std::stop_token stop) {
  checkPdfOpens(pdf);
  // The folder is deleted on every way out, exceptions included; the result is read into memory
  // before that happens.
  TempFolder folder("pvserver-ocr-");
  const auto input = folder.path() / "input.pdf";
  const auto output = folder.path() / "output.pdf";
  writeFileBytes(input, pdf);
  // With --skip-text, pages that already have text are passed through; without it ocrmypdf refuses
  // such a PDF. The output type pdf avoids its default conversion to PDF/A.
  const auto result = runProcess({"ocrmypdf", "--skip-text", "-l", "eng", "--jobs", "1",
                                  "--output-type", "pdf", "--quiet", input.string(),
                                  output.string()},
                                 folder.path(), settings.ocr, {}, stop);
  if (!result.succeeded() || !std::filesystem::exists(output)) {
    // Only a timeout has its own sentence. The cause carries the exit status or signal and the end
    // of standard error.
    throw ConversionError(result.timedOut ? "The conversion took too long and was stopped."
                                          : kConversionFailed,
                          "ocrmypdf " + result.describe());
  }
  return readFileBytes(output);
}

}  // namespace

// The match is exact and case-sensitive. An unknown name is ordinary input and gives nullopt,
// while infoOf treats an unknown kind as a programming error.
std::optional<JobKind> jobKindNamed(std::string_view name) {
  for (const auto& info : kJobKinds) {
    if (name == info.name) return info.kind;
  }
  return std::nullopt;
}

const char* jobKindName(JobKind kind) { return infoOf(kind).name; }
const char* resultExtension(JobKind kind) { return infoOf(kind).extension; }
const char* resultMediaType(JobKind kind) { return infoOf(kind).mediaType; }

Bytes runConversion(JobKind kind, ByteView pdf, const ConverterSettings& settings,
                    std::stop_token stop) {
  switch (kind) {
    case JobKind::PdfToWord:
      checkPdfOpens(pdf);
      return pdfToOffice(pdf, OfficeTarget::Word, settings.office, stop);
    case JobKind::PdfToPowerpoint:
      checkPdfOpens(pdf);
      return pdfToOffice(pdf, OfficeTarget::Powerpoint, settings.office, stop);
    case JobKind::PdfToExcel: {
      TextOptions options;
      options.timeLimitMs = 0;
      // No checkPdfOpens is needed here: extraction opens the PDF itself, and withEngine turns its
      // errors into the same sentences.
      const auto text =
          withEngine("reading the text", [&] { return extractText(pdf, 800, options); });
      // Each page becomes one sheet, and the office limits cover the LibreOffice run that writes
      // the workbook.
      return spreadsheetToXlsx(tableSheets(text), settings.office, stop);
    }
    case JobKind::PdfToText:
      return pdfText(pdf);
    case JobKind::PdfToJpg:
      return pageImagesZip(pdf, PageImageFormat::Jpeg, settings, stop);
    case JobKind::PdfToPng:
      return pageImagesZip(pdf, PageImageFormat::Png, settings, stop);
    case JobKind::OcrPdf:
      return ocrPdf(pdf, settings, stop);
  }
  // Reached only by a value that matches no case above.
  throw std::logic_error("INTERNAL ERROR: unknown job kind");
}

}  // namespace pv::convert
