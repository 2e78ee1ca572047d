/*
 * Copies pages and the objects they reach from one or more source documents into a single output,
 * renumbering references on the way. Each source has a map from its object numbers to new ones;
 * printing a reference to an unmapped object takes a new number and queues that object, and
 * writeQueued then works through the queue, which grows as it prints. Pages need their numbers
 * from assign before anything that links to them is printed, because a link whose target has no
 * number yet loses its destination.
 */
#include "pdf/object_copier.h"

#include <algorithm>

#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv::pdf {
namespace {

using syntax::Kind;
using syntax::Value;

// Map entries hold 0 for an object not met yet, a positive new number, or this mark for one whose
// references must print as null.
constexpr int kLeftBehind = -1;

// The one rule for what may go into an object stream; streams never do (a stream cannot hold
// one). Each exclusion is named here.
bool packable(const Value& v) {
  // A signature dictionary stays an object of its own, so that the bytes a signature covers
  // can still be found in the file.
  const bool signature = v.isDictionary() && v.find("ByteRange") != nullptr && v.find("Contents") != nullptr;
  return !signature;
}

bool skipped(const Value& key, std::initializer_list<std::string_view> skip) {
  return std::any_of(skip.begin(), skip.end(), [&](std::string_view k) { return key.isName(k); });
}

}  // namespace

// Parentheses and backslashes are escaped, so a(b becomes (a\(b) and the string cannot end early.
std::string literalString(std::string_view text) {
  std::string out = "(";
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

int ObjectCopier::addSource(const MupdfDocument& document) {
  if (document.encrypted()) throw Error(Error::Kind::Encrypted, "the document is encrypted");
  Source source{&document, std::make_unique<RawObjects>(document), {}};
  // The extra slot lets the map be indexed directly by object number, up to and including
  // length().
  source.map.assign(static_cast<std::size_t>(source.raw->length()) + 1, 0);
  sources_.push_back(std::move(source));
  return static_cast<int>(sources_.size()) - 1;
}

// Looks up without side effects, unlike number(): 0 means not met yet, and a number outside the
// map counts as left behind.
int ObjectCopier::mapped(int source, int num) const {
  const auto& map = sources_[static_cast<std::size_t>(source)].map;
  if (num <= 0 || static_cast<std::size_t>(num) >= map.size()) return kLeftBehind;
  return map[static_cast<std::size_t>(num)];
}

int ObjectCopier::number(int source, int num) {
  auto& map = sources_[static_cast<std::size_t>(source)].map;
  if (num <= 0 || static_cast<std::size_t>(num) >= map.size()) return 0;
  int& mapped = map[static_cast<std::size_t>(num)];
  if (mapped == kLeftBehind) return 0;
  if (mapped > 0) return mapped;
  // The number is recorded before the object is written, so cycles end: a second reference, even
  // from the object itself, finds it and queues nothing.
  mapped = out_.takeNumber();
  queue_.emplace_back(source, num);
  return mapped;
}

// Works for references printed after this call; text already printed keeps the number it was
// given.
void ObjectCopier::leaveBehind(int source, int num) {
  auto& map = sources_[static_cast<std::size_t>(source)].map;
  if (num > 0 && static_cast<std::size_t>(num) < map.size()) map[static_cast<std::size_t>(num)] = kLeftBehind;
}

// Nothing is queued for an assigned number, so the caller must write that object itself, as
// writePage does with newNum.
void ObjectCopier::assign(int source, int num, int newNum) {
  auto& map = sources_[static_cast<std::size_t>(source)].map;
  if (num > 0 && static_cast<std::size_t>(num) < map.size()) map[static_cast<std::size_t>(num)] = newNum;
}

void ObjectCopier::print(int source, const Value& value, std::string& out) {
  syntax::Printer printer(out);
  switch (value.kind) {
    case Kind::Reference: {
      const int num = number(source, value.num);
      if (num == 0) {
        printer.token("null");
      } else {
        printer.reference(num);
      }
      return;
    }
    case Kind::Array:
      out += '[';
      for (const auto& item : value.items) print(source, item, out);
      out += ']';
      return;
    case Kind::Dictionary:
      // Link annotations take their own path wherever they occur, since copying their destinations
      // plainly would pull whole target pages in through number().
      if (const Value* subtype = value.find("Subtype"); subtype != nullptr && subtype->isName("Link")) {
        printLink(source, value, out);
        return;
      }
      out += "<<";
      printEntries(source, value, out, {});
      out += ">>";
      return;
    case Kind::Null:
      printer.token("null");
      return;
    default:
      printer.token(value.text);
  }
}

void ObjectCopier::printEntries(int source, const Value& dictionary, std::string& out,
                                std::initializer_list<std::string_view> skip) {
  // Items alternate key and value, so the step is two; a key without a value at the end is
  // ignored.
  for (std::size_t i = 0; i + 1 < dictionary.items.size(); i += 2) {
    if (skip.size() > 0 && skipped(dictionary.items[i], skip)) continue;
    out += dictionary.items[i].text;
    print(source, dictionary.items[i + 1], out);
  }
}

// Follows one reference. A stream or an unreadable object gives an empty value, which callers
// treat as absent.
Value ObjectCopier::resolved(int source, const Value& value) {
  if (value.kind != Kind::Reference) return value;
  auto object = raw(source).read(value.num);
  if (!object || object->isStream) return {};
  return std::move(object->value);
}

// Returns the destination to print, or nothing when it leads to no page in the output. Forms it
// does not recognise come back as given.
std::optional<Value> ObjectCopier::keptDestination(int source, const Value& dest) {
  Value explicitDest = resolved(source, dest);
  if (explicitDest.kind == Kind::String || explicitDest.kind == Kind::Name) {
    // Without the source's catalog a name leads nowhere: it becomes the array it stands for.
    if (!resolveNames_) return dest;
    auto found = raw(source).namedDestination(explicitDest);
    if (!found) return std::nullopt;
    explicitDest = std::move(*found);
  } else if (explicitDest.isDictionary()) {
    const Value* d = explicitDest.find("D");
    if (d == nullptr) return std::nullopt;
    // A dictionary wraps the real destination in /D, which may itself be a name, a reference or an
    // array.
    return keptDestination(source, *d);
  }
  if (explicitDest.kind != Kind::Array || explicitDest.items.empty()) return dest;
  const Value& target = explicitDest.items.front();
  // Asks mapped() and not number(), because a mere check must not queue the target page for
  // copying. A first item that is not a reference passes unchecked.
  if (target.kind == Kind::Reference && mapped(source, target.num) <= 0) return std::nullopt;
  return explicitDest;
}

void ObjectCopier::printLink(int source, const Value& link, std::string& out) {
  out += "<<";
  for (std::size_t i = 0; i + 1 < link.items.size(); i += 2) {
    const Value& key = link.items[i];
    const Value& item = link.items[i + 1];
    if (key.isName("Dest")) {
      auto kept = keptDestination(source, item);
      // The link itself is still written, just without its destination.
      if (!kept) continue;
      out += key.text;
      print(source, *kept, out);
      continue;
    }
    if (key.isName("A")) {
      const Value action = resolved(source, item);
      const Value* kind = action.find("S");
      const Value* dest = action.find("D");
      if (kind != nullptr && kind->isName("GoTo") && dest != nullptr) {
        auto kept = keptDestination(source, *dest);
        if (!kept) continue;
        out += key.text;
        out += "<<";
        // The action is written inline even if it was a separate object, with /D taken out and
        // added again in its kept form. If source page object 5 was assigned 12, a destination
        // starting with 5 0 R now starts with 12 0 R.
        printEntries(source, action, out, {"D"});
        out += "/D";
        print(source, *kept, out);
        out += ">>";
        continue;
      }
    }
    out += key.text;
    print(source, item, out);
  }
  out += ">>";
}

void ObjectCopier::writeQueued() {
  std::string text;
  while (written_ < queue_.size()) {
    // Copied out of the queue, because the printing below may append to it.
    const auto [source, num] = queue_[written_++];
    const int newNum = mapped(source, num);
    auto object = raw(source).read(num);
    // Unreadable: its number stays a free entry, which readers take as null.
    if (!object) continue;
    text.clear();
    if (object->isStream) {
      text += "<<";
      // The length is the data's own; an indirect /Length would be copied for nothing.
      printEntries(source, object->value, text, {"Length"});
      text += "/Length " + formatInteger(static_cast<int64_t>(object->data.size())) + ">>";
      out_.ownStream(newNum, text, object->data);
    } else {
      print(source, object->value, text);
      if (packable(object->value)) {
        out_.packed(newNum, text);
      } else {
        out_.own(newNum, text);
      }
    }
  }
}

const Value& ObjectCopier::treeNode(int source, int num) {
  auto [at, fresh] = treeNodes_.try_emplace({source, num});
  // The node is read and parsed on the first request and kept, as many pages can inherit from the
  // same ancestor.
  if (fresh) at->second = resolved(source, Value{Kind::Reference, {}, num, 0, {}});
  return at->second;
}

Value ObjectCopier::inheritedValue(int source, const TreePage& page, int which) {
  if (page.inherited[which] == nullptr) return {};
  const char* key = pdf_to_name(mupdf::structureContext(), inheritedKey(which));
  // The ancestor's own parsed entry is preferred; MuPDF's object is converted when no ancestor
  // number is known or the key is not found there.
  if (page.inheritedFrom[which] > 0) {
    if (const Value* found = treeNode(source, page.inheritedFrom[which]).find(key)) return *found;
  }
  return raw(source).convert(page.inherited[which]);
}

std::string ObjectCopier::mediaBoxText(int source, const TreePage& page) {
  Value box;
  if (page.dict != nullptr && page.num > 0) {
    const Value dict = resolved(source, Value{Kind::Reference, {}, page.num, 0, {}});
    if (const Value* own = dict.find("MediaBox")) box = resolved(source, *own);
  }
  // The page's own box wins; the inherited one stands in when it is missing or unreadable.
  // Anything but an array yields an empty string, which makes writePage use its blank box.
  if (box.kind == Kind::Null) box = resolved(source, inheritedValue(source, page, kInheritedMediaBox));
  if (box.kind != Kind::Array) return {};
  std::string text;
  print(source, box, text);
  return text;
}

void ObjectCopier::writePage(int source, const TreePage& page, int newNum, int parentNum,
                             int rotation, const std::string& blankBox) {
  Value dict;
  if (page.dict != nullptr) {
    if (page.num > 0) dict = resolved(source, Value{Kind::Reference, {}, page.num, 0, {}});
    // Covers a page dictionary without an object number, or one whose object could not be read as
    // a dictionary.
    if (!dict.isDictionary()) dict = raw(source).convert(page.dict);
  }
  std::string text = "<<";
  // Remembers a /Rotate, own or inherited, so that a rotation of 0 is then written out explicitly.
  bool hadRotate = page.inherited[kInheritedRotate] != nullptr;
  if (dict.isDictionary()) {
    hadRotate = hadRotate || dict.find("Rotate") != nullptr;
    // A page is a leaf whatever it says: /Kids or /Count on it would make readers take it for
    // a node of the tree.
    printEntries(source, dict, text, {"Parent", "Rotate", "Type", "Kids", "Count"});
    // The page gets a new parent, so attributes it took from its old ancestors are copied onto it
    // or they would be lost. Its own entries take precedence, and rotation comes from the argument
    // instead.
    for (int k = 0; k < kInheritedCount; ++k) {
      if (k == kInheritedRotate || dict.find(pdf_to_name(mupdf::structureContext(), inheritedKey(k)))) continue;
      const Value value = inheritedValue(source, page, k);
      if (value.kind == Kind::Null) continue;
      text += '/';
      text += pdf_to_name(mupdf::structureContext(), inheritedKey(k));
      print(source, value, text);
    }
  } else {
    std::string box = page.inherited[kInheritedMediaBox] != nullptr ? mediaBoxText(source, page) : "";
    // Without a usable dictionary the page becomes an empty one of the right size.
    text += "/MediaBox" + (box.empty() ? blankBox : box) + "/Resources<<>>";
  }
  text += "/Type/Page";
  if (rotation != 0 || hadRotate) text += "/Rotate " + formatInteger(rotation);
  text += "/Parent " + formatInteger(parentNum) + " 0 R>>";
  out_.packed(newNum, text);
}

// References in the result still carry the source's numbers; they must go through print() before
// they reach the output.
Value ObjectCopier::trailerEntry(int source, const char* key) {
  fz_context* ctx = mupdf::structureContext();
  // The trailer is a direct dictionary: looking a key up in it reads nothing from the file.
  return raw(source).convert(pdf_dict_gets(ctx, pdf_trailer(ctx, document(source).get()), key));
}

}  // namespace pv::pdf
