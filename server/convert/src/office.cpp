#include "pv/convert/office.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pv/convert/converters.h"

namespace pv::convert {
namespace {

constexpr const char* kOfficeFailed =
    "We could not convert this file. Check that it opens in an office program, then try again.";
constexpr const char* kTooSlow = "The conversion took too long and was stopped.";

// A path as a file URL, for -env:UserInstallation: everything but unreserved characters and
// slashes percent-encoded.
std::string fileUrl(const std::filesystem::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// Whether the bytes start as documents of that type do: the OpenDocument and Office Open XML
// types are zip packages, the older Office types OLE compound files. LibreOffice opens anything
// it cannot recognise as plain text, so without this a file of any kind would come back as a PDF
// of its bytes.
bool looksLike(ByteView document, std::string_view extension) {
  static constexpr std::uint8_t kZip[] = {'P', 'K', 3, 4};
  static constexpr std::uint8_t kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  auto startsWith = [&](const auto& magic) {
    return document.size() >= sizeof magic &&
           std::equal(std::begin(magic), std::end(magic), document.begin());
  };
  const bool old = extension == "doc" || extension == "xls" || extension == "ppt";
  return old ? startsWith(kOle) : startsWith(kZip);
}

}  // namespace

void writeFileBytes(const std::filesystem::path& path, ByteView bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw std::runtime_error("could not write " + path.string());
}

Bytes readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isOfficeExtension(std::string_view extension) {
  for (const char* known : {"docx", "xlsx", "pptx", "odt", "ods", "odp", "doc", "xls", "ppt"}) {
    if (extension == known) return true;
  }
  return false;
}

Bytes convertWithLibreOffice(ByteView input, std::string_view inputExtension,
                             const std::string& filter, std::string_view outputExtension,
                             const std::optional<std::string>& importFilter,
                             const ProcessLimits& limits, std::stop_token stop) {
  TempFolder folder("pvserver-office-");
  // The input's name is ours, never the client's: only its extension tells LibreOffice the type.
  const auto inputPath = folder.path() / ("input." + std::string(inputExtension));
  const auto outDir = folder.path() / "out";
  std::filesystem::create_directory(outDir);
  writeFileBytes(inputPath, input);

  std::vector<std::string> argv = {"soffice",
                                   "-env:UserInstallation=" + fileUrl(folder.path() / "profile"),
                                   "--headless",
                                   "--invisible",
                                   "--nologo",
                                   "--nodefault",
                                   "--nolockcheck",
                                   "--norestore"};
  if (importFilter) argv.push_back("--infilter=" + *importFilter);
  for (const auto& arg : {std::string("--convert-to"), filter, std::string("--outdir"),
                          outDir.string(), inputPath.string()}) {
    argv.push_back(arg);
  }
  const auto result = runProcess(argv, folder.path(), limits, {{"SAL_USE_VCLPLUGIN", "svp"}}, stop);
  const auto output = outDir / ("input." + std::string(outputExtension));
  // LibreOffice exits with 0 when it could not load the input, so only the file tells.
  if (!result.succeeded() || !std::filesystem::exists(output) ||
      std::filesystem::file_size(output) == 0) {
    throw ConversionError(result.timedOut ? kTooSlow : kOfficeFailed,
                          "soffice " + result.describe() + (result.out.empty() ? "" : " | " + result.out));
  }
  return readFileBytes(output);
}

Bytes officeToPdf(ByteView document, std::string_view extension, const ConverterSettings& settings,
                  std::stop_token stop) {
  if (!isOfficeExtension(extension)) {
    throw ConversionError("This file type cannot be converted to PDF.",
                          "unsupported office extension '" + std::string(extension) + "'");
  }
  if (!looksLike(document, extension)) {
    throw ConversionError(kOfficeFailed, "the upload is no " + std::string(extension) + " file");
  }
  return convertWithLibreOffice(document, extension, "pdf", "pdf", std::nullopt, settings.office,
                                stop);
}

Bytes pdfToOffice(ByteView pdf, OfficeTarget target, const ProcessLimits& limits,
                  std::stop_token stop) {
  if (target == OfficeTarget::Word) {
    return convertWithLibreOffice(pdf, "pdf", "docx:MS Word 2007 XML", "docx", "writer_pdf_import",
                                  limits, stop);
  }
  return convertWithLibreOffice(pdf, "pdf", "pptx:Impress MS PowerPoint 2007 XML", "pptx",
                                "impress_pdf_import", limits, stop);
}

}  // namespace pv::convert
