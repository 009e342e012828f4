/*
 * Checks the path from a typed microphone name to a row of the table, and from that row to the
 * icon drawn for it. The embedded pictures are compared with their files and then parsed with
 * libxml2, so that they all keep one form. Capsule position, scale and address stand both in the
 * table and in the SVG, and a change to one side alone fails here. The tests share no state and
 * can run in any order.
 */
#include "scene/Geometry.h"
#include "scene/MicLooks.h"
#include "scene/MicPictures.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tp = tarn::placement;

TEST(MicLooks, kindFromKeywords)
{
    // A name that is empty or just whitespace has no kind, while a name without a known keyword,
    // such as "x", counts as dynamic. Upper and lower case make no difference.
    const std::pair<const char*, tp::MicKind> cases[] = {
        {"", tp::MicKind::unknown},           {" \t\r\n", tp::MicKind::unknown},
        {"Royer R-121", tp::MicKind::ribbon}, {"MY RIBBON MIC", tp::MicKind::ribbon},
        {"Shure KSM313/NE", tp::MicKind::ribbon}, {"Neumann U 47", tp::MicKind::condenser},
        {"neumann u 47 fet", tp::MicKind::condenser}, {"Some condenser", tp::MicKind::condenser},
        {"Shure SM57", tp::MicKind::dynamic}, {"Shure SM81", tp::MicKind::dynamic},
        {"x", tp::MicKind::dynamic}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(tp::micKindOf(name), kind) << name;
}

TEST(MicLooks, lookupsFindRowsByIdNameOrAlias)
{
    struct Case
    {
        const char* name;
        // A null here means that no row matches the name. The chosen look can still be one of the
        // generic ones, picked by kind.
        const char* found;  // findMicLook
        const char* chosen; // micLookFor
    };
    // Case and whitespace are ignored, so "shure sm 5 7" finds sm57, but a part of a name is not
    // enough: "Shure SM5" and "AKG C414 XLI" find no row. The bare word "ribbon" is an alias of
    // r121, while "Beyer ribbon thing" falls back to the generic ribbon. A blank name gets no look
    // at all.
    const Case cases[] = {
        {"Shure SM57", "sm57", "sm57"},
        {"shure sm 5 7", "sm57", "sm57"},
        {"SM57", "sm57", "sm57"},
        {"\tsm57\n", "sm57", "sm57"},
        {"AKG C414 XLII", "c414", "c414"},
        {"AKG C414 XLI", nullptr, "generic-condenser"},
        {"ribbon", "r121", "r121"},
        {"Shure SM81", "sm81", "sm81"},
        {"My condenser", nullptr, "generic-condenser"},
        {"Unknown dynamic", nullptr, "generic-dynamic"},
        {"Beyer ribbon thing", nullptr, "generic-ribbon"},
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"Shure SM5", nullptr, "generic-dynamic"},
    };
    for (const Case& c : cases) {
        const tp::MicLook* found = tp::findMicLook(c.name);
        const tp::MicLook* chosen = tp::micLookFor(c.name);
        // Null becomes "none" first, because a std::string can't be built from a null pointer.
        EXPECT_EQ(found ? std::string(found->id) : std::string("none"), c.found ? c.found : "none") << c.name;
        EXPECT_EQ(chosen ? std::string(chosen->id) : std::string("none"), c.chosen ? c.chosen : "none") << c.name;
    }
    EXPECT_EQ(tp::findMicLook("Shure SM81")->address, tp::Address::end);
}

TEST(MicLooks, shortModelName)
{
    // The maker is dropped from the front and the rest keeps its spelling. "Groove Tubes" goes as
    // a two-word maker when a model follows; alone, it loses just its first word. A single word
    // stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Shure SM57", "SM57"},
        {"Rode NT1 5th Generation", "NT1 5th Generation"},
        {"  Groove Tubes MD1b FET  ", "MD1b FET"},
        {" Groove Tubes ", "Tubes"},
        {"sm57", "sm57"},
        {"   ", ""}};
    for (const auto& [name, result] : cases)
        EXPECT_EQ(tp::shortModelName(name), result) << name;
}

TEST(MicLooks, inlineIconKeepsDrawingAttributesAndDropsReferences)
{
    // The root has a line break between two attributes, and the reference elements carry their id
    // once first and once last, so that neither spacing nor attribute order may matter. The size
    // of the rect must survive although the size of the root is dropped.
    const std::string picture =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 36 96\" width=\"36\" height=\"96\" "
        "fill=\"none\"\nstroke=\"#000000\" data-mic=\"x\"><path d=\"M0 0\" stroke=\"#000000\"/>"
        "<circle id=\"capsule\" cx=\"1\" cy=\"2\" r=\"0.6\"/><rect width=\"1\" height=\"2\"/>"
        "<path d=\"M1 1\" id=\"aim\"/></svg>\n";
    // The result starts inside a tag and not with one: the caller writes "<g transform=..." and
    // this text supplies the remaining attributes, the closing ">" and the shapes.
    EXPECT_EQ(tp::inlineIcon(picture, "#ff8a3d"),
              " fill=\"none\" stroke=\"#ff8a3d\"><path d=\"M0 0\" stroke=\"#ff8a3d\"/><rect width=\"1\" height=\"2\"/>");
    // Text without a proper svg element still gives ">", which ends the group tag that the caller
    // has begun.
    EXPECT_EQ(tp::inlineIcon("<svg fill=\"none\"><path/>", "#fff"), ">");
    EXPECT_EQ(tp::inlineIcon("</svg><svg>", "#fff"), ">");
    EXPECT_EQ(tp::inlineIcon("", "#fff"), ">");
}

TEST(MicLooks, cardIconPlacesTheCardPicture)
{
    // The upright picture is turned by -90 degrees about its middle (18, 48), which lands on (55,
    // 20), the middle of the 110 by 40 card. The colour is normalised on the way, so it may come
    // without # and in upper case.
    const std::string card = tp::micIconSvg(tp::findMicLook("sm57"), "FF8A3D");
    EXPECT_TRUE(card.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 110 40\" "
                                 "aria-hidden=\"true\"><g transform=\"translate(55 20) scale(1.056) "
                                 "rotate(-90) translate(-18 -48)\" fill=\"none\" stroke=\"#ff8a3d\""));
    EXPECT_TRUE(card.ends_with("</g></svg>\n"));
    // With no look the generic drawing is used, and a colour that can't be read becomes the same
    // fallback as in colourOf.
    const std::string generic = tp::micIconSvg(nullptr, "not a colour");
    EXPECT_EQ(generic, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 110 40\" aria-hidden=\"true\">" +
                           tp::genericGroup("translate(104 20) scale(1.05 1.05)", "#9d97b8", 1.05) +
                           tp::genericMicPath() + "</g></svg>\n");
    EXPECT_NE(generic.find("stroke-width=\"1.2\""), std::string::npos);
}

TEST(MicLooks, tableHasItsRowsAndEveryRowItsPictures)
{
    const auto mics = tp::knownMics();
    ASSERT_EQ(mics.size(), 60u);
    // The order of the rows is checked as well: a row inserted before index 56 moves d5 and fails
    // here.
    EXPECT_EQ(mics[0].id, "sm57");
    EXPECT_EQ(mics[56].id, "d5");
    EXPECT_EQ(tp::stockLook(tp::MicKind::dynamic)->id, "generic-dynamic");
    EXPECT_EQ(tp::stockLook(tp::MicKind::condenser)->id, "generic-condenser");
    EXPECT_EQ(tp::stockLook(tp::MicKind::ribbon)->id, "generic-ribbon");
    EXPECT_EQ(tp::stockLook(tp::MicKind::unknown), nullptr);
    // The set compares the text of the pictures and not their addresses, so a picture shared by
    // several rows counts once.
    std::set<std::string_view> distinct;
    for (const tp::MicLook& look : mics) {
        EXPECT_FALSE(look.sidePicture.empty()) << look.id;
        EXPECT_FALSE(look.cardPicture.empty()) << look.id;
        distinct.insert(look.sidePicture);
        distinct.insert(look.cardPicture);
        // A side-addressed microphone looks different from the side and from the front, so it
        // needs two drawings. Other rows may use one drawing for both.
        if (look.address == tp::Address::side) {
            EXPECT_NE(look.sidePicture, look.cardPicture) << look.id;
        }
    }
    // The rows use as many different pictures as are embedded. A new drawing changes both counts.
    EXPECT_EQ(distinct.size(), 87u);
    EXPECT_EQ(tp::micPictureFiles().size(), 87u);
}

TEST(MicLooks, thePicturesAreTheirFilesByteForByte)
{
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FERROW_MIC_PICTURES_DIR)) {
        if (entry.path().extension() != ".svg")
            continue;
        ++files;
        // Binary mode matters here, since translated line ends would hide a difference in the
        // bytes.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(tp::micPicture(entry.path().stem().string()), bytes) << entry.path();
    }
    // The loop shows that each file has its embedded copy; equal counts then show that no embedded
    // picture is left without a file.
    EXPECT_EQ(tp::micPictureFiles().size(), files);
    EXPECT_TRUE(tp::micPicture("sm57").ends_with("</svg>\n"));
    // An unknown name gives an empty picture, which a caller can test for.
    EXPECT_TRUE(tp::micPicture("no-such-picture").empty());
}

namespace {

// A missing attribute and an empty one both read as empty text. xmlGetProp returns a copy that
// belongs to the caller, so it is freed once the string has been built.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The drawings hold the scale as text, so the number is printed in the same form: 2 has to appear
// as 2.000.
std::string threeDecimals(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

} // namespace

TEST(MicLooks, everyPictureHasTheSharedForm)
{
    const std::set<std::string> allowed{"path", "rect", "circle", "ellipse"};
    const std::vector<std::string> rootOrder{
        "xmlns", "viewBox", "width", "height", "fill", "stroke", "stroke-width", "stroke-linecap",
        "stroke-linejoin", "data-mic", "data-view", "data-mm-per-unit", "data-address", "data-aim"};
    for (const tp::MicLook& look : tp::knownMics()) {
        const bool sideAddressed = look.address == tp::Address::side;
        for (const std::string_view picture : {look.sidePicture, look.cardPicture}) {
            // This compares the text, so when both views share one drawing the card pass counts as
            // side too. The expected aim and view below allow for that.
            const bool isSide = picture == look.sidePicture;
            SCOPED_TRACE(std::string(look.id) + (isSide ? " side" : " card"));
            // The parser may not use the network and keeps its messages to itself; a picture that
            // is not well formed shows up as a null document.
            xmlDoc* doc = xmlReadMemory(picture.data(), static_cast<int>(picture.size()), "mic.svg", nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            ASSERT_NE(doc, nullptr);
            xmlNode* root = xmlDocGetRootElement(doc);
            ASSERT_STREQ(reinterpret_cast<const char*>(root->name), "svg");

            // The root's attributes in their order (xmlns is a namespace, not an attribute).
            std::vector<std::string> names{"xmlns"};
            for (xmlAttr* a = root->properties; a != nullptr; a = a->next)
                names.emplace_back(reinterpret_cast<const char*>(a->name));
            std::vector<std::string> expected = rootOrder;
            // One attribute beyond the usual fourteen is accepted, and the comparison below then
            // requires it to be data-aim-back in the last place.
            if (names.size() == expected.size() + 1)
                expected.push_back("data-aim-back");
            EXPECT_EQ(names, expected);
            EXPECT_EQ(attribute(root, "viewBox"), "0 0 36 96");
            EXPECT_EQ(attribute(root, "width"), "36");
            EXPECT_EQ(attribute(root, "height"), "96");
            EXPECT_EQ(attribute(root, "fill"), "none");
            EXPECT_EQ(attribute(root, "stroke"), "#000000");
            EXPECT_EQ(attribute(root, "stroke-width"), "1.4");
            EXPECT_EQ(attribute(root, "data-mic"), look.id);
            EXPECT_EQ(attribute(root, "data-mm-per-unit"), threeDecimals(look.mmPerUnit));
            EXPECT_EQ(attribute(root, "data-address"), sideAddressed ? "side" : "end");
            const std::string aim = attribute(root, "data-aim");
            // An end-addressed microphone points down in its drawing. A side-addressed one points
            // right in the side view and at the viewer on the card, except e906, whose card shows
            // it pointing away.
            const std::string wantedAim =
                !sideAddressed ? "down"
                : isSide       ? "right"
                               : (look.id == "e906" ? "away-from-viewer" : "toward-viewer");
            EXPECT_EQ(aim, wantedAim);
            const std::string wantedView =
                look.sidePicture == look.cardPicture ? "both" : (isSide ? "side" : "face");
            EXPECT_EQ(attribute(root, "data-view"), wantedView);

            bool capsule = false, aimPath = false;
            for (xmlNode* n = root->children; n != nullptr; n = n->next) {
                // The line breaks between elements are text nodes in libxml2 and are passed over.
                if (n->type != XML_ELEMENT_NODE)
                    continue;
                const std::string name = reinterpret_cast<const char*>(n->name);
                EXPECT_TRUE(allowed.count(name)) << name;
                // The shapes must lie directly under the root: a group or a nested title would
                // have children.
                EXPECT_EQ(n->children, nullptr) << name;
                const std::string id = attribute(n, "id");
                if (id == "capsule") {
                    capsule = true;
                    EXPECT_EQ(name, "circle");
                    // The table repeats the capsule position as numbers, so it is compared with a
                    // small tolerance, while the radius below must match as text.
                    EXPECT_NEAR(std::stod(attribute(n, "cx")), look.capsuleX, 1e-3);
                    EXPECT_NEAR(std::stod(attribute(n, "cy")), look.capsuleY, 1e-3);
                    EXPECT_EQ(attribute(n, "r"), "0.6");
                } else if (id == "aim") {
                    aimPath = true;
                    EXPECT_EQ(name, "path");
                }
                // Shapes may use the black ink, white or nothing. inlineIcon replaces exactly
                // "#000000", so another spelling of black would stay uncoloured. A missing
                // attribute reads as empty and passes.
                for (const char* colourAttribute : {"fill", "stroke"}) {
                    const std::string colour = attribute(n, colourAttribute);
                    EXPECT_TRUE(colour.empty() || colour == "none" || colour == "#000000" || colour == "#ffffff")
                        << colour;
                }
            }
            EXPECT_TRUE(capsule);
            EXPECT_TRUE(aimPath);
            xmlFreeDoc(doc);

            // Nothing of the reference elements or of the ink reaches the figure.
            const std::string inlined = tp::inlineIcon(picture, "#4fc3f7");
            // The search covers the whole inlined text, so an id left on any shape fails too, not
            // just the capsule and the aim.
            EXPECT_EQ(inlined.find("id="), std::string::npos);
            EXPECT_EQ(inlined.find("#000000"), std::string::npos);
            EXPECT_EQ(inlined.find("data-"), std::string::npos);
            EXPECT_TRUE(inlined.starts_with(" fill=\"none\" stroke=\"#4fc3f7\" stroke-width=\"1.4\" "
                                            "stroke-linecap=\"round\" stroke-linejoin=\"round\">"));
        }
    }
}

TEST(MicLooks, endAddressedPicturesReachFromTheCableToTheTip)
{
    // The icon geometry reads the tip and the back from the table; the drawings
    // must keep inside the picture with room for the cable above.
    for (const tp::MicLook& look : tp::knownMics()) {
        SCOPED_TRACE(std::string(look.id));
        EXPECT_LE(tp::tipY(look), 96.0);
        // The back must leave 3 units free at the top of the picture. The 1e-9 lets a value pass
        // that misses 3 through rounding.
        EXPECT_GE(tp::backY(look), 3.0 - 1e-9);
        const tp::IconAxis axis = tp::iconAxis(look, look.address == tp::Address::side);
        // The axis need not be at x = 18, so both edges of the body are checked against the
        // picture's width of 36.
        EXPECT_GE(axis.x - axis.halfWidth, 0.0);
        EXPECT_LE(axis.x + axis.halfWidth, 36.0);
    }
}
