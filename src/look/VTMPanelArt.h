#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

/** Named vector art from the embedded SVG resources, parsed on first use and kept by name.
    The window colour used in the drawings is shown as parchment.
*/
class VTMPanelArt
{
public:
    VTMPanelArt() = default;

    /** The drawing for an art name (its resource is name + "_svg"), or null when there is none. */
    const juce::Drawable* getDrawable (const juce::String& name);

    /** The drawing's bounds in its parent's coordinates; empty when there is no drawing. */
    juce::Rectangle<float> getArtBounds (const juce::String& name);

    /** A new, unshared drawing parsed from the resource name + "_svg", as drawn; null when there is none. */
    static std::unique_ptr<juce::Drawable> loadDrawable (const juce::String& name);

    /** A new copy of the maker's logo, its black and gold recoloured to read on the window's green. */
    static std::unique_ptr<juce::Drawable> createLogo();

    /** How many names have been asked for. */
    size_t getNumEntries() const noexcept     { return drawables.size(); }

private:
    std::map<juce::String, std::unique_ptr<juce::Drawable>> drawables;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMPanelArt)
};
