/*
 * Turns the text of the update feed into a Release for one platform. parseFeed checks the type of
 * each field before reading it and goes through refuse at the first fault, so a caller gets a
 * complete Release or none. The signature is only carried along here; it is put to use when the
 * package is installed.
 */
#include "updater/update_feed.h"

#include <nlohmann/json.hpp>

#include "updater/version.h"

namespace pv::updater {
namespace {

std::optional<Release> refuse(std::string* cause, std::string why) {
  if (cause) *cause = std::move(why);
  return std::nullopt;
}

bool isWebAddress(const std::string& address) {
  return address.starts_with("https://") || address.starts_with("http://");
}

}  // namespace

// The path is appended as it stands, so the base address is expected without a slash at its end.
std::string feedAddress(const std::string& updateServer) {
  return updateServer + "/dl/pdf/latest.json";
}

std::optional<Release> parseFeed(std::string_view text, std::string_view platform,
                                 std::string* cause) {
  // The false turns off exceptions: malformed text comes back as a discarded value, which the next
  // test refuses.
  const auto feed = nlohmann::json::parse(text, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) {
    return refuse(cause, "the feed is not a JSON object");
  }

  Release release;
  const auto version = feed.find("version");
  if (version == feed.end() || !version->is_string()) {
    return refuse(cause, "the feed has no version");
  }
  release.version = version->get<std::string>();
  if (!parseVersion(release.version)) {
    return refuse(cause, "the feed's version " + release.version + " is not a semantic version");
  }
  // Missing and null both leave the notes empty, but a value of another type, such as a number,
  // refuses the whole feed. pub_date follows the same rule and its text is not checked as a date.
  if (auto notes = feed.find("notes"); notes != feed.end() && !notes->is_null()) {
    if (!notes->is_string()) return refuse(cause, "the feed's notes are not text");
    release.notes = notes->get<std::string>();
  }
  if (auto date = feed.find("pub_date"); date != feed.end() && !date->is_null()) {
    if (!date->is_string()) return refuse(cause, "the feed's pub_date is not text");
    release.date = date->get<std::string>();
  }

  const auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) {
    return refuse(cause, "the feed has no platforms");
  }
  // Only the requested platform's entry is examined, so a malformed entry for another one does no
  // harm.
  const auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return refuse(cause, "the feed has no entry for " + std::string(platform));
  }
  const auto url = entry->find("url");
  const auto signature = entry->find("signature");
  // The order of the tests matters: find must have succeeded before the value is touched, and get
  // throws for a value that is not a string.
  if (url == entry->end() || !url->is_string() || !isWebAddress(url->get<std::string>())) {
    return refuse(cause, "the feed's " + std::string(platform) + " entry has no http(s) url");
  }
  if (signature == entry->end() || !signature->is_string()) {
    return refuse(cause, "the feed's " + std::string(platform) + " entry has no signature");
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  release.rawJson = std::string(text);
  return release;
}

}  // namespace pv::updater
