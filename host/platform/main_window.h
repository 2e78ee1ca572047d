#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "settings/endpoints.h"

namespace pv::platform {

// Settles how the web process paints, through its environment: call before any thread starts.
void prepareWebProcessEnvironment();

// The one frameless main window ("main") and its web view with the bridge attached.
class MainWindow {
 public:
  struct Options {
    // Lets WebDriver drive this window. Never on unless asked for on the command line.
    bool automation = false;
    // Called whenever a new page replaces the one before (the first load, a reload, the reload
    // after the page's process crashed): nothing the old page held is held any more.
    std::function<void()> pageReplaced;
  };

  MainWindow(const Options& options, bridge::Dispatcher& dispatcher,
             const settings::Endpoints& endpoints);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void loadStartPage();

  // Sends a host event to every listener in the page. Failures are ignored.
  void emit(const std::string& event, const nlohmann::json& payload);

  // Shows the window, then gives it the keyboard focus.
  void present();
  void minimize();
  void toggleMaximize();
  bool isMaximized() const;
  // Moves the window with the pointer, from the press the page is reacting to.
  void startDragging();
  // Asks the page first; it may cancel (unsaved documents). A page that cannot answer does not
  // keep the window open.
  void requestClose();
  // Closes without asking again; the process ends with it. The page first gets a moment to
  // finish what it is writing (a settings change made just before), never more than
  // kSettleLimitMs.
  void destroy();
  void setZoom(double factor);

  static constexpr guint kSettleLimitMs = 3000;

  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
  WebKitWebView* webView() const { return view_; }

 private:
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static void onDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint,
                                 GtkSelectionData* data, guint, guint, gpointer self);
  static gboolean onDragDrop(GtkWidget*, GdkDragContext* context, gint, gint, guint,
                             gpointer self);
  void deliverDrop();
  static void onSettled(GObject* source, GAsyncResult* result, gpointer self);
  void finishDestroy();

  std::function<void()> pageReplaced_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool maximized_ = false;
  bool closing_ = false;
  bool destroyed_ = false;
  GCancellable* settling_ = nullptr;
  guint settleTimer_ = 0;

  struct Press {
    guint button;
    gint rootX;
    gint rootY;
    guint32 time;
  };
  std::optional<Press> lastPress_;

  // Paths of the drag in progress: GTK hands them over while the pointer moves, before the drop.
  GdkDragContext* dragContext_ = nullptr;
  std::vector<std::string> dragPaths_;
  bool dropWaitingForData_ = false;
};

}  // namespace pv::platform
