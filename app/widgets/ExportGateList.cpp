/*
 * Builds a label, and where offered a tick box, for each row, stacks them in strips whose heights
 * follow the wrapped text, and guards the boxes with one shared lock. labels_ and boxes_ run
 * parallel to rows_, with a null box where a row has none, so one index serves all three. A tick
 * goes through boxClicked, which sets the lock, starts the timer and posts the callback;
 * timerCallback lifts the lock again.
 */
#include "app/widgets/ExportGateList.h"

#include "kit/core/AppTexts.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

const juce::Font& rowFont()
{
    static const juce::Font font(13.0f);
    return font;
}

// The row text's colour: a red that reads on the dark page.
juce::Colour rowColour()
{
    return juce::Colour(0xffff0000).withAlpha(0.9f).brighter(0.4f);
}

} // namespace

ExportGateList::ExportGateList()
    : ExportGateList(Seams {})
{
}

ExportGateList::ExportGateList(Seams seams)
    : seams_(std::move(seams))
{
}

ExportGateList::~ExportGateList()
{
    stopTimer();
}

std::uint32_t ExportGateList::now() const
{
    return seams_.now ? seams_.now() : korvex::platform::millisecondCounter();
}

bool ExportGateList::mouseButtonDown() const
{
    return seams_.mouseButtonDown ? seams_.mouseButtonDown()
                                  : juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

int ExportGateList::rowHeight(const Row& row, int width)
{
    // The text wraps 10 px short of the room its label gets, and never below 40 px: at width 600 a
    // row with a box wraps at 380, one without at 590.
    const int wrap = std::max(40, width - (row.offerCurrentRig ? boxWidth + 10 : 10));
    juce::AttributedString text(row.text);
    text.setFont(rowFont());
    juce::TextLayout layout;
    layout.createLayout(text, static_cast<float>(wrap));
    const int lines = std::max(1, layout.getNumLines());
    const int textHeight = static_cast<int>(std::ceil(rowFont().getHeight() * static_cast<float>(lines)));
    // One line gives 13 + 12 = 25, raised to 26; two lines give 26 + 12 = 38.
    return std::max(26, textHeight + 12);
}

int ExportGateList::contentHeight(int width) const
{
    int height = 0;
    for (const auto& row : rows_)
        height += rowHeight(row, width);
    return height;
}

void ExportGateList::setRows(std::vector<Row> rows)
{
    removeAllChildren();
    labels_.clear();
    boxes_.clear();
    rows_ = std::move(rows);

    for (const auto& row : rows_) {
        auto label = std::make_unique<juce::Label>();
        label->setText(row.text, juce::dontSendNotification);
        label->setTooltip(row.text);
        label->setFont(rowFont());
        label->setColour(juce::Label::textColourId, rowColour());
        label->setMinimumHorizontalScale(1.0f);
        addAndMakeVisible(*label);
        labels_.push_back(std::move(label));

        std::unique_ptr<juce::ToggleButton> box;
        if (row.offerCurrentRig) {
            box = std::make_unique<juce::ToggleButton>(tarn::tr("Shot with the current rig"));
            box->setToggleState(false, juce::dontSendNotification);
            // The lock outlives a change of rows, so boxes built while it holds start disabled
            // until timerCallback enables them.
            box->setEnabled(!locked_);
            box->setTooltip(tarn::tr(
                "This take was shot with the rig the cabinet form states now: it takes that rig, and is exported."));
            auto* raw = box.get();
            // The take is copied, so the click does not depend on rows_; the raw pointer holds
            // because the box owns this callback.
            const auto take = row.take;
            box->onClick = [this, raw, take] { boxClicked(*raw, take); };
            addAndMakeVisible(*box);
        }
        boxes_.push_back(std::move(box));
    }

    // setSize lays out only when the size changes, so the call after it places the new children
    // when the height stays the same.
    setSize(getWidth(), contentHeight(getWidth()));
    resized();
}

void ExportGateList::resized()
{
    auto area = getLocalBounds();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto strip = area.removeFromTop(rowHeight(rows_[i], getWidth()));
        if (auto* box = boxes_[i].get()) {
            const int width = strip.getWidth() < 1 ? 0 : std::min(strip.getWidth(), boxWidth);
            box->setBounds(strip.getRight() - width, strip.getY() + 2, width, 22);
            labels_[i]->setBounds(strip.withTrimmedRight(std::min(boxWidth, strip.getWidth())));
        } else {
            labels_[i]->setBounds(strip);
        }
    }
}

void ExportGateList::boxClicked(juce::ToggleButton& box, tarn::library::Id<tarn::library::TakeTag> take)
{
    // Clearing a tick asks for nothing and starts no lock.
    if (!box.getToggleState())
        return;
    if (locked_) {
        box.setToggleState(false, juce::dontSendNotification);
        return;
    }
    locked_ = true;
    const std::uint32_t start = now();
    // With a double-click time of 400 ms the lock lasts 550 ms.
    lockedUntil_ = start + static_cast<std::uint32_t>(juce::MouseEvent::getDoubleClickTimeout()) + 150u;
    enableBoxes(false);
    // The counter wraps: only the difference of two readings counts.
    startTimer(std::max(1, static_cast<int>(static_cast<std::int32_t>(lockedUntil_ - start))));

    // Posted, so the handler may call setRows, which destroys the boxes, after this click has
    // returned; the safe pointer drops the call if the list is gone by then.
    juce::Component::SafePointer<ExportGateList> self(this);
    juce::MessageManager::callAsync([self, take] {
        if (self != nullptr && self->onUseCurrentRig)
            self->onUseCurrentRig(take);
    });
}

void ExportGateList::timerCallback()
{
    if (locked_) {
        // Read as signed, the difference survives the wrap: an end of 10 seen at 0xfffffff0 leaves
        // 26 ms. While a button is still held after the end, the timer looks again every 20 ms.
        const auto left = static_cast<std::int32_t>(lockedUntil_ - now());
        if (left > 0 || mouseButtonDown()) {
            startTimer(std::max(20, std::max(0, static_cast<int>(left))));
            return;
        }
        locked_ = false;
    }
    stopTimer();
    enableBoxes(true);
}

void ExportGateList::enableBoxes(bool enabled)
{
    for (auto& box : boxes_)
        if (box != nullptr)
            box->setEnabled(enabled);
}
