#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "pv/bytes.h"
#include "pv/convert/process_runner.h"

namespace pv::convert {

// What LibreOffice's PDF import makes of a PDF.
enum class OfficeTarget { Word, Powerpoint };

// `input` (of type `inputExtension`) converted by LibreOffice headless to `filter` (as
// --convert-to takes it, "pdf" or "docx:MS Word 2007 XML"), read through `importFilter` when one
// is given. Every run has its own profile folder, so runs overlap instead of waiting for one
// another, and its own temporary folder, removed afterwards. Raises ConversionError.
Bytes convertWithLibreOffice(ByteView input, std::string_view inputExtension,
                             const std::string& filter, std::string_view outputExtension,
                             const std::optional<std::string>& importFilter,
                             const ProcessLimits& limits, std::stop_token stop);

// A PDF as a Word document (docx) or a presentation (pptx) through LibreOffice's PDF import.
Bytes pdfToOffice(ByteView pdf, OfficeTarget target, const ProcessLimits& limits,
                  std::stop_token stop);

// Whole-file reads and writes for the helper programs' folders; raise std::runtime_error.
void writeFileBytes(const std::filesystem::path& path, ByteView bytes);
Bytes readFileBytes(const std::filesystem::path& path);

}  // namespace pv::convert
