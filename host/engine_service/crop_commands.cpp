// Cropping pages to a rectangle as shown.
#include "engine_service/engine_calls.h"

#include "pv/crop.h"

namespace pv::engine_service {
namespace {

using nlohmann::json;

// `rectFor` is one rectangle for every page, or a list with a rectangle or null per page (pages
// past its end stay as they are).
std::function<std::optional<NormRect>(int)> rectsOf(const json& rectFor) {
  if (rectFor.is_object()) {
    const NormRect rect = rectOf(rectFor);
    return [rect](int) { return std::optional<NormRect>(rect); };
  }
  if (!rectFor.is_array()) {
    throw Error(Error::Kind::InvalidArgument, "rectFor must be a rectangle or a list of them");
  }
  std::vector<std::optional<NormRect>> rects;
  for (const auto& item : rectFor) {
    rects.push_back(item.is_null() ? std::nullopt : std::optional<NormRect>(rectOf(item)));
  }
  return [rects = std::move(rects)](int index) {
    return index < static_cast<int>(rects.size()) ? rects[static_cast<std::size_t>(index)]
                                                  : std::nullopt;
  };
}

}  // namespace

void addCropCommands(CommandSet& set, BlobStore& blobs) {
  // rectFor is checked by the handler: it may be an object or a list.
  set.add({"pdf_crop_pages", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             if (!r.args.contains("rectFor")) {
               throw Error(Error::Kind::InvalidArgument, "pdf_crop_pages needs rectFor");
             }
             return Reply::json(handle(blobs, cropPages(*input, rectsOf(r.args["rectFor"]))));
           })});
}

}  // namespace pv::engine_service
