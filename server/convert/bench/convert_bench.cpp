// One conversion as the server's workers run it, from the shell, for scripts/bench-convert.sh:
//   pv_convert_bench JOB IN OUT    (JOB: a job name such as pdf-to-png, or office-to-pdf)
#include <filesystem>
#include <iostream>
#include <string>

#include "pv/convert/converters.h"
#include "pv/convert/office.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: pv_convert_bench JOB IN OUT\n";
    return 2;
  }
  const std::string job = argv[1];
  try {
    const auto input = pv::convert::readFileBytes(argv[2]);
    const pv::convert::ConverterSettings settings;
    pv::Bytes result;
    if (job == "office-to-pdf") {
      result = pv::convert::officeToPdf(input, std::filesystem::path(argv[2]).extension().string().substr(1),
                                        settings);
    } else if (const auto kind = pv::convert::jobKindNamed(job)) {
      result = pv::convert::runConversion(*kind, input, settings);
    } else {
      std::cerr << "pv_convert_bench: unknown job " << job << "\n";
      return 2;
    }
    pv::convert::writeFileBytes(argv[3], result);
  } catch (const pv::convert::ConversionError& error) {
    std::cerr << error.sentence() << " (" << error.what() << ")\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
