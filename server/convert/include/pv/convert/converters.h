#pragma once

#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "pv/convert/process_runner.h"
#include "pv/bytes.h"

namespace pv::convert {

// A conversion that did not give a result: `sentence` is for the user, what() is the cause,
// for the log.
class ConversionError : public std::runtime_error {
 public:
  ConversionError(std::string sentence, const std::string& cause)
      : std::runtime_error(cause), sentence_(std::move(sentence)) {}
  const std::string& sentence() const { return sentence_; }

 private:
  std::string sentence_;
};

// The conversions a job can run.
enum class JobKind { PdfToWord, PdfToPowerpoint, PdfToExcel, PdfToText, PdfToJpg, PdfToPng, OcrPdf };

// "pdf-to-word" … "ocr-pdf"; nothing for any other name.
std::optional<JobKind> jobKindNamed(std::string_view name);
const char* jobKindName(JobKind kind);
// The result's file extension ("docx", "zip", …) and media type.
const char* resultExtension(JobKind kind);
const char* resultMediaType(JobKind kind);

// Limits of the helper programs; the defaults suit a small server.
struct ConverterSettings {
  ProcessLimits office{std::chrono::minutes(3), std::size_t{4} << 30, 64 * 1024};
  ProcessLimits ocr{std::chrono::minutes(10), std::size_t{4} << 30, 64 * 1024};
  int imageDpi = 150;
  int jpegQuality = 85;
};

// Office document types LibreOffice is asked to convert, by extension (lower case, no dot).
bool isOfficeExtension(std::string_view extension);

// The document converted to PDF by LibreOffice; `extension` (docx, xlsx, pptx, odt, ods, odp)
// names what it is. Each run has a LibreOffice profile of its own, so runs can overlap.
pv::Bytes officeToPdf(pv::ByteView document, std::string_view extension,
                      const ConverterSettings& settings, std::stop_token stop = {});

// Runs one job's conversion on a PDF and gives the result file's bytes.
pv::Bytes runConversion(JobKind kind, pv::ByteView pdf, const ConverterSettings& settings,
                        std::stop_token stop = {});

}  // namespace pv::convert
