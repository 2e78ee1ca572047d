// pvpdf batch: the command line of one operation over many PDFs.
#include "cli.h"

#include <cstdio>
#include <filesystem>

#include "batch.h"

namespace pv::cli {

// The first "file" names the operation. Every output name is settled, and checked against the
// folder, before anything is read, so a refused run writes nothing.
int batchCommand(const Options& o) {
  if (o.files.size() < 2) throw UsageError("batch needs an operation and at least one file");
  if (!o.dir) throw UsageError("batch needs -d FOLDER");
  BatchJob job;
  job.operation = o.files[0];
  const auto suffix = batchSuffix(job.operation);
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
  const auto outputs = batchOutputs(job.inputs, *suffix, job.folder);
  if (!o.replace) {
    std::string present;
    for (const auto& output : outputs) {
      if (std::filesystem::exists(output, ec)) present += "\n  " + output.string();
    }
    if (!present.empty()) {
      throw std::runtime_error("these files are already in the folder (add --replace to replace them):" + present);
    }
  }
  runBatch(job, outputs, [](const std::filesystem::path& written) {
    std::printf("%s\n", written.c_str());
    std::fflush(stdout);
  });
  return 0;
}

}  // namespace pv::cli
