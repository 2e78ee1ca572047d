/*
 * Registers the engine's commands by calling each family's add function on one set. The families
 * share one blob store, so a handle that one command answers can be another's input.
 */
#include "engine_service/engine_commands.h"

#include "engine_service/engine_calls.h"

namespace pv::engine_service {

void addEngineCommands(CommandSet& set, BlobStore& blobs, Emit emit, int textTimeLimitMs) {
  addRenderCommands(set, blobs, emit);
  addTextCommands(set, blobs, textTimeLimitMs);
  addAssemblyCommands(set, blobs);
  addMarkingCommands(set, blobs);
  addCropCommands(set, blobs);
  addCompressCommands(set, blobs, emit);
  addMetadataCommands(set, blobs);
  addFormCommands(set, blobs);
  addImageCommands(set, blobs, emit);
  addEditorCommands(set, blobs);
}

}  // namespace pv::engine_service
