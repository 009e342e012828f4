/*
 * Checks report pages and sets up the process state they are tested under. Golden files are
 * compared byte by byte. For foreign text, libxml2 parses a page into a flat list of tokens, and
 * the list of a marker page, with the marker replaced, is the expectation for the page under test.
 * TimeZone and DecimalComma change settings of the whole process in their constructors and undo
 * them in their destructors, so they belong on the stack of one test.
 */
#include "ReportCheck.h"

#include "../Scratch.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace reporttest {

void expectGolden(const char* name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(FERROW_EXPORT_GOLDEN_DIR) / name;
    // Only the exact value "1" rewrites the file; with anything else the comparison runs. Binary
    // mode on both sides keeps line ends as they are.
    if (const char* update = std::getenv("FERROW_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // Leaves this function only; the calling test goes on.
    ASSERT_TRUE(in) << "missing golden file " << path;
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(text, kept.str()) << name;
}

namespace {

// One token: its kind's mark, then the text.
std::string token(char mark, const xmlChar* text)
{
    std::string out(1, mark);
    if (text != nullptr)
        out.append(reinterpret_cast<const char*>(text));
    return out;
}

// Goes through siblings in the loop and through children by recursion, so the tokens follow the
// order of the page.
void walk(const xmlNode* node, std::vector<std::string>& tokens)
{
    for (const xmlNode* n = node; n != nullptr; n = n->next) {
        // The HTML parser keeps the content of script and style elements as CDATA nodes, so those
        // count as text too.
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            tokens.push_back(token('\'', n->content));
        } else if (n->type == XML_ELEMENT_NODE) {
            tokens.push_back(token('<', n->name));
            for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
                // Joins the pieces of the value with entities resolved. It is null for an
                // attribute without a value, which gives a token such as "@checked=". The string
                // belongs to the caller, hence the xmlFree below.
                xmlChar* value = xmlNodeListGetString(n->doc, a->children, 1);
                std::string attribute = token('@', a->name);
                attribute += '=';
                if (value != nullptr)
                    attribute.append(reinterpret_cast<const char*>(value));
                tokens.push_back(std::move(attribute));
                xmlFree(value);
            }
            walk(n->children, tokens);
            tokens.push_back(token('/', n->name));
        }
    }
}

} // namespace

std::vector<std::string> htmlComplaints(const std::string& page)
{
    std::vector<std::string> complaints;
    // The handler is a plain function pointer and cannot capture, so the list travels as the user
    // pointer. It must be unset before this function returns, or later errors would be written to
    // a dead vector.
    xmlSetStructuredErrorFunc(&complaints, [](void* user, xmlErrorPtr error) {
        if (error == nullptr || error->code == XML_HTML_UNKNOWN_TAG)
            return;
        std::string line = error->message != nullptr ? error->message : "?";
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        static_cast<std::vector<std::string>*>(user)->push_back(std::move(line));
    });
    // Parsed without the flags that silence errors, because the errors are what is wanted here.
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), "report.html", "UTF-8", HTML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc == nullptr)
        complaints.emplace_back("the page could not be parsed");
    xmlFreeDoc(doc);
    return complaints;
}

std::vector<std::string> htmlTokens(const std::string& page)
{
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), "report.html", "UTF-8",
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    std::vector<std::string> tokens;
    if (doc == nullptr) {
        // A fatal assertion needs a void function, so the failure is recorded and an empty list
        // returned.
        ADD_FAILURE() << "the page could not be parsed";
        return tokens;
    }
    walk(xmlDocGetRootElement(doc), tokens);
    xmlFreeDoc(doc);
    return tokens;
}

void expectTextComesBack(const std::string& markerPage, const std::string& page, const std::string& marker,
                         const std::string& back, const std::string& what)
{
    std::vector<std::string> expected = htmlTokens(markerPage);
    std::size_t markers = 0;
    for (std::string& token : expected)
        for (std::size_t at = token.find(marker); at != std::string::npos; at = token.find(marker, at + back.size())) {
            token.replace(at, marker.size(), back);
            ++markers;
        }
    // Without a marker both pages could match while the field is not shown at all.
    EXPECT_GT(markers, 0u) << what << ": the text does not reach the page";
    const std::vector<std::string> tokens = htmlTokens(page);
    // Matches elements alone: a text that reads <script carries the mark ' in front.
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "<script"), 0) << what;
    EXPECT_EQ(htmlComplaints(page), std::vector<std::string>{}) << what;
    EXPECT_EQ(tokens.size(), expected.size()) << what;
    // The form with both ends copes with lists of different length, and the first difference is
    // reported by its index.
    const auto [mine, theirs] = std::mismatch(tokens.begin(), tokens.end(), expected.begin(), expected.end());
    if (mine != tokens.end() || theirs != expected.end())
        ADD_FAILURE() << what << ": first difference at token " << (mine - tokens.begin()) << ": "
                      << (mine != tokens.end() ? *mine : "(end)") << " where the clean page has "
                      << (theirs != expected.end() ? *theirs : "(end)");
}

TimeZone::TimeZone(const char* tz)
{
    // Copied before setenv, which may invalidate the pointer. had_ keeps a TZ that was set but
    // empty apart from one that was not set.
    if (const char* old = std::getenv("TZ")) {
        had_ = true;
        previous_ = old;
    }
    setenv("TZ", tz, 1);
    tzset();
}

TimeZone::~TimeZone()
{
    if (had_)
        setenv("TZ", previous_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {

// Writes 1234567.5 as 1.234.567,5. The grouping string holds the number 3 as a character code, not
// the digit.
struct CommaPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

constexpr const char* kCommaLocale = "de_DE.UTF-8";

} // namespace

DecimalComma::DecimalComma()
{
    // A failed setlocale changes nothing, so the locale is built and tried again. LOCPATH must be
    // set before the second try, as glibc looks there for it. The result of localedef is not
    // checked here; active() tells whether the locale took effect.
    if (std::setlocale(LC_ALL, kCommaLocale) == nullptr) {
        const std::filesystem::path dir = testsupport::scratchFolder() / "locales";
        std::filesystem::create_directories(dir);
        const std::string command =
            "localedef -c -i de_DE -f UTF-8 '" + (dir / kCommaLocale).string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int made = std::system(command.c_str());
        setenv("LOCPATH", dir.c_str(), 1);
        std::setlocale(LC_ALL, kCommaLocale);
    }
    // The locale object owns the new facet and deletes it. A locale made this way has no name, so
    // installing it leaves the C locale set above as it is.
    previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
}

DecimalComma::~DecimalComma()
{
    // Installing a named C++ locale sets the C locale too, so the C locale is set after it.
    std::locale::global(previous_);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

bool DecimalComma::active() const
{
    // Asks the C library for the decimal point in force, which covers both ways of getting the
    // locale.
    const std::lconv* conv = std::localeconv();
    return conv != nullptr && std::string(conv->decimal_point) == ",";
}

} // namespace reporttest
