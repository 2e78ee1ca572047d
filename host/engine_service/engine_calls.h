#pragma once

// What every engine family's commands share: blob ids in and out, the common arguments, and one
// way of turning the engine's failures into replies.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/blob_store.h"
#include "commands/command_set.h"
#include "engine_service/engine_commands.h"
#include "pv/error.h"
#include "pv/render.h"
#include "pv/text.h"

namespace pv::engine_service {

inline const ArgSpec kIdArg{"id", ArgType::Number};
inline const ArgSpec kIdsArg{"ids", ArgType::Array};
inline const ArgSpec kWidthArg{"width", ArgType::Number, true};
inline const ArgSpec kPasswordArg{"password", ArgType::String, true};
inline const ArgSpec kOptionsArg{"options", ArgType::Object, true};
inline const ArgSpec kTaskIdArg{"taskId", ArgType::String, true};

// Runs an engine call on the calling thread and turns its failures into replies that name their
// kind: a pv::Error keeps its own, anything else is internal.
Handler guarded(std::function<Reply(const Request&)> fn);

std::uint64_t idOf(const nlohmann::json& value);

// The password the user typed for an encrypted document, when the call carries one.
std::optional<std::string> passwordOf(const Request& r);

// The bytes of the blob `id` names; a released one fails as an invalid argument.
SharedBytes blob(BlobStore& blobs, const nlohmann::json& id);
std::vector<SharedBytes> blobsOf(BlobStore& blobs, const nlohmann::json& ids);
std::vector<ByteView> views(const std::vector<SharedBytes>& bytes);

// Stores a result as a new blob and answers its handle, {id, size}.
nlohmann::json handle(BlobStore& blobs, Bytes bytes);

nlohmann::json rectJson(const NormRect& r);
NormRect rectOf(const nlohmann::json& value);
nlohmann::json pageTextJson(const PageText& page);
std::vector<int> intList(const nlohmann::json& values);

// A field of an object of arguments, or `fallback` when it is left out (or null).
template <typename T>
T option(const nlohmann::json& options, const char* name, T fallback) {
  if (!options.is_object() || !options.contains(name) || options[name].is_null()) return fallback;
  const auto& value = options[name];
  constexpr bool text = std::is_same_v<T, std::string>;
  if (text ? !value.is_string() : !value.is_number()) {
    throw Error(Error::Kind::InvalidArgument, std::string(name) + " must be " +
                                                  (text ? "a string" : "a number"));
  }
  return value.get<T>();
}

const nlohmann::json& optionsOf(const Request& r);

// Page progress of a long call as "pdf-progress" events tagged with the call's taskId; silent
// when the call carries none.
std::function<void(int done, int total)> progressOf(const Emit& emit, const Request& r);

// The families, one file each.
void addRenderCommands(CommandSet& set, BlobStore& blobs, Emit emit);
void addTextCommands(CommandSet& set, BlobStore& blobs, int textTimeLimitMs);
void addAssemblyCommands(CommandSet& set, BlobStore& blobs);
void addMarkingCommands(CommandSet& set, BlobStore& blobs);
void addCropCommands(CommandSet& set, BlobStore& blobs);
void addCompressCommands(CommandSet& set, BlobStore& blobs, Emit emit);
void addMetadataCommands(CommandSet& set, BlobStore& blobs);
void addFormCommands(CommandSet& set, BlobStore& blobs);
void addImageCommands(CommandSet& set, BlobStore& blobs, Emit emit);
void addEditorCommands(CommandSet& set, BlobStore& blobs);

}  // namespace pv::engine_service
