#pragma once

// What the report tests share: kept files, the pages as libxml2's HTML parser
// reads them, and a time zone or locale set for one test.

#include <clocale>
#include <locale>
#include <string>
#include <vector>

namespace reporttest {

// Compares the text with the kept file in golden/; FERROW_UPDATE_GOLDEN=1
// writes the file instead.
void expectGolden(const char* name, const std::string& text);

// The page as the HTML parser builds it, one token a node: "<name" for an
// element, "@name=value" for each of its attributes, "/name" at its end and
// "'text" for a text. Comments and the doctype are left out.
std::vector<std::string> htmlTokens(const std::string& page);

// What libxml2's HTML parser (the parser of xmllint --html) says of the page,
// one line a complaint: invalid characters, an id defined twice and the like.
// Its word on the SVG elements, which its HTML 4 tables do not know, is left
// out.
std::vector<std::string> htmlComplaints(const std::string& page);

// `page` holds a stranger's text where `markerPage` holds the marker. It must
// parse to the same elements, attributes and texts, the marker read as `back`
// wherever it stood, and hold no script element; the parser must have nothing
// to say of it (htmlComplaints). The marker must reach the page.
void expectTextComesBack(const std::string& markerPage, const std::string& page, const std::string& marker,
                         const std::string& back, const std::string& what);

// Sets TZ for the life of the object and restores it after.
class TimeZone
{
public:
    explicit TimeZone(const char* tz);
    ~TimeZone();
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    bool had_ = false;
    std::string previous_;
};

// A global C locale and C++ locale that write numbers with a decimal comma,
// both restored by the destructor. The C locale is made with localedef in the
// test's scratch folder when the system has none installed; `active()` says
// whether the C library took it.
class DecimalComma
{
public:
    DecimalComma();
    ~DecimalComma();
    DecimalComma(const DecimalComma&) = delete;
    DecimalComma& operator=(const DecimalComma&) = delete;
    bool active() const;

private:
    std::locale previous_;
};

} // namespace reporttest
