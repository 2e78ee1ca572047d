#include "engine_service/engine_commands.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>

#include "pv/assembly.h"
#include "pv/compress.h"
#include "pv/crop.h"
#include "pv/error.h"
#include "pv/forms.h"
#include "pv/images.h"
#include "pv/metadata.h"
#include "pv/marking.h"
#include "pv/markup.h"
#include "pv/redaction.h"
#include "pv/render.h"
#include "pv/text.h"
#include "pv/text_edits.h"
#include "pv/xfa.h"

namespace pv::engine_service {
namespace {

using nlohmann::json;

// Open renderers by handle. A render in flight holds its renderer, so destroying one only
// cancels: the render then fails and its result is dropped.
class RendererRegistry {
 public:
  std::uint64_t add(std::shared_ptr<DocumentRenderer> renderer) {
    std::lock_guard lock(mutex_);
    renderers_.emplace(next_, std::move(renderer));
    return next_++;
  }
  std::shared_ptr<DocumentRenderer> find(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    auto it = renderers_.find(handle);
    return it == renderers_.end() ? nullptr : it->second;
  }
  void destroy(std::uint64_t handle) {
    std::shared_ptr<DocumentRenderer> renderer;
    {
      std::lock_guard lock(mutex_);
      auto it = renderers_.find(handle);
      if (it == renderers_.end()) return;
      renderer = std::move(it->second);
      renderers_.erase(it);
    }
    renderer->cancelAll();
  }

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<DocumentRenderer>> renderers_;
};

// The password the user typed for an encrypted document, when the call carries one.
std::optional<std::string> passwordOf(const Request& r) {
  if (!r.args.contains("password") || !r.args["password"].is_string()) return std::nullopt;
  return r.args["password"].get<std::string>();
}

// Text extraction and find run under a time limit; beyond that, one document must not hold the
// engine's threads. A newer search of a document stops the older one still running (the find bar
// asks again at every pause in typing, and only the last answer counts), and a document whose
// text already ran out of time fails at once: its bytes never change, so neither would the
// outcome.
class TextJobs {
 public:
  explicit TextJobs(int timeLimitMs) : timeLimitMs_(timeLimitMs) {}

  class Job {
   public:
    Job(TextJobs& jobs, std::uint64_t blob, bool supersedes) : jobs_(jobs), blob_(blob) {
      std::lock_guard lock(jobs_.mutex_);
      if (jobs_.timedOut_.contains(blob_)) {
        throw Error(Error::Kind::Timeout, "text extraction timed out before");
      }
      if (supersedes) {
        jobs_.cancelSearchesLocked(blob_);
        jobs_.searches_.emplace(blob_, &cancel_);
        registered_ = true;
      }
    }
    ~Job() {
      if (!registered_) return;
      std::lock_guard lock(jobs_.mutex_);
      auto range = jobs_.searches_.equal_range(blob_);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &cancel_) {
          jobs_.searches_.erase(it);
          break;
        }
      }
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    TextOptions options(const Request& r) {
      TextOptions options;
      options.password = passwordOf(r);
      options.timeLimitMs = jobs_.timeLimitMs_;
      options.cancel = &cancel_;
      return options;
    }

    // Runs `work`, remembering the document when it ran out of time.
    template <typename Work>
    auto run(Work work) {
      try {
        return work();
      } catch (const Error& error) {
        if (error.kind() == Error::Kind::Timeout) {
          std::lock_guard lock(jobs_.mutex_);
          jobs_.timedOut_.insert(blob_);
        }
        throw;
      }
    }

   private:
    TextJobs& jobs_;
    std::uint64_t blob_;
    TextCancel cancel_;
    bool registered_ = false;
  };

  // Stops the document's searches still running. The viewer asks when its find bar closes or its
  // tab goes: a search of a long manual would otherwise hold an engine thread for nobody.
  void cancelSearches(std::uint64_t blob) {
    std::lock_guard lock(mutex_);
    cancelSearchesLocked(blob);
  }

 private:
  void cancelSearchesLocked(std::uint64_t blob) {
    auto range = searches_.equal_range(blob);
    for (auto it = range.first; it != range.second; ++it) it->second->cancel();
  }

  const int timeLimitMs_;
  std::mutex mutex_;
  std::multimap<std::uint64_t, TextCancel*> searches_;  // running finds by blob
  std::set<std::uint64_t> timedOut_;
};

Reply engineError(const Error& error) {
  return Reply::error(std::string("[") + errorKindName(error.kind()) + "] " + error.what(),
                      error.what());
}

// Runs an engine call and turns its failures into replies.
Handler guarded(std::function<Reply(const Request&)> fn) {
  return answerNow([fn = std::move(fn)](const Request& request) {
    try {
      return fn(request);
    } catch (const Error& error) {
      return engineError(error);
    } catch (const std::exception& error) {
      return engineError(Error(Error::Kind::Internal, error.what()));
    }
  });
}

std::uint64_t idOf(const json& value) { return value.get<std::uint64_t>(); }

// The renderer a call names; a destroyed one fails the call as cancelled.
std::shared_ptr<DocumentRenderer> liveRenderer(RendererRegistry& renderers, const Request& r) {
  auto renderer = renderers.find(idOf(r.args["handle"]));
  if (!renderer) throw Error(Error::Kind::Cancelled, "the renderer was destroyed");
  return renderer;
}

SharedBytes blob(BlobStore& blobs, const json& id) {
  auto bytes = blobs.get(idOf(id));
  if (!bytes) throw Error(Error::Kind::InvalidArgument, "this document is no longer available");
  return bytes;
}

std::vector<SharedBytes> blobsOf(BlobStore& blobs, const json& ids) {
  if (!ids.is_array()) throw Error(Error::Kind::InvalidArgument, "ids must be a list");
  std::vector<SharedBytes> result;
  for (const auto& id : ids) result.push_back(blob(blobs, id));
  return result;
}

std::vector<ByteView> views(const std::vector<SharedBytes>& bytes) {
  std::vector<ByteView> result;
  for (const auto& item : bytes) result.emplace_back(*item);
  return result;
}

json handle(BlobStore& blobs, Bytes bytes) {
  auto stored = blobs.put(std::move(bytes));
  return {{"id", stored.id}, {"size", stored.size}};
}

json metricsJson(const PageMetrics& m) {
  return {{"wPx", m.wPx}, {"hPx", m.hPx}, {"wPt", m.wPt}, {"hPt", m.hPt}};
}

json rectJson(const NormRect& r) { return {{"nx", r.nx}, {"ny", r.ny}, {"nw", r.nw}, {"nh", r.nh}}; }

json pageTextJson(const PageText& page) {
  json spans = json::array();
  for (const auto& s : page.spans) {
    spans.push_back({{"str", s.str}, {"left", s.left}, {"top", s.top}, {"width", s.width},
                     {"fontSize", s.fontSize}, {"angle", s.angle}, {"fontName", s.fontName},
                     {"endsLine", s.endsLine}, {"inkStart", s.inkStart},
                     {"inkLength", s.inkLength}});
  }
  json styles = json::object();
  for (const auto& [font, family] : page.styles) styles[font] = {{"fontFamily", family}};
  return {{"width", page.width}, {"height", page.height}, {"spans", spans}, {"text", page.text},
          {"styles", styles}};
}

json textJson(const TextExtraction& text) {
  json pages = json::array();
  for (const auto& page : text.pages) pages.push_back(pageTextJson(page));
  return {{"pages", pages}, {"fullText", text.fullText}};
}

std::vector<int> intList(const json& values) {
  if (!values.is_array()) throw Error(Error::Kind::InvalidArgument, "expected a list of numbers");
  std::vector<int> result;
  for (const auto& value : values) {
    if (!value.is_number_integer()) throw Error(Error::Kind::InvalidArgument, "expected whole numbers");
    result.push_back(value.get<int>());
  }
  return result;
}

// A field of an object of arguments, or `fallback` when it is left out (or null).
template <typename T>
T option(const json& options, const char* name, T fallback) {
  if (!options.is_object() || !options.contains(name) || options[name].is_null()) return fallback;
  const auto& value = options[name];
  constexpr bool text = std::is_same_v<T, std::string>;
  if (text ? !value.is_string() : !value.is_number()) {
    throw Error(Error::Kind::InvalidArgument, std::string(name) + " must be " +
                                                  (text ? "a string" : "a number"));
  }
  return value.get<T>();
}

const json& optionsOf(const Request& r) {
  static const json none = json::object();
  return r.args.contains("options") && r.args["options"].is_object() ? r.args["options"] : none;
}

NormRect rectOf(const json& value) {
  NormRect rect;
  const std::pair<const char*, double*> fields[] = {
      {"nx", &rect.nx}, {"ny", &rect.ny}, {"nw", &rect.nw}, {"nh", &rect.nh}};
  for (const auto& [name, slot] : fields) {
    if (!value.is_object() || !value.contains(name) || !value[name].is_number()) {
      throw Error(Error::Kind::InvalidArgument, "a crop rectangle needs numbers nx, ny, nw and nh");
    }
    *slot = value[name].get<double>();
  }
  return rect;
}

// `rectFor` is one rectangle for every page, or a list with a rectangle or null per page (pages
// past its end stay as they are).
std::function<std::optional<NormRect>(int)> rectsOf(const json& rectFor) {
  if (rectFor.is_object()) {
    const NormRect rect = rectOf(rectFor);
    return [rect](int) { return std::optional<NormRect>(rect); };
  }
  if (!rectFor.is_array()) {
    throw Error(Error::Kind::InvalidArgument, "rectFor must be a rectangle or a list of them");
  }
  std::vector<std::optional<NormRect>> rects;
  for (const auto& item : rectFor) {
    rects.push_back(item.is_null() ? std::nullopt : std::optional<NormRect>(rectOf(item)));
  }
  return [rects = std::move(rects)](int index) {
    return index < static_cast<int>(rects.size()) ? rects[static_cast<std::size_t>(index)]
                                                  : std::nullopt;
  };
}

// Redaction boxes: objects with a page index and the four fractions of the page as shown.
std::vector<RedactionBox> boxesOf(const json& values) {
  if (!values.is_array()) throw Error(Error::Kind::InvalidArgument, "boxes must be a list");
  std::vector<RedactionBox> boxes;
  for (const auto& value : values) {
    if (!value.is_object() || !value.contains("page") || !value["page"].is_number_integer()) {
      throw Error(Error::Kind::InvalidArgument, "a redaction box needs a whole page number");
    }
    const NormRect rect = rectOf(value);
    boxes.push_back({value["page"].get<int>(), rect.nx, rect.ny, rect.nw, rect.nh});
  }
  return boxes;
}

}  // namespace

void addEngineCommands(CommandSet& set, BlobStore& blobs, Emit emit, int textTimeLimitMs) {
  auto renderers = std::make_shared<RendererRegistry>();
  auto textJobs = std::make_shared<TextJobs>(textTimeLimitMs);
  const ArgSpec id{"id", ArgType::Number};
  const ArgSpec ids{"ids", ArgType::Array};
  const ArgSpec width{"width", ArgType::Number, true};
  const ArgSpec password{"password", ArgType::String, true};

  set.add({"renderer_open",
           {id, {"baseWidth", ArgType::Number, true}, password}, RunOn::Engine,
           guarded([&blobs, renderers](const Request& r) {
             std::shared_ptr<DocumentRenderer> renderer = DocumentRenderer::open(
                 blob(blobs, r.args["id"]), r.args.value("baseWidth", 800), passwordOf(r));
             json meta = json::array();
             for (const auto& page : renderer->meta()) meta.push_back(metricsJson(page));
             return Reply::json({{"handle", renderers->add(renderer)}, {"meta", meta}});
           })});

  set.add({"renderer_render",
           {{"handle", ArgType::Number}, {"page", ArgType::Number}, {"width", ArgType::Number}},
           RunOn::Engine, guarded([renderers](const Request& r) {
             auto png = liveRenderer(*renderers, r)->render(r.args["page"].get<int>(), r.args["width"].get<int>());
             return Reply::raw(std::make_shared<const Bytes>(std::move(png)), "image/png");
           })});

  set.add({"renderer_links", {{"handle", ArgType::Number}, {"page", ArgType::Number}},
           RunOn::Engine, guarded([renderers](const Request& r) {
             json links = json::array();
             for (const auto& link : liveRenderer(*renderers, r)->links(r.args["page"].get<int>())) {
               json item = {{"rect", rectJson(link.rect)}, {"targetPage", link.targetPage},
                            {"uri", link.uri}};
               if (link.targetY) item["targetY"] = *link.targetY;
               links.push_back(std::move(item));
             }
             return Reply::json(links);
           })});

  set.add({"renderer_text",
           {{"handle", ArgType::Number}, {"page", ArgType::Number}, {"width", ArgType::Number}},
           RunOn::Engine, guarded([renderers](const Request& r) {
             return Reply::json(pageTextJson(liveRenderer(*renderers, r)->pageText(
                 r.args["page"].get<int>(), r.args["width"].get<int>())));
           })});

  // Read once per revision: the outline with its pages resolved and the label ranges.
  set.add({"renderer_navigation", {{"handle", ArgType::Number}}, RunOn::Engine,
           guarded([renderers](const Request& r) {
             auto renderer = liveRenderer(*renderers, r);
             json outline = json::array();
             for (const auto& entry : renderer->outline()) {
               outline.push_back({{"title", entry.title}, {"depth", entry.depth},
                                  {"page", entry.page}, {"uri", entry.uri}, {"open", entry.open}});
             }
             json labels = json::array();
             for (const auto& range : renderer->pageLabels()) {
               labels.push_back({{"startPage", range.startPage},
                                 {"style", range.style == 0 ? "" : std::string(1, range.style)},
                                 {"prefix", range.prefix},
                                 {"firstNumber", range.firstNumber}});
             }
             return Reply::json({{"outline", outline}, {"pageLabels", labels}});
           }),
           Urgency::Background});

  set.add({"renderer_destroy", {{"handle", ArgType::Number}}, RunOn::Main,
           guarded([renderers](const Request& r) {
             renderers->destroy(idOf(r.args["handle"]));
             return Reply::null();
           })});

  set.add({"pdf_count_pages", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(countPages(*blob(blobs, r.args["id"])));
           })});

  set.add({"pdf_merge", {ids}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto inputs = blobsOf(blobs, r.args["ids"]);
             return Reply::json(handle(blobs, mergePdfs(views(inputs))));
           })});

  set.add({"pdf_extract_pages", {id, {"indices", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             return Reply::json(handle(blobs, extractPages(*input, intList(r.args["indices"]))));
           })});

  set.add({"pdf_reverse_pages", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(handle(blobs, reversePages(*blob(blobs, r.args["id"]))));
           })});

  set.add({"pdf_rebuild_pages", {ids, {"refs", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto inputs = blobsOf(blobs, r.args["ids"]);
             std::vector<PageRef> refs;
             for (const auto& ref : r.args["refs"]) {
               if (!ref.is_object()) throw Error(Error::Kind::InvalidArgument, "refs must be objects");
               refs.push_back({ref.value("fileIndex", 0), ref.value("pageIndex", 0),
                               ref.value("rotation", 0)});
             }
             return Reply::json(handle(blobs, rebuildPages(views(inputs), refs)));
           })});

  set.add({"pdf_rotate_all_pages", {id, {"angle", ArgType::Number}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             return Reply::json(handle(blobs, rotateAllPages(*input, r.args["angle"].get<int>())));
           })});

  set.add({"pdf_render_all_pages", {id, width}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             json pages = json::array();
             for (auto& page : renderAllPages(*input, r.args.value("width", 900))) {
               pages.push_back({{"image", handle(blobs, std::move(page.png))}, {"wPx", page.wPx},
                                {"hPx", page.hPx}, {"wPt", page.wPt}, {"hPt", page.hPt}});
             }
             return Reply::json(pages);
           })});

  set.add({"pdf_first_page_preview", {id, width, {"timeLimitMs", ArgType::Number, true}},
           RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blobs.get(idOf(r.args["id"]));
             if (!input) return Reply::null();
             auto preview = renderFirstPagePreview(*input, r.args.value("width", 480),
                                                   r.args.value("timeLimitMs", 10000));
             if (!preview) return Reply::null();
             return Reply::json({{"image", handle(blobs, std::move(preview->jpeg))},
                                 {"pageCount", preview->pageCount}});
           })});

  set.add({"pdf_content_bounds", {id, width, {"taskId", ArgType::String, true}}, RunOn::Engine,
           guarded([&blobs, emit](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto task = r.args.value("taskId", std::string());
             auto bounds = measureContentBounds(
                 *input,
                 [&](int done, int total) {
                   if (!task.empty()) emit("pdf-progress", {{"taskId", task}, {"done", done}, {"total", total}});
                 },
                 r.args.value("width", 300));
             json result = json::array();
             for (const auto& box : bounds) result.push_back(box ? rectJson(*box) : json(nullptr));
             return Reply::json(result);
           })});

  const ArgSpec options{"options", ArgType::Object, true};

  set.add({"pdf_add_watermark", {id, options}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto text = option<std::string>(optionsOf(r), "text", "CONFIDENTIAL");
             return Reply::json(handle(blobs, addWatermark(*input, text)));
           })});

  set.add({"pdf_add_page_numbers", {id, options}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             return Reply::json(handle(blobs, addPageNumbers(*blob(blobs, r.args["id"]))));
           })});

  set.add({"pdf_add_bates_numbers", {id, options}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto& o = optionsOf(r);
             const BatesOptions defaults;
             BatesOptions bates;
             bates.prefix = option<std::string>(o, "prefix", defaults.prefix);
             bates.digits = option<double>(o, "digits", defaults.digits);
             bates.start = option<double>(o, "start", defaults.start);
             auto result = addBatesNumbers(*input, bates);
             return Reply::json({{"result", handle(blobs, std::move(result.bytes))},
                                 {"next", result.next}});
           })});

  set.add({"pdf_add_stamp", {id, options}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto text = option<std::string>(optionsOf(r), "text", "");
             return Reply::json(handle(blobs, addStamp(*input, text)));
           })});

  // rectFor is checked by the handler: it may be an object or a list.
  set.add({"pdf_crop_pages", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             if (!r.args.contains("rectFor")) {
               throw Error(Error::Kind::InvalidArgument, "pdf_crop_pages needs rectFor");
             }
             return Reply::json(handle(blobs, cropPages(*input, rectsOf(r.args["rectFor"]))));
           })});

  set.add({"pdf_compress_pages",
           {id, {"level", ArgType::String, true}, {"taskId", ArgType::String, true}},
           RunOn::Engine, guarded([&blobs, emit](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto name = option<std::string>(r.args, "level", "light");
             const auto level = compressionLevelNamed(name);
             if (!level) throw Error(Error::Kind::InvalidArgument, "no compression level " + name);
             const auto task = option<std::string>(r.args, "taskId", "");
             auto outcome = compressIfSmaller(*input, *level, [&](int done, int total) {
               if (task.empty()) return;
               emit("pdf-progress", {{"taskId", task}, {"done", done}, {"total", total}});
             });
             // No result when compressing would not make the document smaller.
             return Reply::json(
                 {{"result", outcome.bytes ? handle(blobs, std::move(*outcome.bytes)) : json()},
                  {"sizeBefore", outcome.sizeBefore},
                  {"sizeAfter", outcome.sizeAfter}});
           })});

  set.add({"pdf_read_metadata", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             const auto info = readMetadata(*blob(blobs, r.args["id"]));
             json out = {{"hasXmp", info.hasXmp},
                         {"hasAttachments", info.hasAttachments},
                         {"hasJavaScript", info.hasJavaScript},
                         {"hasAutoActions", info.hasAutoActions}};
             const std::pair<const char*, const std::optional<std::string>*> texts[] = {
                 {"title", &info.title},       {"author", &info.author},
                 {"subject", &info.subject},   {"keywords", &info.keywords},
                 {"creator", &info.creator},   {"producer", &info.producer},
                 {"created", &info.created},   {"modified", &info.modified}};
             for (const auto& [key, value] : texts) {
               if (*value) out[key] = **value;
             }
             return Reply::json(out);
           })});

  set.add({"pdf_remove_metadata", {id, {"deep", ArgType::Boolean, true}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             return Reply::json(handle(blobs, removeMetadata(*input, r.args.value("deep", false))));
           })});

  set.add({"pdf_write_metadata",
           {id, {"title", ArgType::String}, {"author", ArgType::String}, {"subject", ArgType::String},
            {"keywords", ArgType::String}},
           RunOn::Engine, guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const MetadataForm form{r.args["title"].get<std::string>(), r.args["author"].get<std::string>(),
                                     r.args["subject"].get<std::string>(), r.args["keywords"].get<std::string>()};
             return Reply::json(handle(blobs, writeMetadata(*input, form)));
           })});

  set.add({"pdf_read_form_fields", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             json fields = json::array();
             for (const auto& field : readFormFields(*blob(blobs, r.args["id"]))) {
               json spots = json::array();
               for (const auto& spot : field.spots) {
                 spots.push_back({{"page", spot.page}, {"nx", spot.rect.nx}, {"ny", spot.rect.ny},
                                  {"nw", spot.rect.nw}, {"nh", spot.rect.nh}});
               }
               json entry = {{"name", field.name}, {"spots", spots}, {"kind", field.kind}};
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

  set.add({"pdf_fill_form_fields", {id, {"fields", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             std::vector<FormFieldEntry> entries;
             for (const auto& field : r.args["fields"]) {
               FormFieldEntry entry;
               entry.name = field.value("name", std::string());
               entry.kind = field.value("kind", std::string());
               entry.value = field.value("value", std::string());
               entry.checked = field.value("checked", false);
               entries.push_back(std::move(entry));
             }
             return Reply::json(handle(blobs, fillFormFields(*input, entries)));
           })});

  set.add({"pdf_flatten_form", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             auto flattened = flattenForm(*blob(blobs, r.args["id"]));
             return Reply::json({{"fields", flattened.fields},
                                 {"result", flattened.fields > 0 ? handle(blobs, std::move(flattened.bytes)) : json()}});
           })});

  // Pictures for a new PDF arrive as blobs: the page puts the files' bytes there first.
  set.add({"pdf_images_to_pdf", {{"images", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             std::vector<SharedBytes> held;
             std::vector<ImageEntry> entries;
             for (const auto& image : r.args["images"]) {
               held.push_back(blob(blobs, image.at("id")));
               entries.push_back({image.value("name", std::string()), image.value("type", std::string()),
                                  *held.back(), image.value("rotation", 0)});
             }
             return Reply::json(handle(blobs, imagesToPdf(entries)));
           })});

  set.add({"pdf_scan_to_pdf",
           {{"images", ArgType::Array}, {"pageSize", ArgType::String}, {"taskId", ArgType::String, true}},
           RunOn::Engine, guarded([&blobs, emit](const Request& r) {
             std::vector<SharedBytes> held;
             std::vector<ScanImage> images;
             for (const auto& image : r.args["images"]) {
               held.push_back(blob(blobs, image.at("id")));
               images.push_back({*held.back(), image.value("width", 0), image.value("height", 0),
                                 image.value("type", std::string())});
             }
             const auto size = r.args["pageSize"].get<std::string>();
             if (size != "a4" && size != "match") throw Error(Error::Kind::InvalidArgument, "no page size " + size);
             const auto task = option<std::string>(r.args, "taskId", "");
             auto bytes = scanToPdf(images, size == "a4" ? ScanPageSize::A4 : ScanPageSize::Match,
                                    [&](int done, int total) {
                                      if (task.empty()) return;
                                      emit("pdf-progress", {{"taskId", task}, {"done", done}, {"total", total}});
                                    });
             return Reply::json(handle(blobs, std::move(bytes)));
           })});

  set.add({"pdf_extract_text", {id, width, password}, RunOn::Engine,
           guarded([&blobs, textJobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             TextJobs::Job job(*textJobs, idOf(r.args["id"]), false);
             const auto options = job.options(r);
             return Reply::json(textJson(
                 job.run([&] { return extractText(*input, r.args.value("width", 800), options); })));
           }),
           Urgency::Background});

  set.add({"pdf_find_text", {id, {"term", ArgType::String}, password}, RunOn::Engine,
           guarded([&blobs, textJobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             TextJobs::Job job(*textJobs, idOf(r.args["id"]), true);
             const auto options = job.options(r);
             const auto term = r.args["term"].get<std::string>();
             json matches = json::array();
             for (const auto& match : job.run([&] { return findText(*input, term, options); })) {
               auto box = rectJson(match.box);
               box["page"] = match.page;
               matches.push_back(box);
             }
             return Reply::json(matches);
           }),
           Urgency::Background});

  set.add({"pdf_find_cancel", {id}, RunOn::Main, answerNow([textJobs](const Request& r) {
             textJobs->cancelSearches(idOf(r.args["id"]));
             return Reply::null();
           })});

  set.add({"pdf_form_field_count", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(countFormFields(*blob(blobs, r.args["id"])));
           })});

  set.add({"pdf_is_xfa", {id}, RunOn::Engine, guarded([&blobs](const Request& r) {
             return Reply::json(isXfa(*blob(blobs, r.args["id"])));
           })});

  set.add({"pdf_apply_markup", {id, {"records", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto records = parseMarkupRecords(r.args["records"].dump());
             return Reply::json(handle(blobs, applyMarkup(*input, records)));
           })});

  set.add({"pdf_apply_text_edits",
           {id, {"records", ArgType::Array}, {"fonts", ArgType::Object}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto records = parseTextEditRecords(r.args["records"].dump());
             const auto fonts = parseLayoutFonts(r.args["fonts"].dump());
             return Reply::json(handle(blobs, applyTextEdits(*input, records, fonts)));
           })});

  set.add({"pdf_redact_pages", {id, {"boxes", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             return Reply::json(handle(blobs, redactPages(*input, boxesOf(r.args["boxes"]))));
           })});

  set.add({"pdf_verify_redaction", {id, {"boxes", ArgType::Array}}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             const auto check = verifyRedaction(*input, boxesOf(r.args["boxes"]));
             return Reply::json({{"passed", check.passed}, {"spans", check.spans}});
           })});
}

}  // namespace pv::engine_service
