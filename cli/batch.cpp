/*
 * Runs one PDF operation over a list of files and settles beforehand what each result is called.
 * The calls go in order: batchSuffix checks the operation and gives the word for its file names,
 * batchOutputs turns the inputs into distinct paths, and runBatch reads, processes and writes file
 * by file, pairing inputs and outputs by index. The operation names stand both in kSuffixes and in
 * runBatch's chain of comparisons, so a new one has to be added in both.
 */
#include "batch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

#include "pv/assembly.h"
#include "pv/files.h"
#include "pv/forms.h"

namespace pv::cli {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7>
    kSuffixes{{
        {"page-numbers", "numbered"},
        {"rotate", "rotated"},
        {"watermark", "watermarked"},
        {"stamp", "stamped"},
        {"bates", "bates"},
        {"reverse", "reversed"},
        {"flatten", "flattened"},
    }};

// Cuts one ending only: "a.pdf.pdf" becomes "a.pdf", and ".pdf" alone becomes an empty string.
std::string baseOf(const std::string &name) {
  constexpr std::string_view kPdf = ".pdf";
  if (name.size() < kPdf.size())
    return name;
  const auto tail = name.substr(name.size() - kPdf.size());
  const bool isPdf =
      std::equal(tail.begin(), tail.end(), kPdf.begin(), [](char a, char b) {
        // tolower is undefined for a negative char, which a byte above 127 can be, hence the cast.
        return std::tolower(static_cast<unsigned char>(a)) == b;
      });
  return isPdf ? name.substr(0, name.size() - kPdf.size()) : name;
}

// Compared as the file system would resolve them, so "./a.pdf" and "a.pdf" are
// one file.
std::filesystem::path resolved(const std::filesystem::path &path) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, as can be the case for an
  // output.
  auto full = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::absolute(path).lexically_normal() : full;
}

std::string trimmed(std::string_view text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

Bytes readAll(const std::filesystem::path &path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  // file_size returns the largest possible number on failure, so the error code has to be looked
  // at before the buffer is sized.
  Bytes data(ec ? 0 : size);
  in.read(reinterpret_cast<char *>(data.data()),
          static_cast<std::streamsize>(data.size()));
  if (ec || !in || in.gcount() != static_cast<std::streamsize>(data.size())) {
    throw std::runtime_error(path.string() + ": could not be read");
  }
  return data;
}

} // namespace

std::optional<std::string_view> batchSuffix(std::string_view operation) {
  for (const auto &[name, suffix] : kSuffixes) {
    if (name == operation)
      return suffix;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path>
batchOutputs(const std::vector<std::string> &inputs, std::string_view suffix,
             const std::filesystem::path &folder) {
  std::set<std::filesystem::path> taken;
  // All inputs are taken before the first output is named, so an early result cannot land on a
  // file that is read later.
  for (const auto &input : inputs)
    taken.insert(resolved(input));
  std::vector<std::filesystem::path> outputs;
  for (const auto &input : inputs) {
    const std::string stem =
        baseOf(std::filesystem::path(input).filename().string()) + " (" +
        std::string(suffix) + ")";
    auto path = folder / (stem + ".pdf");
    // With the suffix "stamped", x/a.pdf and y/a.pdf give "a (stamped).pdf" and then "a (stamped)
    // (2).pdf": the second finds the plain name taken.
    for (int copy = 2; taken.contains(resolved(path)); ++copy) {
      path = folder / (stem + " (" + std::to_string(copy) + ").pdf");
    }
    taken.insert(resolved(path));
    outputs.push_back(path);
  }
  return outputs;
}

// `outputs` must hold one path for each input, in the same order, as batchOutputs returns them.
void runBatch(const BatchJob &job,
              const std::vector<std::filesystem::path> &outputs,
              const std::function<void(const std::filesystem::path &)> &done) {
  // A copy, because the start number moves on with each file while the job stays const.
  BatesOptions bates = job.bates;
  bates.prefix = trimmed(bates.prefix);
  std::string text = trimmed(job.text);
  if (text.empty())
    text = "CONFIDENTIAL";
  for (std::size_t i = 0; i < job.inputs.size(); ++i) {
    const std::string &input = job.inputs[i];
    Bytes result;
    {
      // The inner block ends the life of the source bytes before the result is written.
      const Bytes pdf = readAll(input);
      if (job.operation == "page-numbers") {
        result = addPageNumbers(pdf);
      } else if (job.operation == "rotate") {
        result = rotateAllPages(pdf, job.angle);
      } else if (job.operation == "watermark") {
        result = addWatermark(pdf, text);
      } else if (job.operation == "stamp") {
        result = addStamp(pdf, text);
      } else if (job.operation == "bates") {
        auto stamped = addBatesNumbers(pdf, bates);
        result = std::move(stamped.bytes);
        // The next file goes on where this one ended: after three pages numbered from 1 it starts
        // at 4.
        bates.start = static_cast<double>(stamped.next);
      } else if (job.operation == "reverse") {
        result = reversePages(pdf);
      } else if (job.operation == "flatten") {
        auto flat = flattenForm(pdf);
        // Thrown before the write, so a PDF without fields gets no output and ends the batch.
        if (flat.fields == 0) {
          throw std::runtime_error(
              std::filesystem::path(input).filename().string() +
              " has no form fields to flatten.");
        }
        result = std::move(flat.bytes);
      } else {
        throw std::logic_error("INTERNAL ERROR: unknown batch operation " +
                               job.operation);
      }
    }
    std::string cause;
    if (!files::replaceAtomically(outputs[i], result, &cause)) {
      throw std::runtime_error(outputs[i].string() +
                               ": could not be written (" + cause + ")");
    }
    // Reached only once the file is in place, so a caller that prints the path does not list a
    // failed one.
    done(outputs[i]);
  }
}

} // namespace pv::cli
