/*
 * Registers two upload routes, one that summarises a PDF and one that answers a question about it.
 * Each handler checks the user first, then fetches the form parts it needs, and only then starts
 * the document work. A Refusal becomes a 422 whose sentence goes to the client, while its what()
 * text goes to the log.
 */
#include "ai/ai_routes.h"

#include <cstdint>
#include <optional>

#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"
#include "pv/ai/document_ai.h"
#include "pv/ai/document_text.h"

namespace pv::server {
namespace {

// A view without a copy: the string must stay alive and unchanged as long as the view is used.
ByteView bytesOf(const std::string& content) {
  return {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
}

void noteForLog(const std::string& note) { log::warning("ai", note); }

}  // namespace

void addAiRoutes(ServerContext& context) {
  // Read once: the backend is chosen when the server starts.
  const std::optional<ai::ChatModel> model = ai::chatModelFromEnvironment();
  // Without a model the routes are registered all the same and hand the empty optional on.
  if (model) {
    log::info("ai", "summaries and answers come from the chat model \"" + model->model + "\"");
  }

  // The model is captured by value because this function returns before a request arrives; the
  // context is captured by reference and has to outlive the server's handlers.
  context.api.Post("/api/ai/pdf-summarise", [&context, model](const httplib::Request& req,
                                                              httplib::Response& res) {
    // The helpers are given the response, so the handler simply returns when one of them fails.
    if (!requireUser(context, req, res)) return;
    const auto file = requireFormPart(req, res, "file");
    if (!file) return;
    try {
      sendJson(res,
               {{"summary", ai::summariseDocument(bytesOf(file->content), model, noteForLog)}});
    } catch (const ai::Refusal& e) {
      log::info("ai", std::string("summary refused: ") + e.what());
      sendError(res, 422, e.sentence());
    }
  });

  context.api.Post(
      "/api/ai/pdf-ask", [&context, model](const httplib::Request& req, httplib::Response& res) {
        if (!requireUser(context, req, res)) return;
        const auto file = requireFormPart(req, res, "file");
        if (!file) return;
        // Fetched after the file, so a request lacking both is turned away over the file.
        const auto question = requireFormPart(req, res, "question");
        if (!question) return;
        try {
          const ai::AskResult result =
              ai::askDocument(bytesOf(file->content), question->content, model, noteForLog);
          sendJson(res, {{"found", result.found}, {"answer", result.answer}});
        } catch (const ai::Refusal& e) {
          log::info("ai", std::string("question refused: ") + e.what());
          sendError(res, 422, e.sentence());
        }
      });
}

}  // namespace pv::server
