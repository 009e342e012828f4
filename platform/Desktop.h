#pragma once

#include <string>
#include <system_error>

namespace korvex::platform {

// Hands a link, a file or a folder to the desktop ("xdg-open"), which opens it
// in the user's browser or file manager. The target reaches xdg-open as its one
// argument, never through a shell, so no character of it is interpreted.
// Returns at once; the child is reaped in the background. An error when
// xdg-open cannot be started (ENOENT when it is not installed).
std::error_code openInDesktop(const std::string& target);

// Whether openInDesktop failed for want of xdg-open itself, not of the target.
bool noDesktopOpener(std::error_code error) noexcept;

} // namespace korvex::platform
