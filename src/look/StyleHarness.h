#pragma once

#include "look/VTMLookAndFeel.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** A scrolling gallery of the program's widgets in the program's look, for checking the look
    by eye. Nothing in the program shows it; a test and the picture tool render it.
*/
class StyleHarness : public juce::Component
{
public:
    StyleHarness();
    ~StyleHarness() override;

    /** The scrolled gallery, 1360 pixels high. */
    juce::Component& getGallery() noexcept;
    juce::Viewport& getViewport() noexcept      { return viewport; }

    void resized() override;

private:
    class Gallery;

    VTMLookAndFeel lookAndFeel;
    juce::Viewport viewport;
    std::unique_ptr<Gallery> gallery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleHarness)
};
