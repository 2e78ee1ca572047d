/*
 * Registers the HTTP routes that convert PDFs and office files and connects them to the code doing
 * the work. Each handler first asks for the signed-in user, then for the uploaded part or the job,
 * and returns at once when one is not there. Office, protect, unlock and edit-layout requests do
 * their work before answering. Job requests store the upload in a shared JobQueue, whose workers
 * convert it later while the client asks for the status and then the result. Failures become a
 * status code and a sentence for the user, with the technical text going to the log.
 */
#include "convert/convert_routes.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "convert/job_queue.h"
#include "convert/office_conversions.h"
#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"
#include "pv/convert/office.h"
#include "pv/error.h"
#include "pv/layout.h"
#include "pv/security.h"

namespace pv::server {
namespace {

constexpr const char* kPdfType = "application/pdf";
constexpr const char* kNoSuchJob = "This conversion does not exist or has expired.";
constexpr const char* kUnknownJob = "This conversion is not available.";

// Takes what follows the last dot, in lower case: "Report.DOCX" gives "docx", "a.tar.gz" gives
// "gz", and a name without a dot gives "".
std::string lowerExtension(const std::string& filename) {
  const auto dot = filename.rfind('.');
  if (dot == std::string::npos) return {};
  std::string extension = filename.substr(dot + 1);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Passes on the string's own pointer, so the string has to stay alive for as long as the view is
// read.
pv::ByteView viewOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void sendBytes(httplib::Response& res, const pv::Bytes& bytes, const std::string& type) {
  res.status = 200;
  // The string is built from a byte range, so zero bytes inside a PDF do not cut the body short.
  res.set_content(std::string(bytes.begin(), bytes.end()), type);
}

// Protect and unlock: the engine's sentences are the user's; what is wrong with the request is
// 400, what is wrong with the file 422.
void sendEngineFailure(httplib::Response& res, const pv::Error& error, const char* what) {
  log::info("convert", std::string(what) + " refused: " + error.what());
  // InvalidArgument is the one kind put down to the request; every other kind falls to 422.
  const bool request = error.kind() == pv::Error::Kind::InvalidArgument;
  sendError(res, request ? 400 : 422, error.what());
}

// The sentence for a PDF the edit layout cannot be read from.
std::string layoutFailureSentence(pv::Error::Kind kind) {
  switch (kind) {
    // The three password kinds share one sentence because the user's next step is the same for
    // each. Kinds not listed here get the general sentence below.
    case pv::Error::Kind::PasswordNeeded:
    case pv::Error::Kind::PasswordWrong:
    case pv::Error::Kind::Encrypted:
      return "This PDF is protected by a password. Unlock it first, then try again.";
    case pv::Error::Kind::Parse:
      return "This file is damaged or is not a PDF.";
    case pv::Error::Kind::Timeout:
      return "This PDF took too long to read. Try a smaller file.";
    default:
      return "We could not read the text of this PDF.";
  }
}

// The signed-in user's job named in the path; answers 401 or 404 and gives nothing otherwise. Another
// user's job is answered as unknown, so ids cannot be probed.
std::optional<JobRecord> ownJob(ServerContext& context, JobQueue& jobs, const httplib::Request& req,
                                httplib::Response& res) {
  const auto user = requireUser(context, req, res);
  if (!user) return std::nullopt;
  // The id comes straight from the URL. A malformed or expired one gives nothing as well, so it
  // ends in the same 404 as an unknown one.
  auto job = jobs.find(user->id, req.matches[1].str());
  if (!job) sendError(res, 404, kNoSuchJob);
  return job;
}

}  // namespace

void addConvertRoutes(ServerContext& context) {
  // This has to come first: it creates both convert tables, and the constructors of JobQueue and
  // OfficeConversions already run statements on them.
  JobQueue::migrate(context.store);
  const convert::ConverterSettings settings;
  const auto convertDir = context.files.root() / "convert";
  // The handlers below hold copies of this pointer, which keeps the queue and its workers alive
  // after this function returns. The context is captured by reference and must outlive the
  // handlers.
  auto jobs = std::make_shared<JobQueue>(context.store, convertDir / "jobs", context.config.workers,
                                         settings);
  auto office = std::make_shared<OfficeConversions>(context.store, convertDir / "office", settings);

  context.api.Post("/api/convert/office-to-pdf", [&context, office](const httplib::Request& req,
                                                                    httplib::Response& res) {
    const auto user = requireUser(context, req, res);
    if (!user) return;
    const auto file = requireFormPart(req, res, "file");
    if (!file) return;
    const auto extension = lowerExtension(file->filename);
    // The type is judged by the file name alone, before any conversion starts; a wrong one is the
    // request's fault, hence 400 and not 422.
    if (!convert::isOfficeExtension(extension)) {
      sendError(res, 400, "Choose a Word, Excel or PowerPoint file to convert.");
      return;
    }
    try {
      // Without an Idempotency-Key header the value is an empty string, which makes toPdf convert
      // without remembering the result.
      sendBytes(res, office->toPdf(user->id, req.get_header_value("Idempotency-Key"),
                                   file->content, extension),
                kPdfType);
    } catch (const convert::ConversionError& error) {
      log::warning("convert", std::string("office-to-pdf failed: ") + error.what());
      sendError(res, 422, error.sentence());
    }
  });

  // Protect and unlock take a PDF and its "password" part ("" when it has none) and answer a PDF.
  using PasswordOperation = pv::Bytes (*)(pv::ByteView, const std::string&);
  auto addPasswordRoute = [&context](const char* path, const char* what, PasswordOperation op) {
    // The inner handler runs long after this helper has returned, so it copies the label and the
    // function pointer instead of referring to them.
    context.api.Post(path, [&context, what, op](const httplib::Request& req,
                                               httplib::Response& res) {
      const auto user = requireUser(context, req, res);
      if (!user) return;
      const auto file = requireFormPart(req, res, "file");
      if (!file) return;
      const auto password = formPart(req, "password");
      try {
        // A request without a "password" part is treated like one whose password is empty.
        sendBytes(res, op(viewOf(file->content), password ? password->content : ""), kPdfType);
      } catch (const pv::Error& error) {
        sendEngineFailure(res, error, what);
      }
    });
  };
  // Both wrappers capture nothing, which is what lets them convert to the plain function pointer
  // PasswordOperation.
  addPasswordRoute("/api/convert/protect", "protect",
                   [](pv::ByteView pdf, const std::string& password) {
                     return pv::protect(pdf, password);
                   });
  // The client sends an empty password when it has none.
  addPasswordRoute("/api/convert/unlock", "unlock",
                   [](pv::ByteView pdf, const std::string& password) {
                     // An empty password is passed as nullopt, so the engine is told that none was
                     // given and not that it is a string of length zero.
                     return pv::unlock(pdf, password.empty() ? std::nullopt
                                                             : std::optional<std::string>(password));
                   });

  context.api.Post("/api/convert/edit-layout", [&context](const httplib::Request& req,
                                                          httplib::Response& res) {
    const auto user = requireUser(context, req, res);
    if (!user) return;
    const auto file = requireFormPart(req, res, "file");
    if (!file) return;
    try {
      // No status is set on success, as httplib answers 200 by default.
      res.set_content(pv::editLayoutJson(pv::editLayout(viewOf(file->content))),
                      "application/json");
    } catch (const pv::Error& error) {
      log::info("convert", std::string("edit layout refused: ") + error.what());
      // Every engine error is a 422 here, and the user gets a sentence chosen by kind, while
      // error.what() goes only to the log.
      sendError(res, 422, layoutFailureSentence(error.kind()));
    }
  });

  // In this POST the last path segment names a job kind; in the GET with the same pattern it is a
  // job id.
  context.api.Post(R"(/api/convert/jobs/([^/]+))", [&context, jobs](const httplib::Request& req,
                                                                     httplib::Response& res) {
    const auto user = requireUser(context, req, res);
    if (!user) return;
    // The kind is checked before the file is asked for, so an unknown kind gives 404 even when the
    // upload is missing.
    const auto kind = convert::jobKindNamed(req.matches[1].str());
    if (!kind) {
      sendError(res, 404, kUnknownJob);
      return;
    }
    const auto file = requireFormPart(req, res, "file");
    if (!file) return;
    // Submitting returns once the job is stored and queued. The client uses the id to ask for the
    // status until the job has ended.
    sendJson(res, {{"jobId", jobs->submit(user->id, *kind, file->content)}});
  });

  // The segment pattern excludes slashes, so a path ending in "/result" does not match here and
  // reaches the route below.
  context.api.Get(R"(/api/convert/jobs/([^/]+))", [&context, jobs](const httplib::Request& req,
                                                                    httplib::Response& res) {
    const auto job = ownJob(context, *jobs, req, res);
    if (!job) return;
    nlohmann::json answer = {{"jobId", job->id}, {"status", job->status}};
    // The "error" field is left out when there is no sentence, so clients must not expect it in
    // every answer.
    if (!job->error.empty()) answer["error"] = job->error;
    sendJson(res, answer);
  });

  context.api.Get(R"(/api/convert/jobs/([^/]+)/result)", [&context, jobs](
                                                              const httplib::Request& req,
                                                              httplib::Response& res) {
    const auto job = ownJob(context, *jobs, req, res);
    if (!job) return;
    // This looks the job up a second time, so a job that finished just after ownJob read it is
    // already served.
    const auto path = jobs->resultPath(job->userId, job->id);
    if (!path) {
      // A 409 tells the client that the job exists but has no result to give: a failed job answers
      // its own sentence, a queued or started one that it must wait.
      sendError(res, 409, job->status == "failed" ? job->error
                                                  : "The conversion has not finished yet.");
      return;
    }
    try {
      // The file is read in full before the download header is set, so a failed read does not go
      // out as an attachment. A sweep can remove the file after its path was found, and that ends
      // in the 500 below.
      const auto bytes = convert::readFileBytes(*path);
      res.set_header("Content-Disposition", std::string("attachment; filename=\"result.") +
                                                convert::resultExtension(job->kind) + "\"");
      sendBytes(res, bytes, convert::resultMediaType(job->kind));
    } catch (const std::exception& error) {
      log::error("convert", std::string("cannot read a job's result: ") + error.what());
      sendError(res, 500, "Could not download the result.");
    }
  });
}

}  // namespace pv::server
