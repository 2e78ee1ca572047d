/*
 * Builds the frameless GTK window around a single WebKit view, keeps that view on the embedded
 * page, and carries events between the window and the page. Closing runs in stages: requestClose
 * asks the page, destroy gives it time to finish its writes, and finishDestroy takes the window
 * down once, which ends the GTK main loop. Signal handlers and script callbacks hold a plain
 * pointer to the MainWindow, so it must outlive the window. After finishDestroy the widgets are
 * gone, and `destroyed_` guards the paths that may still be called then.
 */
#include "platform/main_window.h"

#include <filesystem>
#include <string_view>
#include <utility>

#include "app_identity.h"
#include "assets/asset_table.h"
#include "bridge/bridge.h"
#include "common/log.h"
#include "settings/client_settings.h"

namespace pv::platform {
namespace {

// The size used once the window is unmaximized, since the constructor maximizes it before showing
// it.
constexpr int kWidth = 1180;
constexpr int kHeight = 800;
constexpr int kMinWidth = 900;
constexpr int kMinHeight = 600;

// Takes a plain function pointer, so callers pass lambdas without captures that wrap the GLib
// getters.
std::string dataFolder(const char* (*base)()) {
  return (std::filesystem::path(base()) / std::string(app::kIdentifier)).string();
}

}  // namespace

// The web process inherits this environment when it is started, so setting the variable later
// would not reach a running one.
void prepareWebProcessEnvironment() {
  // Without a GPU, WebKit's GPU painting runs on a software GL whose textures are copies of the
  // decoded page images in the web process's own memory, kept by the painter's cache: reading a
  // long manual through held some 150 MB more than painting on the CPU, which WebKit also does
  // well for pages of pictures. Someone who sets the variable keeps their choice.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

namespace {

// The caller owns the returned context and must release its reference.
WebKitWebContext* makeContext(bool automation) {
  // localStorage only persists with a data manager that has its own folders.
  const auto data = dataFolder([] { return static_cast<const char*>(g_get_user_data_dir()); });
  const auto cache = dataFolder([] { return static_cast<const char*>(g_get_user_cache_dir()); });
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  // WebKit's memory pressure handler only acts near the machine's whole memory by default. Reading
  // a long manual through, the page's process settles around 400 MB with caches and garbage it
  // could let go; from 270 MB on it now drops what it can rebuild, without the synchronous
  // collection of the strict policy, which is left for 570 MB.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  // The limit is in megabytes and the thresholds are fractions of it: 600 × 0.45 = 270 MB and 600
  // × 0.95 = 570 MB. Changing the limit moves both.
  webkit_memory_pressure_settings_set_memory_limit(pressure, 600);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.45);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.95);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 2.0);
  // Data manager and pressure settings can only be given at construction, hence g_object_new. The
  // context keeps its own hold on both, so ours are released right after.
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                  manager, "memory-pressure-settings", pressure,
                                                  nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(manager);
  webkit_web_context_set_automation_allowed(context, automation);
  // One local page that never navigates: no page cache and the smallest memory cache. Decoded
  // page images are the page's own to budget.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

// The icon is optional: if it is missing or cannot be unpacked or decoded, the window simply goes
// without one.
void setIcon(GtkWindow* window) {
  const auto& table = assets::AssetTable::embedded();
  const auto* entry = table.find("/icon.png");
  if (!entry) return;
  auto png = table.decompress(*entry);
  if (!png) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Closing the loader finishes the decoding, so the image is used only after both calls succeed.
  // The pixbuf belongs to the loader; the window takes its own reference before the loader is
  // released.
  if (gdk_pixbuf_loader_write(loader, png->data(), png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader));
  }
  g_object_unref(loader);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves responses to WebKit's default handling. The remaining types, navigation and new
  // window, both carry a navigation decision, which makes the cast below valid.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window only ever shows the embedded UI; a dropped file or a stray link must not replace it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
      std::string_view(uri).starts_with(std::string(bridge::kPageOrigin) + "/")) {
    // The slash after the origin matters: without it a longer host that merely begins with the
    // same text would match too. Requests for a new window are refused even for the page's own
    // origin.
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// TRUE suppresses the menu, so the result is the opposite of "editable".
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                       gpointer) {
  // The page draws its own menus; keep the engine's only where text is edited (copy, paste).
  return !webkit_hit_test_result_context_is_editable(hit);
}

void onWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  log::warning("window", reason == WEBKIT_WEB_PROCESS_CRASHED ? "the page crashed; reloading"
                                                              : "the page ran out of memory; reloading");
  // Loads the start address afresh rather than reloading the current one. Its commit reaches
  // `pageReplaced_` through the load-changed handler, like any other load.
  webkit_web_view_load_uri(view, bridge::kStartUri);
}

// Hands WebDriver the existing view instead of making another. WebKit accepts it because the
// constructor sets "is-controlled-by-automation" on it.
WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) {
  return static_cast<MainWindow*>(self)->webView();
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(app::kProductName).c_str());
  webkit_application_info_set_version(info, 1, 2, 8);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), self);
}

}  // namespace

MainWindow::MainWindow(const Options& options, bridge::Dispatcher& dispatcher,
                       const settings::Endpoints& endpoints)
    : pageReplaced_(options.pageReplaced) {
  WebKitWebContext* context = makeContext(options.automation);
  // Schemes and the message handler are registered before the view exists, so the first page
  // already finds the bridge.
  bridge::registerSchemes(context, dispatcher, endpoints);
  if (options.automation) {
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  bridge::registerMessageHandler(content, dispatcher);

  WebKitSettings* settings = webkit_settings_new();
  // Only the presence of these variables counts: PV_DEVTOOLS=0 also turns the tools on.
  webkit_settings_set_enable_developer_extras(settings, g_getenv("PV_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                              g_getenv("PV_CONSOLE") != nullptr);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  // Context, content manager and automation flag are fixed once the view is constructed, so
  // everything above has to be ready by now. The view holds its own references, and ours are
  // dropped below.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, "settings", settings,
                                       "is-controlled-by-automation", options.automation,
                                       nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  if (!view_) throw std::runtime_error("the web view could not be created");

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window_) throw std::runtime_error("the main window could not be created");
  gtk_widget_set_name(window_, "main");
  gtk_window_set_role(GTK_WINDOW(window_), "main");
  gtk_window_set_title(GTK_WINDOW(window_), std::string(app::kProductName).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  setIcon(GTK_WINDOW(window_));
  // The window takes ownership of the view here, so destroying the window destroys the view with
  // it and `view_` must not be used afterwards.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
  // The only place that ends the main loop; it fires when the window is really destroyed, not when
  // closing is merely asked for.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                   nullptr);
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                     // Maximizing is a request the window manager may refuse or start by itself,
                     // so the flag follows the reported state and not our own calls.
                     static_cast<MainWindow*>(self)->maximized_ =
                         event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessGone), nullptr);
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto& window = *static_cast<MainWindow*>(self);
                     // Committed is the moment the new page takes the old one's place. Reacting to
                     // the other load events as well would call back several times per load.
                     if (event == WEBKIT_LOAD_COMMITTED && window.pageReplaced_) {
                       window.pageReplaced_();
                     }
                   }),
                   this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(onDragDataReceived), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(onDragDrop), this);
  // WebDriver ends its session by closing the view.
  g_signal_connect(view_, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     // Goes straight to destroy, so the page cannot refuse, but it still gets its
                     // time to settle.
                     static_cast<MainWindow*>(self)->destroy();
                   }),
                   this);

  // Asked for before the window is shown, so that it can open maximized.
  gtk_window_maximize(GTK_WINDOW(window_));
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void MainWindow::loadStartPage() { webkit_web_view_load_uri(view_, bridge::kStartUri); }

void MainWindow::emit(const std::string& event, const nlohmann::json& payload) {
  if (destroyed_) return;
  const auto dump = [](const nlohmann::json& value) {
    // Text that is not valid UTF-8, such as a file name in an old encoding, gets replacement
    // characters; the default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  // Both arguments are written as JSON, which quotes and escapes them for the script: event
  // "file-drop" gives emit("file-drop", {"paths":["/a.pdf"]}). Before the page has set up
  // `__pvHost` the event is silently lost.
  const std::string script =
      "window.__pvHost && window.__pvHost.emit(" + dump(event) + ", " + dump(payload) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void MainWindow::present() {
  if (destroyed_) return;
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::minimize() { gtk_window_iconify(GTK_WINDOW(window_)); }

void MainWindow::toggleMaximize() {
  if (isMaximized()) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

bool MainWindow::isMaximized() const { return maximized_; }

void MainWindow::startDragging() {
  // The move needs the button, position and time of a real press, which onButtonPress recorded
  // earlier. With no press yet, or when the latest was not the primary button, nothing happens.
  if (!lastPress_ || lastPress_->button != GDK_BUTTON_PRIMARY) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(lastPress_->button),
                             lastPress_->rootX, lastPress_->rootY, lastPress_->time);
}

// Returns before the page has answered; the callback decides. Only a strict `true` from
// closeRequested keeps the window open, so a promise or a missing `__pvHost` counts as permission
// to close.
void MainWindow::requestClose() {
  if (destroyed_) return;
  webkit_web_view_evaluate_javascript(
      view_, "!!(window.__pvHost && window.__pvHost.closeRequested() === true)", -1, nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A script that failed gives no value, which reads as false and lets the window close.
        const bool pageTookIt = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) {
          log::warning("window", std::string("close request not answered: ") + error->message);
          g_error_free(error);
        }
        if (!pageTookIt) static_cast<MainWindow*>(self)->destroy();
      },
      this);
}

// The first call wins and later ones return at once. Two things can then end the wait, the page's
// settle promise or the timer, and both lead to finishDestroy. Until that happens `destroyed_` is
// false and emit still reaches the page.
void MainWindow::destroy() {
  if (closing_ || destroyed_) return;
  closing_ = true;
  // Whichever way the window goes (the page's own quit, WebDriver, a restart), a write the page
  // started must reach the disk first: the process ends with the window.
  settling_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(
      view_, "if (window.__pvHost && window.__pvHost.settle) await window.__pvHost.settle();", -1,
      nullptr, nullptr, nullptr, settling_, onSettled, this);
  settleTimer_ = g_timeout_add(
      kSettleLimitMs,
      +[](gpointer self) {
        auto& window = *static_cast<MainWindow*>(self);
        // Returning G_SOURCE_REMOVE already removes this timer, so the id is cleared first;
        // otherwise finishDestroy would remove it a second time.
        window.settleTimer_ = 0;
        log::warning("window", "the page did not settle in time; closing anyway");
        window.finishDestroy();
        return G_SOURCE_REMOVE;
      },
      this);
}

// Called for success, failure and cancellation alike. A rejected promise is logged and still
// closes the window, so an error in the page cannot keep it open.
void MainWindow::onSettled(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) g_object_unref(value);
  // Cancelled only once the window is already gone: `self` must not be touched then.
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) {
    if (!cancelled) log::warning("window", std::string("the page did not settle: ") + error->message);
    g_error_free(error);
  }
  if (!cancelled) static_cast<MainWindow*>(self)->finishDestroy();
}

// Runs its body once, whichever of timer and page comes first. The flag is set before anything is
// torn down, so calls arriving during the teardown return early.
void MainWindow::finishDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (settleTimer_) g_source_remove(std::exchange(settleTimer_, 0));
  if (settling_) {
    // When the timer came first, this makes the pending script call end as cancelled, which tells
    // onSettled to leave the object alone. When onSettled came first, that call is already over
    // and cancelling changes nothing.
    g_cancellable_cancel(settling_);
    g_object_unref(std::exchange(settling_, nullptr));
  }
  gtk_widget_destroy(window_);
}

void MainWindow::setZoom(double factor) {
  // Factors outside the range are pulled to its ends: 10 becomes 5.0 and 0.1 becomes 0.25.
  webkit_web_view_set_zoom_level(view_, std::clamp(factor, 0.25, 5.0));
}

gboolean MainWindow::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->requestClose();
  // TRUE stops GTK from destroying the window itself, since the page's answer comes only later.
  return TRUE;
}

gboolean MainWindow::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  // Kept for startDragging, which the page triggers after it has seen the press. FALSE below lets
  // the press travel on to the page.
  static_cast<MainWindow*>(self)->lastPress_ =
      Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
            event->time};
  return FALSE;
}

// Data and drop can arrive in either order. Data first is stored until onDragDrop finds the same
// context; if the drop came first, `dropWaitingForData_` is set and the paths are delivered from
// here.
void MainWindow::onDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* data, guint, guint, gpointer self) {
  auto& window = *static_cast<MainWindow*>(self);
  gchar** uris = gtk_selection_data_get_uris(data);
  // Data of another kind, such as plain text, has no URIs and leaves the stored drag as it was.
  if (!uris) return;
  window.dragContext_ = context;
  window.dragPaths_.clear();
  for (gchar** uri = uris; *uri; ++uri) {
    // URIs that are not local files, such as an https link, give null and are left out.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      window.dragPaths_.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  if (window.dropWaitingForData_) window.deliverDrop();
}

gboolean MainWindow::onDragDrop(GtkWidget*, GdkDragContext* context, gint, gint, guint,
                                gpointer self) {
  auto& window = *static_cast<MainWindow*>(self);
  // The stored context is only compared, never dereferenced, so no reference is held. A different
  // one means the stored paths are from an earlier drag that left without dropping, so they are
  // cleared.
  if (window.dragContext_ == context) {
    window.deliverDrop();
  } else {
    window.dropWaitingForData_ = true;
    window.dragContext_ = context;
    window.dragPaths_.clear();
  }
  return FALSE;  // the engine still handles the drop, so the page sees its drop events
}

void MainWindow::deliverDrop() {
  dropWaitingForData_ = false;
  // A drop without local files sends no event. The state is reset either way, so the same paths
  // are not sent again with the next drop.
  if (!dragPaths_.empty()) emit("file-drop", {{"paths", dragPaths_}});
  dragPaths_.clear();
  dragContext_ = nullptr;
}

}  // namespace pv::platform
