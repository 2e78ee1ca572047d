// New PDFs from pictures and cleaned scans.
#include "engine_service/engine_calls.h"

#include "pv/images.h"

namespace pv::engine_service {

void addImageCommands(CommandSet& set, BlobStore& blobs, Emit emit) {
  // Pictures for a new PDF arrive as blobs: the page puts the files' bytes there first.
  set.add({"pdf_images_to_pdf", {{"images", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             // Keeps every picture's bytes alive until the conversion returns. Growing this list
             // moves the holders, not the bytes, so what earlier entries were built from stays in
             // place.
             std::vector<SharedBytes> held;
             std::vector<ImageEntry> entries;
             for (const auto& image : r.args["images"]) {
               // The id is required, as at() throws without one; name, type and rotation fall back
               // to empty or 0.
               held.push_back(blob(blobs, image.at("id")));
               entries.push_back({image.value("name", std::string()), image.value("type", std::string()),
                                  *held.back(), image.value("rotation", 0)});
             }
             return Reply::json(handle(blobs, imagesToPdf(entries)));
           })});

  set.add({"pdf_scan_to_pdf",
           {{"images", ArgType::Array}, {"pageSize", ArgType::String}, kTaskIdArg},
           RunOn::Engine, guarded([&blobs, emit](const Request& r) {
             std::vector<SharedBytes> held;
             std::vector<ScanImage> images;
             for (const auto& image : r.args["images"]) {
               held.push_back(blob(blobs, image.at("id")));
               // A width or height left out is passed on as 0.
               images.push_back({*held.back(), image.value("width", 0), image.value("height", 0),
                                 image.value("type", std::string())});
             }
             const auto size = r.args["pageSize"].get<std::string>();
             // Checked here because the choice below treats everything but "a4" as Match, so a
             // misspelt size would otherwise go unnoticed.
             if (size != "a4" && size != "match") throw Error(Error::Kind::InvalidArgument, "no page size " + size);
             // Progress events go out while the pages are made, before the reply with the handle.
             auto bytes = scanToPdf(images, size == "a4" ? ScanPageSize::A4 : ScanPageSize::Match,
                                    progressOf(emit, r));
             return Reply::json(handle(blobs, std::move(bytes)));
           })});
}

}  // namespace pv::engine_service
