/*
 * Parses markup with libxml2 and gathers what is wrong into one string, so an empty result means a
 * pass and a failing test prints the reasons. Both public checks go through parse, whose document
 * they must free. The figure check then compares the root, the ids in defs and the attributes and
 * text of the tree.
 */
#include "SvgCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <set>
#include <vector>

namespace scenetest {

namespace {

struct Collector
{
    std::string messages;
};

void collect(void* context, xmlErrorPtr error)
{
    auto* c = static_cast<Collector*>(context);
    if (error != nullptr && error->message != nullptr)
        c->messages += error->message;
}

// A document can come back together with messages, for instance on a namespace error, so both are
// looked at. The caller owns the result and must expect null.
xmlDoc* parse(const std::string& text, std::string& problems)
{
    Collector collector;
    xmlSetStructuredErrorFunc(&collector, collect);
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "figure.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The handler is library state that points at the local collector, so it has to be cleared
    // before this function returns.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc == nullptr || !collector.messages.empty())
        problems += "not well-formed: " + collector.messages;
    return doc;
}

// Only the long lower-case form passes: "#0b0b11" does, "#fff" and "#0B0B11" do not.
bool isColour(const std::string& v)
{
    if (v.size() != 7 || v[0] != '#')
        return false;
    for (std::size_t i = 1; i < 7; ++i)
        if (!((v[i] >= '0' && v[i] <= '9') || (v[i] >= 'a' && v[i] <= 'f')))
            return false;
    return true;
}

// A number written with an exponent: a digit or point, "e", an optional sign, a digit.
bool hasExponent(const std::string& v)
{
    // The bounds keep v[i - 1] and v[i + 1] inside the string. In "1e-5", i is 1 and j skips the
    // sign to reach the 5; in "1e+", j runs off the end and nothing is reported.
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != 'e' && v[i] != 'E')
            continue;
        const bool before = (v[i - 1] >= '0' && v[i - 1] <= '9') || v[i - 1] == '.';
        std::size_t j = i + 1;
        if (v[j] == '+' || v[j] == '-')
            ++j;
        if (before && j < v.size() && v[j] >= '0' && v[j] <= '9')
            return true;
    }
    return false;
}

std::string name(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Siblings are handled by the loop and children by recursion, so node may be the head of a list.
void walk(const xmlNode* node, std::string& problems)
{
    static const std::set<std::string> colourAttributes{"fill", "stroke", "stop-color"};
    for (const xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            const std::string text = reinterpret_cast<const char*>(n->content);
            if (text.find_first_not_of(" \t\r\n") == std::string::npos)
                problems += "white-space-only text in <" + name(n->parent) + ">; ";
            continue;
        }
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
            const std::string attribute = reinterpret_cast<const char*>(a->name);
            // The returned string is a copy that must be freed, and null stands for an empty
            // value.
            xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
            const std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
            xmlFree(raw);
            if (colourAttributes.count(attribute) && value.starts_with("#") && !isColour(value))
                problems += "colour " + value + " in " + attribute + "; ";
            // Labels and ids are free text that may hold "inf" or "nan" inside a word.
            if (attribute == "aria-label" || attribute == "id")
                continue;
            // A colour such as "#1e2a30" would read as an exponent, hence the "#" exception.
            if (value.find("nan") != std::string::npos || value.find("inf") != std::string::npos ||
                (!value.starts_with("#") && hasExponent(value)))
                problems += "number " + value + " in " + attribute + "; ";
        }
        walk(n->children, problems);
    }
}

} // namespace

std::string xmlProblems(const std::string& text)
{
    std::string problems;
    xmlDoc* doc = parse(text, problems);
    if (doc != nullptr)
        xmlFreeDoc(doc);
    return problems;
}

std::string figureProblems(const std::string& svg)
{
    std::string problems;
    // The first line feed must also be the last byte, which rules out line breaks inside the
    // figure.
    if (!svg.ends_with("</svg>\n") || svg.find('\n') != svg.size() - 1)
        problems += "not exactly one final line feed; ";
    xmlDoc* doc = parse(svg, problems);
    if (doc == nullptr)
        return problems;
    const xmlNode* root = xmlDocGetRootElement(doc);
    // libxml2 keeps namespace declarations apart from the properties, so "xmlns" is put in by hand
    // and the namespace is checked below. The comparison also fixes the attribute order.
    std::vector<std::string> attributes{"xmlns"};
    for (const xmlAttr* a = root->properties; a != nullptr; a = a->next)
        attributes.emplace_back(reinterpret_cast<const char*>(a->name));
    if (name(root) != "svg" || attributes != std::vector<std::string>{"xmlns", "viewBox", "role", "aria-label", "font-family"})
        problems += "root element or its attributes; ";
    if (root->ns == nullptr || std::string(reinterpret_cast<const char*>(root->ns->href)) != "http://www.w3.org/2000/svg")
        problems += "namespace; ";
    const xmlNode* defs = root->children;
    if (defs == nullptr || name(defs) != "defs") {
        problems += "no defs first; ";
    } else {
        std::vector<std::string> ids;
        for (const xmlNode* d = defs->children; d != nullptr; d = d->next) {
            xmlChar* id = xmlGetProp(d, reinterpret_cast<const xmlChar*>("id"));
            ids.emplace_back(id ? reinterpret_cast<const char*>(id) : "");
            xmlFree(id);
        }
        if (ids != std::vector<std::string>{"psf-cone", "psf-cap", "pss-hatch", "pss-ar"})
            problems += "defs ids; ";
    }
    walk(root, problems);
    xmlFreeDoc(doc);
    return problems;
}

} // namespace scenetest
