// pvpdf: the engine from the shell, for scripting and benchmarking. Page lists use the app's
// syntax ("1-3, 5").
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch.h"
#include "pv/assembly.h"
#include "pv/compress.h"
#include "pv/crop.h"
#include "pv/error.h"
#include "pv/files.h"
#include "pv/forms.h"
#include "pv/images.h"
#include "pv/layout.h"
#include "pv/marking.h"
#include "pv/markup.h"
#include "pv/metadata.h"
#include "pv/page_lists.h"
#include "pv/redaction.h"
#include "pv/render.h"
#include "pv/text.h"
#include "pv/text_edits.h"
#include "pv/xfa.h"

namespace {

constexpr const char* kUsage = R"(usage: pvpdf COMMAND [options]

Commands:
  info FILE                            page count and page sizes
  render FILE [-p PAGES] [-w WIDTH] [-o OUT]
                                       pages as PNG (default: all pages, 1600 px wide);
                                       OUT may hold %d for the page number
                                       (default FILE-%d.png)
  text FILE [-o OUT]                   all text, pages separated by a blank line, form
                                       fields and notes included as shown
  layout FILE [-o OUT]                 every word of every page with its box, size, colour
                                       and font, and the fonts, as the JSON the text
                                       editor reads
  edit FILE --edits JSON [--fonts FONTS] -o OUT
                                       retype words: the text edit records in the file JSON
                                       (a list of objects with page, x0, x1, top, bottom,
                                       size, color, font, text, bg), drawn with the fonts
                                       of FILE's own layout, or with FONTS when given (the
                                       "fonts" object of FILE's layout, as the app holds it)
  find FILE TERM                       where TERM occurs: page and box per line (TERM is
                                       trimmed of spaces, as in the app's find bar)
  merge FILE... -o OUT                 all pages of every FILE, in order
  images IMAGE... -o OUT               one page per PNG, JPEG or WebP image, in order, as
                                       large in points as the image is in pixels; -a turns
                                       every page
  images SCAN... --page a4|match -o OUT
                                       cleaned scans (PNG or JPEG) as the app's scan tool
                                       lays them out: on A4 within 18 pt margins, or as
                                       large as the image
  extract FILE -p PAGES -o OUT         the listed pages, ascending
  reverse FILE -o OUT                  the pages from last to first
  rotate FILE -a ANGLE [-p PAGES] -o OUT
                                       turn pages by 90, 180 or 270 degrees (default all)
  watermark FILE -t TEXT -o OUT        TEXT diagonally across every page, grey, see-through
  number FILE -o OUT                   "i / n" centred at the foot of every page
  bates FILE [--prefix P] [--digits N] [--start N] -o OUT
                                       P and a running number (default 6 digits, from 1)
                                       at the bottom right of every page; prints the
                                       number the next document continues from
  stamp FILE [-t TEXT] -o OUT          TEXT in capitals in a red box at the top right of
                                       every page (default CONFIDENTIAL)
  crop FILE --box NX,NY,NW,NH [-p PAGES] -o OUT
                                       crop pages (default all) to the box: left, top,
                                       width and height as fractions of the page as shown
  compress FILE [--strong] -o OUT      every page as one JPEG picture: 1400 px wide at
                                       quality 0.72, or 1000 px at 0.55 with --strong;
                                       the result has no text
  markup FILE --records JSON -o OUT    text, images, pen strokes and highlights from the
                                       markup records in the file JSON (a list of objects
                                       with kind "text", "image", "draw" or "highlight")
  redact FILE --box PAGE:NX,NY,NW,NH... -o OUT
                                       every page with a box becomes a picture of itself
                                       with the boxes blacked out, then the result is
                                       checked: no text, no other image and no note may
                                       remain on those pages (exit 1 if any does)
  meta FILE                            the document's details and what else it carries
                                       (XMP, attachments, JavaScript, automatic actions)
  meta FILE [--strip [--deep]] [--set KEY=VALUE]... -o OUT
                                       remove the details (--deep: attachments, JavaScript
                                       and automatic actions too), then set title, author,
                                       subject or keywords
  form FILE                            the form's fields as JSON, pages counted from 1
  form FILE --fill NAME=VALUE... -o OUT
                                       fill fields by name; a check box takes yes or no
  flatten FILE -o OUT                  draw the fields into their pages and remove the form
  batch OPERATION FILE... -d FOLDER [--replace] [options]
                                       OPERATION on every FILE in turn, each result as
                                       FOLDER/"NAME (SUFFIX).pdf", printed as written:
                                       page-numbers, rotate [-a], watermark [-t],
                                       stamp [-t], bates [--prefix --digits --start,
                                       numbers running on across the files], reverse,
                                       flatten; stops at the first failure

Options:
  -p, --pages LIST    pages like "1-3, 5" (1-based)
  -w, --width PX      render width in pixels
  -a, --angle DEG     rotation: 90, 180 or 270
  -t, --text TEXT     watermark or stamp text (standard Latin characters: WinAnsiEncoding)
      --prefix P      Bates prefix
      --digits N      Bates digits, 1 to 12
      --start N       first Bates number, 0 or more
      --box NX,NY,NW,NH
                      crop box, four fractions from 0 to 1
      --strong        compress harder
      --records JSON  markup records file
      --edits JSON    text edit records file
      --fonts FONTS   layout fonts file for edit
      --box PAGE:NX,NY,NW,NH
                      (redact, repeatable) a box on page PAGE (1-based)
      --page a4|match page size of cleaned scans
      --strip, --deep, --set KEY=VALUE
                      what meta changes
      --fill NAME=VALUE
                      a value for form (repeat for more fields)
  -o, --output PATH   where to write the result
  -d, --dir FOLDER    where batch writes its results
      --replace       let batch replace files already in FOLDER (else it refuses)
      --password PW   password of an encrypted FILE (info, render, text, find,
                      layout)
      --time-limit S  text, find and layout give up after S seconds (default 30; 0: never)
  -h, --help          this text

Exit status: 0 on success, 1 when the work failed, 2 for a usage error.
)";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string command;
  std::vector<std::string> files;
  std::optional<std::string> pages;
  std::optional<std::string> output;
  std::optional<std::string> dir;
  bool replace = false;
  std::optional<std::string> password;
  std::optional<std::string> text;
  std::optional<pv::NormRect> box;
  std::vector<pv::RedactionBox> redactions;
  std::optional<std::string> records;
  std::optional<std::string> edits;
  std::optional<std::string> fonts;
  pv::BatesOptions bates;
  bool strong = false;
  std::optional<pv::ScanPageSize> scanPage;
  bool strip = false;
  bool deep = false;
  std::vector<std::string> sets;
  std::vector<std::string> fills;
  int width = 1600;
  int angle = 0;
  int timeLimitS = pv::kTextTimeLimitMs / 1000;
};

int parseNumber(const std::string& text, const char* what) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  throw UsageError(std::string(what) + " must be a whole number, not \"" + text + "\"");
}

pv::NormRect parseBox(const std::string& text) {
  std::vector<double> values;
  std::size_t at = 0;
  while (at <= text.size()) {
    const auto comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    try {
      std::size_t used = 0;
      const double value = std::stod(item, &used);
      if (used != item.size() || !(value >= 0 && value <= 1)) throw UsageError("");
      values.push_back(value);
    } catch (const std::exception&) {
      throw UsageError("the box must be four fractions from 0 to 1, like 0.1,0.1,0.8,0.8, not \"" +
                       text + "\"");
    }
    at = comma + 1;
  }
  if (values.size() != 4) throw UsageError("the box needs four numbers: NX,NY,NW,NH");
  return {values[0], values[1], values[2], values[3]};
}

Options parseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "-h" || arg == "--help") {
      options.command = "help";
      return options;
    } else if (arg == "-p" || arg == "--pages") {
      options.pages = value();
    } else if (arg == "-o" || arg == "--output") {
      options.output = value();
    } else if (arg == "-w" || arg == "--width") {
      options.width = parseNumber(value(), "the width");
      if (options.width < 1 || options.width > 20000) throw UsageError("the width must be 1 to 20000");
    } else if (arg == "-a" || arg == "--angle") {
      options.angle = parseNumber(value(), "the angle");
    } else if (arg == "--password") {
      options.password = value();
    } else if (arg == "--time-limit") {
      options.timeLimitS = parseNumber(value(), "the time limit");
      if (options.timeLimitS < 0 || options.timeLimitS > 86400) {
        throw UsageError("the time limit must be 0 to 86400 seconds");
      }
    } else if (arg == "-t" || arg == "--text") {
      options.text = value();
    } else if (arg == "--prefix") {
      options.bates.prefix = value();
    } else if (arg == "--digits") {
      options.bates.digits = parseNumber(value(), "the digits");
      if (options.bates.digits < 1 || options.bates.digits > 12) {
        throw UsageError("the digits must be 1 to 12");
      }
    } else if (arg == "--start") {
      options.bates.start = parseNumber(value(), "the start");
      if (options.bates.start < 0) throw UsageError("the start must be 0 or more");
    } else if (arg == "--box") {
      const std::string box = value();
      const auto colon = box.find(':');
      if (colon == std::string::npos) {
        options.box = parseBox(box);
      } else {
        const int page = parseNumber(box.substr(0, colon), "the page");
        if (page < 1) throw UsageError("pages are numbered from 1");
        const auto rect = parseBox(box.substr(colon + 1));
        options.redactions.push_back({page - 1, rect.nx, rect.ny, rect.nw, rect.nh});
      }
    } else if (arg == "--records") {
      options.records = value();
    } else if (arg == "--edits") {
      options.edits = value();
    } else if (arg == "--fonts") {
      options.fonts = value();
    } else if (arg == "--strong") {
      options.strong = true;
    } else if (arg == "--page") {
      const auto size = value();
      if (size == "a4") options.scanPage = pv::ScanPageSize::A4;
      else if (size == "match") options.scanPage = pv::ScanPageSize::Match;
      else throw UsageError("--page takes a4 or match, not \"" + size + "\"");
    } else if (arg == "--strip") {
      options.strip = true;
    } else if (arg == "--deep") {
      options.deep = true;
    } else if (arg == "--set") {
      options.sets.push_back(value());
    } else if (arg == "--fill") {
      options.fills.push_back(value());
    } else if (arg == "-d" || arg == "--dir") {
      options.dir = value();
    } else if (arg == "--replace") {
      options.replace = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (options.command.empty()) {
      options.command = arg;
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.command.empty()) throw UsageError("no command given");
  return options;
}

pv::Bytes readFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + ": no such file");
  // One read of the whole file: a stream iterator, a byte at a time, took about 15 ms for 4 MB.
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  pv::Bytes data(ec ? 0 : size);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (ec || !in || in.gcount() != static_cast<std::streamsize>(data.size())) {
    throw std::runtime_error(path + ": could not be read");
  }
  return data;
}

// A file mapped read-only, for the page commands: MuPDF then reads only the parts of a large
// PDF a job needs, straight from the page cache, instead of a copy of all of it.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + ": no such file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      if (fd >= 0) ::close(fd);
      throw std::runtime_error(path + ": could not be read");
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ > 0) {
      void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped == MAP_FAILED) {
        ::close(fd);
        throw std::runtime_error(path + ": could not be read");
      }
      data_ = static_cast<const unsigned char*>(mapped);
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  pv::ByteView view() const { return {data_, size_}; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Goes through a fresh temporary file beside the target and a rename, so a failed write never
// leaves a half file or a stray temporary behind, nor replaces a link with a file.
void writeFile(const std::string& path, const pv::Bytes& data) {
  std::string cause;
  if (!pv::files::replaceAtomically(path, data, &cause)) {
    throw std::runtime_error(path + ": could not be written (" + cause + ")");
  }
}

// The white space that JavaScript's String.prototype.trim removes, which the app's find bar
// uses on the term: ASCII blanks, no-break spaces, the Unicode space separators, line and
// paragraph separators, and the byte order mark.
constexpr std::string_view kTrimmed[] = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u00a0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
    "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
    "\ufeff"};

std::string trimmedTerm(std::string_view term) {
  for (bool trimmed = true; trimmed && !term.empty();) {
    trimmed = false;
    for (const auto blank : kTrimmed) {
      if (term.starts_with(blank)) {
        term.remove_prefix(blank.size());
        trimmed = true;
      }
      if (term.ends_with(blank)) {
        term.remove_suffix(blank.size());
        trimmed = true;
      }
    }
  }
  return std::string(term);
}

pv::TextOptions textOptions(const Options& o) {
  pv::TextOptions options;
  options.password = o.password;
  options.timeLimitMs = o.timeLimitS * 1000;
  return options;
}

enum class Files { One, Several };

void need(const Options& o, Files files, bool output) {
  if (o.files.empty()) throw UsageError(o.command + " needs a file");
  if (files == Files::One && o.files.size() > 1) throw UsageError(o.command + " takes one file");
  if (output && !o.output) throw UsageError(o.command + " needs -o OUTPUT");
}

std::vector<int> selectedPages(const Options& o, int count) {
  if (!o.pages) {
    std::vector<int> all(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
    return all;
  }
  auto pages = pv::parsePageList(*o.pages, count);
  if (pages.empty()) throw UsageError("\"" + *o.pages + "\" names no page of a " + std::to_string(count) + "-page document");
  return pages;
}

std::string outputFor(const Options& o, int pageNumber) {
  std::string pattern = o.output ? *o.output : std::filesystem::path(o.files[0]).stem().string() + "-%d.png";
  auto at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.replace(at, 2, std::to_string(pageNumber));
}

// "KEY=VALUE" split at its first "=".
std::pair<std::string, std::string> keyAndValue(const std::string& item, const char* option) {
  const auto at = item.find('=');
  if (at == std::string::npos || at == 0) {
    throw UsageError(std::string(option) + " takes KEY=VALUE, not \"" + item + "\"");
  }
  return {item.substr(0, at), item.substr(at + 1)};
}

void printMetadata(const pv::MetadataInfo& info) {
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {"title", &info.title},       {"author", &info.author},     {"subject", &info.subject},
      {"keywords", &info.keywords}, {"creator", &info.creator},   {"producer", &info.producer},
      {"created", &info.created},   {"modified", &info.modified}};
  for (const auto& [label, value] : texts) {
    std::printf("%s: %s\n", label, value->value_or("").c_str());
  }
  const std::pair<const char*, bool> findings[] = {{"xmp", info.hasXmp},
                                                   {"attachments", info.hasAttachments},
                                                   {"javascript", info.hasJavaScript},
                                                   {"auto actions", info.hasAutoActions}};
  for (const auto& [label, present] : findings) std::printf("%s: %s\n", label, present ? "yes" : "no");
}

// Strips first, so that values set in the same run are the ones that stay.
pv::Bytes changeMetadata(const Options& o, pv::Bytes pdf) {
  if (o.strip) pdf = pv::removeMetadata(pdf, o.deep);
  if (o.sets.empty()) return pdf;
  const auto info = pv::readMetadata(pdf);
  pv::MetadataForm form{info.title.value_or(""), info.author.value_or(""),
                        info.subject.value_or(""), info.keywords.value_or("")};
  for (const auto& item : o.sets) {
    auto [key, value] = keyAndValue(item, "--set");
    if (key == "title") form.title = value;
    else if (key == "author") form.author = value;
    else if (key == "subject") form.subject = value;
    else if (key == "keywords") form.keywords = value;
    else throw UsageError("--set takes title, author, subject or keywords, not \"" + key + "\"");
  }
  return pv::writeMetadata(pdf, form);
}

nlohmann::json formFieldsJson(const std::vector<pv::FormFieldEntry>& fields) {
  auto list = nlohmann::json::array();
  for (const auto& field : fields) {
    auto spots = nlohmann::json::array();
    for (const auto& spot : field.spots) {
      spots.push_back({{"page", spot.page + 1}, {"nx", spot.rect.nx}, {"ny", spot.rect.ny},
                       {"nw", spot.rect.nw}, {"nh", spot.rect.nh}});
    }
    nlohmann::json entry = {{"name", field.name}, {"kind", field.kind}, {"spots", spots}};
    if (field.kind == "checkbox") {
      entry["checked"] = field.checked;
    } else {
      entry["value"] = field.value;
    }
    if (field.kind == "choice") entry["options"] = field.options;
    list.push_back(std::move(entry));
  }
  return list;
}

// The named fields with their new values; a check box takes yes or no.
std::vector<pv::FormFieldEntry> filledFields(const Options& o, const pv::Bytes& pdf) {
  const auto fields = pv::readFormFields(pdf);
  std::vector<pv::FormFieldEntry> filled;
  for (const auto& item : o.fills) {
    auto [name, value] = keyAndValue(item, "--fill");
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const pv::FormFieldEntry& f) { return f.name == name; });
    if (field == fields.end()) throw std::runtime_error("the form has no field named \"" + name + "\"");
    auto entry = *field;
    if (entry.kind == "checkbox") {
      if (value != "yes" && value != "no") throw UsageError("check box " + name + " takes yes or no");
      entry.checked = value == "yes";
    } else {
      entry.value = value;
    }
    filled.push_back(std::move(entry));
  }
  return filled;
}

// The first "file" names the operation. Every output name is settled, and checked against the
// folder, before anything is read, so a refused run writes nothing.
void runBatchCommand(const Options& o) {
  if (o.files.size() < 2) throw UsageError("batch needs an operation and at least one file");
  if (!o.dir) throw UsageError("batch needs -d FOLDER");
  pv::cli::BatchJob job;
  job.operation = o.files[0];
  const auto suffix = pv::cli::batchSuffix(job.operation);
  if (!suffix) throw UsageError("unknown batch operation " + job.operation);
  job.inputs.assign(o.files.begin() + 1, o.files.end());
  job.folder = *o.dir;
  if (o.angle != 0) job.angle = o.angle;
  if (job.angle != 90 && job.angle != 180 && job.angle != 270) {
    throw UsageError("the angle must be 90, 180 or 270");
  }
  job.text = o.text.value_or("");
  job.bates = o.bates;
  std::error_code ec;
  if (!std::filesystem::is_directory(job.folder, ec)) {
    throw std::runtime_error(*o.dir + ": no such folder");
  }
  const auto outputs = pv::cli::batchOutputs(job.inputs, *suffix, job.folder);
  if (!o.replace) {
    std::string present;
    for (const auto& output : outputs) {
      if (std::filesystem::exists(output, ec)) present += "\n  " + output.string();
    }
    if (!present.empty()) {
      throw std::runtime_error("these files are already in the folder (add --replace to replace them):" + present);
    }
  }
  pv::cli::runBatch(job, outputs, [](const std::filesystem::path& written) {
    std::printf("%s\n", written.c_str());
    std::fflush(stdout);
  });
}

int run(const Options& o) {
  if (o.command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (o.command == "info") {
    need(o, Files::One, false);
    auto pdf = std::make_shared<const pv::Bytes>(readFile(o.files[0]));
    auto renderer = pv::DocumentRenderer::open(pdf, 800, o.password);
    std::printf("pages: %zu\nxfa: %s\n", renderer->meta().size(), pv::isXfa(*pdf) ? "yes" : "no");
    int number = 1;
    for (const auto& page : renderer->meta()) {
      std::printf("page %d: %.2f x %.2f pt\n", number++, page.wPt, page.hPt);
    }
  } else if (o.command == "render") {
    need(o, Files::One, false);
    auto renderer = pv::DocumentRenderer::open(std::make_shared<const pv::Bytes>(readFile(o.files[0])), o.width, o.password);
    const auto pages = selectedPages(o, static_cast<int>(renderer->meta().size()));
    if (pages.size() > 1 && o.output && o.output->find("%d") == std::string::npos) {
      throw UsageError("rendering several pages needs %d in the output name");
    }
    for (int page : pages) writeFile(outputFor(o, page + 1), renderer->render(page, o.width, 0));
  } else if (o.command == "text") {
    need(o, Files::One, false);
    const auto text = pv::extractText(readFile(o.files[0]), 800, textOptions(o));
    if (o.output) {
      writeFile(*o.output, pv::Bytes(text.fullText.begin(), text.fullText.end()));
    } else {
      std::cout << text.fullText << "\n";
    }
  } else if (o.command == "layout") {
    need(o, Files::One, false);
    const std::string json = pv::editLayoutJson(pv::editLayout(readFile(o.files[0]), textOptions(o)));
    if (o.output) {
      writeFile(*o.output, pv::Bytes(json.begin(), json.end()));
    } else {
      std::cout << json << "\n";
    }
  } else if (o.command == "edit") {
    need(o, Files::One, true);
    if (!o.edits) throw UsageError("edit needs --edits JSON");
    const auto json = readFile(*o.edits);
    const auto records =
        pv::parseTextEditRecords(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
    const auto pdf = readFile(o.files[0]);
    pv::LayoutFonts fonts;
    if (o.fonts) {
      const auto saved = readFile(*o.fonts);
      fonts = pv::parseLayoutFonts(std::string_view(reinterpret_cast<const char*>(saved.data()), saved.size()));
    } else {
      // The whole layout, as the app has it: a font's key can depend on the pages before.
      fonts = pv::layoutFontsOf(pv::editLayout(pdf, textOptions(o)));
    }
    writeFile(*o.output, pv::applyTextEdits(pdf, records, fonts));
  } else if (o.command == "find") {
    if (o.files.size() != 2) throw UsageError("find needs a file and a term");
    const std::string term = trimmedTerm(o.files[1]);
    for (const auto& match : pv::findText(readFile(o.files[0]), term, textOptions(o))) {
      std::printf("page %d: x %.4f y %.4f w %.4f h %.4f\n", match.page + 1, match.box.nx,
                  match.box.ny, match.box.nw, match.box.nh);
    }
  } else if (o.command == "images") {
    need(o, Files::Several, true);
    if (o.angle % 90 != 0) throw UsageError("the angle must be a multiple of 90");
    std::vector<pv::Bytes> images;
    images.reserve(o.files.size());
    for (const auto& file : o.files) images.push_back(readFile(file));
    if (o.scanPage) {
      if (o.angle != 0) throw UsageError("scans are upright: -a does not go with --page");
      std::vector<pv::ScanImage> scans;
      for (std::size_t i = 0; i < images.size(); ++i) {
        const bool png = std::filesystem::path(o.files[i]).extension() == ".png";
        scans.push_back({images[i], 0, 0, png ? "image/png" : "image/jpeg"});
      }
      writeFile(*o.output, pv::scanToPdf(scans, *o.scanPage));
    } else {
      std::vector<pv::ImageEntry> entries;
      for (std::size_t i = 0; i < images.size(); ++i) {
        entries.push_back({std::filesystem::path(o.files[i]).filename().string(), "", images[i], o.angle});
      }
      writeFile(*o.output, pv::imagesToPdf(entries));
    }
  } else if (o.command == "merge") {
    need(o, Files::Several, true);
    std::vector<std::unique_ptr<MappedFile>> files;
    std::vector<pv::ByteView> inputs;
    for (const auto& file : o.files) {
      files.push_back(std::make_unique<MappedFile>(file));
      inputs.push_back(files.back()->view());
    }
    writeFile(*o.output, pv::mergePdfs(inputs));
  } else if (o.command == "extract") {
    need(o, Files::One, true);
    if (!o.pages) throw UsageError("extract needs -p PAGES");
    const MappedFile file(o.files[0]);
    const auto input = file.view();
    writeFile(*o.output, pv::extractSelectedPages(input, [&](int count) { return selectedPages(o, count); }));
  } else if (o.command == "reverse") {
    need(o, Files::One, true);
    writeFile(*o.output, pv::reversePages(MappedFile(o.files[0]).view()));
  } else if (o.command == "rotate") {
    need(o, Files::One, true);
    if (o.angle != 90 && o.angle != 180 && o.angle != 270) throw UsageError("the angle must be 90, 180 or 270");
    const MappedFile file(o.files[0]);
    const auto input = file.view();
    if (!o.pages) {
      writeFile(*o.output, pv::rotateAllPages(input, o.angle));
    } else {
      const int count = pv::countPages(input);
      const auto turned = selectedPages(o, count);
      std::vector<pv::PageRef> refs;
      for (int i = 0; i < count; ++i) {
        const bool turn = std::binary_search(turned.begin(), turned.end(), i);
        refs.push_back({0, i, turn ? o.angle : 0});
      }
      writeFile(*o.output, pv::rebuildPages({input}, refs));
    }
  } else if (o.command == "watermark") {
    need(o, Files::One, true);
    if (!o.text || o.text->empty()) throw UsageError("watermark needs -t TEXT");
    writeFile(*o.output, pv::addWatermark(readFile(o.files[0]), *o.text));
  } else if (o.command == "number") {
    need(o, Files::One, true);
    writeFile(*o.output, pv::addPageNumbers(readFile(o.files[0])));
  } else if (o.command == "bates") {
    need(o, Files::One, true);
    const auto result = pv::addBatesNumbers(readFile(o.files[0]), o.bates);
    writeFile(*o.output, result.bytes);
    std::printf("next: %lld\n", result.next);
  } else if (o.command == "stamp") {
    need(o, Files::One, true);
    writeFile(*o.output, pv::addStamp(readFile(o.files[0]), o.text.value_or("")));
  } else if (o.command == "crop") {
    need(o, Files::One, true);
    if (!o.box) throw UsageError("crop needs --box NX,NY,NW,NH");
    if (pv::isNoopCrop(*o.box)) {
      throw UsageError("the box covers the whole page or is too thin to crop to");
    }
    const auto input = readFile(o.files[0]);
    const auto pages = selectedPages(o, pv::countPages(input));
    const pv::NormRect box = *o.box;
    writeFile(*o.output, pv::cropPages(input, [&](int index) -> std::optional<pv::NormRect> {
      if (!std::binary_search(pages.begin(), pages.end(), index)) return std::nullopt;
      return box;
    }));
  } else if (o.command == "compress") {
    need(o, Files::One, true);
    writeFile(*o.output, pv::compressPages(readFile(o.files[0]),
                                           o.strong ? pv::kCompressStrong : pv::kCompressLight));
  } else if (o.command == "markup") {
    need(o, Files::One, true);
    if (!o.records) throw UsageError("markup needs --records JSON");
    const auto json = readFile(*o.records);
    const auto records =
        pv::parseMarkupRecords(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
    writeFile(*o.output, pv::applyMarkup(readFile(o.files[0]), records));
  } else if (o.command == "redact") {
    need(o, Files::One, true);
    if (o.redactions.empty() || o.box) throw UsageError("redact needs boxes as --box PAGE:NX,NY,NW,NH");
    const MappedFile file(o.files[0]);
    const auto result = pv::redactPages(file.view(), o.redactions);
    const auto check = pv::verifyRedaction(result, o.redactions);
    std::printf("text spans left: %d\nother images left: %d\nannotations left: %d\n", check.spans,
                check.strayImages, check.annotations);
    if (!check.passed) {
      std::cerr << "pvpdf: Redaction check failed. Some text was still readable. Nothing was saved.\n";
      return 1;
    }
    writeFile(*o.output, result);
  } else if (o.command == "meta") {
    const bool changes = o.strip || !o.sets.empty();
    need(o, Files::One, changes);
    if (o.deep && !o.strip) throw UsageError("--deep goes with --strip");
    if (changes) {
      writeFile(*o.output, changeMetadata(o, readFile(o.files[0])));
    } else {
      printMetadata(pv::readMetadata(readFile(o.files[0])));
    }
  } else if (o.command == "form") {
    need(o, Files::One, !o.fills.empty());
    const auto pdf = readFile(o.files[0]);
    if (o.fills.empty()) {
      std::cout << formFieldsJson(pv::readFormFields(pdf)).dump(2) << "\n";
    } else {
      writeFile(*o.output, pv::fillFormFields(pdf, filledFields(o, pdf)));
    }
  } else if (o.command == "flatten") {
    need(o, Files::One, true);
    const auto result = pv::flattenForm(readFile(o.files[0]));
    if (result.fields == 0) throw std::runtime_error("the PDF has no form fields to flatten");
    writeFile(*o.output, result.bytes);
    std::printf("fields: %d\n", result.fields);
  } else if (o.command == "batch") {
    runBatchCommand(o);
  } else {
    throw UsageError("unknown command " + o.command);
  }
  return 0;
}

std::string sentenceFor(const pv::Error& error) {
  switch (error.kind()) {
    case pv::Error::Kind::Parse: return std::string("not a PDF, or damaged: ") + error.what();
    case pv::Error::Kind::Encrypted: return "the PDF is encrypted; this command cannot process it";
    case pv::Error::Kind::PasswordNeeded: return "the PDF is password-protected; give --password";
    case pv::Error::Kind::PasswordWrong: return "incorrect password";
    case pv::Error::Kind::Timeout:
      // Only text and find run under a limit here; rendering takes as long as it needs.
      return "reading the text took longer than the time limit (see --time-limit)";
    default: return error.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parseArguments(argc, argv));
  } catch (const UsageError& error) {
    std::cerr << "pvpdf: " << error.what() << "\n(see pvpdf --help)\n";
    return 2;
  } catch (const pv::Error& error) {
    std::cerr << "pvpdf: " << sentenceFor(error) << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "pvpdf: " << error.what() << "\n";
    return 1;
  }
}
