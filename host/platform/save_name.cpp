#include "platform/save_name.h"

#include <glib.h>

#include <algorithm>

namespace pv::platform {
namespace {

bool isPlainWord(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return g_ascii_isalnum(c) != 0;
  });
}

}  // namespace

std::string withSaveExtension(const std::string& path, const std::vector<std::string>& extensions) {
  const auto slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // A leading dot names a hidden file, not an extension: ".report" still gets one.
  const auto dot = name.rfind('.');
  if (name.empty() || (dot != std::string::npos && dot > 0 && dot + 1 < name.size())) return path;
  std::string extension = "pdf";
  if (auto found = std::find_if(extensions.begin(), extensions.end(), isPlainWord);
      found != extensions.end()) {
    extension = *found;
  }
  // "report." already has its dot.
  return path + (name.back() == '.' && name.size() > 1 ? "" : ".") + extension;
}

}  // namespace pv::platform
