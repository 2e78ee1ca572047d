#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/mupdf_document.h"
#include "pdf/object_writer.h"
#include "pdf/raw_objects.h"
#include "syntax/pdf_syntax.h"

// Copies objects from source documents into a new file, as their files spell them, numbered
// anew from where the writer stands. Each object is written once; references lead to the
// copy, or read as null where the object was left behind. Both of our writers (a new document
// of chosen pages, and a document rewritten whole) sit on this one copier.
namespace pv::pdf {

class ObjectCopier {
 public:
  explicit ObjectCopier(ObjectWriter& out) : out_(out) {}

  // Adds a source and returns its index. Refuses (Error::Kind::Encrypted) an encrypted one: its
  // strings and streams would be copied still encrypted into a file that says nothing of it.
  int addSource(const MupdfDocument& document);
  RawObjects& raw(int source) { return *sources_[static_cast<std::size_t>(source)].raw; }
  const MupdfDocument& document(int source) const { return *sources_[static_cast<std::size_t>(source)].document; }

  // Source object `num`'s number in the new file, numbering it on first sight and writing it
  // later from the queue; 0 for a reference that must read as null.
  int number(int source, int num);
  // References to `num` read as null from now on, unless it is assigned.
  void leaveBehind(int source, int num);
  // `num` becomes `newNum`, written by the caller rather than from the queue.
  void assign(int source, int num, int newNum);
  // The number `num` has: > 0 when copied, 0 when not yet met, -1 when left behind.
  int mapped(int source, int num) const;

  // Named destinations of links become explicit ones (their names stay behind with the source's
  // catalog); a link whose target page is not copied loses its destination.
  void resolveNamedDestinations() { resolveNames_ = true; }

  // Appends `value` with its references renumbered.
  void print(int source, const syntax::Value& value, std::string& out);
  // Appends a dictionary's entries, leaving out the keys in `skip`.
  void printEntries(int source, const syntax::Value& dictionary, std::string& out,
                    std::initializer_list<std::string_view> skip);
  // Writes every object numbered but not written yet, and whatever those lead to.
  void writeQueued();

  // Writes page `page` of `source` as object `newNum`: its own entries, the values it inherits,
  // /Type /Page, the given rotation (kept as /Rotate when nonzero or when it had one) and
  // /Parent `parentNum`. A page that is not a dictionary becomes a blank page of the size
  // `blankBox` (the text of a MediaBox array).
  void writePage(int source, const TreePage& page, int newNum, int parentNum, int rotation,
                 const std::string& blankBox);

  // The value of a trailer entry, a reference where the trailer holds one.
  syntax::Value trailerEntry(int source, const char* key);
  // `value`, or the object it refers to; null when that cannot be read.
  syntax::Value resolved(int source, const syntax::Value& value);
  // The MediaBox page `page` shows (its own or inherited), as text; empty when it has none.
  std::string mediaBoxText(int source, const TreePage& page);

 private:
  struct Source {
    const MupdfDocument* document;
    std::unique_ptr<RawObjects> raw;
    std::vector<int> map;
  };
  void printLink(int source, const syntax::Value& link, std::string& out);
  // The destination a link should keep, or nothing when it leads to a page left behind.
  std::optional<syntax::Value> keptDestination(int source, const syntax::Value& dest);
  syntax::Value inheritedValue(int source, const TreePage& page, int which);
  // Inner node `num` of a source's page tree, read once: every page below it asks for it.
  const syntax::Value& treeNode(int source, int num);

  ObjectWriter& out_;
  std::vector<Source> sources_;
  std::vector<std::pair<int, int>> queue_;
  std::map<std::pair<int, int>, syntax::Value> treeNodes_;
  std::size_t written_ = 0;
  bool resolveNames_ = false;
};

// A PDF string literal of `text`.
std::string literalString(std::string_view text);

}  // namespace pv::pdf
