/*
 * Registers the page's window, zoom, theme and network commands. Their handlers run on the main
 * thread, act on the window or read a state, and answer at once with null or the value. They keep
 * references to the window and the appearance, so both must outlive the command set.
 */
#include "platform/window_commands.h"

#include <gio/gio.h>

namespace pv::platform {
namespace {

// Builds a command without arguments from a member function. `window` is captured by reference,
// the member pointer by value.
Command windowAction(std::string name, void (MainWindow::*action)(), MainWindow& window) {
  return {std::move(name), {}, RunOn::Main, answerNow([&window, action](const Request&) {
            (window.*action)();
            return Reply::null();
          })};
}

}  // namespace

bool networkAvailable() {
  // The default monitor belongs to GLib and must not be released here.
  return g_network_monitor_get_network_available(g_network_monitor_get_default());
}

void addWindowCommands(CommandSet& set, MainWindow& window, const SystemAppearance& appearance) {
  set.add(windowAction("window_minimize", &MainWindow::minimize, window));
  set.add(windowAction("window_toggle_maximize", &MainWindow::toggleMaximize, window));
  set.add(windowAction("window_start_dragging", &MainWindow::startDragging, window));
  set.add(windowAction("window_close", &MainWindow::requestClose, window));
  set.add(windowAction("window_destroy", &MainWindow::destroy, window));
  set.add({"window_maximize", {}, RunOn::Main, answerNow([&window](const Request&) {
             // The change is made through a toggle, so the state is checked first: a second
             // window_maximize leaves a maximised window alone instead of restoring it.
             if (!window.isMaximized()) window.toggleMaximize();
             return Reply::null();
           })});
  set.add({"window_unmaximize", {}, RunOn::Main, answerNow([&window](const Request&) {
             if (window.isMaximized()) window.toggleMaximize();
             return Reply::null();
           })});
  set.add({"window_is_maximized", {}, RunOn::Main, answerNow([&window](const Request&) {
             return Reply::json(window.isMaximized());
           })});
  set.add({"webview_set_zoom", {{"factor", ArgType::Number}}, RunOn::Main,
           answerNow([&window](const Request& request) {
             window.setZoom(request.args["factor"].get<double>());
             return Reply::null();
           })});
  set.add({"window_theme", {}, RunOn::Main, answerNow([&appearance](const Request&) {
             return Reply::json(appearance.dark() ? "dark" : "light");
           })});
  set.add({"network_online", {}, RunOn::Main,
           answerNow([](const Request&) { return Reply::json(networkAvailable()); })});
}

}  // namespace pv::platform
