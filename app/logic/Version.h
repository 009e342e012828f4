#pragma once

// The program's version: the project's one version number (CMake's
// PROJECT_VERSION), read by the window, the update check and new takes.

#ifndef FERROW_VERSION
#error "FERROW_VERSION is the project's version; the app_ui target defines it"
#endif

namespace tarn {

// "0.4.0": the application's version as JUCE reports it.
inline constexpr const char* kVersion = FERROW_VERSION;

// "v0.4.0": the version text the update check, new takes and packs carry.
inline constexpr const char* kVersionText = "v" FERROW_VERSION;

} // namespace tarn
