/*
 * Finds a picture by a linear scan of an extern table; the first entry with exactly that name
 * wins, and no picture text is copied.
 */
#include "scene/MicPictures.h"

namespace tarn::placement {

extern const MicPictureFile kMicPictureFiles[];
extern const std::size_t kMicPictureFilesCount;

std::span<const MicPictureFile> micPictureFiles() { return {kMicPictureFiles, kMicPictureFilesCount}; }

std::string_view micPicture(std::string_view name)
{
    for (const MicPictureFile& file : micPictureFiles())
        if (file.name == name)
            return file.text;
    return {};
}

} // namespace tarn::placement
