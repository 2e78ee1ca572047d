// What the editors save: markup, text edits, redaction and its check.
#include "engine_service/engine_calls.h"

#include "pv/markup.h"
#include "pv/redaction.h"
#include "pv/text_edits.h"

namespace pv::engine_service {
namespace {

using nlohmann::json;

// Redaction boxes: objects with a page index and the four fractions of the page as shown.
std::vector<RedactionBox> boxesOf(const json& values) {
  if (!values.is_array()) throw Error(Error::Kind::InvalidArgument, "boxes must be a list");
  std::vector<RedactionBox> boxes;
  for (const auto& value : values) {
    // The test is on the JSON number's type, not its value: 2 passes, while 2.0 is parsed as a
    // floating-point number and refused.
    if (!value.is_object() || !value.contains("page") || !value["page"].is_number_integer()) {
      throw Error(Error::Kind::InvalidArgument, "a redaction box needs a whole page number");
    }
    // Throws when one of the four fractions is missing or not a number, so a single bad box fails
    // the whole call instead of being left out of the list.
    const NormRect rect = rectOf(value);
    boxes.push_back({value["page"].get<int>(), rect.nx, rect.ny, rect.nw, rect.nh});
  }
  return boxes;
}

}  // namespace

void addEditorCommands(CommandSet& set, BlobStore& blobs) {
  set.add({"pdf_apply_markup", {kIdArg, {"records", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // The parser takes JSON text, so the array that arrived already parsed is written out
             // again.
             const auto records = parseMarkupRecords(r.args["records"].dump());
             // The result is stored under an id of its own; the input blob is not replaced.
             return Reply::json(handle(blobs, applyMarkup(*input, records)));
           })});

  set.add({"pdf_apply_text_edits",
           {kIdArg, {"records", ArgType::Array}, {"fonts", ArgType::Object}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // Records and fonts are both parsed before the edit starts, so a parser that throws
             // ends the call with nothing stored.
             const auto records = parseTextEditRecords(r.args["records"].dump());
             const auto fonts = parseLayoutFonts(r.args["fonts"].dump());
             return Reply::json(handle(blobs, applyTextEdits(*input, records, fonts)));
           })});

  set.add({"pdf_redact_pages", {kIdArg, {"boxes", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             return Reply::json(handle(blobs, redactPages(*input, boxesOf(r.args["boxes"]))));
           })});

  set.add({"pdf_verify_redaction", {kIdArg, {"boxes", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             // Reads boxes in the same form as pdf_redact_pages, so the list sent for redaction
             // can be sent again with the id of the result. Only the findings are answered; no
             // blob is stored.
             const auto check = verifyRedaction(*input, boxesOf(r.args["boxes"]));
             return Reply::json({{"passed", check.passed}, {"spans", check.spans}});
           })});
}

}  // namespace pv::engine_service
