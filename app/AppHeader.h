#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <string>
#include <vector>

namespace tarn::ui {

// The header across the top of the window: the product header with its
// menus and device line above the row that holds the navigation.
class AppHeader : public juce::Component {
public:
    // DRAFT SHIM
    struct SessionChoices {
        std::vector<std::string> names;
        std::int32_t index = -1;
        std::vector<std::string> secondary;
        int neighbour(int direction) const
        {
            const int n = static_cast<int>(names.size());
            if (n == 0) return -1;
            if (index < 0 || index >= n) return 0;
            if (n == 1) return -1;
            return ((direction >= 0 ? index + 1 : index - 1) + n) % n;
        }
    };
    void setSessions(SessionChoices c) { choices_ = std::move(c); }
    const SessionChoices& sessions() const { return choices_; }
    SessionChoices choices_;
    struct RecentLibrary {
        juce::String name;
        juce::String folder;
        bool current = false;
    };
    // The height the header wants: the product header's brand blister.
    int preferredHeight() const { return 70; }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff16161d));
        g.setColour(juce::Colour(0x12ffffff));
        g.fillRect(getLocalBounds().removeFromBottom(1));
    }
};

struct SessionRow {
    std::int64_t id = 0;
    std::string name;
    std::string secondary;
};
inline AppHeader::SessionChoices toSessionChoices(const std::vector<SessionRow>& rows, std::int64_t currentId)
{
    AppHeader::SessionChoices c;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        c.names.push_back(rows[i].name);
        c.secondary.push_back(rows[i].secondary);
        if (rows[i].id == currentId) c.index = static_cast<std::int32_t>(i);
    }
    return c;
}

} // namespace tarn::ui
