// Parvelo PDF: the desktop host. Becomes the single running instance (or hands this launch to
// it), builds the main window with the embedded UI and the command set, and runs until the
// window is gone; then starts again when the page asked for a restart (after an update).
#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app_identity.h"
#include "auth/auth_commands.h"
#include "bridge/dispatcher.h"
#include "commands/commands.h"
#include "engine_service/engine_commands.h"
#include "common/main_thread.h"
#include "launch_file.h"
#include "platform/appearance.h"
#include "platform/automation_commands.h"
#include "platform/dialogs.h"
#include "platform/main_window.h"
#include "platform/printing.h"
#include "platform/window_commands.h"
#include "single_instance.h"
#include "telemetry/usage_ping.h"
#include "updater/restart.h"
#include "updater/updater_commands.h"

namespace {

std::string workingDirectory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? cwd.get() : "";
}

// Sets `restart` when the page asked for a restart before the window went.
int run(int argc, char** argv, bool& restart) {
  std::vector<std::string> arguments(argv, argv + argc);
  pv::platform::MainWindow::Options options;
  for (const auto& argument : arguments) {
    if (argument == "--automation") options.automation = true;
  }

  // First of all: a second launch hands its arguments to the running instance and ends.
  auto claim = pv::claimSingleInstance(std::string(pv::app::kIdentifier),
                                       {arguments, workingDirectory()});
  if (claim.handedOver) return 0;

  g_set_prgname("parvelo-pdf");
  g_set_application_name(std::string(pv::app::kProductName).c_str());
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
  // GTK has just taken the user's locale; numbers must keep a decimal point in what we write.
  setlocale(LC_NUMERIC, "C");

  const auto endpoints = pv::settings::endpointsFromEnvironment();
  pv::BlobStore blobs;
  // Outlives the dispatcher, whose file thread runs the token commands.
  pv::auth::TokenStore tokenStore;
  pv::CommandSet commands;
  pv::commands::addHostCommands(commands, blobs, arguments);
  pv::commands::addEndpointCommand(commands, endpoints);
  pv::LaunchInbox launchInbox;
  pv::commands::addLaunchInboxCommand(commands, launchInbox);
  pv::bridge::Dispatcher dispatcher(commands);
  pv::bridge::addQueueCommands(commands, dispatcher);

  // A reload (after a crash too) starts a page that holds no blob: free every version at once.
  options.pageReplaced = [&blobs] { blobs.releaseAll(); };
  pv::platform::MainWindow window(options, dispatcher, endpoints);
  pv::platform::SystemAppearance appearance(
      [&window](bool dark) { window.emit("theme-changed", dark ? "dark" : "light"); });
  pv::platform::addWindowCommands(commands, window, appearance);
  pv::platform::addDialogCommands(commands, window.gtkWindow());
  if (options.automation) {
    pv::platform::addAutomationDialogAnswers(commands);
    pv::platform::addAutomationCommands(commands);
    pv::platform::addAutomationPrintTarget(commands);
  }
  pv::platform::addPrintCommands(commands, blobs, window.gtkWindow());
  auto emitToPage = [&window](const std::string& event, const nlohmann::json& payload) {
    pv::runOnMain([&window, event, payload] { window.emit(event, payload); });
  };
  pv::engine_service::addEngineCommands(commands, blobs, emitToPage);
  pv::telemetry::addTelemetryCommands(commands, endpoints.apiBase);
  // Declared after the window, so every listener has stopped before the window goes.
  pv::auth::AuthLoopbacks signInListeners(
      [emitToPage](const std::string& url) { emitToPage("browser-auth-callback", url); });
  pv::auth::addAuthLoopbackCommand(commands, signInListeners);
  pv::auth::addTokenStoreCommands(commands, tokenStore);
  pv::updater::addUpdaterCommands(commands, pv::updater::defaultUpdaterConfig(endpoints),
                                  emitToPage);
  // The page calls this only once its unsaved-documents guard has let it; the host never
  // restarts on its own.
  pv::updater::addRestartCommand(commands, [&window, &restart] {
    restart = true;
    // Not from inside the web view's own message handler: let the call return first.
    pv::runOnMain([&window] { window.destroy(); });
  });
  g_signal_connect(g_network_monitor_get_default(), "network-changed",
                   G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer window) {
                     static_cast<pv::platform::MainWindow*>(window)->emit("online-changed",
                                                                          bool(available));
                   }),
                   &window);

  if (claim.server) {
    claim.server->start([&window, &launchInbox](pv::LaunchRequest request) {
      // Arrives on the listener's thread; the window is only touched on the main thread.
      pv::runOnMain([&window, &launchInbox, request = std::move(request)] {
        // The path is tested against this instance's own working directory, not the sender's.
        // The page takes the file when it can; the event only tells it one is waiting.
        if (auto pdf = pv::chooseLaunchFile(request.arguments)) {
          launchInbox.add(*pdf);
          window.emit("open-file", nullptr);
        }
        window.present();
      });
    });
  }

  window.loadStartPage();
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pv::platform::prepareWebProcessEnvironment();
  // Taken before GTK removes its own options: a restart repeats the launch exactly.
  const std::vector<std::string> arguments(argv, argv + argc);
  bool restart = false;
  int code = 1;
  try {
    code = run(argc, argv, restart);
  } catch (const std::exception& error) {
    std::cerr << "error while running " << pv::app::kProductName << ": " << error.what() << "\n";
    return 1;
  }
  if (restart) {
    // Everything of this run is gone by now (window, instance socket, worker threads), so the
    // new run claims the single instance afresh.
    std::cerr << "error while restarting " << pv::app::kProductName << ": "
              << pv::updater::restartProcess(arguments) << "\n";
    return 1;
  }
  return code;
}
