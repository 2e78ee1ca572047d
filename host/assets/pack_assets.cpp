// Build step: packs every file under a folder into the executable's asset table. Each file is
// compressed with Brotli and appended to one blob; an index names each entry's path, offset and
// sizes. The blob is linked in with .incbin, so the table costs no compile time.
//
// usage: pack_assets <input folder> <output folder>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<char> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a C++ string literal byte by byte. Bytes outside printable ASCII become octal escapes of
// exactly three digits, so 0xC3 turns into \303. An octal escape ends after three digits, so a
// digit that follows it in the name is not drawn into it.
std::string cString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20 || c >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_assets <input folder> <output folder>\n";
    return 2;
  }
  const fs::path input = argv[1];
  const fs::path output = argv[2];
  if (!fs::is_regular_file(input / "index.html")) {
    std::cerr << "pack_assets: " << (input / "index.html") << " is missing; build the UI first\n";
    return 1;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(input)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting gives the same set of files the same index
  // order on each build.
  std::sort(files.begin(), files.end());

  fs::create_directories(output);
  std::ofstream blob(output / "assets.bin", std::ios::binary);
  std::ofstream index(output / "asset_index.inc");
  std::size_t offset = 0;
  for (const auto& file : files) {
    auto raw = readFile(file);
    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
    // Goes in as the buffer's capacity and comes back as the number of bytes written; only that
    // many reach the blob.
    std::size_t packedSize = packed.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               raw.size(), reinterpret_cast<const std::uint8_t*>(raw.data()),
                               &packedSize, packed.data())) {
      std::cerr << "pack_assets: could not compress " << file << "\n";
      return 1;
    }
    blob.write(reinterpret_cast<const char*>(packed.data()),
               static_cast<std::streamsize>(packedSize));
    const std::string key = "/" + fs::relative(file, input).generic_string();
    index << "{" << cString(key) << ", " << offset << "u, " << packedSize << "u, " << raw.size()
          << "u},\n";
    // Entries lie back to back in the blob, so packed sizes of 300 and 120 give offsets 0 and 300.
    offset += packedSize;
  }
  if (!blob || !index) {
    std::cerr << "pack_assets: could not write to " << output << "\n";
    return 1;
  }
  std::ofstream assembly(output / "asset_blob.S");
  // The two labels bracket the blob, so their difference is its size. The path is absolute because
  // .incbin would otherwise depend on the assembler's working directory. The closing GNU-stack
  // note tells the linker that this object needs no executable stack.
  assembly << "  .section .rodata\n"
              "  .global pv_asset_blob\n"
              "  .balign 16\n"
              "pv_asset_blob:\n"
              "  .incbin \""
           << fs::absolute(output / "assets.bin").string()
           << "\"\n"
              "  .global pv_asset_blob_end\n"
              "pv_asset_blob_end:\n"
              "  .section .note.GNU-stack,\"\",@progbits\n";
  return assembly ? 0 : 1;
}
