// Forms: their fields read, filled, counted and flattened, and XFA detected.
#include "engine_service/engine_calls.h"

#include "pv/forms.h"
#include "pv/xfa.h"

namespace pv::engine_service {

using nlohmann::json;

void addFormCommands(CommandSet& set, BlobStore& blobs) {
  set.add({"pdf_read_form_fields", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             // A document without fields answers an empty list, not null.
             json fields = json::array();
             for (const auto& field : readFormFields(*blob(blobs, r.args["id"]))) {
               json spots = json::array();
               // One field can have several spots, so its value is given once and each place is
               // listed with its own page and rectangle.
               for (const auto& spot : field.spots) {
                 spots.push_back({{"page", spot.page}, {"nx", spot.rect.nx}, {"ny", spot.rect.ny},
                                  {"nw", spot.rect.nw}, {"nh", spot.rect.nh}});
               }
               json entry = {{"name", field.name}, {"spots", spots}, {"kind", field.kind}};
               // The keys depend on the kind: a checkbox has `checked` and no `value`, the others
               // have `value` and no `checked`, and only a choice has `options`. Whoever reads the
               // reply must look at `kind` first.
               if (field.kind == "checkbox") {
                 entry["checked"] = field.checked;
               } else {
                 entry["value"] = field.value;
               }
               if (field.kind == "choice") entry["options"] = field.options;
               fields.push_back(entry);
             }
             return Reply::json(fields);
           })});

  set.add({"pdf_fill_form_fields", {kIdArg, {"fields", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             std::vector<FormFieldEntry> entries;
             for (const auto& field : r.args["fields"]) {
               FormFieldEntry entry;
               // The defaults stand in only for keys that are left out: {"name": "a", "kind":
               // "checkbox", "checked": true} gets an empty value. A key that is present with the
               // wrong type, null included, throws a JSON error, which guarded() reports as
               // internal.
               entry.name = field.value("name", std::string());
               entry.kind = field.value("kind", std::string());
               entry.value = field.value("value", std::string());
               entry.checked = field.value("checked", false);
               entries.push_back(std::move(entry));
             }
             return Reply::json(handle(blobs, fillFormFields(*input, entries)));
           })});

  set.add({"pdf_flatten_form", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto flattened = flattenForm(*blob(blobs, r.args["id"]));
             // With no fields the reply is {"fields": 0, "result": null} and no blob is stored.
             // With 3 fields the bytes are moved into the store and `result` is their handle.
             return Reply::json({{"fields", flattened.fields},
                                 {"result", flattened.fields > 0 ? handle(blobs, std::move(flattened.bytes)) : json()}});
           })});

  set.add({"pdf_form_field_count", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(countFormFields(*blob(blobs, r.args["id"])));
           })});

  set.add({"pdf_is_xfa", {kIdArg}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(isXfa(*blob(blobs, r.args["id"])));
           })});
}

}  // namespace pv::engine_service
