// pvpdf batch: one operation over many PDFs, each result written into a folder
// under the name the app's batch page gives it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pv/marking.h"

namespace pv::cli {

// The output suffix of a batch operation ("stamp" gives "stamped"), or none for
// a name that is no batch operation. The operations are page-numbers, rotate,
// watermark, stamp, bates, reverse and flatten.
std::optional<std::string_view> batchSuffix(std::string_view operation);

// Where each input's result goes: "{base} ({suffix}).pdf" in `folder`, {base}
// being the file's name without a final ".pdf" in any letter case. A name an
// earlier input already took, or one that is an input itself, gets " (2)", "
// (3)"… before ".pdf": no result replaces another result or any input.
std::vector<std::filesystem::path>
batchOutputs(const std::vector<std::string> &inputs, std::string_view suffix,
             const std::filesystem::path &folder);

struct BatchJob {
  std::string operation;
  std::vector<std::string> inputs;
  std::filesystem::path folder;
  int angle = 90;
  std::string text; // watermark and stamp; trimmed, "CONFIDENTIAL" when blank
  BatesOptions bates;
};

// Reads, processes and writes the inputs one after another (so one input and
// one result are held at a time), Bates numbers running on from file to file,
// and calls `done` with each output written. Throws at the first failure;
// outputs already written stay.
void runBatch(const BatchJob &job,
              const std::vector<std::filesystem::path> &outputs,
              const std::function<void(const std::filesystem::path &)> &done);

} // namespace pv::cli
