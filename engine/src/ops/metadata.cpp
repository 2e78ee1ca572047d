/*
 * Reads, removes and rewrites a PDF's descriptive data. Each of the three entry points loads the
 * input bytes; removeMetadata and writeMetadata change the document in memory and return newly
 * saved bytes, while readMetadata only reports. They share the information dictionary found
 * through the trailer, whose handle refers to the document's own object, so edits through it need
 * no writing back. Beyond that dictionary, reading also flags scripts, attachments and automatic
 * actions, and a deep removal takes out those same entries.
 */
#include "pv/metadata.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <array>
#include <cctype>
#include <ctime>

#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "text/utf8.h"

namespace pv {
namespace {

using pdf::LoadMode;

// removeMetadata deletes exactly these keys, so any custom entry in the dictionary stays.
constexpr std::array<const char*, 9> kStandardKeys = {"/Title",   "/Author",  "/Subject",
                                                      "/Keywords", "/Creator", "/Producer",
                                                      "/CreationDate", "/ModDate", "/Trapped"};

// Strips ASCII whitespace only, which cannot cut into a multi-byte UTF-8 character.
std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(begin, end - begin + 1);
}

// Gives null when the trailer has no usable dictionary, so callers test isDictionary before they
// use the result.
QPDFObjectHandle information(QPDF& pdf) {
  auto info = pdf.getTrailer().getKey("/Info");
  return info.isDictionary() ? info : QPDFObjectHandle::newNull();
}

std::optional<std::string> textEntry(QPDFObjectHandle info, const char* key) {
  if (!info.isDictionary() || !info.hasKey(key)) return std::nullopt;
  auto value = info.getKey(key);
  if (value.isNull()) return std::nullopt;
  // A text entry of the wrong type fails the whole read, whereas dateEntry treats a wrong type as
  // absent.
  if (!value.isString()) throw Error(Error::Kind::Parse, std::string("the information entry ") + key + " is not text");
  // getUTF8Value decodes either PDF text encoding, including the UTF-16 that utf16String writes.
  // An entry that is blank after trimming counts as absent.
  auto text = trim(value.getUTF8Value());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> dateEntry(QPDFObjectHandle info, const char* key) {
  if (!info.isDictionary()) return std::nullopt;
  auto value = info.getKey(key);
  if (!value.isString()) return std::nullopt;
  return parsePdfDate(value.getStringValue());
}

bool annotationsHave(QPDFObjectHandle page, const std::function<bool(QPDFObjectHandle)>& test) {
  auto annots = page.getKey("/Annots");
  if (!annots.isArray()) return false;
  for (auto& annot : annots.aitems()) {
    if (annot.isDictionary() && test(annot)) return true;
  }
  return false;
}

bool isFileAttachment(QPDFObjectHandle annot) {
  return annot.getKey("/Subtype").isNameAndEquals("/FileAttachment");
}

// The flags from the catalog come first and the page loop only adds to them: once a flag is true,
// the short circuit skips further tests for it. deepClean removes the entries looked for here, so
// a change to one function needs the matching change in the other.
void detectHiddenContent(QPDF& pdf, MetadataInfo& info) {
  auto root = pdf.getRoot();
  auto names = root.getKey("/Names");
  info.hasJavaScript = names.isDictionary() && names.hasKey("/JavaScript");
  info.hasAttachments = (names.isDictionary() && names.hasKey("/EmbeddedFiles")) || root.hasKey("/AF");
  info.hasAutoActions = root.hasKey("/OpenAction") || root.hasKey("/AA");
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    auto dict = page.getObjectHandle();
    info.hasAttachments = info.hasAttachments || dict.hasKey("/AF") || annotationsHave(dict, isFileAttachment);
    info.hasAutoActions = info.hasAutoActions || dict.hasKey("/AA") ||
                          annotationsHave(dict, [](QPDFObjectHandle annot) { return annot.hasKey("/AA"); });
  }
}

void deepClean(QPDF& pdf) {
  auto root = pdf.getRoot();
  auto names = root.getKey("/Names");
  if (names.isDictionary()) {
    names.removeKey("/EmbeddedFiles");
    names.removeKey("/JavaScript");
  }
  for (const char* key : {"/OpenAction", "/AA", "/AF"}) root.removeKey(key);
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    auto dict = page.getObjectHandle();
    dict.removeKey("/AA");
    dict.removeKey("/AF");
    auto annots = dict.getKey("/Annots");
    if (!annots.isArray()) continue;
    // The remaining annotations go into a new array, so nothing is erased from the list being
    // walked. Entries that are not dictionaries are carried over as they are.
    auto kept = QPDFObjectHandle::newArray();
    for (auto& annot : annots.aitems()) {
      if (annot.isDictionary() && isFileAttachment(annot)) continue;
      // annot is a handle to the shared object, so this edits the annotation itself before it goes
      // into the new array.
      if (annot.isDictionary()) annot.removeKey("/AA");
      kept.appendItem(annot);
    }
    dict.replaceKey("/Annots", kept);
  }
}

// Text as the information dictionary holds what we write: UTF-16BE with a byte-order mark.
QPDFObjectHandle utf16String(const std::string& utf8) {
  std::string bytes = "\xFE\xFF";
  for (const char32_t c : text::decodeUtf8(utf8)) {
    auto put = [&](unsigned unit) {
      bytes += static_cast<char>(unit >> 8);
      bytes += static_cast<char>(unit & 0xFF);
    };
    // Characters above U+FFFF need two units. For U+1F600, v is 0xF600, the high unit is 0xD800 +
    // 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      const unsigned v = static_cast<unsigned>(c) - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(static_cast<unsigned>(c));
    }
  }
  return QPDFObjectHandle::newString(bytes);
}

QPDFObjectHandle ensureInformation(QPDF& pdf) {
  auto info = information(pdf);
  if (info.isDictionary()) return info;
  // The dictionary is made indirect because the trailer's /Info entry must be a reference.
  info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  pdf.getTrailer().replaceKey("/Info", info);
  return info;
}

void setOrDelete(QPDF& pdf, const char* key, const std::string& text) {
  if (text.empty()) {
    // Uses information and not ensureInformation, so clearing a field does not create a dictionary
    // just to remove a key from it.
    auto info = information(pdf);
    if (info.isDictionary()) info.removeKey(key);
    return;
  }
  ensureInformation(pdf).replaceKey(key, utf16String(text));
}

std::string keywordsOf(const std::string& typed) {
  std::string joined;
  std::size_t start = 0;
  // start may equal the size after a trailing comma; the last item is then empty and gets dropped,
  // and the missing comma ends the loop.
  while (start <= typed.size()) {
    const auto comma = typed.find(',', start);
    const auto item = trim(typed.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty()) joined += (joined.empty() ? "" : " ") + item;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return joined;
}

}  // namespace

// Converts a PDF date to UTC in ISO form, or gives nothing if a part is malformed. Absent parts
// take the earliest value: "D:2024" becomes 2024-01-01T00:00:00Z. "D:20240131120000+02'00'"
// becomes 2024-01-31T10:00:00Z.
std::optional<std::string> parsePdfDate(const std::string& date) {
  std::string s = date;
  if (s.rfind("D:", 0) == 0) s = s.substr(2);
  // Reads n digits at a position. Past the end it gives the fallback; a field cut short, a
  // non-digit or a value outside low to high gives nothing, which the caller turns into failure of
  // the whole date.
  auto digits = [&](std::size_t at, std::size_t n, int fallback, int low, int high) -> std::optional<int> {
    if (at >= s.size()) return fallback;
    if (at + n > s.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      value = value * 10 + (s[i] - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
  };
  if (s.size() < 4) return std::nullopt;
  const auto year = digits(0, 4, 0, 0, 9999);
  // A field is there when the next character is a digit; the zone marks where they end.
  auto has = [&](std::size_t at) { return at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); };
  const auto month = has(4) ? digits(4, 2, 1, 1, 12) : std::optional<int>(1);
  const auto day = has(6) ? digits(6, 2, 1, 1, 31) : std::optional<int>(1);
  const auto hour = has(8) ? digits(8, 2, 0, 0, 23) : std::optional<int>(0);
  const auto minute = has(10) ? digits(10, 2, 0, 0, 59) : std::optional<int>(0);
  const auto second = has(12) ? digits(12, 2, 0, 0, 59) : std::optional<int>(0);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Steps over the digits after the year, at most up to position 14, where a full date with
  // seconds ends. Whatever stands there must be a zone mark, so a fifteenth digit fails the date.
  std::size_t at = 4;
  while (at < s.size() && at < 14 && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
  int offsetMinutes = 0;
  if (at < s.size()) {
    const char zone = s[at];
    if (zone == '+' || zone == '-') {
      const auto hours = digits(at + 1, 2, 0, 0, 23);
      std::size_t next = at + 3;
      // The apostrophe between hours and minutes is optional, so +02'00' and +0200 read alike.
      if (next < s.size() && s[next] == '\'') ++next;
      const auto minutes = has(next) ? digits(next, 2, 0, 0, 59) : std::optional<int>(0);
      if (!hours || !minutes) return std::nullopt;
      // The sign covers hours and minutes together: -05'30' gives -330, not -270.
      offsetMinutes = (*hours * 60 + *minutes) * (zone == '-' ? -1 : 1);
    } else if (zone != 'Z') {
      return std::nullopt;
    }
  }
  std::tm tm{};
  tm.tm_year = *year - 1900;
  tm.tm_mon = *month - 1;
  tm.tm_mday = *day;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  // timegm reads the fields as UTC, where mktime would apply the machine's own zone. The offset is
  // how far local time runs ahead of UTC, so it is subtracted: 12:00 at -05'30' becomes 17:30 UTC.
  const std::time_t utc = timegm(&tm) - static_cast<std::time_t>(offsetMinutes) * 60;
  std::tm out{};
  if (gmtime_r(&utc, &out) == nullptr) return std::nullopt;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &out) == 0) return std::nullopt;
  return std::string(text);
}

MetadataInfo readMetadata(ByteView input) {
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(input, LoadMode::Strict);
    auto info = information(*pdf);
    MetadataInfo result;
    result.title = textEntry(info, "/Title");
    result.author = textEntry(info, "/Author");
    result.subject = textEntry(info, "/Subject");
    result.keywords = textEntry(info, "/Keywords");
    result.creator = textEntry(info, "/Creator");
    result.producer = textEntry(info, "/Producer");
    result.created = dateEntry(info, "/CreationDate");
    result.modified = dateEntry(info, "/ModDate");
    result.hasXmp = pdf->getRoot().hasKey("/Metadata");
    detectHiddenContent(*pdf, result);
    return result;
  });
}

// Without deep, only the standard information entries and the catalog's XMP stream go; scripts,
// attachments and actions are left to deepClean.
Bytes removeMetadata(ByteView input, bool deep) {
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(input, LoadMode::Strict);
    auto info = information(*pdf);
    if (info.isDictionary()) {
      for (const char* key : kStandardKeys) info.removeKey(key);
    }
    pdf->getRoot().removeKey("/Metadata");
    if (deep) deepClean(*pdf);
    return pdf::save(*pdf);
  });
}

// A form field that is blank after trimming deletes its entry instead of storing an empty string,
// so the form replaces all four values and does not merge with the old ones.
Bytes writeMetadata(ByteView input, const MetadataForm& form, const std::string& now) {
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(input, LoadMode::Strict);
    setOrDelete(*pdf, "/Title", trim(form.title));
    setOrDelete(*pdf, "/Author", trim(form.author));
    setOrDelete(*pdf, "/Subject", trim(form.subject));
    setOrDelete(*pdf, "/Keywords", keywordsOf(form.keywords));
    // The modification date is set on each call, so the information dictionary exists afterwards
    // even when every form field is blank. A non-empty now is stored exactly as given.
    ensureInformation(*pdf).replaceKey("/ModDate",
                                       QPDFObjectHandle::newString(now.empty() ? pdf::pdfDateNow() : now));
    // XMP can hold its own copy of the title, author and other fields, which would go on showing
    // the old values beside the new ones.
    pdf->getRoot().removeKey("/Metadata");
    return pdf::save(*pdf);
  });
}

}  // namespace pv
