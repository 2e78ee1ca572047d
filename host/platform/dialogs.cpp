#include "platform/dialogs.h"

#include <deque>
#include <filesystem>
#include <memory>

namespace pv::platform {
namespace {

// GTK 3 patterns are case-sensitive: "pdf" becomes "*.[pP][dD][fF]" so REPORT.PDF shows too.
std::string caseInsensitivePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      continue;  // a filter lists extensions, not patterns
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void addFilters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  if (!filters.is_array()) return;
  for (const auto& filter : filters) {
    if (!filter.is_object() || !filter.value("name", nlohmann::json()).is_string()) continue;
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter["name"].get<std::string>().c_str());
    for (const auto& extension : filter.value("extensions", nlohmann::json::array())) {
      if (extension.is_string()) {
        gtk_file_filter_add_pattern(gtkFilter,
                                    caseInsensitivePattern(extension.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes ownership
  }
}

// Runs the chooser without blocking the window and answers once the user is done.
void runChooser(GtkFileChooserNative* dialog, std::function<Reply(GtkFileChooser*)> onAccept,
                Respond respond) {
  struct Pending {
    std::function<Reply(GtkFileChooser*)> onAccept;
    Respond respond;
  };
  auto* pending = new Pending{std::move(onAccept), std::move(respond)};
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                     std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                     Reply reply = response == GTK_RESPONSE_ACCEPT
                                       ? pending->onAccept(GTK_FILE_CHOOSER(native))
                                       : Reply::null();
                     g_object_unref(native);
                     pending->respond(std::move(reply));
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

nlohmann::json takeFilenames(GtkFileChooser* chooser) {
  nlohmann::json paths = nlohmann::json::array();
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.push_back(static_cast<const char*>(item->data));
  }
  g_slist_free_full(files, g_free);
  return paths;
}

// Answers queued by an automated session; empty in normal use.
std::deque<nlohmann::json>& queuedAnswers() {
  static std::deque<nlohmann::json> answers;
  return answers;
}

bool answerFromQueue(Respond& respond) {
  auto& answers = queuedAnswers();
  if (answers.empty()) return false;
  auto answer = std::move(answers.front());
  answers.pop_front();
  respond(Reply::json(std::move(answer)));
  return true;
}

}  // namespace

void addAutomationDialogAnswers(CommandSet& set) {
  set.add({"automation_answer_dialog", {}, RunOn::Main, answerNow([](const Request& request) {
             queuedAnswers().push_back(request.args.value("answer", nlohmann::json()));
             return Reply::null();
           })});
}

void addDialogCommands(CommandSet& set, GtkWindow* parent) {
  set.add({"dialog_open",
           {{"multiple", ArgType::Boolean, true},
            {"directory", ArgType::Boolean, true},
            {"title", ArgType::String, true}},
           RunOn::Main, [parent](const Request& request, Respond respond) {
             if (answerFromQueue(respond)) return;
             const bool multiple = request.args.value("multiple", false);
             const bool directory = request.args.value("directory", false);
             const auto title = request.args.value("title", std::string(directory ? "Choose a folder" : "Open"));
             GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
                 title.c_str(), parent,
                 directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                 "_Open", "_Cancel");
             auto* chooser = GTK_FILE_CHOOSER(dialog);
             gtk_file_chooser_set_select_multiple(chooser, multiple);
             gtk_file_chooser_set_local_only(chooser, TRUE);
             addFilters(chooser, request.args.value("filters", nlohmann::json::array()));
             runChooser(dialog, [multiple](GtkFileChooser* chooser) {
               auto paths = takeFilenames(chooser);
               if (paths.empty()) return Reply::null();
               return Reply::json(multiple ? paths : paths.front());
             }, std::move(respond));
           }});

  set.add({"dialog_save",
           {{"defaultPath", ArgType::String, true}, {"title", ArgType::String, true}},
           RunOn::Main, [parent](const Request& request, Respond respond) {
             if (answerFromQueue(respond)) return;
             const auto title = request.args.value("title", std::string("Save"));
             GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
                 title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
             auto* chooser = GTK_FILE_CHOOSER(dialog);
             gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
             gtk_file_chooser_set_local_only(chooser, TRUE);
             const std::filesystem::path proposed = request.args.value("defaultPath", std::string());
             if (proposed.has_parent_path() && std::filesystem::is_directory(proposed.parent_path())) {
               gtk_file_chooser_set_current_folder(chooser, proposed.parent_path().c_str());
             }
             if (!proposed.filename().empty()) {
               gtk_file_chooser_set_current_name(chooser, proposed.filename().c_str());
             }
             addFilters(chooser, request.args.value("filters", nlohmann::json::array()));
             runChooser(dialog, [](GtkFileChooser* chooser) {
               gchar* path = gtk_file_chooser_get_filename(chooser);
               if (!path) return Reply::null();
               Reply reply = Reply::json(std::string(path));
               g_free(path);
               return reply;
             }, std::move(respond));
           }});
}

}  // namespace pv::platform
