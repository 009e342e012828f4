/*
 * Builds, lays out and paints the version panel and runs its update check. The constructor turns
 * the config and the checker's state into table rows, a copy text and controls, and then sets the
 * size, which is worked out from the same heights that `resized` hands out. Links, the support
 * icon and the header all go through `openLink`, and they report the mouse to the panel for the
 * hover line. The status label and the download link share one row, and the check methods show one
 * or the other. A 24 Hz timer drives the "copied" flash and the support pulse, which `paint` reads
 * from the panel's fields.
 */
#include "kit/appkit/BuildStamp.h"
#include "kit/appkit/Texts.h"
#include "kit/appkit/UpdateRules.h"
#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/Drawing.h"
#include "kit/appkit/ui/VersionBadge.h"
#include "kit/core/Template.h"
#include "platform/Desktop.h"

#include <algorithm>
#include <cmath>

namespace korvex::appkit {

namespace {

// The checker's privacy texts for the maker's site.
constexpr const char* kAsksSite = "Asks {site} for the latest release.";
constexpr const char* kRequestGoesTo =
    "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. "
    "Nothing else is sent, and the versions are compared here on your machine.";

const juce::Colour kDim { 0xff9a9aa4 };
const juce::Colour kFaint { 0xff6f6f79 };
const juce::Colour kPrivacyInk { 0xff60606a };
const juce::Colour kUpToDate { 0xff7be29a };
const juce::Colour kOffline { 0xffb0b0b8 };

// Used for the panel's height in the constructor, for the layout and for the separator lines,
// which therefore stay in step.
constexpr int kRowHeight = 18;
// At the timer's 24 ticks a second the flash lasts 27 / 24, or about 1.1 seconds.
constexpr int kFlashTicks = 27;
constexpr float kTwoPi = 6.2831855f;

juce::String textOf(std::string_view utf8) { return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size())); }

// The table measures and draws with this one font, so that the column widths found in `buildRows`
// fit what is shown.
juce::Font monoFont() { return juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain); }

int ceilOf(float v) { return static_cast<int>(std::ceil(v)); }

// The width a hyperlink needs for its text.
int fittedWidth(const juce::HyperlinkButton& link, const juce::Font& font)
{
    // Rounded up with 6 px to spare, so that the text is not cut: 80.2 px of text gives 81 + 6 =
    // 87.
    return ceilOf(textWidthOf(font, link.getButtonText())) + 6;
}

} // namespace

// ------------------------------------------------------------------- parts

void VersionBadge::Panel::Link::clicked()
{
    // A link whose target was never set holds an empty URL, which is not well formed, so a click
    // on it does nothing.
    if (target_.isWellFormed() && owner_.openLink)
        owner_.openLink(target_);
}

VersionBadge::Panel::TitleHit::TitleHit(Panel& owner)
    : owner_(owner)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void VersionBadge::Panel::TitleHit::mouseEnter(const juce::MouseEvent&)
{
    // The title area draws nothing itself: the panel paints the product name, brighter while the
    // mouse is over this component, and so it is the panel that must repaint.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void VersionBadge::Panel::TitleHit::mouseExit(const juce::MouseEvent&)
{
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void VersionBadge::Panel::TitleHit::mouseUp(const juce::MouseEvent& e)
{
    // Opens only when the button is released inside the area, and only when there is a page to
    // open.
    if (getLocalBounds().contains(e.getPosition()) && !url.isEmpty() && owner_.openLink)
        owner_.openLink(url);
}

// ------------------------------------------------------------------- construction

VersionBadge::Panel::Panel(VersionBadge& badge, Config config, const juce::String& format, juce::Typeface::Ptr typeface)
    : openLink([](const juce::URL& url) { return !platform::openInDesktop(url.toString(true).toStdString()); })
    , badge_(&badge)
    , config_(std::move(config))
    , releasesPage_(badge.updateChecker().releasesPage())
    , typeface_(std::move(typeface))
{
    const auto& checker = badge.updateChecker();
    const auto& running = checker.configuration().currentVersion;
    // Picks the wording in `showUpdateLine`. It must be set before the end of this constructor,
    // which may already show that line.
    plainRelease_ = releaseTagOf(running) == displayVersion(running);

    // The rows come first: the copy text, the table width and the panel's height below are all
    // taken from them.
    buildRows(tableEntries(checker));

    // The edition, the product page and the system line.
    const auto cell = [this](juce::Label& label, const juce::String& text, juce::Colour colour) {
        label.setText(text, juce::dontSendNotification);
        label.setFont(monoFont());
        label.setJustificationType(juce::Justification::centredLeft);
        label.setColour(juce::Label::textColourId, colour);
        label.setBorderSize({});
        label.setInterceptsMouseClicks(false, false);
        addAndMakeVisible(label);
    };
    cell(labels_[kEdition], config_.edition, kDim);
    juce::String pageText;
    if (config_.productPage.isNotEmpty()) {
        // The text shown loses the query and then one closing slash, in that order, so that a
        // slash just before the "?" goes too. The link's target keeps the full address.
        pageText = config_.productPage.upToFirstOccurrenceOf("?", false, false);
        if (pageText.endsWith("/"))
            pageText = pageText.dropLastCharacters(1);
        auto& page = links_[kPage];
        page.setButtonText(pageText);
        page.setTarget(juce::URL(config_.productPage));
        page.setFont(monoFont(), false, juce::Justification::centredLeft);
        page.setColour(juce::HyperlinkButton::textColourId, config_.link);
        addAndMakeVisible(page);
    }
    // `trimEnd` removes the space that is left over when there is no platform detail.
    auto system = (format + juce::String::fromUTF8(" \xc2\xb7 ") + config_.osName + " " + config_.platformDetail).trimEnd();
    if (config_.platformNote.isNotEmpty())
        system << juce::String::fromUTF8(" \xc2\xb7 ") << config_.platformNote;
    cell(labels_[kSystem], system, kDim);

    juce::StringArray lines;
    for (const auto* row : rows_)
        lines.add(row->copyLine);
    // Added even when empty, so that the edition keeps its own line between the rows and the
    // system line.
    lines.add(config_.edition);
    lines.add(system);
    if (pageText.isNotEmpty())
        lines.add(pageText);
    copyText_ = lines.joinIntoString("\n");

    buildHeader();
    buildUpdateControls(checker);
    buildSupport(format);

    auto& close = bare_[1];
    close.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    close.setTooltip(tr("Close"));
    close.onClick = [this] {
        if (onClose)
            onClose();
    };
    // Added hidden; `setCloseable` shows it when the panel stands in the overlay.
    addChildComponent(close);

    if (config_.note.isNotEmpty()) {
        auto& note = labels_[kNote];
        note.setText(config_.note, juce::dontSendNotification);
        note.setFont(juce::Font(13.0f));
        note.setJustificationType(juce::Justification::topLeft);
        note.setColour(juce::Label::textColourId, kFaint);
        // Keeps the label from squeezing its text, since `noteHeight` measures the note at full
        // width.
        note.setMinimumHorizontalScale(1.0f);
        note.setBorderSize({});
        addAndMakeVisible(note);
    }

    auto& privacy = labels_[kPrivacy];
    privacy.setText(checker.siteText(config_.privacyNote, Config::kDefaultPrivacyNote, kAsksSite),
                    juce::dontSendNotification);
    const auto detail = checker.siteText(config_.privacyDetail, Config::kDefaultPrivacyDetail, kRequestGoesTo);
    privacy.setTooltip(detail);
    toggles_[0].setTooltip(detail);
    privacy.setFont(juce::Font(13.0f));
    privacy.setColour(juce::Label::textColourId, kPrivacyInk);
    addAndMakeVisible(privacy);

    // A newer release found by an earlier check is shown at once from the settings. No result with
    // its own address is at hand, so the link leads to the releases page. This has to follow
    // `buildUpdateControls`, which sets the link's text to plain "Download".
    if (checker.updateAvailable())
        if (auto* settings = checker.configuration().settings ? checker.configuration().settings() : nullptr)
            showUpdateLine(settings->getValue(checker.configuration().keyLastSeenLatest), juce::URL(releasesPage_));

    startTimerHz(24);

    const int rows = rows_.size();
    // Follows the rows in `resized`: 26 px go when there is no second toggle and 72 px when there
    // is no support block. Three table rows with both and no note make 372 + 54 = 426 px; without
    // both it is 328. The width is the table's plus 48 px, but at least 560. Change a height in
    // one place and the other must follow.
    setSize(std::max(tableWidth_ + 48, 560),
            372 + noteHeight() + kRowHeight * rows - (config_.extraToggle ? 0 : 26) - (showSupport_ ? 0 : 72));
    baseHeight_ = getHeight();

    // The hover line tells where these lead; their own tooltips would repeat it.
    std::vector<juce::Component*> reporting { &bare_[0] };
    for (auto& link : links_)
        reporting.push_back(&link);
    for (auto* row : rows_) {
        reporting.push_back(&row->versionLink);
        reporting.push_back(&row->revisionLink);
    }
    // `buildHeader` adds either the brand mark or the title area, so just the one in use reports.
    reporting.push_back(mark_ != nullptr ? static_cast<juce::Component*>(mark_.get()) : &title_);
    for (auto* c : reporting) {
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*>(c))
            tip->setTooltip({});
        // From here on the panel's mouse handlers also get the events of these components, which
        // is why they look at `eventComponent`.
        c->addMouseListener(this, false);
    }
}

VersionBadge::Panel::~Panel()
{
    stopTimer();
}

std::vector<VersionBadge::Panel::Entry> VersionBadge::Panel::tableEntries(const UpdateChecker& checker) const
{
    // The order here is the order on screen: the product, the core if it has a version, then the
    // listed components. `buildRows` relies on the product being first.
    std::vector<Entry> entries;
    const auto& running = checker.configuration().currentVersion;
    const auto fromStamp = [](const juce::String& name, const juce::String& version, const juce::String& repository) {
        const auto stamp = parseBuildStamp(version);
        return Entry { name, stamp.version, repository, stamp.state, stamp.commit, stamp.date };
    };

    // The product itself: its release tag, the build's state and revision, the build time.
    const bool maker = checker.configuration().product.isNotEmpty();
    // An entry without a repository gets no links in `buildRows`. The product's row has none when
    // the checker's configuration names a product.
    auto product = fromStamp(config_.productName, running, maker ? juce::String() : checker.configuration().repository);
    // Replaces the version read from the stamp, because the row's link is made by adding this text
    // to the path of the release tags.
    product.version = releaseTagOf(running);
    if (config_.dirty)
        product.state = "dirty";
    // The config holds bare hexadecimal digits; the "g" gives the form "gabc1234", and `buildRows`
    // takes it off again for the link.
    if (config_.commit.isNotEmpty())
        product.revision = "g" + config_.commit;
    product.date = buildDateText(config_.buildStamp);
    entries.push_back(product);

    // The name is trimmed because the default, "core ", ends in a space.
    if (config_.coreVersion.isNotEmpty())
        entries.push_back(fromStamp(config_.coreName.trimEnd(), config_.coreVersion, config_.coreRepository));
    for (const auto& d : config_.components) {
        auto e = fromStamp(d.name, d.version, d.repository);
        // What the component states outright wins over what its version text says; an empty field
        // leaves the parsed value in place.
        if (d.commit.isNotEmpty())
            e.revision = d.commit;
        if (d.state.isNotEmpty())
            e.state = d.state;
        entries.push_back(e);
    }
    return entries;
}

void VersionBadge::Panel::buildRows(const std::vector<Entry>& entries)
{
    const auto font = monoFont();
    const auto codeHost = juce::String(kCodeHostWeb);
    // Two passes are needed: every column's longest text, in characters for the copy line and in
    // pixels for the screen, must be known before the first row is written.
    std::array<int, 5> longest {};
    std::array<float, 5> widest {};
    const auto texts = [](const Entry& e) { return std::array<juce::String, 5> { e.name, e.version, e.state, e.revision, e.date }; };
    for (const auto& e : entries) {
        const auto t = texts(e);
        for (std::size_t i = 0; i < t.size(); ++i) {
            longest[i] = std::max(longest[i], t[i].length());
            widest[i] = std::max(widest[i], textWidthOf(font, t[i]));
        }
    }

    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        const auto t = texts(e);
        // `rows_` owns the row, and each row is a separate heap object. Its labels and links
        // therefore keep their addresses while the array grows, as child components must.
        auto* row = rows_.add(new Row(*this));
        const juce::Colour colours[5] = { k == 0 ? config_.text : kDim, kDim, kFaint, kFaint, kFaint };
        for (std::size_t i = 0; i < t.size(); ++i) {
            auto& label = row->cells[i];
            label.setText(t[i], juce::dontSendNotification);
            label.setFont(font);
            label.setJustificationType(juce::Justification::centredLeft);
            label.setColour(juce::Label::textColourId, colours[i]);
            label.setBorderSize({});
            // Lets a press on the text through to the panel, so that a click on a cell copies the
            // stamp.
            label.setInterceptsMouseClicks(false, false);
        }
        const auto link = [&](Link& button, const juce::String& text, const juce::String& path, juce::Colour colour) {
            button.setButtonText(text);
            button.setTarget(juce::URL(codeHost + "/" + e.repository + path));
            button.setFont(font, false, juce::Justification::centredLeft);
            button.setColour(juce::HyperlinkButton::textColourId, colour);
            addAndMakeVisible(button);
        };
        row->linkedVersion = e.repository.isNotEmpty() && e.version.isNotEmpty();
        row->linkedRevision = e.repository.isNotEmpty() && e.revision.isNotEmpty();
        if (row->linkedVersion)
            link(row->versionLink, e.version, "/releases/tag/" + e.version, config_.link);
        // The text keeps its "g" while the path drops it: "gabc1234" leads to the commit
        // "abc1234". Hexadecimal digits never include a "g", so a leading one is always the
        // prefix.
        if (row->linkedRevision)
            link(row->revisionLink, e.revision, "/commit/" + (e.revision.startsWith("g") ? e.revision.substring(1) : e.revision),
                 kFaint.brighter(0.35f));
        // Where a link stands in for the version or the revision, the label is not shown but keeps
        // its text, which `rowTexts` reads.
        for (std::size_t i = 0; i < t.size(); ++i)
            if (!(i == 1 && row->linkedVersion) && !(i == 3 && row->linkedRevision))
                addAndMakeVisible(row->cells[i]);

        // The copy line: the columns padded to the longest text + 2; the
        // state and revision columns only when some row has one.
        juce::String line = e.name.paddedRight(' ', longest[0] + 2) + e.version.paddedRight(' ', longest[1] + 2);
        for (const std::size_t i : { std::size_t { 2 }, std::size_t { 3 } })
            if (longest[i] > 0)
                line << t[i].paddedRight(' ', longest[i] + 2);
        line << e.date;
        // A row without a date would otherwise end in the padding of the column before it.
        row->copyLine = line.trimEnd();
    }

    int total = 0;
    for (std::size_t i = 0; i < widest.size(); ++i) {
        // A column is its widest text plus 10 px, and the next starts 14 px further on. With texts
        // of 70.2 and 40 px, the first column is 81 wide, the second starts at 95 and is 50 wide,
        // and `total` ends at 159. An empty column takes no room.
        columnX_[i] = total;
        columnWidth_[i] = 0;
        if (widest[i] >= 1.0f) {
            columnWidth_[i] = ceilOf(widest[i]) + 10;
            total += ceilOf(widest[i]) + 24;
        }
    }
    // Takes off the gap after the last column: 159 - 14 = 145, the right edge of the second column
    // in that example. A column with text adds at least 25, so the other case is an empty table.
    tableWidth_ = total >= 15 ? total - 14 : 0;
}

void VersionBadge::Panel::buildHeader()
{
    // With a product the brand mark is the whole header. The byline and the title area are then
    // never added as children, and `paint` leaves the header to the mark.
    if (config_.product) {
        auto painter = [draw = config_.drawProductIcon](juce::Graphics& g, juce::Rectangle<float> r, bool) {
            if (draw)
                draw(g, r.getCentreX(), r.getCentreY(), r.getWidth());
            else
                drawBadgeIcon(g, r.getCentreX(), r.getCentreY(), r.getWidth(), false);
        };
        mark_ = std::make_unique<chrome::BrandMark>(*config_.product, std::move(painter));
        mark_->setLineColours(config_.markPrimary, config_.markSecondary);
        mark_->setHoverColours(config_.markPrimary, config_.markAccent.value_or(juce::Colour(0xffff8a3d)));
        // The mark's width for a height counts from its logo's left edge: the
        // logo starts at 0 here, so that the badge after the text is not cut.
        mark_->logoLeft = 0.0f;
        // Looks up the panel's `openLink` at the click instead of copying it, so that an opener
        // set after construction serves the mark as well.
        mark_->openLink = [this](const juce::URL& url) {
            if (openLink)
                openLink(url);
        };
        addAndMakeVisible(*mark_);
        return;
    }
    auto& byline = links_[kByline];
    byline.setButtonText(config_.byline);
    // Without a maker's site the byline leads to the product page.
    byline.setTarget(juce::URL(config_.makerSite.isNotEmpty() ? config_.makerSite : config_.productPage));
    byline.setFont(titleFont(19.0f), false, juce::Justification::centredLeft);
    byline.setColour(juce::HyperlinkButton::textColourId, config_.link);
    addAndMakeVisible(byline);
    title_.url = juce::URL(config_.productPage);
    addAndMakeVisible(title_);
}

void VersionBadge::Panel::buildUpdateControls(const UpdateChecker& checker)
{
    checkButton_.setButtonText(tr("Check for updates"));
    checkButton_.onClick = [this] { runCheck(); };
    addAndMakeVisible(checkButton_);

    for (auto& toggle : toggles_) {
        toggle.setColour(juce::ToggleButton::textColourId, kDim);
        toggle.setColour(juce::ToggleButton::tickColourId, config_.link);
        toggle.setColour(juce::ToggleButton::tickDisabledColourId, kDim.withAlpha(0.5f));
    }
    auto& automatic = toggles_[0];
    automatic.setButtonText(tr("Automatically, once a day"));
    const auto& c = checker.configuration();
    auto* settings = c.settings ? c.settings() : nullptr;
    // On unless the settings say otherwise, and so also on when there are no settings or the key
    // was never written.
    automatic.setToggleState(settings == nullptr || settings->getBoolValue(c.keyAutoCheck, true), juce::dontSendNotification);
    automatic.onClick = [this] {
        // The panel in a call-out box can outlive the badge, and the checker is reached through
        // the badge.
        if (badge_ == nullptr)
            return;
        const auto& config = badge_->updateChecker().configuration();
        if (auto* file = config.settings ? config.settings() : nullptr) {
            file->setValue(config.keyAutoCheck, toggles_[0].getToggleState());
            file->saveIfNeeded();
        }
    };
    addAndMakeVisible(automatic);

    if (config_.extraToggle) {
        auto& extra = toggles_[1];
        extra.setButtonText(config_.extraToggle->label);
        extra.setTooltip(config_.extraToggle->tooltip);
        // Without a getter the toggle starts off. `dontSendNotification` keeps this first state
        // from being taken for a user's choice.
        extra.setToggleState(config_.extraToggle->get && config_.extraToggle->get(), juce::dontSendNotification);
        extra.onClick = [this] {
            if (badge_ != nullptr && config_.extraToggle->set)
                config_.extraToggle->set(toggles_[1].getToggleState());
        };
        addAndMakeVisible(extra);
    }

    auto& status = labels_[kStatus];
    status.setFont(juce::Font(13.0f));
    status.setJustificationType(juce::Justification::centredLeft);
    status.setColour(juce::Label::textColourId, kDim);
    addAndMakeVisible(status);

    auto& download = links_[kDownload];
    download.setButtonText(tr("Download"));
    download.setFont(juce::Font(13.0f, juce::Font::underlined), false, juce::Justification::centredLeft);
    download.setColour(juce::HyperlinkButton::textColourId, config_.highlight);
    // Hidden until `showUpdateLine` has a version and a target for it.
    addChildComponent(download);
}

void VersionBadge::Panel::buildSupport(const juce::String& format)
{
    // Also decides whether the constructor and `resized` reserve the block's 72 px.
    showSupport_ = config_.supportLink.isNotEmpty();
    if (!showSupport_)
        return;
    auto& prompt = labels_[kPrompt];
    prompt.setText(translatedDefault(config_.supportPrompt, "Like the app?"), juce::dontSendNotification);
    prompt.setFont(juce::Font(18.0f));
    prompt.setColour(juce::Label::textColourId, kDim);
    addAndMakeVisible(prompt);

    // Kept in a field because the link, the icon's click and the hover line all use the same
    // address.
    supportTarget_ = config_.product ? linkWithContext(*config_.product, config_.supportLink, format)
                                     : linkWithContext(config_.productName, config_.supportLink, format);
    auto& link = links_[kSupport];
    link.setButtonText(config_.supportLabel);
    link.setTarget(supportTarget_);
    link.setFont(juce::Font(18.0f, juce::Font::bold), false, juce::Justification::centredLeft);
    link.setColour(juce::HyperlinkButton::textColourId, config_.highlight);
    addAndMakeVisible(link);

    auto& icon = bare_[0];
    icon.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The button is an invisible hit area; the paw inside it is drawn by `paintSupportIcon`.
    icon.onClick = [this] {
        if (openLink)
            openLink(supportTarget_);
    };
    addAndMakeVisible(icon);
}

int VersionBadge::Panel::noteHeight() const
{
    if (config_.note.isEmpty())
        return 0;
    // The width the note will get in `resized`, worked out ahead because the panel has no size yet
    // when the constructor asks. It is the panel's width less the two 14 px margins: 560 - 28 =
    // 532, or the table's width + 48 - 28.
    const float width = tableWidth_ + 48 <= 560 ? 532.0f : static_cast<float>(tableWidth_ + 20);
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(juce::Font(13.0f), config_.note, 0.0f, 0.0f, width, juce::Justification::topLeft);
    // The last 18 px are the gap above the note, which `resized` trims off again.
    return ceilOf(13.0f + glyphs.getBoundingBox(0, -1, true).getHeight()) + 18;
}

juce::Font VersionBadge::Panel::titleFont(float height) const
{
    return fontOf(typeface_ != nullptr ? typeface_ : brandTypeface(), height);
}

void VersionBadge::Panel::setCloseable(bool closeable)
{
    closeable_ = closeable;
    // Just the button is shown or hidden here; the frame depends on `closeable_` and needs the
    // repaint.
    bare_[1].setVisible(closeable);
    repaint();
}

juce::StringArray VersionBadge::Panel::rowTexts(int row) const
{
    juce::StringArray texts;
    // JUCE's `OwnedArray` returns null for an index out of range, so such a row gives an empty
    // list.
    if (const auto* r = rows_[row])
        for (const auto& cell : r->cells)
            texts.add(cell.getText());
    return texts;
}

// ------------------------------------------------------------------- update check

void VersionBadge::Panel::runCheck()
{
    // Disabled until `showResult` runs, so that the button cannot start a second check while one
    // is under way.
    checkButton_.setEnabled(false);
    if (badge_ == nullptr)
        return;
    auto& status = labels_[kStatus];
    status.setColour(juce::Label::textColourId, kDim);
    status.setText(tr("Checking for updates"), juce::dontSendNotification);
    links_[kDownload].setVisible(false);
    status.setVisible(true);
    resized();
    // The panel may be closed before the answer comes; the guarded pointer is null then and the
    // result is dropped.
    badge_->updateChecker().checkNow([panel = juce::Component::SafePointer<Panel>(this)](UpdateChecker::Result result) {
        if (panel != nullptr)
            panel->showResult(result);
    });
}

void VersionBadge::Panel::showResult(const UpdateChecker::Result& result)
{
    checkButton_.setEnabled(true);
    // The dot and the colour of the badge's version depend on the checker's state, which this
    // result may have changed.
    if (badge_ != nullptr)
        badge_->repaint();
    auto& status = labels_[kStatus];
    if (result.known && result.newer) {
        showUpdateLine(result.version, juce::URL(result.url.isNotEmpty() ? result.url : releasesPage_));
        return;
    }
    if (result.known) {
        // The remembered release is forgotten here, so that a later check that fails does not
        // bring back an offer that no longer holds.
        rememberedVersion_.clear();
        rememberedLink_ = juce::URL();
        status.setText(tr("Up to date"), juce::dontSendNotification);
        status.setColour(juce::Label::textColourId, kUpToDate);
    } else if (rememberedVersion_.isNotEmpty()) {
        // The check failed, but an earlier one had found a release: its line is shown again in
        // place of the offline message.
        showUpdateLine(rememberedVersion_, rememberedLink_);
        return;
    } else {
        status.setText(tr("Could not check (offline?)"), juce::dontSendNotification);
        status.setColour(juce::Label::textColourId, kOffline);
    }
    links_[kDownload].setVisible(false);
    status.setVisible(true);
    resized();
}

void VersionBadge::Panel::showUpdateLine(const juce::String& version, juce::URL link)
{
    labels_[kStatus].setVisible(false);
    auto& download = links_[kDownload];
    const char* line = plainRelease_ ? "Update available: v{version}, download" : "Latest release: v{version}, download";
    download.setButtonText(core::fill(tr(line), { { "version", version } }));
    // `version` may be a reference to `rememberedVersion_` itself, when `showResult` repeats an
    // earlier find. Clearing that field any earlier in this method would empty the text as well.
    rememberedVersion_ = version;
    download.setTarget(link);
    // The move comes last, since the line before still needs `link`.
    rememberedLink_ = std::move(link);
    download.setVisible(true);
    // The link's width depends on its text, so a new text needs a new layout.
    resized();
}

// ------------------------------------------------------------------- timer and mouse

void VersionBadge::Panel::timerCallback()
{
    // Counts down from 27 and repaints just once, on the tick that reaches 0; the ticks between
    // change nothing on screen.
    if (copied_ && copiedCount_ > 0 && --copiedCount_ == 0) {
        copied_ = false;
        repaint();
    }
    // A full turn takes 6.28 / 0.14, about 45 ticks or 1.9 seconds. Taking off one turn, not going
    // back to 0, keeps the pulse free of a jump.
    glowPhase_ += 0.14f;
    if (glowPhase_ > kTwoPi)
        glowPhase_ -= kTwoPi;
    if (links_[kSupport].isVisible()) {
        const float pulse = 0.5f + 0.5f * std::sin(glowPhase_);
        links_[kSupport].setColour(juce::HyperlinkButton::textColourId,
                                   config_.highlight.withMultipliedBrightness(0.86f + 0.14f * pulse));
        // The icon's glow is drawn from the same phase, and this box covers it along with the
        // link.
        repaint(supportBox_);
    }
}

void VersionBadge::Panel::copyStamp()
{
    juce::SystemClipboard::copyTextToClipboard(copyText_);
    copied_ = true;
    // Copying again during the flash starts the count afresh.
    copiedCount_ = kFlashTicks;
    repaint();
}

void VersionBadge::Panel::mouseDown(const juce::MouseEvent& e)
{
    // The panel also hears the presses of the links that report to it: those
    // are theirs.
    if (e.eventComponent != this || !tableBox_.contains(e.getPosition()))
        return;
    // The right button opens a menu with the same action; other buttons copy at once.
    if (!e.mods.isRightButtonDown()) {
        copyStamp();
        return;
    }
    juce::PopupMenu menu;
    menu.addItem(1, tr("Copy build stamp"));
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                       [panel = juce::Component::SafePointer<Panel>(this)](int chosen) {
                           // The menu answers later, with 0 if it was dismissed, and the panel may
                           // be gone by then.
                           if (chosen == 1 && panel != nullptr)
                               panel->copyStamp();
                       });
}

juce::String VersionBadge::Panel::hoverTextOf(const juce::Component* c) const
{
    // Rows, byline, download and support all use `Link`, so one cast covers them. A component that
    // matches none of the tests, such as the panel itself, gives an empty text and so clears the
    // line.
    if (const auto* link = dynamic_cast<const Link*>(c))
        return link->target().toString(true);
    if (c == &title_)
        return title_.url.toString(true);
    if (c != nullptr && c == mark_.get() && config_.product)
        return textOf(config_.product->page);
    if (c == &bare_[0])
        return supportTarget_.toString(true);
    return {};
}

void VersionBadge::Panel::mouseEnter(const juce::MouseEvent& e)
{
    hovered_ = e.eventComponent;
    const auto text = hoverTextOf(hovered_);
    if (text != hoverText_) {
        hoverText_ = text;
        repaint(hoverBox_);
    }
}

void VersionBadge::Panel::mouseExit(const juce::MouseEvent& e)
{
    // An exit from a component that is no longer the hovered one must not wipe the text of the one
    // entered since.
    if (e.eventComponent != hovered_)
        return;
    hovered_ = nullptr;
    hoverText_.clear();
    repaint(hoverBox_);
}

// ------------------------------------------------------------------- layout

void VersionBadge::Panel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The limits at 0 matter from the start: `showUpdateLine` can call this from the constructor,
    // before the panel has a size.
    auto content = juce::Rectangle<int>(14, 12, std::max(0, w - 28), std::max(0, h - 24));

    closeBox_ = { w - 8 - 26, 8, 26, 26 };
    bare_[1].setBounds(closeBox_);
    // The hover line keeps the bottom to itself. In a panel 426 px high it runs from 402 to 420,
    // and the content ends at 390.
    hoverBox_ = { content.getX(), h - 6 - 18, content.getWidth(), 18 };
    content.removeFromBottom(24);

    // The header: the brand mark, or the icon, the title and the maker's logo with the byline.
    header_ = content.removeFromTop(72);
    const auto left = header_.withWidth(header_.getWidth() / 2);
    const auto right = header_.withLeft(left.getRight());
    iconBox_ = { left.getX(), header_.getCentreY() - 33, 66, 66 };
    logoBox_ = { right.getX(), header_.getCentreY() - 33, 66, 66 };
    titleX_ = iconBox_.getRight() + 10;
    const int bylineX = logoBox_.getRight() + 10;
    title_.setBounds(left);
    // Text width grows in step with font height, so one measurement at 36 is enough. A text 240 px
    // wide with 190 px available gives (190 - 10) * 36 / 240 = 27. An empty text has no width to
    // divide by and gets the upper limit.
    const auto fit = [this](const juce::String& text, int available) {
        const float width = textWidthOf(titleFont(36.0f), text);
        return width > 0.0f ? static_cast<float>(available - 10) * 36.0f / width : 44.64f;
    };
    // The title and the byline share the smaller of their two heights, so that both fit and look
    // alike.
    titleHeight_ = std::clamp(std::min(fit(config_.productName, left.getRight() - titleX_), fit(config_.byline, right.getRight() - bylineX)),
                              15.84f, 44.64f);
    auto& byline = links_[kByline];
    byline.setFont(titleFont(titleHeight_), false, juce::Justification::centredLeft);
    const int bylineHeight = ceilOf(titleHeight_) + 10;
    byline.setBounds(bylineX, header_.getCentreY() - bylineHeight / 2, std::max(0, right.getRight() - bylineX), bylineHeight);
    if (mark_ != nullptr) {
        int markHeight = 77;
        // Shrinks the mark a pixel at a time until it leaves room for the close button. It stops
        // at 25 px even if the mark is still too wide.
        while (markHeight > 25 && mark_->widthForHeight(markHeight) > header_.getWidth() - closeBox_.getWidth())
            --markHeight;
        const int markWidth = mark_->widthForHeight(markHeight);
        // Centred if possible, otherwise moved left until it ends at the close button. In a panel
        // 560 px wide, a mark of 500 would start at 30 and moves to 26. The next line keeps it
        // from starting left of the header.
        int x = std::min(header_.getCentreX() - markWidth / 2, closeBox_.getX() - markWidth);
        x = std::max(x, header_.getX());
        mark_->setBounds(x, header_.getCentreY() - markHeight / 2, markWidth, markHeight);
    }

    // The table.
    tableBox_ = { 8, header_.getBottom() + 8, std::max(0, w - 16), 5 + kRowHeight * rows_.size() + 5 };
    rowsTop_ = tableBox_.getY() + 5;
    const auto font = monoFont();
    for (int r = 0; r < rows_.size(); ++r) {
        auto* row = rows_[r];
        const int y = rowsTop_ + kRowHeight * r;
        for (std::size_t i = 0; i < row->cells.size(); ++i)
            row->cells[i].setBounds(24 + columnX_[i], y, columnWidth_[i], kRowHeight);
        // A link is no wider than its text, so that a click in the rest of its column still falls
        // on the table and copies.
        for (auto [link, i] : { std::pair { &row->versionLink, std::size_t { 1 } }, std::pair { &row->revisionLink, std::size_t { 3 } } })
            link->setBounds(24 + columnX_[i], y, std::min(columnWidth_[i], fittedWidth(*link, font)), kRowHeight);
    }
    content.setTop(tableBox_.getBottom() + 6);

    auto line = content.removeFromTop(18);
    // The page link takes what it needs at the right end, and the edition gets the rest of the
    // line.
    if (links_[kPage].isVisible())
        links_[kPage].setBounds(line.removeFromRight(std::min(line.getWidth(), ceilOf(textWidthOf(font, links_[kPage].getButtonText())) + 10)));
    labels_[kEdition].setBounds(line);
    labels_[kSystem].setBounds(content.removeFromTop(18));

    content.removeFromTop(8);
    auto checkRow = content.removeFromTop(26);
    checkButton_.setBounds(checkRow.removeFromLeft(std::min(content.getWidth(), 220)));
    checkRow.removeFromLeft(14);
    toggles_[0].setBounds(checkRow);
    if (config_.extraToggle)
        toggles_[1].setBounds(content.removeFromTop(26).withLeft(toggles_[0].getX()));

    content.removeFromTop(2);
    labels_[kPrivacy].setBounds(content.removeFromTop(18));
    content.removeFromTop(2);
    const auto statusRow = content.removeFromTop(20);
    labels_[kStatus].setBounds(statusRow);
    auto& download = links_[kDownload];
    // Lies over the status label, as one of the two is hidden at any time. The narrower width
    // keeps the empty part of the row from being clickable.
    download.setBounds(statusRow.withWidth(std::min(statusRow.getWidth(), fittedWidth(download, juce::Font(13.0f)))));

    // Taken from the bottom before the support block, which puts the note below it.
    if (config_.note.isNotEmpty())
        labels_[kNote].setBounds(content.removeFromBottom(std::min(content.getHeight(), noteHeight())).withTrimmedTop(18));
    // Emptied on every pass: an empty icon box is what tells `paintSupportIcon` to draw nothing.
    supportBox_ = {};
    supportIconBox_ = {};
    if (showSupport_) {
        auto block = content.removeFromBottom(std::min(content.getHeight(), 72));
        supportBox_ = block;
        auto& prompt = labels_[kPrompt];
        prompt.setBounds(block.removeFromLeft(std::min(block.getWidth(), ceilOf(textWidthOf(juce::Font(18.0f), prompt.getText())) + 16)));
        const auto iconArea = block.removeFromLeft(std::min(block.getWidth(), 102));
        bare_[0].setBounds(iconArea);
        if (!iconArea.isEmpty())
            supportIconBox_ = juce::Rectangle<int>(34, 34).withCentre(iconArea.getCentre());
        block.removeFromLeft(16);
        auto& link = links_[kSupport];
        link.setBounds(block.removeFromLeft(
            std::min(block.getWidth(), ceilOf(textWidthOf(juce::Font(18.0f, juce::Font::bold), link.getButtonText())) + 10)));
    }
}

// ------------------------------------------------------------------- painting

void VersionBadge::Panel::paint(juce::Graphics& g)
{
    if (closeable_) {
        const auto frame = getLocalBounds().toFloat().reduced(1.0f);
        g.setColour(config_.background);
        g.fillRoundedRectangle(frame, 8.0f);
        g.setColour(config_.accent.withAlpha(0.35f));
        g.drawRoundedRectangle(frame, 8.0f, 1.0f);
    }

    if (mark_ == nullptr) {
        const float centreY = static_cast<float>(header_.getCentreY());
        if (config_.drawProductIcon)
            config_.drawProductIcon(g, static_cast<float>(iconBox_.getCentreX()), centreY, static_cast<float>(iconBox_.getWidth()));
        else
            drawBadgeIcon(g, static_cast<float>(iconBox_.getCentreX()), centreY, static_cast<float>(iconBox_.getWidth()), false);
        const auto font = titleFont(titleHeight_);
        g.setFont(font);
        g.setColour(title_.isMouseOver() ? config_.text.brighter(0.35f) : config_.text);
        // Sets the baseline so that the line's full height is centred. With a centre at 48, an
        // ascent of 30 and a descent of 8, it lies at 59 and the text spans 29 to 67.
        g.drawSingleLineText(config_.productName, titleX_, juce::roundToInt(centreY + (font.getAscent() - font.getDescent()) / 2.0f));
        if (config_.drawMakerLogo)
            config_.drawMakerLogo(g, static_cast<float>(logoBox_.getCentreX()), static_cast<float>(logoBox_.getCentreY()),
                                  static_cast<float>(logoBox_.getWidth()));
        else if (const auto* logo = makerLogo(juce::Colours::white))
            logo->drawWithin(g, logoBox_.toFloat().withSizeKeepingCentre(logoBox_.getWidth() * 0.94f, logoBox_.getHeight() * 0.94f),
                             juce::RectanglePlacement::centred, 1.0f);
    }

    if (bare_[1].isVisible()) {
        // The button under the cross paints nothing. It repaints when the mouse enters or leaves,
        // and since it is not opaque the panel beneath is drawn again with the new strength. The
        // cross is 26 - 2 * 7.8 = 10.4 px across.
        const auto cross = closeBox_.toFloat().reduced(closeBox_.getWidth() * 0.3f);
        g.setColour(config_.text.withAlpha(bare_[1].isMouseOver() ? 1.0f : 0.55f));
        g.drawLine({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
        g.drawLine({ cross.getTopRight(), cross.getBottomLeft() }, 1.6f);
    }

    const auto table = tableBox_.toFloat();
    g.setColour(juce::Colours::black.withAlpha(0.22f));
    g.fillRoundedRectangle(table, 5.0f);
    g.setColour(config_.accent.withAlpha(0.16f));
    // Starts at 1 because the lines go between rows, with none above the first.
    for (int i = 1; i < rows_.size(); ++i)
        g.drawHorizontalLine(rowsTop_ + kRowHeight * i, table.getX() + 6.0f, table.getRight() - 6.0f);
    g.setColour(config_.accent.withAlpha(0.28f));
    g.drawRoundedRectangle(table, 5.0f, 1.0f);

    paintSupportIcon(g);

    if (copied_) {
        g.setColour(config_.highlight);
        g.setFont(juce::Font(13.0f));
        g.drawText(tr("copied"), tableBox_.reduced(10, 4), juce::Justification::bottomRight, false);
    }

    if (hoverText_.isNotEmpty()) {
        g.setColour(config_.text.withAlpha(0.62f));
        g.setFont(monoFont());
        // The last argument lets an address too long for the line end in an ellipsis.
        g.drawText(hoverText_, hoverBox_, juce::Justification::centredLeft, true);
    }
}

void VersionBadge::Panel::paintSupportIcon(juce::Graphics& g) const
{
    if (supportIconBox_.isEmpty())
        return;
    const auto box = supportIconBox_.toFloat();
    const float h = box.getHeight();
    // Swings between 0 and 1 with the pulse. The mouse adds 0.45, held at 1, so that the icon is
    // brighter under the pointer at every phase but still pulses.
    const float level = std::min(1.0f, 0.5f + 0.5f * std::sin(glowPhase_) + (bare_[0].isMouseOver() ? 0.45f : 0.0f));
    g.setColour(config_.highlight.withAlpha(0.06f + 0.1f * level));
    // Two discs make the glow. For the 34 px box the outer one is 34 + 2 * 18.7 = 71.4 px across,
    // which just fits the 72 px block that the timer repaints.
    g.fillEllipse(box.expanded(0.55f * h));
    g.setColour(config_.highlight.withAlpha(0.1f + 0.14f * level));
    g.fillEllipse(box.expanded(0.22f * h));

    struct Toe {
        float width, height, x, y, angle;
    };
    // One large pad and four toes, given by size, centre and angle in radians on a 40 by 40 grid
    // whose middle is (20, 20).
    constexpr Toe paw[] = { { 19, 14, 20, 26, 0 },
                            { 6.6f, 9.4f, 9, 15, -0.55f },
                            { 6.6f, 9.4f, 31, 15, 0.55f },
                            { 6.6f, 9.4f, 15.6f, 9.6f, -0.18f },
                            { 6.6f, 9.4f, 24.4f, 9.6f, 0.18f } };
    const float scale = h / 40.0f;
    const auto centre = box.getCentre();
    g.setColour(config_.highlight.withMultipliedBrightness(0.86f + 0.14f * level));
    for (const auto& toe : paw) {
        // In the 34 px box the scale is 0.85, so the toe at (9, 15) lies 9.35 px left of the
        // middle and 4.25 px above it.
        const juce::Point<float> at { centre.x + (toe.x - 20.0f) * scale, centre.y + (toe.y - 20.0f) * scale };
        juce::Path p;
        p.addEllipse(juce::Rectangle<float>(toe.width * scale, toe.height * scale).withCentre(at));
        // Each ellipse turns about its own centre, so the angle tilts a toe without moving it.
        g.fillPath(p, juce::AffineTransform::rotation(toe.angle, at.x, at.y));
    }
}

} // namespace korvex::appkit
