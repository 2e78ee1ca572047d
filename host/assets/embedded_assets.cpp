// The table generated at build time from the UI's output (see pack_assets.cpp).
#include "assets/asset_table.h"

extern "C" const std::uint8_t pv_asset_blob[];
extern "C" const std::uint8_t pv_asset_blob_end[];

namespace pv::assets {
namespace {

constexpr AssetEntry kEntries[] = {
#include "asset_index.inc"
};

}  // namespace

const AssetTable& AssetTable::embedded() {
  static const AssetTable table(
      kEntries, std::span(pv_asset_blob, static_cast<std::size_t>(pv_asset_blob_end - pv_asset_blob)));
  return table;
}

}  // namespace pv::assets
