#pragma once

// The name a take's clone starts with.

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

// The pattern with every "{n}" replaced by the number text, then every
// "{name}" by the name; what the name brings in is never replaced again.
std::string fillCopyName(const std::string& pattern, const std::string& name, const std::string& number);

// The default name of the clone of take number `number`: the source name
// trimmed of blanks and tabs (the import word for an unnamed IR import) in
// the named pattern, else the unnamed pattern. A result longer than 200 code
// points has its name part cut, and trailing blanks with it, to fit.
std::string cloneName(const std::optional<std::string>& source, bool irImport, std::int64_t number,
                      const std::string& namedPattern, const std::string& unnamedPattern,
                      const std::string& importWord);

} // namespace tarn
