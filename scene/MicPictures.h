#pragma once

// The microphone pictures, SVG files compiled into the program.

#include <cstddef>
#include <span>
#include <string_view>

namespace tarn::placement {

struct MicPictureFile
{
    std::string_view name; // file name without ".svg"
    std::string_view text;
};

std::span<const MicPictureFile> micPictureFiles();

// The picture of that file name, or an empty text.
std::string_view micPicture(std::string_view name);

} // namespace tarn::placement
