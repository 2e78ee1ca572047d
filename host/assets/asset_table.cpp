/*
 * Finds a packed file by its request path, unpacks it with Brotli and pairs it with a media type.
 * serve() drives this: it cuts the path, looks it up, falls back to the start page if needed, then
 * decompresses.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <utility>

namespace pv::assets {

std::string mediaTypeForPath(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  };
  // Each extension starts with its dot, so "a.mjs" cannot match ".js" and the order is free.
  // Matching is case-sensitive.
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

// Keeps views, not copies: both arrays must outlive the table.
AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const std::uint8_t> blob)
    : entries_(entries), blob_(blob) {}

const AssetEntry* AssetTable::find(std::string_view path) const {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [path](const AssetEntry& entry) { return path == entry.path; });
  return it == entries_.end() ? nullptr : &*it;
}

std::optional<Bytes> AssetTable::decompress(const AssetEntry& entry) const {
  // Widened before adding, so on a 64-bit build two 32-bit values cannot wrap past the check.
  if (std::size_t(entry.offset) + entry.packedSize > blob_.size()) return std::nullopt;
  Bytes out(entry.size);
  std::size_t outSize = out.size();
  // outSize goes in as the buffer's capacity and comes back as the bytes written, so data longer
  // or shorter than entry.size is refused.
  auto result = BrotliDecoderDecompress(entry.packedSize, blob_.data() + entry.offset, &outSize,
                                        out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || outSize != entry.size) return std::nullopt;
  return out;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view path) const {
  // "/app.js?v=2#top" becomes "/app.js".
  path = path.substr(0, path.find_first_of("?#"));
  const AssetEntry* entry = path.empty() || path == "/" ? nullptr : find(path);
  if (!entry) entry = find(kStartPage);
  if (!entry) return std::nullopt;
  auto body = decompress(*entry);
  if (!body) return std::nullopt;
  // The flag is judged by the entry served, so a fallback sets it too.
  return ServedAsset{entry->path, mediaTypeForPath(entry->path), std::move(*body),
                     std::string_view(entry->path) == kStartPage};
}

}  // namespace pv::assets
