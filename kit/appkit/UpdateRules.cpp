/*
 * Reads the replies of an update check and decides what follows from them: which version is newer,
 * which link and notes may be shown, when the next check is due. readRelease passes the body
 * through JsonReader, a single forward pass, and fills a Release once its required members have
 * passed. isStrictVersion is the gate in front of the lenient parseVersion, and newerThan and
 * newestTag build on both. siteRuleHost extracts the host that linkOnHost can then compare.
 * Refusal is a return value (an empty optional, false, -1 or a default Release), and nothing is
 * remembered between calls.
 */
#include "kit/appkit/UpdateRules.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <limits>

namespace korvex::appkit {

namespace {

using platform::appendUtf8;
using platform::utf8At;

// Plain comparisons do not depend on the locale, and a byte above 0x7F, negative where char is
// signed, simply falls outside the ranges.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || isDigit(c); }

// ------------------------------------------------------------------- JSON

class JsonReader {
public:
    // Only a view is held, so the text must outlive the reader; the members it returns own copies
    // of their strings.
    explicit JsonReader(std::string_view text)
        : s(text)
    {
    }

    // Works once per reader, because the position is never set back. A refusal discards the
    // members read so far.
    std::optional<std::vector<JsonMember>> object()
    {
        skipBlanks();
        if (!take('{'))
            return std::nullopt;
        std::vector<JsonMember> members;
        skipBlanks();
        if (!take('}')) {
            for (;;) {
                skipBlanks();
                // After a comma the loop comes back here and insists on a quote, so a trailing
                // comma is refused. The count is tested before a further member is read: 32
                // members followed by a closing brace pass, a 33rd key refuses the whole object.
                if (!take('"') || members.size() == kMaxMembers)
                    return std::nullopt;
                JsonMember m;
                if (!string(m.key))
                    return std::nullopt;
                for (const auto& earlier : members)
                    if (earlier.key == m.key)
                        return std::nullopt;
                skipBlanks();
                if (!take(':'))
                    return std::nullopt;
                skipBlanks();
                if (!value(m))
                    return std::nullopt;
                members.push_back(std::move(m));
                skipBlanks();
                if (take(','))
                    continue;
                if (take('}'))
                    break;
                return std::nullopt;
            }
        }
        skipBlanks();
        // Anything but blanks behind the closing brace refuses the object, even a second valid
        // one.
        if (i != s.size())
            return std::nullopt;
        return members;
    }

private:
    static constexpr std::size_t kMaxMembers = 32;
    static constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t { 1 } << 53) - 1;

    bool atEnd() const { return i >= s.size(); }
    // Callers must rule out atEnd() first, as the index is not checked here.
    char peek() const { return s[i]; }

    bool take(char c)
    {
        if (atEnd() || s[i] != c)
            return false;
        ++i;
        return true;
    }

    bool takeWord(std::string_view word)
    {
        // Near the end substr gives a shorter piece, which then compares unequal. It cannot throw,
        // since the position never passes s.size().
        if (s.substr(i, word.size()) != word)
            return false;
        i += word.size();
        return true;
    }

    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++i;
    }

    bool value(JsonMember& m)
    {
        if (atEnd())
            return false;
        const char c = peek();
        if (c == '"') {
            ++i;
            m.kind = JsonMember::String;
            return string(m.text);
        }
        if (c == '-' || isDigit(c))
            return number(m);
        // What follows the word is not looked at here: "truex" is refused by object(), which next
        // wants a comma or a closing brace.
        if (takeWord("true") || takeWord("false")) {
            m.kind = JsonMember::Boolean;
            // c was read before takeWord moved the position, so it still holds the word's first
            // letter.
            m.boolean = c == 't';
            return true;
        }
        if (takeWord("null")) {
            m.kind = JsonMember::Null;
            return true;
        }
        return false;
    }

    std::optional<char32_t> hex4()
    {
        // The subtraction cannot wrap, because the position is at most s.size().
        if (s.size() - i < 4)
            return std::nullopt;
        char32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i++];
            v <<= 4;
            if (isDigit(c))
                v |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<char32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }

    // After the opening quote.
    bool string(std::string& out)
    {
        // Text is appended to out, which is not cleared; the callers pass the empty strings of a
        // new member.
        for (;;) {
            if (atEnd())
                return false;
            const auto b = static_cast<unsigned char>(peek());
            if (b == '"') {
                ++i;
                return true;
            }
            // Raw control bytes must be written as escapes. The comparison needs the unsigned
            // value, or bytes from 0x80 up could look negative and be refused here too.
            if (b < 0x20)
                return false;
            if (b == '\\') {
                if (!escape(out))
                    return false;
                continue;
            }
            // utf8At has to accept the sequence before its bytes are copied unchanged.
            const auto c = utf8At(s, i);
            if (!c)
                return false;
            out.append(s.substr(i, c->length));
            i += c->length;
        }
    }

    bool escape(std::string& out)
    {
        ++i;
        if (atEnd())
            return false;
        switch (s[i++]) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        auto code = hex4();
        // A low surrogate may only come second, so one standing first is refused, as is the zero
        // character.
        if (!code || *code == 0 || (*code >= 0xDC00 && *code <= 0xDFFF))
            return false;
        if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!takeWord("\\u"))
                return false;
            const auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return false;
            // Each half carries 10 bits. For D83D DE00: 0xD83D - 0xD800 is 0x3D, shifted 0xF400;
            // 0xDE00 - 0xDC00 is 0x200; with 0x10000 that makes 0x1F600.
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        }
        appendUtf8(out, *code);
        return true;
    }

    bool digits()
    {
        const auto start = i;
        while (!atEnd() && isDigit(peek()))
            ++i;
        return i > start;
    }

    bool number(JsonMember& m)
    {
        const bool negative = take('-');
        if (atEnd() || !isDigit(peek()))
            return false;
        std::uint64_t value = 0;
        bool tooLarge = false;
        // A zero must stand alone before the fraction or exponent: "0", "-0" and "0.5" pass, "01"
        // does not.
        if (take('0')) {
            if (!atEnd() && isDigit(peek()))
                return false;
        } else {
            while (!atEnd() && isDigit(peek())) {
                // Adding stops at the first value above the limit, which is below 10 times 2^53
                // and so far from overflowing 64 bits. The digits are still consumed, because a
                // fraction or exponent may follow.
                if (!tooLarge) {
                    value = value * 10 + static_cast<std::uint64_t>(peek() - '0');
                    tooLarge = value > kMaxSafeInteger;
                }
                ++i;
            }
        }
        bool real = false;
        if (take('.')) {
            if (!digits())
                return false;
            real = true;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++i;
            // One sign at most: in "1e+-2" the plus is taken and digits() then finds none.
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
            real = true;
        }
        // A number with a fraction or exponent keeps only its kind, not its value. This test comes
        // before the size test, so a huge whole part is refused only in a plain integer. "1.0" is
        // a Number, which readRelease does not accept as schema.
        if (real) {
            m.kind = JsonMember::Number;
            return true;
        }
        if (tooLarge)
            return false;
        m.kind = JsonMember::Integer;
        m.integer = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
        return true;
    }

    std::string_view s;
    std::size_t i = 0;
};

// The pointer leads into the vector and is valid only as long as that vector lives unchanged.
const JsonMember* member(const std::vector<JsonMember>& members, std::string_view key)
{
    const auto it = std::find_if(members.begin(), members.end(), [key](const JsonMember& m) { return m.key == key; });
    return it != members.end() ? &*it : nullptr;
}

// A version the maker's endpoint may name: strict, digits first, no part
// with a leading zero, not 0.0.0.
bool releaseVersionOk(std::string_view v)
{
    // isStrictVersion alone would let a leading "v" through; the digit test refuses it.
    if (v.empty() || !isDigit(v.front()) || !isStrictVersion(v))
        return false;
    for (std::size_t start = 0; start < v.size();) {
        // The last part has no dot, so npos is brought down to the text's end. In "1.02.3" the
        // second part starts at 2 and its dot is at 4: a zero with length 2, refused. "1.0.3"
        // passes, its zero being a part of length 1.
        const auto dot = std::min(v.find('.', start), v.size());
        if (v[start] == '0' && dot - start > 1)
            return false;
        start = dot + 1;
    }
    return parseVersion(v) != VersionTriple {};
}

bool droppedFromNotes(char32_t c)
{
    // Tab, newline and CR survive here because cleanNotes gives them their own treatment.
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    return (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200B || c == 0x200E || c == 0x200F
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029
        || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE007F);
}

// ":" and "@" are allowed since they may occur in a path or query; right behind the host it is
// linkOnHost's last test that turns them down.
bool isLinkCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)
        || std::string_view("#%&+,-./:=?@_~").find(c) != std::string_view::npos;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// ------------------------------------------------------------------- replies

std::optional<std::vector<JsonMember>> readFlatJson(std::string_view bytes)
{
    return JsonReader(bytes).object();
}

UpdateChecker::Release readRelease(std::string_view body)
{
    // ok stays false and the other fields empty until the checks below have passed, so an early
    // return never hands out a half-filled release.
    UpdateChecker::Release release;
    if (body.find('\0') != std::string_view::npos)
        return release;
    const auto members = readFlatJson(body);
    if (!members)
        return release;
    const auto* schema = member(*members, "schema");
    const auto* latest = member(*members, "latest");
    const auto* outdated = member(*members, "outdated");
    const auto* notes = member(*members, "notes");
    const auto* url = member(*members, "url");
    if (schema == nullptr || schema->kind != JsonMember::Integer || schema->integer != 1)
        return release;
    if (latest == nullptr || latest->kind != JsonMember::String || !releaseVersionOk(latest->text))
        return release;
    if (outdated == nullptr || outdated->kind != JsonMember::Boolean)
        return release;
    // Notes of a wrong kind refuse the whole reply, whereas a url of a wrong kind merely leaves
    // release.url empty.
    if (notes != nullptr && notes->kind != JsonMember::String && notes->kind != JsonMember::Null)
        return release;
    release.ok = true;
    release.version = latest->text;
    release.outdated = outdated->boolean;
    if (url != nullptr && url->kind == JsonMember::String)
        release.url = url->text;
    if (notes != nullptr && notes->kind == JsonMember::String)
        release.notes = notes->text;
    return release;
}

// ------------------------------------------------------------------- versions

bool isStrictVersion(std::string_view text)
{
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    int parts = 0;
    std::size_t run = 0;
    for (const char c : text) {
        if (isDigit(c)) {
            // Six digits keep a part at 999999 or less, well within the 32-bit fields of
            // VersionTriple.
            if (++run > 6)
                return false;
        } else if (c == '.' && run > 0 && parts < 2) {
            ++parts;
            run = 0;
        } else {
            return false;
        }
    }
    // parts counts dots, so two of them mean three groups; run > 0 refuses a text ending in a dot,
    // such as "1.2.".
    return parts == 2 && run > 0;
}

VersionTriple parseVersion(std::string_view text)
{
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    std::array<std::int32_t, 3> parts {};
    std::size_t index = 0;
    std::int32_t value = 0;
    int digitCount = 0;
    for (const char c : text) {
        if (isDigit(c)) {
            // Checked before the multiplication, so value cannot overflow.
            if (++digitCount > 6)
                return {};
            value = value * 10 + (c - '0');
        } else if (c == '.') {
            parts[index++] = value;
            value = 0;
            digitCount = 0;
            if (index == parts.size())
                break;
        } else {
            break;
        }
    }
    // Stores the part that no dot closed, the 3 of "1.2.3-rc1". After a third dot index is 3, and
    // writing would go past the array.
    if (index < parts.size())
        parts[index] = value;
    return { parts[0], parts[1], parts[2] };
}

// Missing parts are filled with zeros: "v1.2" becomes "1.2.0".
std::string normalVersion(std::string_view text)
{
    const auto v = parseVersion(text);
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

bool newerThan(std::string_view current, std::string_view candidate)
{
    if (!isStrictVersion(candidate))
        return false;
    const auto offered = parseVersion(candidate);
    if (offered == VersionTriple {})
        return false;
    // A running "dev" build is therefore offered any candidate that got this far.
    if (!isStrictVersion(current))
        return true; // also empty, "v" or "V": a build without a plain version
    // Parts compare as numbers, major first, so 1.10.0 is newer than 1.9.0; equal versions are not
    // newer.
    return parseVersion(current) < offered;
}

juce::String stripV(const juce::String& text)
{
    const auto t = text.trim();
    // "v1.2.3" loses its letter, while "v1.2" or "vintage" keep it because they are not strict
    // versions.
    if ((t.startsWithChar('v') || t.startsWithChar('V')) && isStrictVersion(t.toStdString()))
        return t.substring(1);
    return t;
}

int newestTag(std::span<const std::pair<std::string_view, bool>> entries, std::string_view prefix)
{
    int best = -1;
    std::string_view bestVersion;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto& [tag, eligible] = entries[k];
        // A tag no longer than the prefix has no version behind it and is passed over.
        if (!eligible || tag.size() <= prefix.size() || !tag.starts_with(prefix))
            continue;
        const auto version = tag.substr(prefix.size());
        if (!isStrictVersion(version) || parseVersion(version) == VersionTriple {})
            continue;
        // Only a strictly newer version replaces the best one, which is how the earlier of two
        // equals stays. With the prefix "app-", the tags app-1.2.0, app-1.10.0, app-1.10.0 give
        // index 1.
        if (best < 0 || newerThan(bestVersion, version)) {
            best = static_cast<int>(k);
            bestVersion = version;
        }
    }
    return best;
}

// ------------------------------------------------------------------- texts and links

std::string cleanNotes(std::string_view bytes)
{
    std::string out;
    std::size_t taken = 0;
    // taken counts the characters kept, so dropped ones do not use up the limit. Trimming comes
    // afterwards and can leave fewer than 1000.
    for (std::size_t i = 0; i < bytes.size() && taken < 1000;) {
        const auto c = utf8At(bytes, i);
        if (!c)
            break;
        i += c->length;
        if (droppedFromNotes(c->code))
            continue;
        appendUtf8(out, c->code == '\t' || c->code == '\r' ? U' ' : c->code);
        ++taken;
    }
    const auto first = out.find_first_not_of(" \n");
    // Notes made only of blanks end here; substr would throw if given npos as its start.
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(" \n") - first + 1);
}

juce::String slug(const juce::String& text)
{
    juce::String out;
    for (const auto c : text.toLowerCase()) {
        // The range test must precede the cast: U+0161 cut down to one byte would pass as "a".
        if (c < 0x80 && isLowerAlnum(static_cast<char>(c)))
            out << juce::String::charToString(c);
        else if (c == '-' && out.isNotEmpty() && !out.endsWithChar('-'))
            out << "-";
    }
    return out.trimCharactersAtEnd("-");
}

juce::URL linkWithContext(const juce::String& name, const juce::String& link, const juce::String& format)
{
    auto url = juce::URL(link);
    // withParameter returns a changed copy, hence the assignments. A name without usable
    // characters adds no "from" at all.
    if (const auto from = slug(name); from.isNotEmpty())
        url = url.withParameter("from", from);
    url = url.withParameter("platform", "linux");
    juce::String kind;
    for (const auto c : format.toLowerCase())
        if (c < 0x80 && isLowerAlnum(static_cast<char>(c)))
            kind << juce::String::charToString(c);
    if (kind.isNotEmpty())
        url = url.withParameter("format", kind);
    return url;
}

juce::URL linkWithContext(const Product& product, const juce::String& link, const juce::String& format)
{
    return linkWithContext(juce::String::fromUTF8(product.appId.data(), static_cast<int>(product.appId.size())), link, format);
}

std::optional<std::string_view> siteRuleHost(std::string_view site)
{
    constexpr std::string_view scheme = "https://";
    // The scheme has 8 characters, so 9 guarantees a host of at least one, which front() and
    // back() below rely on.
    if (site.size() < 9 || !site.starts_with(scheme))
        return std::nullopt;
    const auto host = site.substr(scheme.size());
    if (host.size() > 253 || host.front() == '-' || host.front() == '.' || host.back() == '.')
        return std::nullopt;
    for (const char c : host)
        if (!isLowerAlnum(c) && c != '-' && c != '.')
            return std::nullopt;
    // The host is a view into site and must not outlive that text.
    return host;
}

bool productIdOk(std::string_view product)
{
    if (product.empty() || product.size() > 64 || product.front() == '-')
        return false;
    return std::all_of(product.begin(), product.end(), [](char c) { return isLowerAlnum(c) || c == '-'; });
}

bool linkOnHost(std::string_view link, std::string_view host)
{
    constexpr std::string_view scheme = "https://";
    // An empty host is refused, as otherwise a link with nothing between scheme and path would
    // match. The length test makes sure linkHost below has as many characters as host.
    if (host.empty() || link.size() > 2048 || link.size() < scheme.size() + host.size() || !link.starts_with(scheme))
        return false;
    if (!std::all_of(link.begin(), link.end(), isLinkCharacter))
        return false;
    const auto linkHost = link.substr(scheme.size(), host.size());
    for (std::size_t k = 0; k < host.size(); ++k)
        if (lowerAscii(linkHost[k]) != lowerAscii(host[k]))
            return false;
    const auto rest = link.substr(scheme.size() + host.size());
    // The host must end where the comparison ended. For the host a.b, a link going on with "/x"
    // passes; one going on with ":8443", "@c" or ".c" does not.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool bodyComplete(std::int64_t bytesRead, std::int64_t announcedLength, const juce::String& contentEncoding)
{
    const auto encoding = contentEncoding.trim();
    // With 800 bytes announced and 500 read the body is incomplete, unless it was sent as gzip,
    // say, where the two counts measure different things. "identity" means no encoding, so the
    // counts are compared.
    return announcedLength < 0 || (encoding.isNotEmpty() && !encoding.equalsIgnoreCase("identity")) || bytesRead >= announcedLength;
}

bool checkDue(const juce::String& lastCheckStamp, std::int64_t nowMs, std::int64_t intervalMs)
{
    std::int64_t last = 0;
    for (const auto c : lastCheckStamp) {
        if (c < '0' || c > '9')
            break;
        const auto digit = static_cast<std::int64_t>(c - '0');
        // Tests for overflow before multiplying. A stamp too large for 64 bits counts as 0, like
        // one without digits.
        if (last > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            last = 0; // no time at all
            break;
        }
        last = last * 10 + digit;
    }
    // With now 5000 and an interval of 1000, a stamp of 5500 is kept and the check waits until
    // 6500. A stamp of 6500 is 1500 ahead, becomes 0, and the check is due at once.
    if (last > nowMs && last - nowMs > intervalMs)
        last = 0;
    return nowMs - last >= intervalMs;
}

} // namespace korvex::appkit
