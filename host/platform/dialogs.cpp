/*
 * Answers the page's open and save requests with native GTK choosers. A request first takes a
 * queued answer if there is one; otherwise a chooser is built, given the page's filters and shown,
 * and the call returns while the dialog is still open. The reply is sent later from the chooser's
 * response signal, so each `Respond` is moved along until some branch uses it. A save may go
 * through two or more dialogs before it answers, because the completed file name can differ from
 * the typed one.
 */
#include "platform/dialogs.h"

#include <deque>
#include <filesystem>
#include <memory>

#include "platform/save_name.h"

namespace pv::platform {
namespace {

// GTK 3 patterns are case-sensitive: "pdf" becomes "*.[pP][dD][fF]" so REPORT.PDF shows too.
std::string caseInsensitivePattern(const std::string& extension) {
  // For "tar.gz" the result is "*.[tT][aA][rR].[gG][zZ]". The test is ASCII only, so the bytes of
  // a UTF-8 letter are copied unchanged and stay whole.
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

// Adds the filters the page asked for; answers each added filter's extensions, in order.
std::vector<std::vector<std::string>> addFilters(GtkFileChooser* chooser,
                                                 const nlohmann::json& filters) {
  // Holds one entry per filter really added to the chooser, in the same order. preferredExtensions
  // matches the two lists by position, so a skipped filter must not leave an entry here.
  std::vector<std::vector<std::string>> added;
  if (!filters.is_array()) return added;
  for (const auto& filter : filters) {
    // The object check comes first because `value` throws on anything that is not an object. A
    // missing name reads as null and skips the filter.
    if (!filter.is_object() || !filter.value("name", nlohmann::json()).is_string()) continue;
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter["name"].get<std::string>().c_str());
    // Added before the extensions are read, so a filter without usable extensions still keeps its
    // position.
    auto& extensions = added.emplace_back();
    for (const auto& extension : filter.value("extensions", nlohmann::json::array())) {
      if (extension.is_string()) {
        extensions.push_back(extension.get<std::string>());
        gtk_file_filter_add_pattern(gtkFilter, caseInsensitivePattern(extensions.back()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes ownership
  }
  return added;
}

// The extensions a name without one may take: the chosen filter's first, then the others'.
std::vector<std::string> preferredExtensions(GtkFileChooser* chooser,
                                             const std::vector<std::vector<std::string>>& added) {
  std::vector<std::string> extensions;
  // Null when the chooser has no filter; then nothing matches below and the order stays as added.
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
  // The list itself belongs to us, but its filters still belong to the chooser, so only the list
  // is freed below.
  GSList* listed = gtk_file_chooser_list_filters(chooser);
  std::size_t index = 0;
  for (GSList* item = listed; item && index < added.size(); item = item->next, ++index) {
    if (item->data == chosen) {
      // Inserting at the front puts the chosen filter first whatever its position. With filters
      // {pdf} and {png, jpg} and the second one chosen, "pdf" is appended first, then "png", "jpg"
      // go before it: png, jpg, pdf.
      extensions.insert(extensions.begin(), added[index].begin(), added[index].end());
    } else {
      extensions.insert(extensions.end(), added[index].begin(), added[index].end());
    }
  }
  g_slist_free(listed);
  return extensions;
}

// Runs the chooser without blocking the window. `onAccept` answers (or asks again) once the
// user accepted; a cancel answers null.
using OnAccept = std::function<void(GtkFileChooser*, Respond)>;
void runChooser(GtkFileChooserNative* dialog, OnAccept onAccept, Respond respond) {
  struct Pending {
    OnAccept onAccept;
    Respond respond;
  };
  // Lives on the heap because the dialog outlasts this call. The response handler takes it back
  // into a unique_ptr and so frees it on both branches.
  auto* pending = new Pending{std::move(onAccept), std::move(respond)};
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                     std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                     // Closing the dialog in some other way than accepting also lands in the null
                     // branch, so the page gets a reply either way.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // The responder is handed over rather than called here, since the callback
                       // may need to pass it on to a second dialog.
                       pending->onAccept(GTK_FILE_CHOOSER(native), std::move(pending->respond));
                     } else {
                       pending->respond(Reply::null());
                     }
                     // GTK does not own a native dialog, so this drops the reference from its
                     // creation. It has to come after the callback, which still reads the chosen
                     // names from the chooser.
                     g_object_unref(native);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Returns at once; the response arrives later through the main loop.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

nlohmann::json takeFilenames(GtkFileChooser* chooser) {
  // Starts as an array so that no selection gives [] and not null; the open command tests it with
  // `empty`.
  nlohmann::json paths = nlohmann::json::array();
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.push_back(static_cast<const char*>(item->data));
  }
  // The JSON array holds its own copies, so both the list and its strings can go.
  g_slist_free_full(files, g_free);
  return paths;
}

// Answers queued by an automated session; empty in normal use.
std::deque<nlohmann::json>& queuedAnswers() {
  // Filled and drained only by commands registered with RunOn::Main, which is why there is no
  // lock.
  static std::deque<nlohmann::json> answers;
  return answers;
}

// On false `respond` is untouched and the caller goes on to show a dialog; on true it has been
// used and the caller must return. Open and save share one queue, so answers go out in the order
// they were queued, whichever command asks.
bool answerFromQueue(Respond& respond) {
  auto& answers = queuedAnswers();
  if (answers.empty()) return false;
  auto answer = std::move(answers.front());
  answers.pop_front();
  respond(Reply::json(std::move(answer)));
  return true;
}

// Also calls itself from its own callback, with the completed path as the new proposal. `parent`
// is kept as a plain pointer, so the window has to outlive the dialog.
void showSaveDialog(GtkWindow* parent, const std::string& title,
                    const std::filesystem::path& proposed, const nlohmann::json& filters,
                    Respond respond) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Folder and name are set separately: "/home/me/a.pdf" opens /home/me with "a.pdf" filled in,
  // while "a.pdf" alone sets just the name. A folder that does not exist is dropped and the name
  // still proposed.
  if (proposed.has_parent_path() && std::filesystem::is_directory(proposed.parent_path())) {
    gtk_file_chooser_set_current_folder(chooser, proposed.parent_path().c_str());
  }
  if (!proposed.filename().empty()) {
    gtk_file_chooser_set_current_name(chooser, proposed.filename().c_str());
  }
  auto added = addFilters(chooser, filters);
  runChooser(
      dialog,
      [parent, title, filters, added](GtkFileChooser* chooser, Respond respond) {
        // Returns a string we must free, or null when the choice has no local path, which is
        // answered like a cancel.
        gchar* chosen = gtk_file_chooser_get_filename(chooser);
        if (!chosen) {
          respond(Reply::null());
          return;
        }
        const std::string path(chosen);
        g_free(chosen);
        const auto saved = withSaveExtension(path, preferredExtensions(chooser, added));
        std::error_code ignored;
        // An unchanged name was already confirmed by the chooser itself. If "report" is typed and
        // comes back as "report.pdf", and that file exists, a new dialog proposes "report.pdf";
        // accepting it unchanged ends the round.
        if (saved != path && std::filesystem::exists(saved, ignored)) {
          // The dialog asked about replacing the name as typed, not the completed one: ask
          // again with the completed name, so replacing a file is always confirmed.
          showSaveDialog(parent, title, saved, filters, std::move(respond));
          return;
        }
        respond(Reply::json(saved));
      },
      std::move(respond));
}

}  // namespace

void addAutomationDialogAnswers(CommandSet& set) {
  set.add({"automation_answer_dialog", {}, RunOn::Main, answerNow([](const Request& request) {
             // A missing "answer" is queued as null, so it counts as a cancel and not as an empty
             // queue.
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
             runChooser(dialog, [multiple](GtkFileChooser* chooser, Respond respond) {
               auto paths = takeFilenames(chooser);
               // With `multiple` off the single path is unwrapped: ["/a.pdf"] is answered as
               // "/a.pdf". With it on the reply stays a list, even for one file.
               respond(paths.empty() ? Reply::null()
                                     : Reply::json(multiple ? paths : paths.front()));
             }, std::move(respond));
           }});

  set.add({"dialog_save",
           {{"defaultPath", ArgType::String, true}, {"title", ArgType::String, true}},
           RunOn::Main, [parent](const Request& request, Respond respond) {
             // Queued answers go out as they are, without the extension step of a real save.
             if (answerFromQueue(respond)) return;
             showSaveDialog(parent, request.args.value("title", std::string("Save")),
                            request.args.value("defaultPath", std::string()),
                            request.args.value("filters", nlohmann::json::array()),
                            std::move(respond));
           }});
}

}  // namespace pv::platform
