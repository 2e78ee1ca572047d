#pragma once

#include <string>
#include <vector>

namespace pv::platform {

// The path a save dialog answered, completed with an extension when its file name has none:
// the first of `extensions` (the chosen filter's, then the others') that is a plain word, else
// "pdf". GTK's save dialog adds none, so "report" would otherwise be saved as a file that the
// app's own open filter then hides. A name with any extension ("report.txt") is left alone.
std::string withSaveExtension(const std::string& path, const std::vector<std::string>& extensions);

}  // namespace pv::platform
