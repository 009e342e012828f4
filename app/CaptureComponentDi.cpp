// DI clips and their audition through the hub.

#include "app/CaptureComponent.h"

#include "kit/blend/Fft.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>

namespace {

// The sum of the squared samples. It is kept in double because two seconds at 48 kHz already add
// up 96,000 terms, where a float would lose the small ones.
double energyOf(const std::vector<float>& samples)
{
    double energy = 0.0;
    for (const float sample : samples)
        energy += static_cast<double>(sample) * static_cast<double>(sample);
    return energy;
}

} // namespace

// Reads the list first and then the audio of each sample. The chooser is not refilled here, and
// its ids are positions in the clip lists, so rebuildDiChoices has to follow a change of the
// clips.
void CaptureComponent::loadUserSamples()
{
    // Cleared before the library is asked, so a missing library or an unreadable list leaves no
    // user clips rather than old ones.
    userClips.clear();
    auto* lib = library();
    if (lib == nullptr)
        return;
    auto listed = lib->listDiSamples("The DI samples could not be read");
    if (!listed.ok()) {
        libraryFailed(tarn::tr("The DI samples could not be read"), listed.refusal());
        return;
    }
    for (const auto& sample : listed.value()) {
        auto audio = lib->loadDiSample("The DI sample could not be loaded", sample.id);
        // One unreadable sample is reported and left out; the others still load.
        if (!audio.ok()) {
            libraryFailed(tarn::tr("The DI samples could not be read"), audio.refusal());
            continue;
        }
        userClips.push_back(clipFromSample(juce::String::fromUTF8(sample.name.c_str()), audio.value(), sample.id.value));
    }
}

// Refills the DI chooser, keeping that clip selected (by default the one
// selected now; the first item when it is gone).
void CaptureComponent::rebuildDiChoices(const juce::String& keep)
{
    auto& box = reviewTab.diBox;
    // Has to be read before the box is cleared, since clearing takes the selected text away.
    const juce::String name = keep.isNotEmpty() ? keep : box.getText();
    box.clear(juce::dontSendNotification);
    // Ids start at 1 because a combo box uses 0 for no selection. User clips come first and
    // factory clips after them, the order allSamples uses, so id minus 1 is the index there. With
    // two user clips the first factory clip gets id 3.
    int id = 1;
    if (!userClips.empty()) {
        box.addSectionHeading(tarn::tr("User"));
        for (const auto& clip : userClips)
            box.addItem(clip.name, id++);
    }
    if (!factoryClips.empty()) {
        box.addSectionHeading(tarn::tr("Factory"));
        for (const auto& clip : factoryClips)
            box.addItem(clip.name, id++);
    }
    // Stays at the first item when no item bears the name.
    int selected = 1;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == name)
            selected = box.getItemId(i);
    box.setSelectedId(selected, juce::dontSendNotification);
}

// The pointers lead into the two clip vectors and hold until one of those changes, so they are for
// use at once and not for keeping. The order has to match the ids rebuildDiChoices gives out.
std::vector<const DiClip*> CaptureComponent::allSamples() const
{
    std::vector<const DiClip*> all;
    all.reserve(userClips.size() + factoryClips.size());
    for (const auto& clip : userClips)
        all.push_back(&clip);
    for (const auto& clip : factoryClips)
        all.push_back(&clip);
    return all;
}

// The DI chooser's clip (the first one when nothing is selected); null
// without clips.
const DiClip* CaptureComponent::selectedClip() const
{
    const auto all = allSamples();
    // Has to come before the clamp, whose upper bound would otherwise be -1, below its lower
    // bound.
    if (all.empty())
        return nullptr;
    const int last = static_cast<int>(all.size()) - 1;
    // With four clips, no selection (id 0) gives -1 and is raised to 0, while an id of 9 gives 8
    // and is lowered to 3.
    return all[static_cast<std::size_t>(std::clamp(reviewTab.diBox.getSelectedId() - 1, 0, last))];
}

// The whole selected clip at the engine's rate, or an empty vector when there is no clip.
std::vector<float> CaptureComponent::resampledClip() const
{
    const auto* clip = selectedClip();
    return clip != nullptr ? clipAtRate(*clip, engine.sampleRate) : std::vector<float> {};
}

juce::String CaptureComponent::clipCutNote(std::int64_t frames) const
{
    if (frames <= sourceCapacity)
        return {};
    const double rate = engine.sampleRate;
    // Rounded down so that the note does not promise more than plays: a capacity of 480,000 frames
    // at 44,100 Hz is 10.88 s and is given as 10. The lower bound of 1.0 keeps an unset rate from
    // dividing by zero.
    const auto seconds = static_cast<std::int64_t>(std::floor(sourceCapacity / std::max(rate, 1.0)));
    return korvex::core::fill(tarn::tr("Only the first {seconds} s of this clip play at {rate} kHz."),
                              { { "rate", juce::String(kHzText(rate)) }, { "seconds", juce::String(seconds) } });
}

// The level match of an IR at the device rate: the mix plays as loud as the
// first two seconds of the selected DI clip, or at unit energy without a
// clip of more than 256 frames.
float CaptureComponent::monitorGain(const std::vector<float>& ir)
{
    // The fallback for the early returns below and for silent audio.
    float gain = tarn::unitEnergyGain(ir);
    const auto* clip = selectedClip();
    if (clip == nullptr || ir.empty())
        return gain;
    // Only the first two seconds are resampled: every mix edit of a playing
    // audition comes here.
    const auto dry = clipAtRate(*clip, engine.sampleRate, static_cast<std::size_t>(std::max(engine.sampleRate, 0.0) * 2.0));
    // Too little audio to judge loudness by, so the unit energy gain stands.
    if (dry.size() <= 256)
        return gain;
    const auto wet = tq::convolve(std::span<const float>(dry), std::span<const float>(ir));
    const double dryEnergy = energyOf(dry);
    const double wetEnergy = energyOf(wet);
    // Energy grows with the square of the level, hence the root: a dry energy of 4 and a wet one
    // of 16 give a gain of 0.5. If either is zero, the ratio would be useless or a division by
    // zero.
    if (dryEnergy > 0.0 && wetEnergy > 0.0)
        gain = static_cast<float>(std::sqrt(dryEnergy / wetEnergy));
    return gain;
}

// Stores the sample in the library first and adds it to the list after that, so a refusal leaves
// the list and the chooser as they were. The refusal is reported here, and callers need not report
// it again.
bool CaptureComponent::addUserSample(const juce::String& name, const std::optional<juce::String>& sourceFileName,
                                     int channels, int sampleRate, const std::vector<float>& samples)
{
    auto* lib = library();
    if (lib == nullptr)
        return false;
    const std::optional<std::string> source
        = sourceFileName ? std::optional<std::string>(sourceFileName->toStdString()) : std::nullopt;
    auto stored = lib->addDiSample("The DI sample was not added", name.toStdString(), source, channels, samples,
                                   sampleRate);
    if (!stored.ok()) {
        libraryFailed(tarn::tr("The sample was not saved"), stored.refusal());
        return false;
    }
    // The clip keeps the id the library gave it, which deletion needs later. It goes to the end of
    // the user clips and so moves the factory ids up by one, which is why the chooser is rebuilt
    // at once.
    userClips.push_back(clipFromSample(name, { channels, sampleRate, samples }, stored.value().value));
    rebuildDiChoices(name);
    return true;
}

void CaptureComponent::loadDiFile(const juce::File& file)
{
    // The status text below states its limit as a separate 60, so the two have to be changed
    // together.
    constexpr double limitSeconds = 60.0;
    const juce::String fileName = file.getFileName();
    const DiFile read = readDiFile(formats, file, limitSeconds, 2);
    if (read.problem != DiFile::Problem::none) {
        // A file that cannot be read as audio may be a pack under another name; if so, that
        // message takes the place of the general one.
        const auto pack = packUnderOtherName(file);
        reviewTab.statusLabel.setText(pack.isNotEmpty() ? pack : diFileProblemText(fileName, read.problem),
                                      juce::dontSendNotification);
        return;
    }
    // The clip is named without the extension and the full file name is kept as its source:
    // "riff.wav" is listed as "riff".
    if (!addUserSample(file.getFileNameWithoutExtension(), fileName, read.channels, juce::roundToInt(read.sampleRate),
                       read.samples))
        return;
    // Seconds with one decimal: 66,150 frames at 44,100 Hz are shown as 1.5.
    const juce::String seconds(static_cast<double>(read.frames) / read.sampleRate, 1);
    const char* text = read.capped ? "Loaded {file} ({seconds} s, capped at {limit} s). Play it dry or through the IR."
                                   : "Loaded {file} ({seconds} s). Play it dry or through the IR.";
    reviewTab.statusLabel.setText(korvex::core::fill(tarn::tr(text), { { "file", fileName },
                                                                        { "seconds", seconds },
                                                                        { "limit", juce::String(60) } }),
                                  juce::dontSendNotification);
}

void CaptureComponent::deleteSelectedUserSample()
{
    // User clips take the first ids, so an index past their end is a factory clip: with two user
    // clips, id 3 gives index 2 and is turned down. No selection gives -1 and gets the same
    // message.
    const int index = reviewTab.diBox.getSelectedId() - 1;
    if (index < 0 || index >= static_cast<int>(userClips.size())) {
        reviewTab.statusLabel.setText(
            tarn::tr("Factory samples can't be deleted - pick one of your own (User group)."),
            juce::dontSendNotification);
        return;
    }
    // The name and the id are copied because the answer comes later, when the index may point at
    // another clip.
    const juce::String name = userClips[static_cast<std::size_t>(index)].name;
    const std::int64_t sampleId = userClips[static_cast<std::size_t>(index)].sampleId;
    showBox(mixQuestion,
            makeBox(juce::MessageBoxIconType::QuestionIcon, tarn::tr("Delete sample"),
                    korvex::core::fill(tarn::tr("Delete \"{name}\" from your samples?"), { { "name", name } }),
                    { tarn::tr("Delete"), tarn::tr("Cancel") }),
            [this, name, sampleId](int answer) {
                // The library is asked for again at the time of the answer, as it may have gone
                // since the question was put.
                auto* lib = library();
                if (answer != 1 || lib == nullptr)
                    return;
                const auto removed
                    = lib->removeDiSample("The DI sample was not deleted", tarn::library::Id<tarn::library::DiSampleTag>(sampleId));
                if (!removed.ok()) {
                    libraryFailed(tarn::tr("The sample was not deleted"), removed.refusal());
                    return;
                }
                // Done after the library has removed the sample, so a refusal keeps the clip. The
                // match is by id because two clips may share a name.
                std::erase_if(userClips, [sampleId](const DiClip& clip) { return clip.sampleId == sampleId; });
                // With no name passed, the box's present text is looked for, which is still the
                // deleted clip's; unless another clip bears that name, the first item is selected.
                rebuildDiChoices({});
                reviewTab.statusLabel.setText(korvex::core::fill(tarn::tr("Deleted \"{name}\"."), { { "name", name } }),
                                              juce::dontSendNotification);
            });
}
