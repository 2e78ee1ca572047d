#pragma once

#include <string>
#include <string_view>

#include "pv/version.h"

namespace pv::app {

// Fixed at build time: they describe the application to the window, the settings store and the
// updater.
inline constexpr std::string_view kProductName = "Parvelo PDF";
inline constexpr std::string_view kVersion = pv::kVersion;
inline constexpr std::string_view kIdentifier = "com.parvelo.pdf";
inline constexpr std::string_view kDescription = "Parvelo PDF - native desktop PDF toolkit";
inline constexpr std::string_view kSourceRevision = "3e78343";
inline constexpr std::string_view kBuildDate = "2026-10-28";

// "v1.2.8 · 3e78343 (2026-10-28)".
std::string buildLabel();

}  // namespace pv::app
