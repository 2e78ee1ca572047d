#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "auth/accounts.h"

namespace pv::server {

struct ServerContext;

// Answers `json` with the status.
void sendJson(httplib::Response& res, const nlohmann::json& json, int status = 200);

// Answers a failure as the client reads it: JSON {"message": sentence}.
void sendError(httplib::Response& res, int status, std::string_view sentence);

// The user whose live session token the request carries as "Authorization: Bearer …". Without
// one, answers 401 with a sentence and gives nothing: the route just returns.
std::optional<User> requireUser(ServerContext& context, const httplib::Request& req,
                                httplib::Response& res);

// The bearer token of the request, when it has one.
std::optional<std::string> bearerToken(const httplib::Request& req);

// The request body as a JSON object. Anything else answers 400 with a sentence.
std::optional<nlohmann::json> parseJsonBody(const httplib::Request& req, httplib::Response& res);

// A string member of a JSON body. Missing or not a string answers 400 naming the field.
std::optional<std::string> requireString(const nlohmann::json& body, const char* field,
                                         httplib::Response& res);

// One part of a multipart form ("file", "password", "question"). Uploads over the server's cap
// never reach a route: they are answered 413 before.
struct FormPart {
  std::string content;
  std::string filename;
  std::string contentType;
};
std::optional<FormPart> formPart(const httplib::Request& req, const std::string& name);

// The part, or 400 with a sentence when the request is not a form or lacks it.
std::optional<FormPart> requireFormPart(const httplib::Request& req, httplib::Response& res,
                                        const std::string& name);

// The address the request came from, for rate limits and the log.
std::string peerAddress(const httplib::Request& req);

// Percent-encodes all but letters, digits and `keep`, for a query, a header parameter or a URI.
std::string percentEncode(std::string_view text, std::string_view keep = "-._~");

// The sentence of a 413 answer for a cap of `maxUpload` bytes.
std::string uploadTooLargeSentence(std::uint64_t maxUpload);

}  // namespace pv::server
