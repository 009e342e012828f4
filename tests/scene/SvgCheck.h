#pragma once

// Strict checks of a placement figure's bytes, shared by the figure tests.

#include <string>

namespace scenetest {

// Empty when the text is a well-formed figure of the fixed form; else what is wrong.
std::string figureProblems(const std::string& svg);

// Empty when the text parses as strict XML; else the parser's message.
std::string xmlProblems(const std::string& text);

} // namespace scenetest
