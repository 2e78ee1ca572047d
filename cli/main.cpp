// pvpdf: the engine from the shell, for scripting and benchmarking. Page lists use the app's
// syntax ("1-3, 5").
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "pv/error.h"
#include "pv/page_lists.h"

namespace {

using pv::cli::Options;
using pv::cli::UsageError;

// One form of a command as the help shows it: its synopsis, and what it does, a line each.
struct Form {
  // What follows "pvpdf" on the command line, starting with the command's name; helpText prints it
  // as it stands.
  std::string_view synopsis;
  // Lines are parted by '\n', with none at the end: helpText indents the lines and ends the last
  // one itself.
  std::string_view summary;
};

// A command can have several forms, as images, meta and form do, but has one function for all of
// them; meta and form tell theirs apart by the options given.
struct Command {
  std::string_view name;
  std::vector<Form> forms;
  // What it returns becomes the exit status of the process. Failures can also be thrown, and main
  // then picks the status.
  int (*run)(const Options&);
};

// Every command, in the order the help lists them: the table drives both the dispatch and the
// help text.
const std::vector<Command>& commands() {
  using namespace pv::cli;
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Dispatch takes the first entry whose name matches, so names have to be unique.
  static const std::vector<Command> table = {
      {"info",
       {{"info FILE", "page count and page sizes"}},
       infoCommand},
      {"render",
       {{"render FILE [-p PAGES] [-w WIDTH] [-o OUT]",
         "pages as PNG (default: all pages, 1600 px wide);\n"
         "OUT may hold %d for the page number\n"
         "(default FILE-%d.png)"}},
       renderCommand},
      {"text",
       {{"text FILE [-o OUT]",
         "all text, pages separated by a blank line, form\n"
         "fields and notes included as shown"}},
       textCommand},
      {"layout",
       {{"layout FILE [-o OUT]",
         "every word of every page with its box, size, colour\n"
         "and font, and the fonts, as the JSON the text\n"
         "editor reads"}},
       layoutCommand},
      {"edit",
       {{"edit FILE --edits JSON [--fonts FONTS] -o OUT",
         "retype words: the text edit records in the file JSON\n"
         "(a list of objects with page, x0, x1, top, bottom,\n"
         "size, color, font, text, bg), drawn with the fonts\n"
         "of FILE's own layout, or with FONTS when given (the\n"
         "\"fonts\" object of FILE's layout, as the app holds it)"}},
       editCommand},
      {"find",
       {{"find FILE TERM",
         "where TERM occurs: page and box per line (TERM is\n"
         "trimmed of spaces, as in the app's find bar)"}},
       findCommand},
      {"merge",
       {{"merge FILE... -o OUT", "all pages of every FILE, in order"}},
       mergeCommand},
      {"images",
       {{"images IMAGE... -o OUT",
         "one page per PNG, JPEG or WebP image, in order, as\n"
         "large in points as the image is in pixels; -a turns\n"
         "every page"},
       {"images SCAN... --page a4|match -o OUT",
         "cleaned scans (PNG or JPEG) as the app's scan tool\n"
         "lays them out: on A4 within 18 pt margins, or as\n"
         "large as the image"}},
       imagesCommand},
      {"extract",
       {{"extract FILE -p PAGES -o OUT", "the listed pages, ascending"}},
       extractCommand},
      {"reverse",
       {{"reverse FILE -o OUT", "the pages from last to first"}},
       reverseCommand},
      {"rotate",
       {{"rotate FILE -a ANGLE [-p PAGES] -o OUT",
         "turn pages by 90, 180 or 270 degrees (default all)"}},
       rotateCommand},
      {"watermark",
       {{"watermark FILE -t TEXT -o OUT",
         "TEXT diagonally across every page, grey, see-through"}},
       watermarkCommand},
      {"number",
       {{"number FILE -o OUT", "\"i / n\" centred at the foot of every page"}},
       numberCommand},
      {"bates",
       {{"bates FILE [--prefix P] [--digits N] [--start N] -o OUT",
         "P and a running number (default 6 digits, from 1)\n"
         "at the bottom right of every page; prints the\n"
         "number the next document continues from"}},
       batesCommand},
      {"stamp",
       {{"stamp FILE [-t TEXT] -o OUT",
         "TEXT in capitals in a red box at the top right of\n"
         "every page (default CONFIDENTIAL)"}},
       stampCommand},
      {"crop",
       {{"crop FILE --box NX,NY,NW,NH [-p PAGES] -o OUT",
         "crop pages (default all) to the box: left, top,\n"
         "width and height as fractions of the page as shown"}},
       cropCommand},
      {"compress",
       {{"compress FILE [--strong] -o OUT",
         "every page as one JPEG picture: 1400 px wide at\n"
         "quality 0.72, or 1000 px at 0.55 with --strong;\n"
         "the result has no text"}},
       compressCommand},
      {"markup",
       {{"markup FILE --records JSON -o OUT",
         "text, images, pen strokes and highlights from the\n"
         "markup records in the file JSON (a list of objects\n"
         "with kind \"text\", \"image\", \"draw\" or \"highlight\")"}},
       markupCommand},
      {"redact",
       {{"redact FILE --box PAGE:NX,NY,NW,NH... -o OUT",
         "every page with a box becomes a picture of itself\n"
         "with the boxes blacked out, then the result is\n"
         "checked: no text, no other image and no note may\n"
         "remain on those pages (exit 1 if any does)"}},
       redactCommand},
      {"meta",
       {{"meta FILE",
         "the document's details and what else it carries\n"
         "(XMP, attachments, JavaScript, automatic actions)"},
       {"meta FILE [--strip [--deep]] [--set KEY=VALUE]... -o OUT",
         "remove the details (--deep: attachments, JavaScript\n"
         "and automatic actions too), then set title, author,\n"
         "subject or keywords"}},
       metaCommand},
      {"form",
       {{"form FILE", "the form's fields as JSON, pages counted from 1"},
       {"form FILE --fill NAME=VALUE... -o OUT",
         "fill fields by name; a check box takes yes or no"}},
       formCommand},
      {"flatten",
       {{"flatten FILE -o OUT",
         "draw the fields into their pages and remove the form"}},
       flattenCommand},
      {"batch",
       {{"batch OPERATION FILE... -d FOLDER [--replace] [options]",
         "OPERATION on every FILE in turn, each result as\n"
         "FOLDER/\"NAME (SUFFIX).pdf\", printed as written:\n"
         "page-numbers, rotate [-a], watermark [-t],\n"
         "stamp [-t], bates [--prefix --digits --start,\n"
         "numbers running on across the files], reverse,\n"
         "flatten; stops at the first failure"}},
       batchCommand},
  };
  return table;
}

// Fixed text, unlike the command list: ranges such as 1 to 12 digits are enforced in
// parseArguments and repeated here by hand, so a change there needs one here too.
constexpr const char* kOptions = R"(Options:
  -p, --pages LIST    pages like "1-3, 5" (1-based)
  -w, --width PX      render width in pixels
  -a, --angle DEG     rotation: 90, 180 or 270
  -t, --text TEXT     watermark or stamp text (standard Latin characters: WinAnsiEncoding)
      --prefix P      Bates prefix
      --digits N      Bates digits, 1 to 12
      --start N       first Bates number, 0 or more
      --box NX,NY,NW,NH
                      crop box, four fractions from 0 to 1
      --strong        compress harder
      --records JSON  markup records file
      --edits JSON    text edit records file
      --fonts FONTS   layout fonts file for edit
      --box PAGE:NX,NY,NW,NH
                      (redact, repeatable) a box on page PAGE (1-based)
      --page a4|match page size of cleaned scans
      --strip, --deep, --set KEY=VALUE
                      what meta changes
      --fill NAME=VALUE
                      a value for form (repeat for more fields)
  -o, --output PATH   where to write the result
  -d, --dir FOLDER    where batch writes its results
      --replace       let batch replace files already in FOLDER (else it refuses)
      --password PW   password of an encrypted FILE (info, render, text, find,
                      layout)
      --time-limit S  text, find and layout give up after S seconds (default 30; 0: never)
  -h, --help          this text

Exit status: 0 on success, 1 when the work failed, 2 for a usage error.
)";

// Summaries start in this column; a synopsis too long to leave a space before it stands on a
// line of its own.
constexpr std::size_t kSummaryColumn = 39;

// Lays out each form as two spaces, the synopsis and then the summary, whose lines all start in
// kSummaryColumn, and ends with kOptions.
std::string helpText() {
  std::string text = "usage: pvpdf COMMAND [options]\n\nCommands:\n";
  const std::string indent(kSummaryColumn, ' ');
  for (const auto& command : commands()) {
    for (const auto& form : command.forms) {
      text += "  ";
      text += form.synopsis;
      // "info FILE" has 9 characters: 2 + 9 = 11, so 28 spaces fill the line up to column 39. The
      // synopsis of rotate has 38: 2 + 38 = 40, so its summary starts on the next line. With 36
      // characters one space is left, the least that fits.
      if (2 + form.synopsis.size() < kSummaryColumn) {
        text.append(kSummaryColumn - 2 - form.synopsis.size(), ' ');
      } else {
        text += "\n" + indent;
      }
      // The first summary line follows the padding or indent added above; later ones get their
      // indent at the end of the round before.
      for (std::size_t at = 0;;) {
        const auto end = form.summary.find('\n', at);
        // On the last line `end` is npos; npos - at is still far more than is left, and substr
        // cuts it to the rest of the text.
        text += form.summary.substr(at, end - at);
        text += "\n";
        // Has to come before the step below: npos + 1 wraps to 0, which would start the same
        // summary over without end.
        if (end == std::string_view::npos) break;
        text += indent;
        at = end + 1;
      }
    }
  }
  return text + "\n" + kOptions;
}

// Accepts the whole text as an int or throws a UsageError; `what` is the subject of the message,
// as in "the width must be a whole number".
int parseNumber(const std::string& text, const char* what) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    // stoi stops at the first character that is not part of the number: for "12x" `used` is 2 and
    // the size 3, so control falls through to the throw at the end. Text without a number and
    // values beyond int make stoi throw, which leads to the same message.
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  throw UsageError(std::string(what) + " must be a whole number, not \"" + text + "\"");
}

// Reads left, top, width and height, in this order, as fractions of the page. Both forms of --box
// use it, the one with a page number after cutting that off.
pv::NormRect parseBox(const std::string& text) {
  std::vector<double> values;
  std::size_t at = 0;
  // The comparison includes the size itself: after a trailing comma `at` equals it, and the empty
  // item found there is refused instead of being overlooked. An empty text fails the same way.
  while (at <= text.size()) {
    // The end of the text counts as a last comma. "0.1,0.1,0.8,0.8" has 15 characters and commas
    // at 3, 7 and 11, so items start at 0, 4, 8 and 12; then `at` becomes 16 and the loop ends.
    const auto comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    try {
      std::size_t used = 0;
      const double value = std::stod(item, &used);
      // Written as a negation so that "nan", which stod accepts, is refused too. The UsageError
      // with no text is caught just below, where every bad item gets the same full message.
      if (used != item.size() || !(value >= 0 && value <= 1)) throw UsageError("");
      values.push_back(value);
    } catch (const std::exception&) {
      throw UsageError("the box must be four fractions from 0 to 1, like 0.1,0.1,0.8,0.8, not \"" +
                       text + "\"");
    }
    at = comma + 1;
  }
  // The loop takes any number of items, so three or five good fractions are noticed only here.
  if (values.size() != 4) throw UsageError("the box needs four numbers: NX,NY,NW,NH");
  return {values[0], values[1], values[2], values[3]};
}

// Goes through the arguments once, from left to right; options and plain words may be mixed.
// Ranges that hold for every command are checked here, while what a single command needs is left
// to that command. When a single-valued option is repeated, the last one counts; --set, --fill and
// boxes with a page add up.
Options parseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    // Takes the next argument whatever it looks like, so "-t -x" sets the text to "-x", and moves
    // i past it. `arg` is bound to the option's own element and keeps naming the option after that
    // move.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "-h" || arg == "--help") {
      // Ends the parsing at once: what follows is not looked at, but a mistake further left has
      // already been thrown.
      options.command = "help";
      return options;
    } else if (arg == "-p" || arg == "--pages") {
      options.pages = value();
    } else if (arg == "-o" || arg == "--output") {
      options.output = value();
    } else if (arg == "-w" || arg == "--width") {
      options.width = parseNumber(value(), "the width");
      if (options.width < 1 || options.width > 20000) throw UsageError("the width must be 1 to 20000");
    } else if (arg == "-a" || arg == "--angle") {
      // Not checked here: 0, the default, stands for "not given" in batchCommand, which then keeps
      // its 90 degrees and checks the result itself.
      options.angle = parseNumber(value(), "the angle");
    } else if (arg == "--password") {
      options.password = value();
    } else if (arg == "--time-limit") {
      options.timeLimitS = parseNumber(value(), "the time limit");
      // 0 has to pass, since it switches the limit off. The upper bound also keeps the later
      // conversion to milliseconds within an int.
      if (options.timeLimitS < 0 || options.timeLimitS > 86400) {
        throw UsageError("the time limit must be 0 to 86400 seconds");
      }
    } else if (arg == "-t" || arg == "--text") {
      options.text = value();
    } else if (arg == "--prefix") {
      options.bates.prefix = value();
    } else if (arg == "--digits") {
      options.bates.digits = parseNumber(value(), "the digits");
      if (options.bates.digits < 1 || options.bates.digits > 12) {
        throw UsageError("the digits must be 1 to 12");
      }
    } else if (arg == "--start") {
      // Goes through parseNumber, so the first number is limited to the range of int.
      options.bates.start = parseNumber(value(), "the start");
      if (options.bates.start < 0) throw UsageError("the start must be 0 or more");
    } else if (arg == "--box") {
      const std::string box = value();
      // The colon tells the two forms apart. "0.1,0.1,0.8,0.8" is a crop box; "2:0.1,0.1,0.8,0.8"
      // is a redaction box on the second page, stored with page index 1.
      const auto colon = box.find(':');
      if (colon == std::string::npos) {
        options.box = parseBox(box);
      } else {
        const int page = parseNumber(box.substr(0, colon), "the page");
        // Tested before the shift to a 0-based index, so page 0 cannot become index -1.
        if (page < 1) throw UsageError("pages are numbered from 1");
        const auto rect = parseBox(box.substr(colon + 1));
        options.redactions.push_back({page - 1, rect.nx, rect.ny, rect.nw, rect.nh});
      }
    } else if (arg == "--records") {
      options.records = value();
    } else if (arg == "--edits") {
      options.edits = value();
    } else if (arg == "--fonts") {
      options.fonts = value();
    } else if (arg == "--strong") {
      options.strong = true;
    } else if (arg == "--page") {
      const auto size = value();
      if (size == "a4") options.scanPage = pv::ScanPageSize::A4;
      else if (size == "match") options.scanPage = pv::ScanPageSize::Match;
      else throw UsageError("--page takes a4 or match, not \"" + size + "\"");
    } else if (arg == "--strip") {
      options.strip = true;
    } else if (arg == "--deep") {
      options.deep = true;
    } else if (arg == "--set") {
      // Kept as typed and in order; keyAndValue splits the items when the command runs, so a
      // missing "=" shows up only then.
      options.sets.push_back(value());
    } else if (arg == "--fill") {
      options.fills.push_back(value());
    } else if (arg == "-d" || arg == "--dir") {
      options.dir = value();
    } else if (arg == "--replace") {
      options.replace = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (options.command.empty()) {
      // The first plain word is the command, wherever it stands: "-o b.pdf reverse a.pdf" gives
      // the command reverse and the file a.pdf, as b.pdf was already used up by -o.
      options.command = arg;
    } else {
      options.files.push_back(arg);
    }
  }
  // Also reached when the line holds options alone.
  if (options.command.empty()) throw UsageError("no command given");
  return options;
}

int run(const Options& o) {
  // help has no entry in the table, so it is answered before the search; --help and the plain word
  // "help" both arrive this way.
  if (o.command == "help") {
    std::cout << helpText();
    return 0;
  }
  for (const auto& command : commands()) {
    if (command.name == o.command) return command.run(o);
  }
  // The name is looked up only after the whole line has been parsed, so a bad option is reported
  // ahead of an unknown command.
  throw UsageError("unknown command " + o.command);
}

// Rewords the failures a user can tell apart or act on; other kinds keep the message they were
// thrown with.
std::string sentenceFor(const pv::Error& error) {
  switch (error.kind()) {
    case pv::Error::Kind::Parse: return std::string("not a PDF, or damaged: ") + error.what();
    case pv::Error::Kind::Encrypted: return "the PDF is encrypted; this command cannot process it";
    case pv::Error::Kind::PasswordNeeded: return "the PDF is password-protected; give --password";
    case pv::Error::Kind::PasswordWrong: return "incorrect password";
    case pv::Error::Kind::Timeout:
      // Only text and find run under a limit here; rendering takes as long as it needs.
      return "reading the text took longer than the time limit (see --time-limit)";
    default: return error.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Parsing is inside the try too, since most usage errors come from there. The order of the
  // handlers matters: UsageError is also a std::exception, so below the general handler it would
  // end with status 1 instead of 2.
  try {
    return run(parseArguments(argc, argv));
  } catch (const UsageError& error) {
    std::cerr << "pvpdf: " << error.what() << "\n(see pvpdf --help)\n";
    return 2;
  } catch (const pv::Error& error) {
    std::cerr << "pvpdf: " << sentenceFor(error) << "\n";
    return 1;
  } catch (const std::exception& error) {
    // Takes what is left, such as the runtime_error of readFile, writeFile and runBatch, whose
    // messages already name the file. Errors go to stderr, so they do not mix with results printed
    // to stdout.
    std::cerr << "pvpdf: " << error.what() << "\n";
    return 1;
  }
}
