// The document's details: read, removed, written.
#include "engine_service/engine_calls.h"

#include "pv/metadata.h"

namespace pv::engine_service {

using nlohmann::json;

// The handlers keep a reference to blobs, so the store has to outlive the set. Reading answers
// plain JSON, while removing and writing answer a handle to the new bytes.
void addMetadataCommands(CommandSet& set, BlobStore& blobs) {
  set.add({"pdf_read_metadata", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             const auto info = readMetadata(*blob(blobs, r.args["id"]));
             // The four flags are present in every reply; the text fields are added below only
             // where they hold a value.
             json out = {{"hasXmp", info.hasXmp},
                         {"hasAttachments", info.hasAttachments},
                         {"hasJavaScript", info.hasJavaScript},
                         {"hasAutoActions", info.hasAutoActions}};
             // The table points into info instead of copying its strings, so info must stay alive
             // and unmoved until the loop ends.
             const std::pair<const char*, const std::optional<std::string>*> texts[] = {
                 {"title", &info.title},       {"author", &info.author},
                 {"subject", &info.subject},   {"keywords", &info.keywords},
                 {"creator", &info.creator},   {"producer", &info.producer},
                 {"created", &info.created},   {"modified", &info.modified}};
             for (const auto& [key, value] : texts) {
               // One star reaches the optional, two reach its string. A title that is present but
               // empty goes out as "", while an absent title leaves no key at all.
               if (*value) out[key] = **value;
             }
             return Reply::json(out);
           })});

  set.add({"pdf_remove_metadata", {kIdArg, {"deep", ArgType::Boolean, true}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             return Reply::json(handle(blobs, removeMetadata(*input, r.args.value("deep", false))));
           })});

  set.add({"pdf_write_metadata",
           {kIdArg, {"title", ArgType::String}, {"author", ArgType::String}, {"subject", ArgType::String},
            {"keywords", ArgType::String}},
           RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // The braces fill the form by position, so this order must match the order of
             // MetadataForm's fields. A value that is not a string makes get throw.
             const MetadataForm form{r.args["title"].get<std::string>(), r.args["author"].get<std::string>(),
                                     r.args["subject"].get<std::string>(), r.args["keywords"].get<std::string>()};
             return Reply::json(handle(blobs, writeMetadata(*input, form)));
           })});
}

}  // namespace pv::engine_service
