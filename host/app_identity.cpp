/*
 * Joins version, source revision and build date into one line of text.
 */
#include "app_identity.h"

namespace pv::app {

std::string buildLabel() {
  std::string label = "v";
  label += kVersion;
  label += " \u00b7 ";
  label += kSourceRevision;
  label += " (";
  label += kBuildDate;
  label += ")";
  return label;
}

}  // namespace pv::app
