#pragma once

#include "app/widgets/OwnedAlert.h"
#include "export/ReportRows.h"
#include "library/Catalog.h"
#include "library/Lookups.h"
#include "library/Rig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The rig form on the Session page: instrument, enclosure, cabinet model,
// back, the speakers (count, size, model), tweeter, amp model and amp type.
// The rig's room has no control: the form carries the room of the rig it was
// shown.
//
// The form never reaches the library. The main component hands it the
// catalog lists, shows a session's rig in it and reads its choices; the user's
// changes and the catalog commands of the "..." menus come back through the
// four on... callbacks. Values the program sets notify nobody.
class CabForm : public juce::Component {
public:
    // The three catalogs the form manages.
    enum Gear : int { speaker = 0, cabinet = 1, amp = 2 };

    // The catalog lists the form shows, as the main component reads them:
    // lookup rows in the library's order, models by name.
    struct Lists {
        std::vector<tarn::library::LookupRow> instruments;
        std::vector<tarn::library::LookupRow> enclosures;
        std::vector<tarn::library::LookupRow> backs;
        std::vector<tarn::library::LookupRow> ampTypes;
        std::vector<tarn::library::LookupRow> rooms;
        std::vector<tarn::library::SpeakerSize> speakerSizes;
        std::vector<tarn::library::CatalogEntry<tarn::library::CabModelTag>> cabModels;
        std::vector<tarn::library::CatalogEntry<tarn::library::SpeakerModelTag>> speakerModels;
        std::vector<tarn::library::CatalogEntry<tarn::library::AmpModelTag>> ampModels;
        std::vector<tarn::library::CabSetup> cabSetups; // the cabinet models' stock setups
    };

    // The form's choices: an index into the matching list, -1 for none; the
    // speaker count 1 to 9 (0: none); the tweeter 1 yes, 0 no, -1 not chosen.
    struct Picks {
        std::int32_t instrument = -1;
        std::int32_t enclosure = -1;
        std::int32_t back = -1;
        std::int32_t ampType = -1;
        std::int32_t room = -1;
        std::int32_t speakerSize = -1;
        std::int32_t cabModel = -1;
        std::int32_t speakerModel = -1;
        std::int32_t ampModel = -1;
        std::int32_t speakerCount = 0;
        std::int32_t tweeter = -1;

        bool operator==(const Picks&) const = default;
    };

    // Items of the model boxes beside the catalog's rows (row i is item i + 1).
    static constexpr int notStatedId = 99999;
    static constexpr int noneYetId = 99998;

    // What a "..." menu acts on, as it was when the menu opened.
    struct ListMenu {
        Gear gear = speaker;
        juce::String name;               // the box's text
        std::optional<std::int64_t> id;  // the chosen entry's, none for no entry
    };
    enum MenuItem : int { addItem = 1, editItem = 2, deleteItem = 3 };

    CabForm();
    ~CabForm() override;

    // New catalog lists; the choices survive as codes and ids.
    void setLists(Lists newLists);
    Picks picks() const;
    // The rig the choices state (toRig of the lists and the picks).
    tarn::library::Rig rig() const;
    // Chooses without notifying.
    void setPicks(const Picks& picks);
    // Chooses the gear's entry of that id, or nothing when no row has it.
    void pick(Gear gear, std::int64_t id);
    // Shows the rig. An enabled form fills in the defaults of what the rig
    // leaves unchosen (no tweeter, solid state, guitar, cabinet) and, when it
    // did, posts one onChange so that the completed rig is saved.
    void showRig(const tarn::library::Rig& rig);

    // Outlines in red the boxes whose fact is missing.
    void validate();
    // The words of the facts the choices leave unstated, in fact order.
    juce::StringArray missingFields() const;
    // The current rig in words; the author and unit stay as the caller put them.
    void words(tarn::SessionMeta& meta) const;
    // A rig in words through the form's lists.
    tarn::SessionMeta wordsFor(const tarn::library::Rig& rig) const;

    // The rows that show the rig: unstated facts, and codes or ids the lists
    // lack, choose nothing.
    static Picks picksFor(const Lists& lists, const tarn::library::Rig& rig);

    // The catalog menu of the "..." button beside the gear's box.
    void manageList(Gear gear, juce::ComboBox& box, juce::Component& button);
    ListMenu listMenuFor(Gear gear) const;
    static juce::PopupMenu menuOf(const ListMenu& menu);
    // A menu's answer: the prompt or question of the item, whose answer goes
    // out through onAddModel, onRenameModel or onRemoveModel.
    void listMenuAnswered(const ListMenu& menu, int item);

    juce::ComboBox& boxOf(Gear gear);
    const juce::ComboBox& boxOf(Gear gear) const;

    void resized() override;

    juce::Label title;
    juce::ComboBox instrumentBox;
    juce::ComboBox enclosureBox;
    juce::ComboBox countBox;
    juce::ComboBox sizeBox;
    juce::ComboBox backBox;
    juce::ComboBox ampTypeBox;
    juce::ComboBox tweeterBox;
    juce::ComboBox cabBox;
    juce::ComboBox speakerBox;
    juce::ComboBox ampBox;
    juce::TextButton cabList { "..." };
    juce::TextButton speakerList { "..." };
    juce::TextButton ampList { "..." };
    juce::Label times;
    juce::Label cabinetHead;
    juce::Label speakersHead;
    juce::Label ampHead;

    std::function<void()> onChange;
    std::function<void(Gear gear, juce::String name)> onAddModel;
    std::function<void(Gear gear, std::int64_t id, juce::String name)> onRenameModel;
    std::function<void(Gear gear, std::int64_t id)> onRemoveModel;

    // Shows a prompt or question of the form and hands its answer back; the
    // main component puts them into its dialog slot. Unset, the form holds
    // them itself.
    std::function<void(std::unique_ptr<juce::AlertWindow> box, tarn::ui::OwnedAlert::Answer answer)> showBox;

    std::int32_t roomPick = -1; // the room of the picks last shown
    Lists lists;

private:
    // The boxes' text a little smaller than the toolkit's own, so that the
    // short boxes hold their words.
    struct Look : juce::LookAndFeel_V4 {
        juce::Font getComboBoxFont(juce::ComboBox&) override { return juce::Font(14.0f); }
    };

    void fillBoxes();
    void ask(std::unique_ptr<juce::AlertWindow> box, tarn::ui::OwnedAlert::Answer answer);

    tarn::ui::OwnedAlert question_;
    Look look_;
    // Counts the rigs shown, so that a save posted for one is dropped once
    // another is shown.
    std::uint64_t rigsShown_ = 0;
};

// The rig the picks state: a pick outside its list states nothing.
tarn::library::Rig toRig(const CabForm::Lists& lists, const CabForm::Picks& picks);

// The picks after the user chose a cabinet model: its stock setup (the last
// row naming it) fills what is unchosen, and turns "guitar", "cabinet" and
// "no tweeter" into the stock values; values the lists lack change nothing.
CabForm::Picks withStock(const CabForm::Lists& lists, const CabForm::Picks& picks);

// Writes the display word of the row with that code into `out` (UTF-8); an
// unstated code, or one no row has, leaves `out` as it was.
void putCodeWord(const std::vector<tarn::library::LookupRow>& rows, const std::optional<std::string>& code,
                 std::string& out);
