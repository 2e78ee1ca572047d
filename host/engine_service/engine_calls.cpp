/*
 * Translates between the commands' JSON and the engine's types: arguments become typed values and
 * blob bytes, and results become JSON or new blob handles. The helpers report bad input by
 * throwing, and guarded() turns what they throw into a failure reply, so they belong inside a
 * handler it wraps. A handler keeps its SharedBytes for as long as the engine reads views of them.
 */
#include "engine_service/engine_calls.h"

namespace pv::engine_service {

using nlohmann::json;

namespace {

Reply engineError(const Error& error) {
  return Reply::failure(errorKindName(error.kind()), error.what(), error.what());
}

}  // namespace

Handler guarded(std::function<Reply(const Request&)> fn) {
  return answerNow([fn = std::move(fn)](const Request& request) {
    try {
      return fn(request);
    } catch (const Error& error) {
      // Comes before the general handler so that an engine error keeps its own kind.
      return engineError(error);
    } catch (const std::exception& error) {
      // JSON type errors end here too, so a wrong argument that no helper checked is reported as
      // internal.
      return engineError(Error(Error::Kind::Internal, error.what()));
    }
  });
}

std::uint64_t idOf(const json& value) { return value.get<std::uint64_t>(); }

std::optional<std::string> passwordOf(const Request& r) {
  // A password that is null or not a string counts as none given, not as an error.
  if (!r.args.contains("password") || !r.args["password"].is_string()) return std::nullopt;
  return r.args["password"].get<std::string>();
}

SharedBytes blob(BlobStore& blobs, const json& id) {
  auto bytes = blobs.get(idOf(id));
  if (!bytes) throw Error(Error::Kind::InvalidArgument, "this document is no longer available");
  return bytes;
}

std::vector<SharedBytes> blobsOf(BlobStore& blobs, const json& ids) {
  if (!ids.is_array()) throw Error(Error::Kind::InvalidArgument, "ids must be a list");
  std::vector<SharedBytes> result;
  // Order and duplicates are kept: ids [3, 3] give two entries for the same blob.
  for (const auto& id : ids) result.push_back(blob(blobs, id));
  return result;
}

// The views do not own the bytes, so the caller must keep the vector of holders alive until the
// engine call returns.
std::vector<ByteView> views(const std::vector<SharedBytes>& bytes) {
  std::vector<ByteView> result;
  for (const auto& item : bytes) result.emplace_back(*item);
  return result;
}

json handle(BlobStore& blobs, Bytes bytes) {
  auto stored = blobs.put(std::move(bytes));
  return {{"id", stored.id}, {"size", stored.size}};
}

json rectJson(const NormRect& r) { return {{"nx", r.nx}, {"ny", r.ny}, {"nw", r.nw}, {"nh", r.nh}}; }

NormRect rectOf(const json& value) {
  NormRect rect;
  // Pairs each JSON name with the member it fills, so one loop checks and reads all four.
  const std::pair<const char*, double*> fields[] = {
      {"nx", &rect.nx}, {"ny", &rect.ny}, {"nw", &rect.nw}, {"nh", &rect.nh}};
  for (const auto& [name, slot] : fields) {
    if (!value.is_object() || !value.contains(name) || !value[name].is_number()) {
      throw Error(Error::Kind::InvalidArgument, "a crop rectangle needs numbers nx, ny, nw and nh");
    }
    *slot = value[name].get<double>();
  }
  return rect;
}

json pageTextJson(const PageText& page) {
  json spans = json::array();
  for (const auto& s : page.spans) {
    spans.push_back({{"str", s.str}, {"left", s.left}, {"top", s.top}, {"width", s.width},
                     {"fontSize", s.fontSize}, {"angle", s.angle}, {"fontName", s.fontName},
                     {"endsLine", s.endsLine}, {"inkStart", s.inkStart},
                     {"inkLength", s.inkLength}});
  }
  json styles = json::object();
  for (const auto& [font, family] : page.styles) styles[font] = {{"fontFamily", family}};
  return {{"width", page.width}, {"height", page.height}, {"spans", spans}, {"text", page.text},
          {"styles", styles}};
}

std::vector<int> intList(const json& values) {
  if (!values.is_array()) throw Error(Error::Kind::InvalidArgument, "expected a list of numbers");
  std::vector<int> result;
  for (const auto& value : values) {
    if (!value.is_number_integer()) throw Error(Error::Kind::InvalidArgument, "expected whole numbers");
    result.push_back(value.get<int>());
  }
  return result;
}

const json& optionsOf(const Request& r) {
  // Static so that the returned reference stays valid when the request has no options. Otherwise
  // the reference points into the request and lives no longer than it does.
  static const json none = json::object();
  return r.args.contains("options") && r.args["options"].is_object() ? r.args["options"] : none;
}

std::function<void(int, int)> progressOf(const Emit& emit, const Request& r) {
  auto task = option<std::string>(r.args, "taskId", "");
  // A function that does nothing, rather than an empty std::function, which would throw when
  // called.
  if (task.empty()) return [](int, int) {};
  // Holds copies of `emit` and the task id, so it does not depend on the request or the caller's
  // `emit` staying alive.
  return [emit, task = std::move(task)](int done, int total) {
    emit("pdf-progress", {{"taskId", task}, {"done", done}, {"total", total}});
  };
}

}  // namespace pv::engine_service
