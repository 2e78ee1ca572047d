#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace pv::assets {

// One packed file: its path as the page asks for it, and where its Brotli bytes sit in the blob.
struct AssetEntry {
  const char* path;
  std::uint32_t offset;
  std::uint32_t packedSize;
  std::uint32_t size;
};

struct ServedAsset {
  std::string path;  // the entry actually served
  std::string mediaType;
  Bytes body;
  bool isStartPage;
};

// The media type the page expects for a file name's extension.
std::string mediaTypeForPath(std::string_view path);

// Looks paths up in a packed table and serves them decompressed; nothing is cached.
class AssetTable {
 public:
  static constexpr std::string_view kStartPage = "/index.html";

  AssetTable(std::span<const AssetEntry> entries, std::span<const std::uint8_t> blob);

  // The table built into this executable from the UI's output.
  static const AssetTable& embedded();

  const AssetEntry* find(std::string_view path) const;
  // "", "/" and any path not in the table serve the start page; query and fragment are ignored.
  // Nothing only when the table lacks the start page or an entry cannot be decompressed.
  std::optional<ServedAsset> serve(std::string_view path) const;
  std::optional<Bytes> decompress(const AssetEntry& entry) const;

  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
  std::span<const std::uint8_t> blob_;
};

}  // namespace pv::assets
