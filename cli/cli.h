// What pvpdf's commands share: the parsed command line, usage errors, and files read and
// written the same way by every command.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pv/bytes.h"
#include "pv/images.h"
#include "pv/marking.h"
#include "pv/redaction.h"
#include "pv/render.h"
#include "pv/text.h"

namespace pv::cli {

// A command line that does not make sense: exit status 2, with a pointer to --help.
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

pv::Bytes readFile(const std::string& path);
// A whole file read as text (the JSON files the editors' commands take).
std::string readText(const std::string& path);

// A file mapped read-only, for the page commands: MuPDF then reads only the parts of a large
// PDF a job needs, straight from the page cache, instead of a copy of all of it.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  pv::ByteView view() const { return {data_, size_}; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Goes through a fresh temporary file beside the target and a rename, so a failed write never
// leaves a half file or a stray temporary behind, nor replaces a link with a file.
void writeFile(const std::string& path, const pv::Bytes& data);

pv::TextOptions textOptions(const Options& o);

enum class Files { One, Several };

// Refuses a command line without the files (one, or one or more) and the output it needs.
void need(const Options& o, Files files, bool output);

// The pages -p names, 0-based and ascending; every page of `count` without -p.
std::vector<int> selectedPages(const Options& o, int count);

// "KEY=VALUE" split at its first "=".
std::pair<std::string, std::string> keyAndValue(const std::string& item, const char* option);

// The commands, by family; each answers its exit status.
// read_commands.cpp
int infoCommand(const Options& o);
int renderCommand(const Options& o);
int textCommand(const Options& o);
int layoutCommand(const Options& o);
int findCommand(const Options& o);
// page_commands.cpp
int mergeCommand(const Options& o);
int imagesCommand(const Options& o);
int extractCommand(const Options& o);
int reverseCommand(const Options& o);
int rotateCommand(const Options& o);
// mark_commands.cpp
int watermarkCommand(const Options& o);
int numberCommand(const Options& o);
int batesCommand(const Options& o);
int stampCommand(const Options& o);
int cropCommand(const Options& o);
int compressCommand(const Options& o);
// edit_commands.cpp
int editCommand(const Options& o);
int markupCommand(const Options& o);
int redactCommand(const Options& o);
// document_commands.cpp
int metaCommand(const Options& o);
int formCommand(const Options& o);
int flattenCommand(const Options& o);
// batch_command.cpp
int batchCommand(const Options& o);

}  // namespace pv::cli
