// Writes every place-card icon and every side picture of the known microphones
// as SVG files into a folder, with one contact sheet of all of them, so that
// the artwork can be looked at. Usage: scene_icon_sheet <folder>

#include "scene/Geometry.h"
#include "scene/MicLooks.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// A failed open leaves the stream in its fail state and the insertion then does nothing, so the
// one test at the end covers both. Binary mode keeps the line ends as they are in the text.
bool writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The side picture drawn upright at three times its size, on a dark ground.
std::string sideSheet(const tarn::placement::MicLook& look, const std::string& colour)
{
    // The pivot is the middle of the 36 by 96 picture, and it lands on (54, 144), the middle of
    // the 108 by 288 ground.
    tarn::placement::IconPose pose;
    pose.x = 54;
    pose.y = 144;
    pose.scale = 3;
    pose.pivotX = 18;
    pose.pivotY = 48;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 108 288\" width=\"108\" height=\"288\">"
           "<rect width=\"108\" height=\"288\" fill=\"#1b1d23\"/>" +
           tarn::placement::placedIcon(look.sidePicture, colour, pose) + "</svg>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: scene_icon_sheet <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // With an error code this call does not throw for a folder it can't create; the failure shows
    // up in the writes below.
    std::filesystem::create_directories(folder, ec);
    const std::string colour = "#ff8a3d";
    const auto mics = tarn::placement::knownMics();
    const int columns = 6;
    // Rounds up with one extra cell for the generic icon: 60 microphones give 66 / 6 = 11 rows,
    // and the icon with index 60 starts the last one.
    const int rows = static_cast<int>((mics.size() + columns) / columns);
    std::string sheet = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                        std::to_string(columns * 150) + " " + std::to_string(rows * 200) +
                        "\"><rect width=\"100%\" height=\"100%\" fill=\"#1b1d23\"/>";
    int index = 0;
    bool ok = true;
    const auto add = [&](const std::string& name, const std::string& card, const std::string& side) {
        // The write stands before "&& ok" so that an earlier failure does not skip the later
        // files.
        ok = writeFile(folder / ("card-" + name + ".svg"), card) && ok;
        if (!side.empty())
            ok = writeFile(folder / ("side-" + name + ".svg"), side) && ok;
        const int x = (index % columns) * 150;
        const int y = (index / columns) * 200;
        // Cuts off the leading "<svg" and the final newline, so that the card's own attributes
        // follow the position and size set here.
        sheet += "<svg x=\"" + std::to_string(x + 20) + "\" y=\"" + std::to_string(y + 10) +
                 "\" width=\"110\" height=\"40\"" + card.substr(4, card.size() - 5);
        // The side picture is taken from the end of its opening tag, because its own width and
        // height would repeat the attributes given here. The viewBox shrinks 108 by 288 to 36 by
        // 96.
        if (!side.empty())
            sheet += "<svg x=\"" + std::to_string(x + 57) + "\" y=\"" + std::to_string(y + 56) +
                     "\" width=\"36\" height=\"96\" viewBox=\"0 0 108 288\"" +
                     side.substr(side.find('>', 4) - 0, side.size() - side.find('>', 4) - 1);
        sheet += "<text x=\"" + std::to_string(x + 75) + "\" y=\"" + std::to_string(y + 180) +
                 "\" fill=\"#e6e6ea\" font-size=\"12\" font-family=\"sans-serif\" text-anchor=\"middle\">" +
                 name + "</text>";
        ++index;
    };
    for (const auto& look : mics)
        add(std::string(look.id), tarn::placement::micIconSvg(&look, colour), sideSheet(look, colour));
    // Without a look there is no side picture, and the empty text keeps its file and its cell part
    // from being written.
    add("generic", tarn::placement::micIconSvg(nullptr, colour), {});
    sheet += "</svg>\n";
    ok = writeFile(folder / "all.svg", sheet) && ok;
    if (!ok) {
        std::cerr << "scene_icon_sheet: could not write into " << folder << "\n";
        return 1;
    }
    std::cout << index << " icons written to " << folder << "\n";
    return 0;
}
