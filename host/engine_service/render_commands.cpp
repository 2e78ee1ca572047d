// Documents open in renderers (pages as PNG, their links, text and navigation), and the
// one-shot renders of a whole document: page images, the first-page preview, content bounds.
#include "engine_service/engine_calls.h"

#include <map>
#include <memory>
#include <mutex>

#include "pv/text.h"

namespace pv::engine_service {
namespace {

using nlohmann::json;

// Open renderers by handle. A render in flight holds its renderer, so destroying one only
// cancels: the render then fails and its result is dropped.
class RendererRegistry {
 public:
  // Takes shared ownership and answers the new handle. Handles count up from 1 under the lock and
  // are not reused, so a stale handle cannot reach a renderer opened later, and 0 is never issued.
  std::uint64_t add(std::shared_ptr<DocumentRenderer> renderer) {
    std::lock_guard lock(mutex_);
    renderers_.emplace(next_, std::move(renderer));
    return next_++;
  }
  // Answers a copy of the shared pointer, so the caller keeps the renderer alive after the lock is
  // released, even if destroy runs meanwhile. An unknown handle gives null.
  std::shared_ptr<DocumentRenderer> find(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    auto it = renderers_.find(handle);
    return it == renderers_.end() ? nullptr : it->second;
  }
  // Takes the entry out of the map under the lock, then cancels. Destroying the same handle twice
  // is harmless: the second call finds nothing and returns.
  void destroy(std::uint64_t handle) {
    std::shared_ptr<DocumentRenderer> renderer;
    {
      std::lock_guard lock(mutex_);
      auto it = renderers_.find(handle);
      if (it == renderers_.end()) return;
      renderer = std::move(it->second);
      renderers_.erase(it);
    }
    // Called after the lock is released, so other calls can use the registry while the cancel
    // runs. The local pointer keeps the renderer alive until it returns.
    renderer->cancelAll();
  }

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<DocumentRenderer>> renderers_;
};

// The renderer a call names; a destroyed one fails the call as cancelled.
std::shared_ptr<DocumentRenderer> liveRenderer(RendererRegistry& renderers, const Request& r) {
  // A handle that was never issued ends in the same error, since find answers null for both cases.
  auto renderer = renderers.find(idOf(r.args["handle"]));
  if (!renderer) throw Error(Error::Kind::Cancelled, "the renderer was destroyed");
  return renderer;
}

// Compares pixels and points exactly, without tolerance. Two pages with equal pixels but different
// points count as different sizes, because a run reports all four numbers for its pages.
bool sameSize(const PageMetrics& a, const PageMetrics& b) {
  return a.wPx == b.wPx && a.hPx == b.hPx && a.wPt == b.wPt && a.hPt == b.hPt;
}

// Page sizes as runs of consecutive pages of one size. Books repeat one size for thousands of
// pages, and the page spends tens of milliseconds of its main thread reading an object per page.
json sizeRunsJson(const std::vector<PageMetrics>& pages) {
  json runs = json::array();
  // Four pages sized A, A, B, A give runs of 2, 1 and 1: a size that returns later starts a new
  // run. The page counts add up to the number of pages, and no pages give an empty array.
  for (std::size_t first = 0; first < pages.size();) {
    // Starting one past first puts at least one page in each run, so the outer loop moves forward
    // every time.
    std::size_t end = first + 1;
    while (end < pages.size() && sameSize(pages[end], pages[first])) ++end;
    const PageMetrics& m = pages[first];
    runs.push_back(
        {{"pages", end - first}, {"wPx", m.wPx}, {"hPx", m.hPx}, {"wPt", m.wPt}, {"hPt", m.hPt}});
    first = end;
  }
  return runs;
}

}  // namespace

// The renderer handlers share one registry, which lives as long as any of them does. The blob
// store is only referenced and must outlive the set. The pdf_ commands work straight from a blob
// and leave no renderer registered.
void addRenderCommands(CommandSet& set, BlobStore& blobs, Emit emit) {
  auto renderers = std::make_shared<RendererRegistry>();

  set.add({"renderer_open",
           {kIdArg, {"baseWidth", ArgType::Number, true}, kPasswordArg}, RunOn::Engine,
           guarded([&blobs, renderers](const Request& r) {
             std::shared_ptr<DocumentRenderer> renderer = DocumentRenderer::open(
                 blob(blobs, r.args["id"]), r.args.value("baseWidth", 800), passwordOf(r));
             // Built before the renderer is registered, so a failure here leaves no entry behind
             // that the page has no handle for.
             json sizes = sizeRunsJson(renderer->meta());
             return Reply::json(
                 {{"handle", renderers->add(renderer)}, {"sizes", std::move(sizes)}});
           })});

  set.add({"renderer_render",
           {{"handle", ArgType::Number}, {"page", ArgType::Number}, {"width", ArgType::Number}},
           RunOn::Engine, guarded([renderers](const Request& r) {
             // The temporary shared pointer lasts until the end of this statement, which keeps the
             // renderer alive through the whole render even if renderer_destroy removes it
             // meanwhile.
             auto png = liveRenderer(*renderers, r)->render(r.args["page"].get<int>(), r.args["width"].get<int>());
             return Reply::raw(std::make_shared<const Bytes>(std::move(png)), "image/png");
           })});

  set.add({"renderer_links", {{"handle", ArgType::Number}, {"page", ArgType::Number}},
           RunOn::Engine, guarded([renderers](const Request& r) {
             json links = json::array();
             for (const auto& link : liveRenderer(*renderers, r)->links(r.args["page"].get<int>())) {
               json item = {{"rect", rectJson(link.rect)}, {"targetPage", link.targetPage},
                            {"uri", link.uri}};
               // The key is left out when the link gives no vertical position, so a reader can
               // tell that from a target at 0.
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
             // Held in a local so that the outline and the labels come from the same renderer,
             // even if it is destroyed between the two reads.
             auto renderer = liveRenderer(*renderers, r);
             json outline = json::array();
             for (const auto& entry : renderer->outline()) {
               outline.push_back({{"title", entry.title}, {"depth", entry.depth},
                                  {"page", entry.page}, {"uri", entry.uri}, {"open", entry.open}});
             }
             json labels = json::array();
             for (const auto& range : renderer->pageLabels()) {
               // A style of 0 goes out as an empty string, any other as a string of that one
               // character, so 'r' becomes "r".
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
             // An unknown handle is answered with null as well, since destroy just returns for it.
             renderers->destroy(idOf(r.args["handle"]));
             return Reply::null();
           })});

  set.add({"pdf_render_all_pages", {kIdArg, kWidthArg}, RunOn::Engine,
           guarded([&blobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             json pages = json::array();
             // The reference is not const because each image is moved out of its page into the
             // store. The sizes stay readable after that move.
             for (auto& page : renderAllPages(*input, r.args.value("width", 900))) {
               pages.push_back({{"image", handle(blobs, std::move(page.png))}, {"wPx", page.wPx},
                                {"hPx", page.hPx}, {"wPt", page.wPt}, {"hPt", page.hPt}});
             }
             return Reply::json(pages);
           })});

  set.add({"pdf_first_page_preview", {kIdArg, kWidthArg, {"timeLimitMs", ArgType::Number, true}},
           RunOn::Engine, guarded([&blobs](const Request& r) {
             // Asks the store directly so that a missing blob can be answered with null instead of
             // an error. The page gets the same null when no preview comes back.
             auto input = blobs.get(idOf(r.args["id"]));
             if (!input) return Reply::null();
             auto preview = renderFirstPagePreview(*input, r.args.value("width", 480),
                                                   r.args.value("timeLimitMs", 10000));
             if (!preview) return Reply::null();
             return Reply::json({{"image", handle(blobs, std::move(preview->jpeg))},
                                 {"pageCount", preview->pageCount}});
           })});

  // The handler keeps its own copy of emit, because it runs long after this function's parameter
  // is gone.
  set.add({"pdf_content_bounds", {kIdArg, kWidthArg, kTaskIdArg}, RunOn::Engine,
           guarded([&blobs, emit](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             auto bounds =
                 measureContentBounds(*input, progressOf(emit, r), r.args.value("width", 300));
             json result = json::array();
             // An entry without a box becomes null instead of being skipped, so positions still
             // match: box, none, box gives three entries with null in the middle.
             for (const auto& box : bounds) result.push_back(box ? rectJson(*box) : json(nullptr));
             return Reply::json(result);
           })});
}

}  // namespace pv::engine_service
