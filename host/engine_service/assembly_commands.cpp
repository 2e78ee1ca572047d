// Page operations: count, merge, extract, reverse, rebuild, rotate.
#include "engine_service/engine_calls.h"

#include "pv/assembly.h"

namespace pv::engine_service {

// The handlers keep a reference to `blobs`, so the store must outlive every handler registered
// here.
void addAssemblyCommands(CommandSet& set, BlobStore& blobs) {
  set.add({"pdf_count_pages", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(countPages(*blob(blobs, r.args["id"])));
           })});

  set.add({"pdf_merge", {kIdsArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             // Held in a local because mergePdfs reads through views of these bytes.
             auto inputs = blobsOf(blobs, r.args["ids"]);
             return Reply::json(handle(blobs, mergePdfs(views(inputs))));
           })});

  set.add({"pdf_extract_pages", {kIdArg, {"indices", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // intList() throws on anything but whole numbers, so a bad index list fails before
             // any page is extracted.
             return Reply::json(handle(blobs, extractPages(*input, intList(r.args["indices"]))));
           })});

  set.add({"pdf_reverse_pages", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(handle(blobs, reversePages(*blob(blobs, r.args["id"]))));
           })});

  set.add({"pdf_rebuild_pages", {kIdsArg, {"refs", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto inputs = blobsOf(blobs, r.args["ids"]);
             std::vector<PageRef> refs;
             for (const auto& ref : r.args["refs"]) {
               // Without this check value() would throw a JSON error on a non-object, and
               // guarded() would report it as internal instead of as an invalid argument.
               if (!ref.is_object()) throw Error(Error::Kind::InvalidArgument, "refs must be objects");
               // A field left out counts as 0: {"pageIndex": 2} becomes the reference {0, 2, 0}.
               refs.push_back({ref.value("fileIndex", 0), ref.value("pageIndex", 0),
                               ref.value("rotation", 0)});
             }
             return Reply::json(handle(blobs, rebuildPages(views(inputs), refs)));
           })});

  set.add({"pdf_rotate_all_pages", {kIdArg, {"angle", ArgType::Number}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // The conversion to int drops a fraction, so 90.7 would be passed on as 90.
             return Reply::json(handle(blobs, rotateAllPages(*input, r.args["angle"].get<int>())));
           })});
}

}  // namespace pv::engine_service
