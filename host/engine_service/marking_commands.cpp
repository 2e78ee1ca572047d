// Marks drawn on every page: watermark, page numbers, Bates numbers, stamp.
#include "engine_service/engine_calls.h"

#include "pv/marking.h"

namespace pv::engine_service {

// Every handler here ends by storing the produced bytes through handle and replying with what that
// returns. The lambdas hold blobs by reference, so the store must outlive the command set.
void addMarkingCommands(CommandSet& set, BlobStore& blobs) {
  set.add({"pdf_add_watermark", {kIdArg, kOptionsArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto text = option<std::string>(optionsOf(r), "text", "CONFIDENTIAL");
             return Reply::json(handle(blobs, addWatermark(*input, text)));
           })});

  set.add({"pdf_add_page_numbers", {kIdArg, kOptionsArg}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             return Reply::json(handle(blobs, addPageNumbers(*blob(blobs, r.args["id"]))));
           })});

  set.add({"pdf_add_bates_numbers", {kIdArg, kOptionsArg}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto& o = optionsOf(r);
             // An untouched BatesOptions supplies the fallbacks, so an option missing from the
             // call keeps the value the struct itself starts with, and no default is repeated
             // here.
             const BatesOptions defaults;
             BatesOptions bates;
             bates.prefix = option<std::string>(o, "prefix", defaults.prefix);
             bates.digits = option<double>(o, "digits", defaults.digits);
             bates.start = option<double>(o, "start", defaults.start);
             auto result = addBatesNumbers(*input, bates);
             // Only the bytes are moved out of result, so next can still be read for the same
             // reply.
             return Reply::json({{"result", handle(blobs, std::move(result.bytes))},
                                 {"next", result.next}});
           })});

  set.add({"pdf_add_stamp", {kIdArg, kOptionsArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // Without a text option the stamp receives an empty string, unlike the watermark,
             // which falls back to CONFIDENTIAL.
             const auto text = option<std::string>(optionsOf(r), "text", "");
             return Reply::json(handle(blobs, addStamp(*input, text)));
           })});
}

}  // namespace pv::engine_service
