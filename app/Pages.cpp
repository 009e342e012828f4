/*
 * Keeps page pointers without taking ownership, and lays all pages out after each addition.
 */
#include "app/Pages.h"

namespace tarn::ui {

void Pages::add(juce::Component& page)
{
    pages.push_back(&page);
    resized();
}

void Pages::resized()
{
    for (auto* page : pages)
        page->setBounds(getLocalBounds());
}

} // namespace tarn::ui
