// Compressing a document by drawing its pages as pictures.
#include "engine_service/engine_calls.h"

#include "pv/compress.h"

namespace pv::engine_service {

using nlohmann::json;

void addCompressCommands(CommandSet& set, BlobStore& blobs, Emit emit) {
  set.add({"pdf_compress_pages",
           {kIdArg, {"level", ArgType::String, true}, kTaskIdArg},
           RunOn::Engine, guarded([&blobs, emit](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto name = option<std::string>(r.args, "level", "light");
             const auto level = compressionLevelNamed(name);
             if (!level) throw Error(Error::Kind::InvalidArgument, "no compression level " + name);
             auto outcome = compressIfSmaller(*input, *level, progressOf(emit, r));
             // No result when compressing would not make the document smaller.
             return Reply::json(
                 {{"result", outcome.bytes ? handle(blobs, std::move(*outcome.bytes)) : json()},
                  {"sizeBefore", outcome.sizeBefore},
                  {"sizeAfter", outcome.sizeAfter}});
           })});
}

}  // namespace pv::engine_service
