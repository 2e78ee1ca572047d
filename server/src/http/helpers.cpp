/*
 * Gives route handlers a common way to read requests and refuse them. The require functions and
 * parseJsonBody write the error answer themselves and return empty, so the handler must then
 * return at once. bearerToken and formPart only report that something is absent and leave the
 * answer to the caller.
 */
#include "http/helpers.h"

#include "http/server_context.h"

namespace pv::server {

void sendJson(httplib::Response& res, const nlohmann::json& json, int status) {
  res.status = status;
  res.set_content(json.dump(), "application/json");
}

void sendError(httplib::Response& res, int status, std::string_view sentence) {
  sendJson(res, {{"message", sentence}}, status);
}

std::optional<std::string> bearerToken(const httplib::Request& req) {
  std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme matches in either case, so "bearer abc" gives "abc". A header with the scheme and
  // nothing after it counts as no token.
  if (header.size() <= kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), header.begin(),
                  [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
    return std::nullopt;
  }
  return header.substr(kScheme.size());
}

std::optional<User> requireUser(ServerContext& context, const httplib::Request& req,
                                httplib::Response& res) {
  auto token = bearerToken(req);
  if (!token) {
    sendError(res, 401, "Please sign in first.");
    return std::nullopt;
  }
  auto user = context.accounts.userForToken(*token);
  // Both refusals are 401, but the sentence tells a missing token from one that no longer names a
  // user.
  if (!user) sendError(res, 401, "Your session has ended. Please sign in again.");
  return user;
}

std::optional<nlohmann::json> parseJsonBody(const httplib::Request& req, httplib::Response& res) {
  auto json = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  // Arrays, numbers and other valid JSON are refused too, so handlers can look up fields without
  // checking the type.
  if (json.is_discarded() || !json.is_object()) {
    sendError(res, 400, "The request must be a JSON object.");
    return std::nullopt;
  }
  return json;
}

std::optional<std::string> requireString(const nlohmann::json& body, const char* field,
                                         httplib::Response& res) {
  auto found = body.find(field);
  // A null or a number is refused like a missing field, but an empty string passes, so callers
  // check for that themselves.
  if (found == body.end() || !found->is_string()) {
    sendError(res, 400, std::string("The request needs the text field “") + field + "”.");
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::optional<FormPart> formPart(const httplib::Request& req, const std::string& name) {
  // An empty file still gives a part, so callers that need content must check it.
  if (!req.is_multipart_form_data() || !req.has_file(name)) return std::nullopt;
  auto part = req.get_file_value(name);
  return FormPart{std::move(part.content), std::move(part.filename),
                  std::move(part.content_type)};
}

std::optional<FormPart> requireFormPart(const httplib::Request& req, httplib::Response& res,
                                        const std::string& name) {
  auto part = formPart(req, name);
  if (!part) {
    sendError(res, 400, "The request needs the form field “" + name + "”.");
  }
  return part;
}

std::string peerAddress(const httplib::Request& req) { return req.remote_addr; }

std::string percentEncode(std::string_view text, std::string_view keep) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned, since a negative char would break both isalnum and the index into
  // `hex`. Byte 0xE9 splits into 14 and 9 and becomes "%E9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Division rounds down, so the sentence does not promise more than is accepted: a limit of
// 1,600,000 bytes reads as "1 MB".
std::string uploadTooLargeSentence(std::uint64_t maxUpload) {
  std::string limit;
  if (maxUpload >= 1024 * 1024) {
    limit = std::to_string(maxUpload / (1024 * 1024)) + " MB";
  } else if (maxUpload >= 1024) {
    limit = std::to_string(maxUpload / 1024) + " KB";
  } else {
    limit = std::to_string(maxUpload) + " bytes";
  }
  return "The file is too large. This server takes files up to " + limit + ".";
}

}  // namespace pv::server
