/*
 * Turns a process's command line into files: arguments that are UTF-8 are kept, the first pack
 * among them is singled out, and each is made absolute against a working directory. That directory
 * is a parameter of startFiles, so arguments sent by another process resolve against that
 * process's folder. Nothing here checks that a file exists.
 */
#include "app/start/Arguments.h"

#include "platform/Utf8.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace tarn {

std::vector<std::string> startArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv != nullptr; ++i)
        if (argv[i] != nullptr && korvex::platform::utf8CodePoints(argv[i]))
            arguments.emplace_back(argv[i]);
    return arguments;
}

std::optional<std::string> packArgument(const std::vector<std::string>& arguments)
{
    constexpr std::string_view extension = ".ferrowpack";
    for (const auto& argument : arguments) {
        const auto cut = argument.find_last_of("/\\");
        const std::string_view name = cut == std::string::npos ? std::string_view(argument)
                                                               : std::string_view(argument).substr(cut + 1);
        // ".ferrowpack" alone is 11 characters and is passed over; "a.ferrowpack" is 12 and goes
        // on. The test also keeps the subtraction below from wrapping round.
        if (name.size() <= extension.size())
            continue;
        const auto tail = name.substr(name.size() - extension.size());
        bool same = true;
        for (std::size_t i = 0; i < extension.size() && same; ++i) {
            char c = tail[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == extension[i];
        }
        if (same)
            return argument;
    }
    return std::nullopt;
}

std::optional<juce::File> resolveArgument(const std::string& argument, const std::string& workingDirectory)
{
    if (argument.empty())
        return std::nullopt;
    std::string path = argument;
    if (argument.front() != '/') {
        if (workingDirectory.empty() || workingDirectory.front() != '/')
            return std::nullopt;
        path = workingDirectory + "/" + argument;
    }
    // Built whole here, so that JUCE neither takes a relative text from its own
    // working directory nor reads a leading "~" as the home folder.
    return juce::File(juce::String::fromUTF8(path.c_str()));
}

StartFiles startFiles(const std::vector<std::string>& arguments, const std::string& workingDirectory)
{
    StartFiles files;
    const auto pack = packArgument(arguments);
    if (pack)
        files.pack = resolveArgument(*pack, workingDirectory);
    bool packSeen = false;
    for (const auto& argument : arguments) {
        // Takes out one occurrence only: "a.ferrowpack b.wav a.ferrowpack" gives the pack a, and
        // the others b and a. The pack is left out of the others even when it did not resolve.
        if (pack && !packSeen && argument == *pack) {
            packSeen = true;
            continue;
        }
        if (auto file = resolveArgument(argument, workingDirectory))
            files.others.push_back(std::move(*file));
    }
    return files;
}

std::string workingDirectory()
{
    // With a null buffer and size 0 the C library allocates the text itself, so it must be freed
    // here once copied.
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr)
        return {};
    std::string text(here);
    std::free(here);
    return korvex::platform::utf8CodePoints(text) ? text : std::string();
}

} // namespace tarn
