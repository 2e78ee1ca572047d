// The document's details and its form.
#include "cli.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "pv/forms.h"
#include "pv/metadata.h"

namespace pv::cli {
namespace {

// A detail the PDF lacks still gets its line, with nothing after the colon, so the same twelve
// labels appear for every file.
void printMetadata(const pv::MetadataInfo& info) {
  // Pointers, so that the table does not copy the strings; info outlives it.
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {"title", &info.title},       {"author", &info.author},     {"subject", &info.subject},
      {"keywords", &info.keywords}, {"creator", &info.creator},   {"producer", &info.producer},
      {"created", &info.created},   {"modified", &info.modified}};
  for (const auto& [label, value] : texts) {
    std::printf("%s: %s\n", label, value->value_or("").c_str());
  }
  const std::pair<const char*, bool> findings[] = {{"xmp", info.hasXmp},
                                                   {"attachments", info.hasAttachments},
                                                   {"javascript", info.hasJavaScript},
                                                   {"auto actions", info.hasAutoActions}};
  for (const auto& [label, present] : findings) std::printf("%s: %s\n", label, present ? "yes" : "no");
}

// Strips first, so that values set in the same run are the ones that stay.
pv::Bytes changeMetadata(const Options& o, pv::Bytes pdf) {
  if (o.strip) pdf = pv::removeMetadata(pdf, o.deep);
  if (o.sets.empty()) return pdf;
  // writeMetadata takes all four values at once, so the form starts from what the PDF holds now,
  // and a key without a --set is passed on as it was read. After --strip these are the stripped
  // bytes, not the input's.
  const auto info = pv::readMetadata(pdf);
  pv::MetadataForm form{info.title.value_or(""), info.author.value_or(""),
                        info.subject.value_or(""), info.keywords.value_or("")};
  // Items apply in order, so the last --set of a key wins; "--set title=" sets an empty title.
  for (const auto& item : o.sets) {
    auto [key, value] = keyAndValue(item, "--set");
    if (key == "title") form.title = value;
    else if (key == "author") form.author = value;
    else if (key == "subject") form.subject = value;
    else if (key == "keywords") form.keywords = value;
    else throw UsageError("--set takes title, author, subject or keywords, not \"" + key + "\"");
  }
  return pv::writeMetadata(pdf, form);
}

// Pages count from 0 in the entries and from 1 in the JSON. The kind decides the keys: a checkbox
// has "checked", other kinds have "value", and a choice has "options" besides.
nlohmann::json formFieldsJson(const std::vector<pv::FormFieldEntry>& fields) {
  auto list = nlohmann::json::array();
  for (const auto& field : fields) {
    auto spots = nlohmann::json::array();
    for (const auto& spot : field.spots) {
      spots.push_back({{"page", spot.page + 1}, {"nx", spot.rect.nx}, {"ny", spot.rect.ny},
                       {"nw", spot.rect.nw}, {"nh", spot.rect.nh}});
    }
    nlohmann::json entry = {{"name", field.name}, {"kind", field.kind}, {"spots", spots}};
    if (field.kind == "checkbox") {
      entry["checked"] = field.checked;
    } else {
      entry["value"] = field.value;
    }
    if (field.kind == "choice") entry["options"] = field.options;
    list.push_back(std::move(entry));
  }
  return list;
}

// The named fields with their new values; a check box takes yes or no.
std::vector<pv::FormFieldEntry> filledFields(const Options& o, const pv::Bytes& pdf) {
  const auto fields = pv::readFormFields(pdf);
  std::vector<pv::FormFieldEntry> filled;
  for (const auto& item : o.fills) {
    auto [name, value] = keyAndValue(item, "--fill");
    // Names must match exactly, letter case included; if two fields share a name, the first is
    // taken.
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const pv::FormFieldEntry& f) { return f.name == name; });
    if (field == fields.end()) throw std::runtime_error("the form has no field named \"" + name + "\"");
    // The copy keeps the field's kind and spots; only its checked state or its value changes.
    auto entry = *field;
    if (entry.kind == "checkbox") {
      if (value != "yes" && value != "no") throw UsageError("check box " + name + " takes yes or no");
      entry.checked = value == "yes";
    } else {
      entry.value = value;
    }
    filled.push_back(std::move(entry));
  }
  return filled;
}

}  // namespace

int metaCommand(const Options& o) {
  const bool changes = o.strip || !o.sets.empty();
  need(o, Files::One, changes);
  // With --deep alone `changes` is false, so without this check the command would just print the
  // details and ignore the option.
  if (o.deep && !o.strip) throw UsageError("--deep goes with --strip");
  if (changes) {
    // changeMetadata runs to its end before writeFile is called, so an unknown key leaves the
    // output path untouched.
    writeFile(*o.output, changeMetadata(o, readFile(o.files[0])));
  } else {
    printMetadata(pv::readMetadata(readFile(o.files[0])));
  }
  return 0;
}

int formCommand(const Options& o) {
  // Without --fill the command only lists the fields, so -o is demanded only when there is
  // something to write.
  need(o, Files::One, !o.fills.empty());
  const auto pdf = readFile(o.files[0]);
  if (o.fills.empty()) {
    std::cout << formFieldsJson(pv::readFormFields(pdf)).dump(2) << "\n";
  } else {
    // The same bytes serve to look up the fields and to fill them, so the entries belong to the
    // document they are applied to.
    writeFile(*o.output, pv::fillFormFields(pdf, filledFields(o, pdf)));
  }
  return 0;
}

int flattenCommand(const Options& o) {
  need(o, Files::One, true);
  const auto result = pv::flattenForm(readFile(o.files[0]));
  // Checked before the write: a PDF without fields saves nothing and ends with status 1.
  if (result.fields == 0) throw std::runtime_error("the PDF has no form fields to flatten");
  writeFile(*o.output, result.bytes);
  std::printf("fields: %d\n", result.fields);
  return 0;
}

}  // namespace pv::cli
