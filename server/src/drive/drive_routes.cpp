/*
 * Serves users' drives on two listeners: the API listener answers with file lists, signed links
 * and HTML pages, and the storage listener streams the bytes behind a link. A download takes two
 * requests: a signed-in one that turns a file id into a link, then one to the storage listener
 * that is judged by the link's signature alone. The handlers share one Drive and one signer
 * through shared pointers, but hold the context by reference, so the context must outlive both
 * servers. Browser changes to the drive first pass a session and form token check.
 */
#include "drive/drive_routes.h"

#include <fstream>
#include <memory>

#include "auth/sign_in.h"
#include "drive/drive.h"
#include "drive/signed_link.h"
#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"
#include "web/page.h"

namespace pv::server {
namespace {

// Works in whole numbers and rounds to the nearest unit: 1536 bytes become (1536 + 512) / 1024 =
// 2, shown as "2 KB".
std::string sizeText(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KB";
  // Adding half a megabyte before the division rounds to the nearest tenth: 1,572,864 bytes give
  // 15 tenths, shown as "1.5 MB".
  std::int64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Streams a stored file without holding it in memory.
void sendStoredFile(httplib::Response& res, const std::filesystem::path& path,
                    const DriveFile& file) {
  // The provider below runs after this function has returned, so it must own the stream. The
  // pointer is shared because the library keeps the provider in a std::function, which needs a
  // copyable callable, and a stream cannot be copied.
  auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
  // Checked before any download header is set, so a row whose bytes are gone still gets a proper
  // 404.
  if (!*in) {
    log::error("drive", "a stored file is missing: " + file.id);
    sendError(res, 404, "This file is no longer in the drive.");
    return;
  }
  // The extended filename* form carries a UTF-8 name as percent escapes, which keeps a header of
  // plain ASCII.
  res.set_header("Content-Disposition",
                 "attachment; filename*=UTF-8''" + percentEncode(file.name));
  // The media type may come from the upload, so the browser is told not to guess a different one
  // from the content.
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "private, no-store");
  // The size in the row becomes the announced length, and the library calls the provider until
  // that many bytes are sent. A file of 100,000 bytes takes at least two calls, as one call gives
  // at most 65,536.
  res.set_content_provider(
      static_cast<std::size_t>(file.size), file.mimeType,
      [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        char buffer[64 * 1024];
        // Each call seeks to the offset it is given, so the stream's position carries no meaning
        // from one call to the next.
        in->seekg(static_cast<std::streamoff>(offset));
        std::size_t want = std::min(length, sizeof buffer);
        in->read(buffer, static_cast<std::streamsize>(want));
        std::streamsize got = in->gcount();
        // Nothing read means the file on disk is shorter than its row says. Returning false aborts
        // the response, as the announced length can no longer be met.
        if (got <= 0) return false;
        return sink.write(buffer, static_cast<std::size_t>(got));
      });
}

// Ids in both file routes are limited to 1 to 64 letters, digits, "_" and "-". Other paths do not
// match and never reach the drive or the signer.
void addApi(ServerContext& context, const std::shared_ptr<Drive>& drive,
            const std::shared_ptr<LinkSigner>& signer) {
  context.api.Get("/api/storage/recent", [&context, drive](const httplib::Request& req,
                                                           httplib::Response& res) {
    auto user = requireUser(context, req, res);
    if (!user) return;
    // Starts as an explicit array so that an empty drive is sent as [] and not as null.
    nlohmann::json files = nlohmann::json::array();
    for (const DriveFile& file : drive->recent(user->id)) files.push_back(driveFileJson(file));
    sendJson(res, {{"files", files}});
  });

  context.api.Get(R"(/api/storage/files/([A-Za-z0-9_-]{1,64})/download-url)",
                  [&context, drive, signer](const httplib::Request& req, httplib::Response& res) {
                    auto user = requireUser(context, req, res);
                    if (!user) return;
                    // Another user's file answers exactly as a missing one.
                    auto file = drive->find(user->id, req.matches[1]);
                    if (!file) {
                      sendError(res, 404, "There is no such file in your Drive.");
                      return;
                    }
                    // The same number is signed and sent to the app, so the app knows when to ask
                    // again. With a setting of 300 seconds, a link made at 1,000 works through
                    // 1,299.
                    std::int64_t expires = unixNow() + context.config.downloadLinkSeconds;
                    sendJson(res, {{"url", context.storageOrigin + signer->sign(file->id, expires)},
                                   {"expiresAt", expires}});
                  });

  context.storage.Get(R"(/files/([A-Za-z0-9_-]{1,64}))", [drive, signer](const httplib::Request& req,
                                                                         httplib::Response& res) {
    std::string id = req.matches[1];
    // This check stands in for a signed-in user. A missing parameter reads as an empty string,
    // which is refused like a wrong one.
    if (!signer->valid(id, req.get_param_value("expires"), req.get_param_value("signature"),
                       unixNow())) {
      sendError(res, 403, "This download link has expired or is not valid. Open the file again.");
      return;
    }
    // The lookup names no owner, so it must stay after the signature check. It can still find
    // nothing, as a file may be removed while its link is unexpired.
    auto file = drive->findSigned(id);
    if (!file) {
      sendError(res, 404, "This file is no longer in the drive.");
      return;
    }
    sendStoredFile(res, drive->pathOf(*file), *file);
  });
}

// `message` goes into the page as markup, so callers pass HTML that is already built, or nothing.
// The name, id and email are escaped here.
std::string filesPage(ServerContext& context, const httplib::Request& req, const User& user,
                      Drive& drive, const std::string& message) {
  // One token serves all forms of the page: upload, each row's delete button and sign-out.
  std::string token = formToken(context, req);
  std::string tokenField = "<input type=\"hidden\" name=\"form\" value=\"" + token + "\">";
  std::string rows;
  for (const DriveFile& file : drive.recent(user.id, 1000)) {
    // Cuts the date and the minutes out of the ISO 8601 text: "2030-01-02T03:04:05Z" becomes
    // "2030-01-02 03:04".
    std::string when = driveFileJson(file)["updatedAt"];
    rows += "<tr><td>" + escapeHtml(file.name) + "</td><td>" + sizeText(file.size) +
            "</td><td>" + when.substr(0, 10) + " " + when.substr(11, 5) +
            "</td><td><form method=\"post\" action=\"/files/delete\">" + tokenField +
            "<input type=\"hidden\" name=\"id\" value=\"" + escapeHtml(file.id) +
            "\"><button class=\"plain\" type=\"submit\" aria-label=\"Delete " +
            escapeHtml(file.name) + "\">Delete</button></form></td></tr>";
  }
  return "<section class=\"card wide\"><h1>Your Drive</h1>" + message +
         "<p class=\"muted\">Signed in as " + escapeHtml(user.email) +
         ".</p><form method=\"post\" action=\"/files/upload\" enctype=\"multipart/form-data\">" +
         tokenField +
         "<label for=\"file\">Add a file</label><input id=\"file\" name=\"file\" type=\"file\" "
         "accept=\"application/pdf,.pdf\" required><button type=\"submit\">Upload</button>"
         "</form></section><section class=\"card wide\">" +
         (rows.empty() ? "<p>No files in your Drive yet.</p>"
                       : "<table><thead><tr><th>Name</th><th>Size</th><th>Updated (UTC)</th><th>"
                         "</th></tr></thead><tbody>" + rows + "</tbody></table>") +
         "<form method=\"post\" action=\"/files/sign-out\">" + tokenField +
         "<button class=\"plain\" type=\"submit\">Sign out</button></form></section>";
}

// `inner` is inserted as it stands, so the form functions below escape the values they put into
// it.
std::string signInCard(const std::string& error, const std::string& inner) {
  return "<section class=\"card\"><h1>Sign in to your Drive</h1>" +
         (error.empty() ? "" : note("error", error)) + inner +
         "<p class=\"muted\">New here? <a href=\"/signup\">Create an account</a> · <a "
         "href=\"/reset-password\">Forgot password?</a></p></section>";
}

// After a refusal the email is filled in again, but the password has to be typed anew.
std::string filesSignInForm(const std::string& email) {
  return "<form method=\"post\" action=\"/files/sign-in\"><label for=\"email\">Email</label>"
         "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required "
         "value=\"" + escapeHtml(email) + "\"><label for=\"password\">Password</label><input "
         "id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" "
         "required><button type=\"submit\">Sign in</button></form>";
}

// Posts to the same address as the password form. The hidden token links the code to the first
// step, since no browser session exists until both steps are done.
std::string filesCodeForm(const std::string& mfaToken) {
  return "<p>Enter the 6-digit code from your authenticator app.</p><form method=\"post\" "
         "action=\"/files/sign-in\"><input type=\"hidden\" name=\"mfaToken\" value=\"" +
         escapeHtml(mfaToken) + "\"><label for=\"code\">Code</label><input id=\"code\" "
         "name=\"code\" type=\"text\" inputmode=\"numeric\" autocomplete=\"one-time-code\" "
         "maxlength=\"6\" required><button type=\"submit\">Verify</button></form>";
}

// Successful changes redirect to /files rather than answer with a page, so reloading the browser
// does not send the form again.
void addFilesPage(ServerContext& context, const std::shared_ptr<Drive>& drive) {
  context.api.Get("/files", [&context, drive](const httplib::Request& req,
                                              httplib::Response& res) {
    auto user = browserUser(context, req);
    if (!user) return sendPage(res, "Sign in", signInCard("", filesSignInForm("")));
    sendPage(res, "Your Drive", filesPage(context, req, *user, *drive, ""));
  });

  context.api.Post("/files/sign-in", [&context](const httplib::Request& req,
                                                httplib::Response& res) {
    SignInStep step = signInFromForm(context, req);
    switch (step.result) {
      case SignInStep::Result::SignedIn:
        // The session is started on the same response that carries the redirect, so the next
        // request for /files already finds the user.
        startBrowserSession(context, res, step.user->id);
        return redirectTo(res, "/files");
      case SignInStep::Result::SecondStepNeeded:
        return sendPage(res, "Two-step verification", signInCard("", filesCodeForm(step.mfaToken)));
      case SignInStep::Result::Refused:
        // A refused code also leads back to the password form, so the user starts again from the
        // first step.
        return sendPage(res, "Sign in",
                        signInCard(step.sentence, filesSignInForm(formField(req, "email"))),
                        step.status);
    }
  });

  // Every change below needs the session cookie and the page's form token.
  auto signedInForm = [&context](const httplib::Request& req,
                                 httplib::Response& res) -> std::optional<User> {
    // An empty result means the response is already written, so the caller must return without
    // touching it.
    auto user = browserUser(context, req);
    if (!user) {
      redirectTo(res, "/files");
      return std::nullopt;
    }
    // A session alone is not enough, because a browser may send its cookie with a form that
    // another site posts. That site does not know the token.
    if (!validFormToken(context, req, formField(req, "form"))) {
      sendPage(res, "Your Drive",
               "<section class=\"card\">" +
                   note("error", "This form has expired. Open your Drive and try again.") +
                   "<p><a href=\"/files\">Back to your Drive</a></p></section>",
               403);
      return std::nullopt;
    }
    return user;
  };

  context.api.Post("/files/upload", [&context, drive, signedInForm](const httplib::Request& req,
                                                                    httplib::Response& res) {
    auto user = signedInForm(req, res);
    if (!user) return;
    auto part = formPart(req, "file");
    // A browser that submits the form without a chosen file still sends the part, with an empty
    // file name.
    if (!part || part->filename.empty()) {
      return sendPage(res, "Your Drive",
                      filesPage(context, req, *user, *drive,
                                note("error", "Choose a file to upload.")),
                      400);
    }
    drive->add(user->id, part->filename, part->contentType, part->content);
    redirectTo(res, "/files");
  });

  context.api.Post("/files/delete", [drive, signedInForm](const httplib::Request& req,
                                                          httplib::Response& res) {
    auto user = signedInForm(req, res);
    if (!user) return;
    // The owner is passed along, so an id from another drive removes nothing. The result is
    // ignored because the reloaded list shows the outcome, also when the file was already gone.
    drive->remove(user->id, formField(req, "id"));
    redirectTo(res, "/files");
  });

  context.api.Post("/files/sign-out", [&context, signedInForm](const httplib::Request& req,
                                                               httplib::Response& res) {
    // Signing out needs the token too, otherwise another site could end the session.
    if (!signedInForm(req, res)) return;
    endBrowserSession(context, req, res);
    redirectTo(res, "/files");
  });
}

}  // namespace

// Both listeners must use the same signer, as one signs the links the other checks. Its key is
// kept in the data folder, so links stay valid across a restart until they expire.
void addDriveRoutes(ServerContext& context) {
  auto drive = std::make_shared<Drive>(context.store, context.files);
  auto signer = std::make_shared<LinkSigner>(context.files.secretKey("download-links"));
  addApi(context, drive, signer);
  addFilesPage(context, drive);
}

}  // namespace pv::server
