#pragma once

#include <string>
#include <vector>

#include "commands/blob_store.h"
#include "commands/command_set.h"
#include "launch_file.h"
#include "settings/endpoints.h"

namespace pv::commands {

// read_file, write_file, path_exists.
void addFileCommands(CommandSet& set);

// reveal, open_path, open_file, open_url, open_default_apps_settings.
void addOpenCommands(CommandSet& set);

// startup_file (from this process's own arguments, program path first), config_get,
// config_set, app_build, app_version.
void addAppCommands(CommandSet& set, std::vector<std::string> processArguments);

// launch_files_take → the files later launches handed over since the last call, oldest first.
void addLaunchInboxCommand(CommandSet& set, LaunchInbox& inbox);

// app_endpoints → {apiBase, webOrigin}: the servers the page talks to and opens pages of.
void addEndpointCommand(CommandSet& set, const settings::Endpoints& endpoints);

// blob_read_path, blob_put, blob_get, blob_write_path, blob_release.
void addBlobCommands(CommandSet& set, BlobStore& blobs);

// Every command above: the host's part of what the page may call.
void addHostCommands(CommandSet& set, BlobStore& blobs, std::vector<std::string> processArguments);

}  // namespace pv::commands
