#include "pdf/page_copier.h"

#include <algorithm>

#include "pdf/object_copier.h"
#include "pv/assembly.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv::pdf {
namespace {

using syntax::Kind;
using syntax::Value;

std::string a4Box() {
  return "[0 0 " + formatReal(kBlankPageWidth) + " " + formatReal(kBlankPageHeight) + "]";
}

std::string informationText(const std::string& now,
                            NewInformation information = NewInformation::Stamped) {
  const std::string dates = "/CreationDate" + literalString(now) + "/ModDate" + literalString(now);
  if (information == NewInformation::Blanked) {
    return "<</Title()/Author()/Subject()/Keywords()/Producer()/Creator()" + dates + ">>";
  }
  return "<</Producer" + literalString(kProducer) + "/Creator" + literalString(kProducer) + dates +
         ">>";
}

std::string treeText(const std::vector<int>& kids) {
  std::string text = "<</Type/Pages/Count " + formatInteger(static_cast<int64_t>(kids.size())) + "/Kids[";
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (i > 0) text += ' ';
    text += formatInteger(kids[i]) + " 0 R";
  }
  return text + "]>>";
}

// A blank page for a document that has none.
void writeBlankPage(ObjectWriter& out, int pageNum, int treeNum) {
  const int contents = out.takeNumber();
  out.packed(pageNum, "<</Type/Page/MediaBox" + a4Box() + "/Resources<<>>/Contents " +
                          formatInteger(contents) + " 0 R/Parent " + formatInteger(treeNum) + " 0 R>>");
  out.ownStream(contents, "<</Length 0>>", "");
}

// The size a page that is not a dictionary is shown at: the first real page's.
std::string blankBoxFor(ObjectCopier& copier, int source) {
  for (const auto& page : copier.document(source).pages()) {
    if (page.dict == nullptr) continue;
    std::string box = copier.mediaBoxText(source, page);
    if (!box.empty()) return box;
    break;
  }
  return a4Box();
}

// Whether a layer shows under a document's default configuration.
bool layerShown(const Value& config, int num) {
  auto listed = [&](const char* key) {
    const Value* list = config.find(key);
    if (list == nullptr) return false;
    return std::any_of(list->items.begin(), list->items.end(),
                       [&](const Value& v) { return v.kind == Kind::Reference && v.num == num; });
  };
  const Value* base = config.find("BaseState");
  const bool shownByDefault = base == nullptr || !base->isName("OFF");
  return listed("ON") || (shownByDefault && !listed("OFF"));
}

// The optional-content settings for the layers that came along with the pages, each shown or
// hidden as its source showed it; empty when no layer came along.
std::string layerSettings(ObjectCopier& copier, int sourceCount) {
  std::string groups, hidden;
  for (int s = 0; s < sourceCount; ++s) {
    const Value catalog = copier.resolved(s, copier.trailerEntry(s, "Root"));
    const Value* found = catalog.find("OCProperties");
    if (found == nullptr) continue;
    const Value properties = copier.resolved(s, *found);
    const Value* listed = properties.find("OCGs");
    const Value* config = properties.find("D");
    if (listed == nullptr) continue;
    const Value all = copier.resolved(s, *listed);
    const Value defaults = config != nullptr ? copier.resolved(s, *config) : Value{};
    for (const auto& group : all.items) {
      if (group.kind != Kind::Reference) continue;
      const int num = copier.mapped(s, group.num);
      if (num <= 0) continue;
      const std::string ref = formatInteger(num) + " 0 R ";
      groups += ref;
      if (!layerShown(defaults, group.num)) hidden += ref;
    }
  }
  if (groups.empty()) return {};
  return "/OCProperties<</OCGs[" + groups + "]/D<</Order[" + groups + "]/OFF[" + hidden + "]>>>>";
}

// The annotations of pages left out stay behind with them, so a form field whose widgets were all
// on such pages reads as null in the form rather than pointing at a page that is gone.
void leaveAnnotationsBehind(ObjectCopier& copier, int s, const MupdfDocument& source,
                            const std::vector<KeptPage>& pages) {
  auto annotationsOf = [&](const TreePage& page) {
    std::vector<int> nums;
    if (page.num <= 0 || page.dict == nullptr) return nums;
    const Value dict = copier.resolved(s, Value{Kind::Reference, {}, page.num, 0, {}});
    const Value* annots = dict.find("Annots");
    if (annots == nullptr) return nums;
    for (const auto& item : copier.resolved(s, *annots).items) {
      if (item.kind == Kind::Reference) nums.push_back(item.num);
    }
    return nums;
  };
  std::vector<bool> kept(static_cast<std::size_t>(source.pageCount()), false);
  for (const auto& page : pages) kept[static_cast<std::size_t>(page.pageIndex)] = true;
  if (std::all_of(kept.begin(), kept.end(), [](bool k) { return k; })) return;
  std::vector<int> stay;
  for (const auto& page : pages) {
    const auto nums = annotationsOf(source.page(page.pageIndex));
    stay.insert(stay.end(), nums.begin(), nums.end());
  }
  std::sort(stay.begin(), stay.end());
  for (int i = 0; i < source.pageCount(); ++i) {
    if (kept[static_cast<std::size_t>(i)]) continue;
    for (const int num : annotationsOf(source.page(i))) {
      if (!std::binary_search(stay.begin(), stay.end(), num)) copier.leaveBehind(s, num);
    }
  }
}

}  // namespace

Bytes writePageCopies(const std::vector<PageCopy>& pages, const std::string& now,
                      const std::array<unsigned char, 16>& fileId, NewInformation information) {
  int version = 15;
  std::size_t expectedSize = 64 * 1024;
  std::vector<const MupdfDocument*> documents;
  for (const auto& copy : pages) {
    copy.source->page(copy.pageIndex);  // a page outside its source fails before anything is written
    if (std::find(documents.begin(), documents.end(), copy.source) != documents.end()) continue;
    documents.push_back(copy.source);
    version = std::max(version, copy.source->version());
    expectedSize += copy.source->bytes().size();
  }

  ObjectWriter out(version, expectedSize);
  ObjectCopier copier(out);
  copier.resolveNamedDestinations();
  for (const auto* document : documents) {
    const int s = copier.addSource(*document);
    for (const auto& page : document->pages()) copier.leaveBehind(s, page.num);
    for (const int node : document->innerNodes()) copier.leaveBehind(s, node);
  }
  const int catalogNum = out.takeNumber();
  const int treeNum = out.takeNumber();
  const int infoNum = out.takeNumber();

  // Every page has its number before anything is written, so that links between copied pages
  // find each other whatever their order.
  struct Planned {
    int source;
    const TreePage* page;
    int num;
    int rotation;
  };
  std::vector<Planned> planned;
  std::vector<int> kids;
  for (const auto& copy : pages) {
    const int s = static_cast<int>(std::find(documents.begin(), documents.end(), copy.source) - documents.begin());
    const TreePage& page = copy.source->page(copy.pageIndex);
    const int num = out.takeNumber();
    // A reference to a copied page leads to its first copy.
    if (page.num > 0 && copier.mapped(s, page.num) < 0) copier.assign(s, page.num, num);
    planned.push_back({s, &page, num, addRotation(copy.source->currentRotation(page), copy.addedRotation)});
    kids.push_back(num);
  }

  std::vector<std::string> blankBoxes;
  for (std::size_t s = 0; s < documents.size(); ++s) blankBoxes.push_back(blankBoxFor(copier, static_cast<int>(s)));
  for (const auto& p : planned) {
    copier.writePage(p.source, *p.page, p.num, treeNum, p.rotation, blankBoxes[static_cast<std::size_t>(p.source)]);
    // Each page's objects follow it, so a reader that opens one page finds them together.
    copier.writeQueued();
  }
  if (pages.empty()) {
    kids.push_back(out.takeNumber());
    writeBlankPage(out, kids.back(), treeNum);
  }

  out.packed(catalogNum, "<</Type/Catalog/Pages " + formatInteger(treeNum) + " 0 R" +
                             layerSettings(copier, static_cast<int>(documents.size())) + ">>");
  out.packed(treeNum, treeText(kids));
  out.packed(infoNum, informationText(now, information));
  return out.finish(catalogNum, infoNum, {},  fileId);
}

Bytes rewriteDocument(const MupdfDocument& source, const std::vector<KeptPage>& pages,
                      const std::string& now, const std::array<unsigned char, 16>& fileId) {
  ObjectWriter out(source.version(), source.bytes().size() + 64 * 1024);
  ObjectCopier copier(out);
  const int s = copier.addSource(source);
  for (const auto& page : source.pages()) copier.leaveBehind(s, page.num);
  for (const int node : source.innerNodes()) copier.leaveBehind(s, node);

  const Value rootEntry = copier.trailerEntry(s, "Root");
  const Value infoEntry = copier.trailerEntry(s, "Info");
  const Value catalog = copier.resolved(s, rootEntry);
  if (!catalog.isDictionary()) throw Error(Error::Kind::Parse, "the document has no catalog");
  const Value info = copier.resolved(s, infoEntry);

  const int catalogNum = out.takeNumber();
  const int treeNum = out.takeNumber();
  const int infoNum = out.takeNumber();
  if (rootEntry.kind == Kind::Reference) copier.assign(s, rootEntry.num, catalogNum);
  if (infoEntry.kind == Kind::Reference && info.isDictionary()) copier.assign(s, infoEntry.num, infoNum);

  // A page object the tree lists twice is written twice, as two pages (as qpdf does): each
  // turn applies once to each page shown, and no reader meets one object in two places.
  std::vector<std::pair<const KeptPage*, int>> toWrite;
  std::vector<int> kids;
  for (const auto& kept : pages) {
    const TreePage& page = source.page(kept.pageIndex);
    const int num = out.takeNumber();
    if (page.num > 0 && copier.mapped(s, page.num) < 0) copier.assign(s, page.num, num);
    toWrite.emplace_back(&kept, num);
    kids.push_back(num);
  }

  leaveAnnotationsBehind(copier, s, source, pages);

  std::string text = "<<";
  copier.printEntries(s, catalog, text, {"Pages"});
  out.packed(catalogNum, text + "/Pages " + formatInteger(treeNum) + " 0 R>>");

  text = "<<";
  if (info.isDictionary()) {
    copier.printEntries(s, info, text, {"Producer", "ModDate"});
    if (info.find("Creator") == nullptr) text += "/Creator" + literalString(kProducer);
    if (info.find("CreationDate") == nullptr) text += "/CreationDate" + literalString(now);
    text += "/Producer" + literalString(kProducer) + "/ModDate" + literalString(now) + ">>";
    out.packed(infoNum, text);
  } else {
    out.packed(infoNum, informationText(now));
  }

  const std::string blankBox = blankBoxFor(copier, s);
  for (const auto& [kept, num] : toWrite) {
    copier.writePage(s, source.page(kept->pageIndex), num, treeNum, kept->rotation, blankBox);
    copier.writeQueued();
  }
  if (kids.empty()) {
    kids.push_back(out.takeNumber());
    writeBlankPage(out, kids.back(), treeNum);
  }
  out.packed(treeNum, treeText(kids));
  copier.writeQueued();

  // The permanent identifier survives a rewrite; the changing one is new.
  std::string permanentId;
  const Value id = copier.resolved(s, copier.trailerEntry(s, "ID"));
  if (id.kind == Kind::Array && !id.items.empty() && id.items[0].kind == Kind::String) {
    permanentId = syntax::decodedString(id.items[0].text);
  }
  return out.finish(catalogNum, infoNum, permanentId, fileId);
}

}  // namespace pv::pdf
