/*
 * Finds the microphone picture that belongs to a model name and writes pictures as placed,
 * coloured SVG. The table is built once from constant rows and only read afterwards, so the
 * lookups can hand out pointers to its rows. A name goes through micKindOf, then findMicLook, then
 * falls back to the stock row of its kind. For drawing, a picture is handled as text: placedIcon
 * opens a "g" start tag, and inlineIcon continues it with the picture's root attributes, cuts the
 * elements that carry an id and replaces the colour last.
 */
#include "scene/MicLooks.h"

#include "scene/Html.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"
#include "scene/Geometry.h"
#include "scene/MicPictures.h"

#include <array>
#include <initializer_list>

namespace tarn::placement {

namespace {

// The constant form of a MicLook. Rows are initialised by position, so the field order here must
// match the columns of the table. The text fields view string literals, which makeTable can pass
// on as views without owning them.
struct Row
{
    std::string_view id;
    std::string_view name;
    std::array<std::string_view, 3> aliases; // unused places empty
    Address address;
    // Two swapped values would still compile. In the "sm57" row, 157 mm at 2.093 mm per unit spans
    // about 75 picture units, and the 10 mm from capsule to tip is about 4.8 units, which added to
    // capsuleY 85.2 gives 90. The "sm58" row also arrives at 90, from 24 / 2.16 + 78.9.
    float lengthMm, headMm, bodyMm, capsuleToTipMm, mmPerUnit, capsuleX, capsuleY, aimLength;
};

// Sizes in mm; capsule point and aim length in picture units. The 57 known
// models in search order, then the three stock rows.
const Row kRows[] = {
    {"sm57", "Shure SM57", {}, Address::end, 157.0f, 32.0f, 32.0f, 10.0f, 2.093f, 18.0f, 85.2f, 0.0f},
    {"sm58", "Shure SM58", {}, Address::end, 162.0f, 51.0f, 51.0f, 24.0f, 2.16f, 18.0f, 78.9f, 0.0f},
    {"sm7b", "Shure SM7B", {}, Address::end, 197.1f, 62.5f, 62.5f, 40.0f, 2.627f, 18.0f, 74.8f, 0.0f},
    {"beta52a", "Shure Beta 52A", {}, Address::end, 113.0f, 68.0f, 68.0f, 22.0f, 2.345f, 20.1f, 80.6f, 0.0f},
    {"ksm313", "Shure KSM313", {"Shure KSM313/NE"}, Address::side, 135.0f, 43.0f, 43.0f, 29.0f, 1.8f, 18.0f, 73.9f, 16.9f},
    {"md421", "Sennheiser MD421", {"Sennheiser MD421-II"}, Address::end, 215.0f, 49.0f, 46.0f, 26.0f, 2.867f, 18.0f, 80.9f, 0.0f},
    {"e906", "Sennheiser e906", {}, Address::side, 134.0f, 55.0f, 34.0f, 33.0f, 1.897f, 21.4f, 72.6f, 11.4f},
    {"e609", "Sennheiser e609", {"Sennheiser e609 silver"}, Address::side, 134.0f, 55.0f, 34.0f, 33.0f, 1.897f, 21.4f, 72.6f, 11.4f},
    {"e845", "Sennheiser e845", {}, Address::end, 185.0f, 46.0f, 46.0f, 22.0f, 2.467f, 18.0f, 81.1f, 0.0f},
    {"c414", "AKG C414", {"AKG C414 XLS", "AKG C414 XLII"}, Address::side, 160.0f, 50.0f, 38.0f, 30.0f, 2.133f, 18.0f, 75.9f, 13.1f},
    {"c451b", "AKG C451B", {}, Address::end, 160.0f, 19.0f, 19.0f, 5.0f, 2.133f, 18.0f, 87.7f, 0.0f},
    {"d112", "AKG D112", {"AKG D112 MKII"}, Address::end, 115.0f, 70.0f, 70.0f, 32.0f, 2.448f, 20.1f, 76.9f, 0.0f},
    {"u47fet", "Neumann U47 FET", {"u47"}, Address::side, 160.0f, 63.0f, 63.0f, 42.0f, 2.573f, 18.0f, 73.7f, 17.4f},
    {"u87", "Neumann U87 Ai", {}, Address::side, 200.0f, 56.0f, 56.0f, 36.0f, 2.667f, 18.0f, 76.5f, 12.2f},
    {"tlm103", "Neumann TLM103", {}, Address::side, 132.0f, 60.0f, 60.0f, 30.0f, 1.966f, 18.0f, 74.7f, 14.8f},
    {"km184", "Neumann KM184", {}, Address::end, 107.0f, 22.0f, 22.0f, 4.0f, 1.427f, 18.0f, 87.2f, 0.0f},
    {"m160", "Beyerdynamic M160", {}, Address::end, 156.0f, 38.0f, 38.0f, 18.0f, 2.08f, 18.0f, 81.3f, 0.0f},
    {"m201", "Beyerdynamic M201 TG", {}, Address::end, 160.0f, 24.0f, 24.0f, 8.0f, 2.133f, 18.0f, 86.2f, 0.0f},
    {"r121", "Royer R-121", {"ribbon"}, Address::side, 158.0f, 25.0f, 25.0f, 38.0f, 2.107f, 19.4f, 72.0f, 10.0f},
    {"i5", "Audix i5", {}, Address::end, 141.5f, 37.5f, 37.5f, 12.0f, 1.887f, 18.0f, 83.6f, 0.0f},
    {"d6", "Audix D6", {}, Address::end, 117.0f, 51.0f, 51.0f, 18.0f, 1.759f, 18.0f, 79.8f, 0.0f},
    {"re20", "Electro-Voice RE20", {}, Address::end, 216.7f, 54.4f, 54.4f, 32.0f, 2.889f, 18.0f, 78.9f, 0.0f},
    {"re27", "Electro-Voice RE27N/D", {}, Address::end, 216.7f, 54.4f, 54.4f, 32.0f, 2.889f, 18.0f, 78.9f, 0.0f},
    {"pr40", "Heil PR40", {}, Address::end, 170.0f, 52.0f, 52.0f, 24.0f, 2.267f, 18.0f, 79.4f, 0.0f},
    {"u47tube", "Telefunken U47", {}, Address::side, 240.0f, 60.0f, 60.0f, 42.0f, 3.2f, 18.0f, 76.9f, 14.8f},
    {"e22s", "Josephson E22s", {}, Address::side, 190.0f, 30.0f, 21.0f, 15.0f, 2.533f, 19.2f, 84.1f, 7.1f},
    {"md1b", "Groove Tubes MD1b FET", {}, Address::side, 191.0f, 51.0f, 51.0f, 42.0f, 2.547f, 18.0f, 73.5f, 13.9f},
    {"r10", "Royer R-10", {}, Address::side, 155.0f, 25.4f, 25.4f, 34.0f, 2.067f, 18.0f, 73.5f, 11.6f},
    {"pr30", "Heil PR30", {}, Address::end, 165.0f, 44.5f, 44.5f, 16.0f, 2.2f, 18.0f, 82.7f, 0.0f},
    {"md441", "Sennheiser MD441", {"Sennheiser MD441-U"}, Address::end, 270.0f, 36.0f, 33.0f, 18.0f, 3.6f, 18.0f, 85.0f, 0.0f},
    {"m88tg", "Beyerdynamic M88 TG", {}, Address::end, 160.0f, 48.5f, 48.5f, 10.0f, 2.133f, 18.0f, 85.3f, 0.0f},
    {"coles4038", "Coles 4038", {}, Address::side, 197.0f, 83.0f, 61.0f, 62.0f, 2.862f, 18.0f, 68.3f, 16.2f},
    {"u67", "Neumann U67", {}, Address::side, 200.0f, 56.0f, 56.0f, 36.0f, 2.667f, 18.0f, 76.5f, 12.2f},
    {"d12", "AKG D12", {}, Address::end, 142.0f, 54.0f, 54.0f, 14.0f, 2.517f, 21.0f, 84.4f, 0.0f},
    {"e602", "Sennheiser e602-II", {}, Address::end, 153.0f, 60.0f, 60.0f, 16.0f, 2.069f, 18.0f, 82.3f, 0.0f},
    {"c12", "AKG C12", {}, Address::side, 255.0f, 43.0f, 43.0f, 32.0f, 3.4f, 18.0f, 80.6f, 11.8f},
    {"elam251", "Telefunken ELA M 251", {"Telefunken ELA M 251E", "Telefunken ELA M 251T"}, Address::side, 216.0f, 50.0f, 50.0f, 32.0f, 2.88f, 18.0f, 78.9f, 14.3f},
    {"c800g", "Sony C-800G", {}, Address::side, 191.0f, 57.0f, 57.0f, 33.0f, 2.547f, 18.0f, 77.0f, 16.7f},
    {"at4040", "Audio-Technica AT4040", {}, Address::side, 170.0f, 53.4f, 53.4f, 31.0f, 2.267f, 18.0f, 76.3f, 17.3f},
    {"nt1", "Rode NT1 5th Generation", {"Rode NT1 5th Gen"}, Address::side, 189.0f, 52.0f, 52.0f, 35.0f, 2.52f, 18.0f, 76.1f, 16.0f},
    {"sm81", "Shure SM81", {"Shure SM81-LC"}, Address::end, 212.0f, 23.5f, 23.5f, 6.0f, 2.827f, 18.0f, 87.9f, 0.0f},
    {"nt5", "Rode NT5", {}, Address::end, 118.0f, 20.0f, 20.0f, 4.0f, 1.573f, 18.0f, 87.5f, 0.0f},
    {"cmc6mk4", "Schoeps CMC 6 MK 4", {"Schoeps CMC 6 + MK 4", "Schoeps CMC 64"}, Address::end, 138.0f, 20.0f, 20.0f, 5.0f, 1.84f, 18.0f, 87.3f, 0.0f},
    {"dpa4011", "DPA 4011", {"DPA 4011A"}, Address::end, 170.0f, 19.0f, 19.0f, 5.0f, 2.267f, 18.0f, 87.8f, 0.0f},
    {"at4041", "Audio-Technica AT4041", {}, Address::end, 159.5f, 21.0f, 21.0f, 5.0f, 2.127f, 18.0f, 87.6f, 0.0f},
    {"c42", "Josephson C42", {}, Address::end, 98.0f, 21.0f, 21.0f, 4.0f, 1.307f, 18.0f, 86.9f, 0.0f},
    {"km84", "Neumann KM84", {"Neumann KM84i"}, Address::end, 100.0f, 21.0f, 21.0f, 5.0f, 1.333f, 18.0f, 86.2f, 0.0f},
    {"beta58a", "Shure Beta 58A", {}, Address::end, 160.0f, 50.0f, 50.0f, 22.0f, 2.133f, 18.0f, 79.7f, 0.0f},
    {"e835", "Sennheiser e835", {}, Address::end, 180.0f, 48.0f, 48.0f, 21.0f, 2.4f, 18.0f, 81.2f, 0.0f},
    {"e935", "Sennheiser e935", {}, Address::end, 180.0f, 47.0f, 47.0f, 20.0f, 2.4f, 18.0f, 81.7f, 0.0f},
    {"e945", "Sennheiser e945", {}, Address::end, 186.0f, 47.0f, 47.0f, 20.0f, 2.48f, 18.0f, 81.9f, 0.0f},
    {"beta87a", "Shure Beta 87A", {}, Address::end, 192.0f, 51.0f, 51.0f, 14.0f, 2.56f, 18.0f, 84.5f, 0.0f},
    {"kms105", "Neumann KMS 105", {}, Address::end, 180.0f, 48.0f, 48.0f, 13.0f, 2.4f, 18.0f, 84.6f, 0.0f},
    {"ksm9", "Shure KSM9", {"Shure KSM9/SL", "Shure KSM9/CG"}, Address::end, 191.0f, 49.0f, 49.0f, 16.0f, 2.547f, 18.0f, 83.7f, 0.0f},
    {"om7", "Audix OM7", {}, Address::end, 176.0f, 53.0f, 53.0f, 9.0f, 2.347f, 18.0f, 86.2f, 0.0f},
    {"m80", "Telefunken M80", {}, Address::end, 184.0f, 48.0f, 48.0f, 11.0f, 2.453f, 18.0f, 85.5f, 0.0f},
    {"d5", "AKG D5", {}, Address::end, 185.0f, 51.0f, 51.0f, 22.0f, 2.467f, 18.0f, 81.1f, 0.0f},
    {"generic-dynamic", "Dynamic microphone", {}, Address::end, 150.0f, 36.0f, 36.0f, 12.0f, 2.0f, 18.0f, 84.0f, 0.0f},
    {"generic-condenser", "Condenser microphone", {}, Address::side, 180.0f, 54.0f, 54.0f, 30.0f, 2.4f, 18.0f, 77.5f, 16.8f},
    {"generic-ribbon", "Ribbon microphone", {}, Address::side, 150.0f, 44.0f, 27.0f, 39.5f, 2.0f, 18.0f, 70.2f, 12.2f},
};

// Pictures: "<id>.svg" serves both side and card; a row with two views has
// "<id>-side.svg" and "<id>-face.svg".
std::vector<MicLook> makeTable()
{
    std::vector<MicLook> table;
    table.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        MicLook look;
        look.id = row.id;
        look.name = row.name;
        // Padding is left out here, so the alias loop in findMicLook sees real names only.
        for (const std::string_view alias : row.aliases)
            if (!alias.empty())
                look.aliases.push_back(alias);
        look.address = row.address;
        look.lengthMm = row.lengthMm;
        look.headMm = row.headMm;
        look.bodyMm = row.bodyMm;
        look.capsuleToTipMm = row.capsuleToTipMm;
        look.mmPerUnit = row.mmPerUnit;
        look.capsuleX = row.capsuleX;
        look.capsuleY = row.capsuleY;
        look.aimInPlane = true;
        look.aimLength = row.aimLength;
        const std::string id(row.id);
        // The looks keep views of the pictures, so the text behind the result of micPicture must
        // outlive the table.
        const std::string_view both = micPicture(id);
        // An empty result for the plain id selects the two-view names. If those are empty too,
        // inlineIcon later yields an empty group.
        look.sidePicture = both.empty() ? micPicture(id + "-side") : both;
        look.cardPicture = both.empty() ? micPicture(id + "-face") : both;
        table.push_back(std::move(look));
    }
    return table;
}

// Codes 9 to 13 include vertical tab and form feed, which isSpace below does not count as space.
bool isSkipped(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Changes A to Z only, whatever the locale; the bytes of UTF-8 sequences pass unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal once blanks and tab..CR are skipped and ASCII case is ignored, with at
// least one character compared.
bool sameModelName(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0, compared = 0;
    for (;;) {
        // Both sides skip before the end test, so trailing blanks do not matter and "SM 57 "
        // equals "sm57".
        while (i < a.size() && isSkipped(a[i]))
            ++i;
        while (j < b.size() && isSkipped(b[j]))
            ++j;
        // Both texts must run out together: "SM57" against "SM57A" stops here with one side left
        // and fails. The count keeps two blank texts from being equal, so a blank name matches no
        // row.
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size() && compared > 0;
        if (lowerAscii(a[i]) != lowerAscii(b[j]))
            return false;
        ++i;
        ++j;
        ++compared;
    }
}

// A case-sensitive substring search: the caller lowers the text first, so the words must be lower
// case. An empty word would match every text.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    for (const std::string_view w : words)
        if (text.find(w) != std::string_view::npos)
            return true;
    return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The "name" of the attribute whose "=" stands at `eq`: it starts after the last
// blank, tab, CR or LF before the "=".
std::string_view attributeName(std::string_view tag, std::size_t eq)
{
    // Walking back to the blank returns "data-id" whole, so it is not mistaken for "id". A blank
    // directly before the "=" gives an empty name.
    std::size_t start = eq;
    while (start > 0 && !isSpace(tag[start - 1]))
        --start;
    return tag.substr(start, eq - start);
}

// Both views point into the tag text and are valid only as long as that text lives.
struct Attribute
{
    std::string_view name;
    std::string_view value;
};

// The attributes of a start tag's text (after the element name).
std::vector<Attribute> attributesOf(std::string_view tag)
{
    std::vector<Attribute> attributes;
    std::size_t pos = 0;
    while (pos < tag.size()) {
        // The search resumes behind the last closing quote, so an "=" inside a quoted value is not
        // taken for another attribute.
        const std::size_t eq = tag.find('=', pos);
        // Here and below, an attribute without a complete quoted value ends the parse, and those
        // read so far are kept. The size test also guards the read of the quote character.
        if (eq == std::string_view::npos || eq + 1 >= tag.size())
            break;
        const char quote = tag[eq + 1];
        if (quote != '"' && quote != '\'')
            break;
        const std::size_t close = tag.find(quote, eq + 2);
        if (close == std::string_view::npos)
            break;
        // In width="36" the "=" is at 5 and the closing quote at 9, so the value is the 9 - 5 - 2
        // = 2 characters from 7 on.
        attributes.push_back({attributeName(tag, eq), tag.substr(eq + 2, close - eq - 2)});
        pos = close + 1;
    }
    return attributes;
}

// Where the start tag that opens at `lt` ends (its ">"), minding quoted values.
std::size_t tagEnd(std::string_view text, std::size_t lt)
{
    // The quote character that is open, or 0 outside a value. Inside a value, a ">" and the other
    // kind of quote are plain text.
    char quote = 0;
    for (std::size_t i = lt + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// The content with every element that carries an "id" cut out, from its "<"
// through the next "/>".
std::string withoutIdElements(std::string_view content)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t lt = content.find('<', pos);
        if (lt == std::string_view::npos) {
            out.append(content.substr(pos));
            break;
        }
        // Text in front of the tag is kept in either case; only the tag itself is judged below.
        out.append(content.substr(pos, lt - pos));
        const std::size_t end = tagEnd(content, lt);
        bool hasId = false;
        // End tags carry no attributes and a tag without its ">" cannot be parsed, so both are
        // copied through.
        if (end != std::string_view::npos && lt + 1 < content.size() && content[lt + 1] != '/')
            for (const Attribute& a : attributesOf(content.substr(lt + 1, end - lt - 1)))
                if (a.name == "id")
                    hasId = true;
        if (hasId) {
            // The cut fits elements that close themselves. When no "/>" follows, everything from
            // this tag on is dropped.
            const std::size_t close = content.find("/>", lt);
            if (close == std::string_view::npos)
                break;
            pos = close + 2;
        } else {
            const std::size_t next = end == std::string_view::npos ? content.size() : end + 1;
            out.append(content.substr(lt, next - lt));
            pos = next;
        }
    }
    return out;
}

} // namespace

std::span<const MicLook> knownMics()
{
    // Built on the first call, and once only even if several threads arrive together. The vector
    // is const, so pointers to its rows stay valid while the program runs.
    static const std::vector<MicLook> table = makeTable();
    return table;
}

const MicLook* stockLook(MicKind kind)
{
    const auto table = knownMics();
    // The stock rows follow the known ones directly, at indices 57, 58 and 59. Adding a known
    // model therefore means raising kKnownModelCount too, or these indices would point one row too
    // early.
    switch (kind) {
    case MicKind::dynamic: return &table[kKnownModelCount];
    case MicKind::condenser: return &table[kKnownModelCount + 1];
    case MicKind::ribbon: return &table[kKnownModelCount + 2];
    default: return nullptr;
    }
}

// Searches a lowered copy of the name for fragments, ribbon words first, so a name with words of
// both groups counts as ribbon. A name that is not blank and holds none of them counts as dynamic,
// so unknown is returned for blank names only.
MicKind micKindOf(std::string_view modelName)
{
    std::string lower;
    bool blank = true;
    for (const char c : modelName) {
        if (!isSpace(c))
            blank = false;
        lower += lowerAscii(c);
    }
    if (blank)
        return MicKind::unknown;
    if (containsAny(lower, {"r-121", "r121", "m160", "ksm313", "ribbon", "r-10", "r84"}))
        return MicKind::ribbon;
    if (containsAny(lower, {"u47", "u 47", "u87", "tlm", "km184", "c414", "c451", "e22", "md1b",
                            "condenser"}))
        return MicKind::condenser;
    return MicKind::dynamic;
}

const MicLook* findMicLook(std::string_view modelName)
{
    const auto table = knownMics();
    // The bound leaves out the stock rows, so "generic-dynamic" is not found by name. The first
    // match wins, which makes the row order matter, and an alias counts as much as a name: "u47"
    // gives the "u47fet" row and "ribbon" gives "r121".
    for (std::size_t i = 0; i < kKnownModelCount; ++i) {
        const MicLook& look = table[i];
        if (sameModelName(modelName, look.id) || sameModelName(modelName, look.name))
            return &look;
        for (const std::string_view alias : look.aliases)
            if (sameModelName(modelName, alias))
                return &look;
    }
    return nullptr;
}

// The kind settles only the blank name and the fallback; a row that is found wins whatever kind
// the name suggested. "Shure SM57 left" spells no row and holds no kind word, so it gets
// "generic-dynamic".
const MicLook* micLookFor(std::string_view modelName)
{
    const MicKind kind = micKindOf(modelName);
    if (kind == MicKind::unknown)
        return nullptr;
    if (const MicLook* look = findMicLook(modelName))
        return look;
    return stockLook(kind);
}

std::string shortModelName(std::string_view modelName)
{
    std::string_view name = modelName;
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name.empty())
        return {};
    // A maker of two words needs its own rule: "Groove Tubes MD1b FET" gives "MD1b FET", where the
    // cut at the first blank would leave "Tubes MD1b FET".
    constexpr std::string_view prefix = "Groove Tubes ";
    if (name.starts_with(prefix) && name.size() > prefix.size())
        return std::string(name.substr(prefix.size()));
    // Trailing blanks are gone by now, so something always follows this blank. "Beyerdynamic M88
    // TG" gives "M88 TG"; a single word is returned whole.
    const std::size_t blank = name.find(' ');
    if (blank != std::string_view::npos)
        return std::string(name.substr(blank + 1));
    return std::string(name);
}

std::string inlineIcon(std::string_view picture, std::string_view colour)
{
    const std::size_t open = picture.find("<svg");
    // The root tag is taken to end at the first ">", quoted or not, so its attribute values must
    // not contain one.
    const std::size_t startEnd = open == std::string_view::npos ? open : picture.find('>', open);
    const std::size_t close = picture.find("</svg>");
    // The lone ">" still completes the start tag that the caller has open, so the result is an
    // empty group and not broken markup. The last test also keeps the length close - startEnd - 1
    // from wrapping around.
    if (open == std::string_view::npos || startEnd == std::string_view::npos ||
        close == std::string_view::npos || close < startEnd)
        return ">";
    std::string out;
    for (const Attribute& a : attributesOf(picture.substr(open + 4, startEnd - open - 4))) {
        // These belong to an SVG root and not to a group. Other attributes, such as a fill, are
        // kept so that the drawing goes on inheriting them.
        if (a.name == "xmlns" || a.name == "viewBox" || a.name == "width" || a.name == "height" ||
            a.name.starts_with("data-"))
            continue;
        out += ' ';
        out += a.name;
        out += "=\"";
        out += a.value;
        out += '"';
    }
    out += '>';
    out += withoutIdElements(picture.substr(startEnd + 1, close - startEnd - 1));
    // Runs last, over root attributes and drawing alike. Only the exact spelling "#000000" is
    // recoloured; "#000" or "black" would stay as it is.
    return korvex::core::replaceAll(std::move(out), "#000000", colour);
}

// SVG applies the list to a point from right to left: the pivot moves to the origin, then come
// mirror, quarter turn, scale, angle and the move to (x, y). Another order would turn or mirror
// about a different point. Turns of zero and an unset mirror are left out, as they change nothing.
std::string poseTransform(const IconPose& pose)
{
    std::string t = "translate(" + korvex::core::numberText1(pose.x) + " " +
                    korvex::core::numberText1(pose.y) + ")";
    if (pose.angle != 0.0)
        t += " rotate(" + korvex::core::numberText1(pose.angle) + ")";
    t += " scale(" + korvex::core::numberText3(pose.scale) + ")";
    if (pose.turn != 0)
        t += " rotate(" + std::to_string(pose.turn) + ")";
    if (pose.mirror)
        t += " scale(-1 1)";
    t += " translate(" + korvex::core::numberText1(-pose.pivotX) + " " +
         korvex::core::numberText1(-pose.pivotY) + ")";
    return t;
}

std::string placedIcon(std::string_view picture, std::string_view colour, const IconPose& pose)
{
    // No ">" follows the transform, because inlineIcon adds the picture's own attributes there and
    // then closes the tag. A transform on the picture's root would make the attribute appear
    // twice.
    return "<g transform=\"" + poseTransform(pose) + "\"" + inlineIcon(picture, colour) + "</g>";
}

// Leaves the group open, so the caller appends the paths and the end tag. The scale must not be
// zero and must equal the one inside the transform text, because it serves only to correct the
// stroke.
std::string genericGroup(std::string_view transform, std::string_view colour, double scale)
{
    std::string out = "<g transform=\"";
    out += transform;
    out += "\" fill=\"";
    out += colour;
    out += "\" stroke=\"";
    out += colour;
    // Dividing cancels the group's scaling: at 1.05 the width is written as about 1.24 units and
    // drawn as 1.3.
    out += "\" stroke-width=\"" + korvex::core::numberText1(1.3 / scale) +
           "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">";
    return out;
}

std::string genericMicPath()
{
    // The front lies at the origin and the cable stub ends at x = -93, so a transform places the
    // microphone by its front. Both paths set their own fill and inherit the stroke from the group
    // that genericGroup opens.
    return "<path d=\"M-81 0H-93\" fill=\"none\"/>"
           "<path d=\"M-81 -5H-74L-23 -8.3H-19V-7H-3Q0 -7 0 -4V4Q0 7 -3 7H-19V8.3H-23L-74 5.2V5H-81Z\" "
           "fill=\"#1b1b22\" fill-opacity=\"0.6\" stroke-dasharray=\"4 3\"/>";
}

std::string micIconSvg(const MicLook* look, std::string_view colour)
{
    // Normalised once here, so both branches write a plain six-digit colour into their attributes.
    const std::string c = report::detail::colourOf(colour);
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 110 40\" aria-hidden=\"true\">";
    if (look != nullptr) {
        // Lays the upright 36 x 96 picture on its side, its centre (18, 48) on the centre (55, 20)
        // of the view box. The scale makes the 36 units 38 high and the 96 units about 101 wide,
        // which fits 110 x 40. The picture point (18, 90) becomes (0, 42) from the pivot, (42, 0)
        // after the turn, and lands near (99.3, 20), so the tip points right.
        IconPose pose;
        pose.x = 55;
        pose.y = 20;
        pose.scale = 38.0 / 36.0;
        pose.turn = -90;
        pose.pivotX = 18;
        pose.pivotY = 48;
        out += placedIcon(look->cardPicture, c, pose);
    } else {
        // The front lands at x = 104 and the end of the stub at 104 - 93 * 1.05 = 6.35, both
        // inside the view box. The scale appears in the text and as a number, and the two must be
        // changed together.
        out += genericGroup("translate(104 20) scale(1.05 1.05)", c, 1.05) + genericMicPath() + "</g>";
    }
    out += "</svg>\n";
    return out;
}

} // namespace tarn::placement
