/*
 * Builds the pieces of exported file names and settles clashes between them. A stem joins the
 * author's code and the cab word, while channelTokens gives each channel a token and keeps beside
 * it, at the same index, the facts that could tell it from an equal one. uniqueNames compares
 * tokens by folded key, adds those facts to the clashing ones and counts where they do not
 * suffice. A channel that yields no words is named by its position, so its token is never empty.
 */
#include "export/Names.h"

#include "export/Fold.h"
#include "scene/ZoneWords.h"
#include "kit/core/Text.h"
#include "scene/Scene.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace tarn::exportplan {

namespace {

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr std::size_t kCodeBytes = 8;

std::string micToken(std::size_t index) { return std::string("mic").append(std::to_string(index + 1)); }

} // namespace

std::string initials(std::string_view author)
{
    std::string kept;
    bool wordStart = true;
    for (const char c : author) {
        if (c == '\t' || c == ' ' || c == '-' || c == '_') {
            wordStart = true;
            continue;
        }
        if (wordStart && isAlnum(c) && kept.size() < kCodeBytes)
            kept += upperAscii(c);
        // Cleared even when the character was refused, so a word has one chance: "blue (room two"
        // gives "BT", because the bracket uses up the second word.
        wordStart = false;
    }
    return kept;
}

std::string codeOf(std::string_view text) { return detail::keptBytes(text, kCodeBytes, isAlnum); }

std::string cabWord(const NameParts& parts) { return cabWord(parts.cabName, parts.cabModel); }

std::string stem(const NameParts& parts)
{
    // A stored code wins even when no letter or digit of it survives; the stem is then the cab
    // word alone, and the author's initials are not tried.
    const std::string code = parts.exportCode ? codeOf(*parts.exportCode) : codeOf(initials(parts.author));
    const std::string cab = cabWord(parts);
    return code.empty() ? cab : code + "-" + cab;
}

std::string channelStem(const NameParts& parts, std::size_t index)
{
    const auto& tokens = parts.names.tokens;
    return stem(parts) + "-" + (index < tokens.size() ? tokens[index] : micToken(index));
}

std::string mixToken(const NameParts&) { return "MIX"; }

std::string mixStem(const NameParts& parts) { return stem(parts) + "-" + mixToken(parts); }

std::string freeToken(std::string_view text)
{
    const std::string token = korvex::core::sanitizeToken(text);
    return std::string(korvex::core::cutBytes(token, kTokenBytes));
}

std::string modelToken(std::string_view modelName)
{
    std::string_view name = detail::trimControl(modelName);
    // Trimming has to come first, or a leading blank would be the one found here and the maker's
    // word would stay. A name of one word has no blank and is kept whole.
    const auto blank = name.find_first_of(" \t");
    if (blank != std::string_view::npos)
        name.remove_prefix(blank + 1);
    return freeToken(name);
}

std::string zoneToken(std::string_view zoneWord)
{
    std::string_view word = detail::trimControl(zoneWord);
    // The match is exact and includes the blank, so a zone called just "Center" keeps its word.
    if (word.starts_with("Center "))
        word.remove_prefix(7);
    std::string joined;
    bool wordStart = true;
    for (const char c : korvex::core::sanitizeName(word)) {
        if (static_cast<unsigned char>(c) <= 0x20) {
            wordStart = true;
            continue;
        }
        // Only an ASCII letter at the start of a word is raised; the rest of the word keeps its
        // case, and the blanks are dropped.
        joined += wordStart ? upperAscii(c) : c;
        wordStart = false;
    }
    return joined;
}

std::string channelToken(const tarn::library::TakeChannel& channel, std::string_view modelName,
                         double speakerSizeInches, bool inchesByDefault, std::size_t index)
{
    if (channel.slot) {
        const ZoneWords words = zoneWords(channel, modelName, speakerSizeInches, inchesByDefault);
        std::string token = modelToken(words.model);
        // The fallback is set before slot and zone are added, so a nameless microphone at index 0
        // begins with "mic1" and not with a bare "-".
        if (token.empty())
            token = micToken(index);
        if (const std::string slot = placement::slotToken(words); !slot.empty())
            token.append("-").append(slot);
        if (words.place == "grille") {
            if (const std::string zone = zoneToken(words.zone); !zone.empty())
                token.append("-").append(zone);
        }
        return token;
    }
    // An imported IR. A model name that leaves no token counts as none.
    if (std::string token = modelToken(modelName); !token.empty())
        return token;
    std::string_view source = channel.sourceFileName ? std::string_view(*channel.sourceFileName) : "";
    // Just the last ending goes: "room.v2.wav" leaves "room.v2" to be made into a token.
    if (const auto dot = source.rfind('.'); dot != std::string_view::npos)
        source = source.substr(0, dot);
    std::string token = freeToken(source);
    return token.empty() ? micToken(index) : token;
}

Names channelTokens(const std::vector<tarn::library::TakeChannel>& channels, const ModelNameOf& modelNameOf,
                    double speakerSizeInches, bool inchesByDefault, std::int32_t takeNumber)
{
    Names names;
    names.tokens.reserve(channels.size());
    names.parts.reserve(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const auto& channel = channels[i];
        // Calling an empty std::function would throw, so without one the name is left empty.
        const std::string model = modelNameOf ? modelNameOf(channel.setup.micModel) : std::string();
        names.tokens.push_back(channelToken(channel, model, speakerSizeInches, inchesByDefault, i));
        // Unstated values become -1.0, which anglePart leaves out, while it writes a stated 0.
        names.parts.push_back({channel.setup.aimDeg.value_or(-1.0), channel.setup.angleDeg.value_or(-1.0),
                               takeNumber});
    }
    return names;
}

std::string aimPart(const NamePart& part)
{
    // The text is compared, not the number, so an aim so small that it prints as "0" also counts
    // as on-axis.
    const std::string tenths = tenthsText(part.aimDeg < 0.0 ? 0.0 : part.aimDeg);
    return tenths == "0" ? std::string() : std::string("off") + tenths;
}

std::string anglePart(const NamePart& part)
{
    return part.angleDeg < 0.0 ? std::string() : std::string("@").append(tenthsText(part.angleDeg));
}

std::string takePart(const NamePart& part)
{
    if (part.takeNumber <= 0)
        return {};
    return (part.takeNumber < 10 ? "t0" : "t") + std::to_string(part.takeNumber);
}

std::vector<std::string> uniqueNames(const std::vector<std::string>& names, const std::vector<NamePart>& parts,
                                     const std::vector<std::string>& taken)
{
    // One index addresses all, partOf, keys and w alike: the taken names come first, and names[j]
    // sits at taken.size() + j. Taken names keep the default part, whose three texts are empty, so
    // the passes below never extend them.
    std::vector<std::string> all = taken;
    all.insert(all.end(), names.begin(), names.end());
    std::vector<NamePart> partOf(all.size());
    for (std::size_t j = 0; j < names.size() && j < parts.size(); ++j)
        partOf[taken.size() + j] = parts[j];
    std::vector<std::string> keys;
    keys.reserve(all.size());
    for (const auto& name : all)
        keys.push_back(foldName(name));

    // Clashing groups in the byte order of their keys, members in index order.
    std::map<std::string_view, std::vector<std::size_t>> byKey;
    // The map holds views into keys, so keys must stay unchanged while it is in use.
    for (std::size_t i = 0; i < all.size(); ++i)
        byKey[keys[i]].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [key, members] : byKey) {
        if (members.size() > 1)
            groups.push_back(std::move(members));
    }
    if (groups.empty())
        return names;

    std::vector<std::string> w = all;
    // Each pass tries one fact on the groups that still clash. Three tokens "M" with aims 0, 30
    // and 30 split: the first stays "M" and is settled, while the other two gain the same "off"
    // text and go on to the angle together.
    for (const auto partText : {aimPart, anglePart, takePart}) {
        std::vector<std::vector<std::size_t>> next;
        for (auto& group : groups) {
            std::vector<std::string> texts;
            texts.reserve(group.size());
            for (const std::size_t i : group)
                texts.push_back(partText(partOf[i]));
            // A fact that all members share tells nothing apart, so it is not written and the
            // group moves on whole.
            if (std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return t == texts[0]; })) {
                next.push_back(std::move(group));
                continue;
            }
            std::map<std::string, std::vector<std::size_t>> byText;
            for (std::size_t k = 0; k < group.size(); ++k) {
                if (!texts[k].empty())
                    w[group[k]].append("-").append(texts[k]);
                byText[texts[k]].push_back(group[k]);
            }
            for (auto& [text, members] : byText) {
                if (members.size() > 1)
                    next.push_back(std::move(members));
            }
        }
        groups = std::move(next);
    }
    for (const auto& group : groups) {
        // The first member keeps its name and the second gets "-2". Members are in index order, so
        // if a taken name is in the group, it is the first.
        for (std::size_t k = 1; k < group.size(); ++k)
            w[group[k]].append("-").append(std::to_string(k + 1));
    }

    // A changed name may now meet a name that was never changed, or another
    // changed one: count on until its key is new.
    std::unordered_set<std::string> seen;
    // Unchanged names claim their keys before any changed one is tried. From "M", "M" and "M-2"
    // the count makes a second "M-2"; the original keeps it, and the counted name becomes "M-2-2".
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (w[i] == all[i])
            seen.insert(keys[i]);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (w[i] == all[i])
            continue;
        const std::string base = w[i];
        std::string key = foldName(w[i]);
        // Counting starts from the same base each time, so the numbers do not pile up, and it ends
        // because seen is finite.
        for (int n = 2; seen.contains(key); ++n) {
            w[i] = base + "-" + std::to_string(n);
            key = foldName(w[i]);
        }
        seen.insert(std::move(key));
    }
    return {w.begin() + static_cast<std::ptrdiff_t>(taken.size()), w.end()};
}

} // namespace tarn::exportplan
