// What the mixer and the Mix page need of the hub.

#include "app/CaptureComponent.h"

#include "app/logic/ChannelLabels.h"
#include "app/widgets/Palette.h"
#include "export/ReportRows.h"
#include "kit/blend/Blend.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the mixer from the take in view and moves its values between the controls and plain mix
// data. labelChannels derives names, captions and colours from the take's channels, rebuildMixer
// turns them into strips plus a master, and wireStrip connects the controls. From then on the
// controls hold the current mix: gatherStripSettings and copyMixState read it out for blending and
// saving, and applyMixState writes a stored mix back. Strips, takeChannels and the label vectors
// are matched by position, so labelChannels has to run before rebuildMixer whenever the channels
// change.
juce::String phaseText(double degrees)
{
    // Rounding comes before the sign test, so 0.3 shows as 0 without a plus, while 44.6 shows as
    // +45. Negative values bring their own minus from the number.
    const auto whole = juce::roundToInt(degrees);
    return (whole > 0 ? "+" : "") + juce::String(whole) + juce::String::fromUTF8("\xc2\xb0");
}

juce::String shiftText(double ms)
{
    // Anything below half of the last shown decimal would print as a signed zero, such as +0.00
    // for 0.004, so it gets the plain text instead.
    if (std::abs(ms) < 0.005)
        return "0 ms";
    return (ms > 0.0 ? "+" : "") + juce::String(ms, 2) + " ms";
}

// Drops the characters that are not in the allowed set before parsing, so a unit or a plus sign in
// the typed text does no harm: "+0.35 ms" is read as 0.35 when digits, dot and minus are allowed.
// Text without a digit gives 0.
double typedNumber(const juce::String& text, const char* allowed)
{
    return text.retainCharacters(allowed).getDoubleValue();
}

// The strip's name, its second label and its tooltip from the channel's short
// label and long caption.
void labelStrip(MixStrip& strip, const juce::String& label, const juce::String& caption)
{
    strip.nameLabel.setText(stripName(caption), juce::dontSendNotification);
    strip.secondLabel.setText(stripSecondLabel(label), juce::dontSendNotification);
    // An empty tail leaves the short label alone in the tooltip, without a dangling dash.
    const auto tail = captionTail(caption);
    strip.setTooltip(korvex::core::fill(tarn::tr("{channel}\n(double-click / right-click: edit; x: delete)"),
                                        { { "channel", tail.isEmpty() ? label : label + "  -  " + tail } }));
}

// The counterpart of gatherStripSettings: a field added to one has to be added to the other, or it
// is lost between saving and loading. Nothing is notified, so neither the edit flag nor the
// spectrum nor the sound follows by itself; the caller sees to that.
void putStrip(MixStrip& strip, const korvex::blend::Strip& values)
{
    strip.fader.setValue(values.gainDb, juce::dontSendNotification);
    strip.phaseKnob.setValue(values.phaseDeg, juce::dontSendNotification);
    strip.shiftKnob.setValue(values.shiftMs, juce::dontSendNotification);
    strip.soloButton.setToggleState(values.solo, juce::dontSendNotification);
    strip.muteButton.setToggleState(values.mute, juce::dontSendNotification);
    strip.hpfButton.setToggleState(values.hpf.on, juce::dontSendNotification);
    strip.lpfButton.setToggleState(values.lpf.on, juce::dontSendNotification);
    strip.hpfHz = values.hpf.hz;
    strip.hpfSlope = values.hpf.slopeDbPerOctave;
    strip.lpfHz = values.lpf.hz;
    strip.lpfSlope = values.lpf.slopeDbPerOctave;
}

} // namespace

// Shows or hides the controls of the "irImport" and "packs" features.
void CaptureComponent::applyOptionalFeatures()
{
    reviewTab.addIrsButton.setVisible(features.irImport);
    reviewTab.newIrMixButton.setVisible(features.irImport);
    sessionTab.importButton.setVisible(features.irImport);
    sessionTab.importNote.setVisible(features.irImport);
    // Rebuilding is needed here because the visibility of the add button inside the mixer also
    // depends on the import feature.
    rebuildMixer();
    exportTab.packButton.setVisible(features.packs);
    exportTab.choiceTexts[2].setVisible(features.packs);
    header.setPacksOffered(features.packs);
    // The pages are laid out again last, once the visibility of their controls is settled.
    reviewTab.resized();
    sessionTab.resized();
    exportTab.resized();
}

std::size_t CaptureComponent::channelStripCount() const
{
    return reviewTab.strips.size();
}

// Blends from what the controls show at this moment, not from the stored mix, so unsaved edits are
// included. Strip settings and channelIrs are paired by position. Without a master strip a default
// Master stands in.
std::vector<float> CaptureComponent::computeMixIr(bool withMaster)
{
    const auto strips = gatherStripSettings();
    const auto master =
        reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterSettings() : korvex::blend::Master {};
    return korvex::blend::blend(channelIrs, strips, master, mixRate, withMaster);
}

// Empty when there is no master strip, which is the case whenever rebuildMixer found no channels
// to show; a caller can thus tell "no mixer" from a level of 0 dB.
std::optional<double> CaptureComponent::masterGainDb() const
{
    if (reviewTab.masterStrip == nullptr)
        return std::nullopt;
    return reviewTab.masterStrip->fader.getValue();
}

void CaptureComponent::reloadIfPlaying()
{
    if (recorder.auditioning())
        reloadLiveIr();
}

// Makes the strips anew, with fader, phase and shift at 0, and reads the names, captions and
// colours that labelChannels left behind. The values of a mix are not restored here: loadTake
// calls applyMixState afterwards for that.
void CaptureComponent::rebuildMixer()
{
    // selectedStrip is a plain pointer into the strips about to be dropped, so it is cleared
    // before they go.
    selectedStrip = nullptr;
    reviewTab.clearStrips();
    spectrumTop = std::numeric_limits<double>::quiet_NaN();
    // Without audio there are no strips even if channels are listed, and therefore no master
    // either.
    if (!channelIrs.empty()) {
        for (std::size_t i = 0; i < takeChannels.size(); ++i) {
            auto strip = std::make_unique<MixStrip>(false);
            const auto colour = i < channelColours.size() ? channelColours[i] : tarn::ui::channelColours[0];
            // The colour has to be set before wireStrip, which copies it into the fader, knobs and
            // filter buttons.
            strip->colour = colour;
            strip->faderLook.accent = colour;
            strip->deleteButton.setVisible(isIrMix());
            // Captured by value as a position in takeChannels. It stays right only as long as the
            // strips are rebuilt together with that list.
            const int index = static_cast<int>(i);
            strip->onEdit = [this, index] { showChannelEditor(index); };
            strip->onDelete = [this, index] { confirmDeleteChannel(index); };
            labelStrip(*strip, i < channelNames.size() ? channelNames[i] : juce::String(),
                       i < channelCaptions.size() ? channelCaptions[i] : juce::String());
            wireStrip(*strip);
            reviewTab.addAndMakeVisible(*strip);
            // Moving the unique_ptr leaves the MixStrip itself where it is, so the address that
            // wireStrip captured in the callbacks stays valid, also when the vector grows.
            reviewTab.strips.push_back(std::move(strip));
        }
    }
    if (!reviewTab.strips.empty()) {
        auto master = std::make_unique<MixStrip>(true);
        master->colour = juce::Colours::white;
        master->faderLook.accent = juce::Colours::white;
        master->nameLabel.setText(tarn::tr("Master"), juce::dontSendNotification);
        wireStrip(*master);
        reviewTab.addAndMakeVisible(*master);
        reviewTab.masterStrip = std::move(master);
        // The master starts out selected. This is done directly and not through setSelectedStrip,
        // since legend and spectrum are brought up to date further down, after the layout.
        selectedStrip = reviewTab.masterStrip.get();
        selectedStrip->selected = true;
        selectedStrip->repaint();
    }
    // A mix of imported IRs holds at most eight channels: with seven strips the button is still
    // offered, with eight it disappears.
    reviewTab.addIrButton.setVisible(features.irImport && isIrMix() && reviewTab.strips.size() < 8);
    updateSpectrumLegend();
    reviewTab.resized();
    if (!reviewTab.strips.empty()) {
        renderSpectra();
    } else {
        // With no strips there is nothing to render, so the curve and overlay of the previous take
        // are taken off the graph.
        reviewTab.spectrum.setIr({}, mixRate);
        reviewTab.spectrum.overlay.reset();
    }
    reloadIfPlaying();
}

// Changes texts on the existing strips and keeps their levels, filters and selection, which
// rebuildMixer would lose.
void CaptureComponent::relabelStrips()
{
    labelChannels();
    auto& strips = reviewTab.strips;
    for (std::size_t i = 0; i < strips.size() && i < channelNames.size(); ++i) {
        labelStrip(*strips[i], channelNames[i], i < channelCaptions.size() ? channelCaptions[i] : juce::String());
        strips[i]->repaint();
    }
    updateSpectrumLegend();
}

void CaptureComponent::wireStrip(MixStrip& strip)
{
    // The callbacks below keep this address. They are stored in the strip's own controls, so they
    // go away together with the strip they point to.
    auto* at = &strip;
    const auto colour = strip.colour;
    if (strip.master)
        strip.nameLabel.setColour(juce::Label::textColourId, juce::Colours::white);

    // Runs on every step of a drag, so it marks the mix as edited and redraws but does not write
    // to the library; storing waits for the end of the drag. While applyMixState is filling the
    // controls, a change is not an edit by the user and the flag stays as it is.
    const auto valueChanged = [this] {
        if (!applyingMix)
            mixEdited = true;
        refreshSpectrum();
        markLiveIrStale();
    };
    const auto dragStarted = [this, at] { setSelectedStrip(at); };
    // True lets saveMix store the change under a new name when the mix in view is the author's
    // locked one.
    const auto dragEnded = [this] { saveMix(true); };

    auto& fader = strip.fader;
    // The range comes before the value because a slider constrains what it is given to the range
    // it has at that time.
    fader.setRange(-24.0, 6.0, 0.1);
    fader.setValue(0.0, juce::dontSendNotification);
    fader.setTextValueSuffix(" dB");
    fader.setColour(juce::Slider::thumbColourId, colour);
    fader.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    fader.setDoubleClickReturnValue(true, 0.0);
    fader.setTooltip(strip.master
                         ? tarn::tr("MONITOR level (audition / live) - the exported MIX is peak-normalized,\nso this "
                                    "never changes the files. Pull it down when many mics clip,\nor level-match against "
                                    "bypass. Double-click = 0 dB.")
                         : tarn::tr("Mic level in the mix (the balance IS the sound). Double-click = 0 dB."));
    fader.onValueChange = valueChanged;
    fader.onDragStarted = dragStarted;
    fader.onDragEnded = dragEnded;

    // Phase, shift, solo and mute are connected for channel strips; on the master they are left
    // alone.
    if (!strip.master) {
        for (auto* knob : { &strip.phaseKnob, &strip.shiftKnob }) {
            knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            knob->setColour(juce::Slider::rotarySliderFillColourId, colour);
            knob->setScrollWheelEnabled(true);
            // A component does not own its look, so knobLook has to outlive the knobs that use it.
            knob->setLookAndFeel(&knobLook);
            knob->onValueChange = valueChanged;
            knob->onDragStarted = dragStarted;
            knob->onDragEnded = dragEnded;
            knob->onEdited = [this] { saveMix(true); };
        }
        auto& phase = strip.phaseKnob;
        phase.setRange(-180.0, 180.0, 1.0);
        phase.setValue(0.0, juce::dontSendNotification);
        phase.textFromValueFunction = phaseText;
        phase.valueFromTextFunction = [](const juce::String& text) { return typedNumber(text, "-0123456789"); };
        phase.setTooltip(tarn::tr("Phase rotation (all-pass); +/-180 = polarity flip. Frequency-independent (not a "
                                  "delay)."));
        auto& shift = strip.shiftKnob;
        shift.setRange(-2.0, 2.0, 0.01);
        shift.setValue(0.0, juce::dontSendNotification);
        shift.textFromValueFunction = shiftText;
        // Typed values are held to the same limits as the knob: "3.5 ms" is read as 3.5 and
        // becomes 2.0.
        shift.valueFromTextFunction = [](const juce::String& text) {
            return std::clamp(typedNumber(text, "-0123456789."), -2.0, 2.0);
        };
        shift.setTooltip(tarn::tr("Time-shift (ms) - aligns this mic against the others. A pure delay (combs, doesn't "
                                  "EQ a lone mic)."));

        // Solo and mute pass false, unlike the faders, knobs and filters: switching them is no
        // reason to turn the author's mix into a copy of the user's own.
        const auto soloOrMute = [this, at] {
            setSelectedStrip(at);
            refreshSpectrum();
            reloadIfPlaying();
            saveMix(false);
        };
        strip.soloButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xffffd54f));
        strip.soloButton.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
        strip.soloButton.setTooltip(tarn::tr("Solo - hear only the soloed mic(s)."));
        strip.soloButton.onClick = soloOrMute;
        strip.muteButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xffe57373));
        strip.muteButton.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
        strip.muteButton.setTooltip(tarn::tr("Mute this mic."));
        strip.muteButton.onClick = soloOrMute;
    }

    const auto filterClicked = [this, at] {
        setSelectedStrip(at);
        refreshSpectrum();
        reloadIfPlaying();
        saveMix(true);
    };
    // Cutoff and slope are filled in from the neutral filter constants, so the defaults named in
    // the tooltips follow those constants.
    const auto filterTip = [](const char* text, double hz, int slope) {
        return korvex::core::fill(tarn::tr(text), { { "cutoff", frequencyText(hz) }, { "slope", juce::String(slope) } });
    };
    const auto& hpf = korvex::blend::kNeutralHpf;
    const auto& lpf = korvex::blend::kNeutralLpf;
    strip.hpfButton.colour = colour;
    strip.lpfButton.colour = colour;
    strip.hpfButton.onClick = filterClicked;
    strip.lpfButton.onClick = filterClicked;
    if (strip.master) {
        strip.hpfButton.setTooltip(filterTip("High-pass this mix (default {cutoff}, {slope} dB/oct). Drag its line on "
                                             "the graph: left/right = cutoff, up/down = slope; wheel = slope; "
                                             "double-click = reset.",
                                             hpf.hz, hpf.slopeDbPerOctave));
        strip.lpfButton.setTooltip(filterTip("Low-pass this mix (default {cutoff}, {slope} dB/oct). Drag its line on "
                                             "the graph: left/right = cutoff, up/down = slope; wheel = slope; "
                                             "double-click = reset.",
                                             lpf.hz, lpf.slopeDbPerOctave));
        strip.resetButton.setTooltip(tarn::tr("Flat mixer: 0 dB, no phase/shift, all filters off, no solo/mute."));
        // The range in this text is written by hand and equals the limits of the shift knob above;
        // if those change, this has to change with them.
        strip.autoButton.setTooltip(korvex::core::fill(
            tarn::tr("Auto-align: time-shift ({range} ms) + polarity of every channel against a reference - kills comb "
                     "filtering. Reference: the selected channel strip, otherwise the loudest channel. You don't need "
                     "to know which mic stood where - only mutual alignment is audible."),
            { { "range", juce::String::fromUTF8("\xc2\xb1") + "2" } }));
        strip.autoButton.onClick = [this] { autoAlign(); };
        strip.resetButton.onClick = [this] { confirmResetMixer(); };
    } else {
        strip.hpfButton.setTooltip(filterTip("High-pass this mic (default {cutoff}, {slope} dB/oct). Drag its line on "
                                             "the graph: left/right = cutoff, up/down = slope; wheel = slope; "
                                             "double-click = reset.",
                                             hpf.hz, hpf.slopeDbPerOctave));
        strip.lpfButton.setTooltip(filterTip("Low-pass this mic (default {cutoff}, {slope} dB/oct). Drag its line on "
                                             "the graph: left/right = cutoff, up/down = slope; wheel = slope; "
                                             "double-click = reset.",
                                             lpf.hz, lpf.slopeDbPerOctave));
    }
    strip.onSelect = [this, at] { setSelectedStrip(at); };
}

// Null is accepted and leaves no strip marked; applyMixState passes it when there is no master.
// Legend and spectrum are refreshed even if the selection stays the same.
void CaptureComponent::setSelectedStrip(MixStrip* strip)
{
    selectedStrip = strip;
    const auto mark = [strip](MixStrip* each) {
        // Skips strips whose flag is already right, so a change of selection repaints just the one
        // that loses the mark and the one that gains it.
        if (each == nullptr || each->selected == (each == strip))
            return;
        each->selected = each == strip;
        each->repaint();
    };
    for (auto& each : reviewTab.strips)
        mark(each.get());
    mark(reviewTab.masterStrip.get());
    updateSpectrumLegend();
    refreshSpectrum();
}

// The result keeps the order of the strips on the page, which computeMixIr relies on to pair it
// with channelIrs. The values are listed in the field order of Strip; gain, phase and shift are
// all plain numbers, so swapping two of them would still compile.
std::vector<korvex::blend::Strip> CaptureComponent::gatherStripSettings() const
{
    std::vector<korvex::blend::Strip> settings;
    settings.reserve(reviewTab.strips.size());
    for (const auto& strip : reviewTab.strips)
        settings.push_back({ strip->fader.getValue(),
                             strip->phaseKnob.getValue(),
                             strip->shiftKnob.getValue(),
                             strip->soloButton.getToggleState(),
                             strip->muteButton.getToggleState(),
                             { strip->hpfButton.getToggleState(), strip->hpfHz, strip->hpfSlope },
                             { strip->lpfButton.getToggleState(), strip->lpfHz, strip->lpfSlope } });
    return settings;
}

// Ties each setting to the id of its channel instead of its position, so a stored mix still finds
// its channels after one was removed. Stops at the shorter of the two lists.
std::vector<CaptureComponent::ChannelStrip> CaptureComponent::copyStrips() const
{
    const auto settings = gatherStripSettings();
    std::vector<ChannelStrip> strips;
    for (std::size_t i = 0; i < settings.size() && i < takeChannels.size(); ++i)
        strips.push_back({ takeChannels[i].id, settings[i] });
    return strips;
}

CaptureComponent::MixState CaptureComponent::copyMixState() const
{
    return { copyStrips(),
             reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterSettings() : korvex::blend::Master {} };
}

// Puts a stored mix into the controls; an empty state gives the flat mixer. Channels are matched
// by id, and one the mix does not mention gets neutral values instead of keeping those of the mix
// shown before.
void CaptureComponent::applyMixState(const std::optional<MixState>& state)
{
    // While this is set, value changes do not count as edits and saveMix returns at once, so
    // loading a mix can't write a half-filled one back.
    applyingMix = true;
    auto& strips = reviewTab.strips;
    for (std::size_t i = 0; i < strips.size() && i < takeChannels.size(); ++i) {
        korvex::blend::Strip values;
        if (state) {
            const auto id = takeChannels[i].id;
            // The search runs from the end, so the last entry wins if a channel is listed twice:
            // with entries at positions 0 and 2, the one at 2 is used.
            const auto match = std::find_if(state->strips.rbegin(), state->strips.rend(),
                                            [id](const ChannelStrip& s) { return s.channel == id; });
            if (match != state->strips.rend())
                values = match->strip;
        }
        putStrip(*strips[i], values);
    }
    if (reviewTab.masterStrip != nullptr)
        reviewTab.masterStrip->setMasterSettings(state ? state->master : korvex::blend::Master {});
    applyingMix = false;
    // Read back from the controls and not copied from the given state, because sliders snap to
    // their step: a shift stored as 0.123 is held as 0.12. saveMix compares against this to see
    // whether the user changed anything.
    appliedState = copyMixState();
    setSelectedStrip(reviewTab.masterStrip.get());
    reloadIfPlaying();
}

// Only sets the controls. Unlike applyMixState with an empty state it leaves appliedState and the
// selection alone, so a later saveMix still compares against the mix that was loaded. Redrawing,
// reloading and saving are up to the caller.
void CaptureComponent::flattenMixer()
{
    for (auto& strip : reviewTab.strips)
        putStrip(*strip, {});
    if (reviewTab.masterStrip != nullptr)
        reviewTab.masterStrip->setMasterSettings({});
}

void CaptureComponent::confirmDeleteChannel(int index)
{
    // isIrMix also implies a take in view, which makes the lookup of takes by selectedTake below
    // valid.
    if (!isIrMix() || index < 0 || index >= static_cast<int>(takeChannels.size())
        || index >= static_cast<int>(reviewTab.strips.size()))
        return;
    // The box is answered later, when positions may have shifted, so the callback keeps the
    // channel's id and not its index.
    const auto channelId = takeChannels[static_cast<std::size_t>(index)].id;
    const auto message = korvex::core::fill(
        tarn::tr("Remove {channel} from {take}? Its IR goes with it - this cannot be undone."),
        { { "channel", reviewTab.strips[static_cast<std::size_t>(index)]->nameLabel.getText() },
          { "take", tarn::takeTitle(takes[static_cast<std::size_t>(selectedTake)]) } });
    showBox(mixQuestion,
            makeBox(juce::MessageBoxIconType::WarningIcon, tarn::tr("Remove the IR"), message,
                    { tarn::tr("Remove"), tarn::tr("Cancel") }),
            [this, channelId](int answer) {
                auto* lib = library();
                // An answer other than 1, the Remove button, leaves things as they are. Library
                // and take are checked again because either may be gone by the time of the answer.
                if (answer != 1 || lib == nullptr || !hasTakeInView())
                    return;
                if (const auto removed = lib->removeTakeChannel("The IR was not removed", channelId); !removed.ok()) {
                    libraryFailed(tarn::tr("The IR was not removed"), removed.refusal());
                    return;
                }
                reclaimWanted = true;
                // Reads channels, audio and mixes again, so the strips are rebuilt without the
                // removed channel and the positions in their callbacks are right again.
                loadTake(selectedTake);
                refreshExportGate();
            });
}

// Refills three vectors that run parallel to takeChannels, one entry per channel in the same
// order. The texts depend on speakerInches and on the chosen unit, so both have to be up to date
// first.
void CaptureComponent::labelChannels()
{
    channelNames.clear();
    channelColours.clear();
    channelCaptions.clear();
    // The unit is taken from the text the box displays, so its entry for inches has to stay
    // exactly "in".
    const bool inches = distanceUnitBox.getText() == "in";
    // Gives an empty name both when the channel has no microphone model and when its model is not
    // in the list; the imported channels below then fall back to the file name.
    const auto modelName = [this](const tarn::library::TakeChannel& channel) -> std::string {
        if (!channel.setup.micModel)
            return {};
        for (const auto& model : micModels)
            if (model.id == *channel.setup.micModel)
                return model.name;
        return {};
    };
    for (std::size_t i = 0; i < takeChannels.size(); ++i)
        channelCaptions.push_back(juce::String::fromUTF8(
            tarn::channelPlaceLabel(takeChannels[i], modelName(takeChannels[i]), speakerInches, inches,
                                    static_cast<int>(i))
                .c_str()));
    for (std::size_t j = 0; j < takeChannels.size(); ++j) {
        const auto& channel = takeChannels[j];
        const auto model = modelName(channel);
        const int index = static_cast<int>(j);
        if (channel.slot) {
            const auto words = tarn::zoneWords(channel, model, speakerInches, inches);
            channelNames.push_back(juce::String::fromUTF8(channelLabel(words, index).c_str()));
            // The slot picks the colour, clamped to the eight entries from 0 to 7, so a slot
            // beyond the last one shares its colour.
            channelColours.push_back(tarn::ui::channelColours[static_cast<std::size_t>(
                std::clamp(static_cast<int>(words.slotIndex), 0, 7))]);
        } else {
            const auto name = model.empty() ? tarn::fileStem(channel.sourceFileName.value_or("")) : model;
            channelNames.push_back(korvex::core::fill(tarn::tr("mic{n} {name} (IR {ordinal})"),
                                                      { { "n", juce::String(index + 1) },
                                                        { "name", juce::String::fromUTF8(name.c_str()) },
                                                        { "ordinal", juce::String(channel.ordinal) } }));
            // Ordinals count from 1 and wrap after eight colours: ordinal 2 takes colour 1,
            // ordinal 9 gives 8 & 7 = 0 and starts over. Ordinals below 2 take the first colour.
            channelColours.push_back(
                tarn::ui::channelColours[channel.ordinal >= 2 ? static_cast<std::size_t>((channel.ordinal - 1) & 7) : 0]);
        }
    }
}
