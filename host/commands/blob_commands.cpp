/*
 * Lets the page work with PDF data by id instead of moving the bytes on each call. Data enters the
 * store from a file or a call's raw body, and the page gets back {id, size}; with that id it can
 * fetch the bytes, save them to a path or let them go. The store is captured by reference and must
 * outlive the command set.
 */
#include "commands/commands.h"
#include "common/files.h"

namespace pv::commands {
namespace {

nlohmann::json handleJson(const BlobStore::Handle& handle) {
  return {{"id", handle.id}, {"size", handle.size}};
}

// The argument check admits any number, so a fraction such as 1.5 gets here. It maps to 0, which
// the store never issues because its ids start at 1, and is then treated as an unknown id.
std::uint64_t blobId(const Request& request) {
  const auto& id = request.args["id"];
  return id.is_number_unsigned() || id.is_number_integer() ? id.get<std::uint64_t>() : 0;
}

constexpr const char* kNoBlob = "This document is no longer available.";

}  // namespace

void addBlobCommands(CommandSet& set, BlobStore& blobs) {
  set.add({"blob_read_path", {{"path", ArgType::String}}, RunOn::Files,
           answerNow([&blobs](const Request& request) {
             std::string cause;
             auto data = files::readAll(request.args["path"].get<std::string>(), &cause);
             if (!data) return Reply::error("Could not read the file.", cause);
             return Reply::json(handleJson(blobs.put(std::move(*data))));
           })});

  set.add({"blob_put", {}, RunOn::Main, answerNow([&blobs](const Request& request) {
             // A call without a body stores an empty blob of size 0 rather than failing.
             auto bytes = request.body ? request.body : std::make_shared<const Bytes>();
             return Reply::json(handleJson(blobs.put(bytes)));
           })});

  set.add({"blob_get", {{"id", ArgType::Number}}, RunOn::Main,
           answerNow([&blobs](const Request& request) {
             auto bytes = blobs.get(blobId(request));
             if (!bytes) return Reply::error(kNoBlob, "unknown blob");
             return Reply::raw(bytes, "application/pdf");
           })});

  set.add({"blob_write_path", {{"id", ArgType::Number}, {"path", ArgType::String}},
           RunOn::Files, answerNow([&blobs](const Request& request) {
             // This shared pointer keeps the bytes alive through the write, even if blob_release
             // runs on the main thread meanwhile.
             auto bytes = blobs.get(blobId(request));
             if (!bytes) return Reply::error("Could not save the file.", "unknown blob");
             std::string cause;
             if (!files::replaceAtomically(request.args["path"].get<std::string>(), *bytes,
                                           &cause)) {
               return Reply::error("Could not save the file.", cause);
             }
             return Reply::null();
           })});

  set.add({"blob_release", {{"id", ArgType::Number}}, RunOn::Main,
           answerNow([&blobs](const Request& request) {
             blobs.release(blobId(request));
             return Reply::null();
           })});
}

}  // namespace pv::commands
