#pragma once

// A settings file that turns the automatic update check off, for tests that
// run the program as it starts for a user: the suite never reaches the network.

#include <filesystem>
#include <fstream>

namespace test {

inline void writeQuietSettings(const std::filesystem::path& dataFolder)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "settings.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                                  "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n</PROPERTIES>\n";
}

} // namespace test
