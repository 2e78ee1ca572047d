/*
 * Lists, counts, fills and flattens a PDF's form fields with qpdf. The work rests on fieldsOf,
 * which folds nameless widgets into the named field above them, so a field has one entry however
 * many widgets show it. The full name readFormFields reports is the key by which fillFormFields
 * finds the field again. Flattening counts the fields, draws each widget's appearance into its
 * page and then drops the form. Each call loads the input afresh, so nothing is kept between
 * calls.
 */
#include "pv/forms.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <map>
#include <set>

#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "text/utf8.h"

namespace pv {
namespace {

// A radio group's widgets have no names of their own; a user fills the group, so a widget
// stands for the named field above it.
QPDFObjectHandle namedField(QPDFObjectHandle object) {
  while (!object.hasKey("/T") && object.getKey("/Parent").isDictionary()) object = object.getKey("/Parent");
  return object;
}

// The appearance states a button widget can take, /Off left out.
std::vector<std::string> onStates(QPDFObjectHandle widget) {
  // /N holds named states when it is a dictionary; a single stream or no appearance gives an empty
  // list. The slash is cut off: /Yes comes back as "Yes".
  std::vector<std::string> states;
  auto normal = widget.getKey("/AP").getKey("/N");
  if (!normal.isDictionary()) return states;
  for (const auto& key : normal.getKeys()) {
    if (key != "/Off") states.push_back(key.substr(1));
  }
  return states;
}

std::string textOf(QPDFObjectHandle value) {
  if (value.isString()) return value.getUTF8Value();
  if (value.isName()) return value.getName().substr(1);
  return {};
}

std::vector<std::string> choiceOptions(QPDFFormFieldObjectHelper& field) {
  std::vector<std::string> options;
  auto opt = field.getInheritableFieldValue("/Opt");
  if (!opt.isArray()) return options;
  for (auto& item : opt.aitems()) {
    // An option is its text, or a pair of export value and display text.
    if (item.isArray() && item.getArrayNItems() >= 2) {
      options.push_back(textOf(item.getArrayItem(1)));
    } else if (item.isArray() && item.getArrayNItems() == 1) {
      options.push_back(textOf(item.getArrayItem(0)));
    } else {
      options.push_back(textOf(item));
    }
  }
  return options;
}

// Orders the corners, since a PDF rectangle may name either diagonal: [100 700 50 650] becomes
// {50, 650, 100, 700}. A missing or short array gives four zeros, and an entry that is not a
// number counts as 0.
std::array<double, 4> boxOf(QPDFObjectHandle array) {
  std::array<double, 4> box{};
  if (!array.isArray() || array.getArrayNItems() < 4) return box;
  for (int i = 0; i < 4; ++i) {
    auto item = array.getArrayItem(i);
    if (item.isNumber()) box[static_cast<std::size_t>(i)] = item.getNumericValue();
  }
  return {std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]), std::max(box[1], box[3])};
}

struct PageOfWidget {
  std::map<QPDFObjGen, int> pages;  // widget → page index
  std::vector<QPDFPageObjectHelper> all;
};

PageOfWidget mapWidgets(QPDF& pdf) {
  PageOfWidget map;
  map.all = QPDFPageDocumentHelper(pdf).getAllPages();
  for (std::size_t i = 0; i < map.all.size(); ++i) {
    auto annots = map.all[i].getObjectHandle().getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto& annot : annots.aitems()) {
      // emplace keeps the first entry, so a widget listed on two pages belongs to the earlier one.
      if (annot.isDictionary()) map.pages.emplace(annot.getObjGen(), static_cast<int>(i));
    }
  }
  return map;
}

// Fields in the form's order, each with the widgets a user fills it through.
std::vector<std::pair<QPDFObjectHandle, std::vector<QPDFObjectHandle>>> fieldsOf(QPDFAcroFormDocumentHelper& form) {
  std::vector<std::pair<QPDFObjectHandle, std::vector<QPDFObjectHandle>>> fields;
  // From a named field's object to its index in `fields`. An index stays valid when push_back
  // moves the vector's storage; a pointer would not.
  std::map<QPDFObjGen, std::size_t> seen;
  for (auto& terminal : form.getFormFields()) {
    auto field = namedField(terminal.getObjectHandle());
    // fields.size() is the index the new entry is about to get, so the push must follow at once.
    // Three nameless radio widgets under one group insert once and then find that index twice: one
    // field, three widgets.
    auto [at, fresh] = seen.emplace(field.getObjGen(), fields.size());
    if (fresh) fields.push_back({field, {}});
    for (auto& widget : form.getAnnotationsForField(terminal)) {
      fields[at->second].second.push_back(widget.getObjectHandle());
    }
  }
  return fields;
}

int fieldCount(QPDF& pdf) {
  QPDFAcroFormDocumentHelper form(pdf);
  if (!form.hasAcroForm()) return 0;
  return static_cast<int>(fieldsOf(form).size());
}

// The limit counts characters, not bytes: "é" takes two bytes in UTF-8 but one place of /MaxLen. A
// value of exactly the limit fits; without an integer /MaxLen there is no limit.
bool fits(QPDFFormFieldObjectHelper& field, const std::string& value) {
  auto maxLength = field.getInheritableFieldValue("/MaxLen");
  if (!maxLength.isInteger()) return true;
  return static_cast<long long>(text::decodeUtf8(value).size()) <= maxLength.getIntValue();
}

// The entry's kind must agree with the field's own type. If it does not, or the value is too long
// or not on offer, the field is left alone without an error.
void fill(QPDFFormFieldObjectHelper field, const std::vector<QPDFObjectHandle>& widgets,
          const FormFieldEntry& entry) {
  if (entry.kind == "text" && field.isText()) {
    if (fits(field, entry.value)) field.setV(entry.value);
  } else if (entry.kind == "checkbox" && field.isCheckbox()) {
    // The value and every widget's state name the on-state a widget declares, or /Yes.
    std::string on = "Yes";
    // There is no break, so the last widget that declares states decides the name.
    for (const auto& widget : widgets) {
      const auto states = onStates(widget);
      if (!states.empty()) on = states.front();
    }
    const auto value = QPDFObjectHandle::newName(entry.checked ? "/" + on : "/Off");
    field.getObjectHandle().replaceKey("/V", value);
    for (auto widget : widgets) {
      const auto states = onStates(widget);
      // A widget that lacks the chosen state is switched off. With one widget declaring A and a
      // second declaring B, ticking sets /V and the second widget to /B, and the first to /Off.
      const bool declares = std::find(states.begin(), states.end(), on) != states.end();
      widget.replaceKey("/AS", entry.checked && declares ? value : QPDFObjectHandle::newName("/Off"));
    }
  } else if (entry.kind == "choice" && !entry.value.empty()) {
    if (field.isRadioButton()) {
      for (const auto& widget : widgets) {
        const auto states = onStates(widget);
        if (std::find(states.begin(), states.end(), entry.value) != states.end()) {
          // qpdf's setV also updates the /AS of the group's widgets, so no loop like the check
          // box's is needed.
          field.setV(QPDFObjectHandle::newName("/" + entry.value));
          return;
        }
      }
    } else if (field.isChoice()) {
      const auto options = choiceOptions(field);
      if (std::find(options.begin(), options.end(), entry.value) != options.end()) field.setV(entry.value);
    }
  }
}

}  // namespace

int countFormFields(ByteView input) {
  auto document = pdf::load(input, pdf::LoadMode::Lenient);
  return ops::qpdfErrorsAsParse([&] { return fieldCount(*document); });
}

// Gives the widget's place as fractions of the page as displayed: left, top, width and height,
// from the top-left corner after rotation. On a 200 × 400 page the rectangle {20, 300, 60, 340}
// gives {0.1, 0.15, 0.2, 0.1} unrotated and {0.75, 0.1, 0.1, 0.2} at 90 degrees. Nothing is
// clamped, so a widget beyond the page edge gives values outside 0 to 1.
NormRect widgetSpot(const std::array<double, 4>& rect, const std::array<double, 4>& mediaBox, int rotation) {
  const double width = mediaBox[2] - mediaBox[0];
  const double height = mediaBox[3] - mediaBox[1];
  // Written as a negation so that NaN is refused along with zero, before either is divided by.
  if (!(width > 0) || !(height > 0)) return {};
  // C++ keeps the sign in %, so -90 needs the added 360 to become 270; 450 becomes 90.
  const int r = ((rotation % 360) + 360) % 360;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const double px : {rect[0], rect[2]}) {
    for (const double py : {rect[1], rect[3]}) {
      const double a = (px - mediaBox[0]) / width;
      const double b = 1 - (py - mediaBox[1]) / height;
      double x = a, y = b;
      // /Rotate turns clockwise: the unrotated top-left corner (0, 0) lands at (1, 0), the top
      // right.
      if (r == 90) {
        x = 1 - b;
        y = a;
      } else if (r == 180) {
        x = 1 - a;
        y = 1 - b;
      } else if (r == 270) {
        x = b;
        y = 1 - a;
      }
      // A turn changes which corner is leftmost or topmost, so the extremes are gathered over the
      // four corners.
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

std::vector<FormFieldEntry> readFormFields(ByteView input) {
  auto pdf = pdf::load(input, pdf::LoadMode::Lenient);
  return ops::qpdfErrorsAsParse([&] {
    std::vector<FormFieldEntry> entries;
    QPDFAcroFormDocumentHelper form(*pdf);
    if (!form.hasAcroForm()) return entries;
    const auto widgets = mapWidgets(*pdf);
    for (auto& [object, fieldWidgets] : fieldsOf(form)) {
      QPDFFormFieldObjectHelper field(object);
      FormFieldEntry entry;
      entry.name = field.getFullyQualifiedName();
      for (auto widget : fieldWidgets) {
        const auto page = widgets.pages.find(widget.getObjGen());
        // A widget that no page lists has no spot, but its field is still reported.
        if (page == widgets.pages.end()) continue;
        auto pageObject = widgets.all[static_cast<std::size_t>(page->second)];
        const auto spot = widgetSpot(boxOf(widget.getKey("/Rect")), boxOf(pageObject.getAttribute("/MediaBox", false)),
                                     pdf::currentRotation(pageObject.getObjectHandle()));
        // Drops rectangles without area, such as the all-zero one boxOf gives for a broken /Rect.
        if (spot.nw > 0 && spot.nh > 0) entry.spots.push_back({page->second, spot});
      }
      if (field.isCheckbox()) {
        entry.kind = "checkbox";
        auto value = field.getInheritableFieldValue("/V");
        entry.checked = value.isName() && value.getName() != "/Off";
      } else if (field.isRadioButton()) {
        entry.kind = "choice";
        auto value = field.getInheritableFieldValue("/V");
        if (value.isName() && value.getName() != "/Off") entry.value = value.getName().substr(1);
        for (const auto& widget : fieldWidgets) {
          for (const auto& state : onStates(widget)) {
            // Widgets of one group may repeat a state; the options keep the order of first
            // appearance.
            if (std::find(entry.options.begin(), entry.options.end(), state) == entry.options.end()) {
              entry.options.push_back(state);
            }
          }
        }
      } else if (field.isChoice()) {
        entry.kind = "choice";
        auto value = field.getInheritableFieldValue("/V");
        // Several selections are stored as an array; the first one is reported.
        entry.value = value.isArray() && value.getArrayNItems() > 0 ? textOf(value.getArrayItem(0)) : textOf(value);
        entry.options = choiceOptions(field);
      } else {
        // Push buttons and signatures end up here too, as text with an empty value.
        entry.kind = "text";
        if (field.isText()) entry.value = textOf(field.getInheritableFieldValue("/V"));
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  });
}

Bytes fillFormFields(ByteView input, const std::vector<FormFieldEntry>& entries) {
  auto pdf = pdf::load(input, pdf::LoadMode::Lenient);
  return ops::qpdfErrorsAsParse([&] {
    QPDFAcroFormDocumentHelper form(*pdf);
    if (form.hasAcroForm()) {
      std::map<std::string, std::pair<QPDFObjectHandle, std::vector<QPDFObjectHandle>>> byName;
      for (auto& [object, widgets] : fieldsOf(form)) {
        // When two fields share a full name the first keeps it, and entries with that name go to
        // that one.
        byName.emplace(QPDFFormFieldObjectHelper(object).getFullyQualifiedName(), std::make_pair(object, widgets));
      }
      for (const auto& entry : entries) {
        const auto found = byName.find(entry.name);
        if (found == byName.end()) continue;
        try {
          fill(QPDFFormFieldObjectHelper(found->second.first), found->second.second, entry);
        } catch (const std::exception&) {
          // One field that cannot take its value is left as it was; the others are saved.
        }
      }
      // qpdf's setV flags the form when a text or choice value changes; one pass after the last
      // entry draws the new appearances.
      form.generateAppearancesIfNeeded();
    }
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf, pdf.get());
  });
}

namespace {

// Draws every widget's normal appearance into its page, in place of the widget, and removes the
// form. Raises when a widget has no appearance to draw.
void flattenWidgets(QPDF& pdf) {
  QPDFAcroFormDocumentHelper form(pdf);
  // The drawing below uses what /AP holds, so appearances flagged as out of date are made first.
  form.generateAppearancesIfNeeded();
  // Runs on across pages, so two drawn widgets do not get the same name even where pages share an
  // /XObject dictionary.
  int next = 0;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    auto widgets = form.getWidgetAnnotationsForPage(page);
    if (widgets.empty()) continue;
    // true asks qpdf for a copy when the dictionary is inherited or shared, so a key replaced here
    // does not change another page's resources.
    auto resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
      resources = QPDFObjectHandle::newDictionary();
      page.getObjectHandle().replaceKey("/Resources", resources);
    }
    if (!resources.getKey("/XObject").isDictionary()) resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    auto xobjects = resources.getKey("/XObject");
    const int rotation = pdf::currentRotation(page.getObjectHandle());
    std::string content;
    std::set<QPDFObjGen> drawn;
    for (auto& widget : widgets) {
      // For check boxes and radio buttons the appearance is the one named by the state (/AS).
      auto appearance = widget.getAppearanceStream("/N");
      // Ends the whole flattening; flattenForm then returns without saving, so pages already
      // changed are discarded.
      if (!appearance.isStream()) throw Error(Error::Kind::Parse, "a form field has no appearance to draw");
      std::string name;
      do {
        name = "/PvForm" + std::to_string(next++);
      } while (xobjects.hasKey(name));
      xobjects.replaceKey(name, appearance);
      // For a widget flagged invisible or hidden qpdf returns no content: it is not drawn, yet it
      // still counts as drawn and leaves /Annots below.
      content += widget.getPageContentForAppearance(name, rotation, 0, an_invisible | an_hidden);
      drawn.insert(widget.getObjectHandle().getObjGen());
    }
    // The page's own drawing is closed off first, so the fields land on an untouched state.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "Q\n" + content), false);
    auto annots = page.getObjectHandle().getKey("/Annots");
    auto kept = QPDFObjectHandle::newArray();
    for (auto& annot : annots.aitems()) {
      if (!drawn.count(annot.getObjGen())) kept.appendItem(annot);
    }
    page.getObjectHandle().replaceKey("/Annots", kept);
  }
  // With the widgets gone from the pages, the catalog must not go on offering their fields.
  pdf.getRoot().removeKey("/AcroForm");
}

}  // namespace

// Loading stands outside the try, so an unreadable file raises, while a form that fails to draw
// gives zero fields and leaves the bytes unset.
FlattenResult flattenForm(ByteView input) {
  auto pdf = pdf::load(input, pdf::LoadMode::Lenient);
  FlattenResult result;
  try {
    // Counted before flattening, which removes the form the count is taken from.
    result.fields = ops::qpdfErrorsAsParse([&] { return fieldCount(*pdf); });
    if (result.fields > 0) flattenWidgets(*pdf);
  } catch (const std::exception&) {
    // A form that cannot be flattened counts as none, and the document stays as it is.
    result.fields = 0;
  }
  if (result.fields == 0) return result;
  result.bytes = ops::qpdfErrorsAsParse([&] {
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf, pdf.get());
  });
  return result;
}

}  // namespace pv
