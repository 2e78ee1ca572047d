/*
 * Prints a document by running GTK's print dialog and painting each page from a PNG that the
 * document engine renders. One heap-allocated PrintJob per print carries the renderer and the
 * pending reply through GTK's draw and done signals, and the done handler frees it. A second
 * command queues a one-shot file target in a static slot; the next print whose document opens
 * takes it, presets the dialog from it and starts a timer that accepts the dialog. Both commands
 * run on the main thread, so the slot has no lock.
 */
#include "platform/printing.h"

#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/log.h"
#include "pv/error.h"
#include "pv/render.h"

namespace pv::platform {
namespace {

// Paper is drawn at the printer's resolution up to this: beyond it a page costs far more memory
// than any printer shows.
constexpr double kMaxPrintDpi = 600;

// GTK's own print-to-file printer, by the name its file backend gives it.
constexpr const char* kFilePrinter = "Print to File";

struct FileTarget {
  std::string path;
  std::string pages;
  int copies = 1;
};

// Holds at most one target: queuing again before a print overwrites the first, and the print that
// uses it empties the slot, so the one after is interactive again.
std::optional<FileTarget>& queuedFileTarget() {
  static std::optional<FileTarget> target;
  return target;
}

struct PrintJob {
  std::shared_ptr<DocumentRenderer> renderer;
  Respond respond;
  bool answered = false;

  // Sends the first reply and drops later ones. A page that fails answers with its error and
  // cancels the operation; the cancelled result that then reaches printDone must not send a second
  // reply.
  void answer(Reply reply) {
    if (answered) return;
    answered = true;
    respond(std::move(reply));
  }
};

struct PngCursor {
  const Bytes* bytes;
  std::size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<PngCursor*>(closure);
  // A short remainder is an error, not a partial copy: with 100 bytes and `at` at 90, a request
  // for 20 fails and the cursor stays put. `at` never passes the size, so the subtraction cannot
  // wrap.
  if (cursor->bytes->size() - cursor->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes->data() + cursor->at, length);
  cursor->at += length;
  return CAIRO_STATUS_SUCCESS;
}

void drawPage(GtkPrintOperation* operation, GtkPrintContext* context, gint pageNr,
              gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  const auto& meta = job->renderer->meta();
  if (pageNr < 0 || static_cast<std::size_t>(pageNr) >= meta.size()) return;
  const PageMetrics& page = meta[static_cast<std::size_t>(pageNr)];
  // The negated test also refuses NaN sizes, and a zero would be divided by below. Such a page
  // comes out blank.
  if (!(page.wPt > 0 && page.hPt > 0)) return;
  // Fitted to the printable area, centred, never turned: the page as the viewer shows it.
  const double areaWidth = gtk_print_context_get_width(context);
  const double areaHeight = gtk_print_context_get_height(context);
  // The smaller ratio keeps the whole page inside without distortion: 612 by 792 points in an area
  // of 500 by 720 gives min(0.817, 0.909), so it is drawn 500 by about 647.
  const double fit = std::min(areaWidth / page.wPt, areaHeight / page.hPt);
  const double width = page.wPt * fit;
  const double height = page.hPt * fit;
  const double dpi = std::min(kMaxPrintDpi, gtk_print_context_get_dpi_x(context));
  // The operation's unit is points, so width / 72 is inches: 500 points at 600 dpi become 4167
  // pixels. The clamp keeps at least one pixel and bounds the bitmap's width.
  const int pixels = std::clamp(static_cast<int>(std::lround(width / 72 * dpi)), 1, 20000);
  try {
    const Bytes png = job->renderer->render(pageNr, pixels, 0);
    PngCursor cursor{&png};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readPng, &cursor);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      throw Error(Error::Kind::Internal, "cannot read the drawn page");
    }
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    cairo_save(cr);
    // Moved before scaling, so that the centring offsets stay in points.
    cairo_translate(cr, (areaWidth - width) / 2, (areaHeight - height) / 2);
    // Taken from the bitmap's real size, so rounding to whole pixels does not change the printed
    // size.
    cairo_scale(cr, width / cairo_image_surface_get_width(image),
                height / cairo_image_surface_get_height(image));
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
  } catch (const Error& error) {
    log::warning("print", std::string("page ") + std::to_string(pageNr + 1) + ": " + error.what());
    job->answer(Reply::error("Could not print this document.", error.what()));
    gtk_print_operation_cancel(operation);
  }
}

void printDone(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError* error = nullptr;
    gtk_print_operation_get_error(operation, &error);
    job->answer(Reply::error("Could not print this document.", error ? error->message : ""));
    if (error) g_error_free(error);
  } else {
    job->answer(Reply::json(result == GTK_PRINT_OPERATION_RESULT_APPLY));
  }
  g_object_unref(operation);
}

// "1-2,4" → GTK's 0-based ranges; nothing for text that is not such a list.
std::vector<GtkPageRange> pageRanges(const std::string& text) {
  std::vector<GtkPageRange> ranges;
  gchar** parts = g_strsplit(text.c_str(), ",", -1);
  for (gchar** part = parts; *part; ++part) {
    int first = 0;
    int last = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "1-2x" converts three items in the first form and "3-"
    // two in the second, so both are refused. `last = first` turns "4" into 4-4 and makes "0"
    // fail.
    if (std::sscanf(*part, "%d-%d%c", &first, &last, &extra) == 2 ||
        (std::sscanf(*part, "%d%c", &first, &extra) == 1 && (last = first))) {
      // Parts are judged singly: "1-2,x,5-3,4" gives {0, 1} and {3, 3}.
      if (first >= 1 && last >= first) ranges.push_back({first - 1, last - 1});
    }
  }
  g_strfreev(parts);
  return ranges;
}

// GTK prints to its file printer only through the dialog (a print without one skips virtual
// printers), so an automated print opens the dialog and accepts it once the file printer is
// chosen there. Polls the window list, giving up after `triesLeft` looks.
gboolean acceptFileDialog(gpointer data) {
  auto* triesLeft = static_cast<int*>(data);
  GList* windows = gtk_window_list_toplevels();
  bool accepted = false;
  for (GList* item = windows; item && !accepted; item = item->next) {
    if (!GTK_IS_PRINT_UNIX_DIALOG(item->data)) continue;
    auto* dialog = GTK_PRINT_UNIX_DIALOG(item->data);
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    // GTK finds printers asynchronously, so early looks may see no selection or another printer;
    // accepting then could print somewhere else.
    if (printer && gtk_printer_is_virtual(printer) &&
        g_strcmp0(gtk_printer_get_name(printer), kFilePrinter) == 0) {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      accepted = true;
    }
  }
  g_list_free(windows);
  // The timer owns the counter and frees it on its last look. At 200 looks 50 ms apart it gives up
  // after about ten seconds, leaving the dialog open.
  if (accepted || --*triesLeft <= 0) {
    delete triesLeft;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

GtkPrintSettings* fileSettings(const FileTarget& target) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, kFilePrinter);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(target.path.c_str(), nullptr, nullptr);
  // The conversion gives null for a path that is not absolute; the output location is then left
  // unset.
  if (uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  auto ranges = pageRanges(target.pages);
  if (!ranges.empty()) {
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(settings, ranges.data(), static_cast<int>(ranges.size()));
  }
  gtk_print_settings_set_n_copies(settings, std::max(1, target.copies));
  return settings;
}

}  // namespace

// The handler keeps a reference to `blobs` and the bare `parent` pointer, so both must outlive the
// command.
void addPrintCommands(CommandSet& set, BlobStore& blobs, GtkWindow* parent) {
  set.add({"print_document",
           {{"id", ArgType::Number}, {"name", ArgType::String}, {"password", ArgType::String, true}},
           RunOn::Main, [&blobs, parent](const Request& r, Respond respond) {
             auto bytes = blobs.get(r.args["id"].get<std::uint64_t>());
             if (!bytes) {
               respond(Reply::error("Could not print this document.", "no such blob"));
               return;
             }
             // Owned here until the signals are about to be connected, so that the early return
             // below frees it.
             auto job = std::make_unique<PrintJob>();
             job->respond = std::move(respond);
             try {
               std::optional<std::string> password;
               if (r.args.contains("password") && r.args["password"].is_string()) {
                 password = r.args["password"].get<std::string>();
               }
               // Opened before any dialog appears, so a document that cannot be opened is answered
               // without one.
               job->renderer = DocumentRenderer::open(bytes, 800, password);
             } catch (const Error& error) {
               job->answer(Reply::error("Could not print this document.", error.what()));
               return;
             }
             GtkPrintOperation* operation = gtk_print_operation_new();
             gtk_print_operation_set_n_pages(operation,
                                             static_cast<int>(job->renderer->meta().size()));
             gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
             gtk_print_operation_set_job_name(operation,
                                              r.args["name"].get<std::string>().c_str());
             gtk_print_operation_set_allow_async(operation, TRUE);
             gtk_print_operation_set_embed_page_setup(operation, TRUE);
             // Reached only once the document has opened, so a failed open leaves the target
             // queued for the next print.
             if (auto& target = queuedFileTarget()) {
               GtkPrintSettings* settings = fileSettings(*target);
               gtk_print_operation_set_print_settings(operation, settings);
               g_object_unref(settings);
               target.reset();
               g_timeout_add(50, acceptFileDialog, new int(200));
             }
             auto* raw = job.release();
             g_signal_connect(operation, "draw-page", G_CALLBACK(drawPage), raw);
             g_signal_connect(operation, "done", G_CALLBACK(printDone), raw);
             GError* error = nullptr;
             const auto result = gtk_print_operation_run(
                 operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, &error);
             if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
               // The job stays with the "done" handler, which GTK may still call; answering
               // twice is ruled out by the job itself.
               raw->answer(
                   Reply::error("Could not print this document.", error ? error->message : ""));
               if (error) g_error_free(error);
             }
           }});
}

void addAutomationPrintTarget(CommandSet& set) {
  set.add({"automation_print_to_file",
           {{"path", ArgType::String},
            {"pages", ArgType::String, true},
            {"copies", ArgType::Number, true}},
           RunOn::Main, answerNow([](const Request& r) {
             FileTarget target;
             target.path = r.args["path"].get<std::string>();
             target.pages = r.args.value("pages", std::string());
             target.copies = r.args.value("copies", 1);
             queuedFileTarget() = std::move(target);
             return Reply::null();
           })});
}

}  // namespace pv::platform
