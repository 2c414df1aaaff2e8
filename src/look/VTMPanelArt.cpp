/*
 * Parses embedded SVG resources into drawables and recolours them for the page. Shared art is kept
 * in a map by name, so its recolouring runs once per parsed drawing, while the logo bypasses the
 * map and belongs to its caller.
 */
#include "look/VTMPanelArt.h"
#include "look/Palette.h"
#include "BinaryData.h"

const juce::Drawable* VTMPanelArt::getDrawable (const juce::String& name)
{
    // Indexing inserts a null entry for a new name, so a name without art still counts in
    // getNumEntries and is looked up again on the next request.
    auto& entry = drawables[name];

    if (entry == nullptr)
    {
        entry = loadDrawable (name);

        if (entry != nullptr)
            entry->replaceColour (Palette::window, Palette::parchment);
    }

    // The map keeps ownership; entries are not removed, so the pointer lasts as long as this
    // object.
    return entry.get();
}

std::unique_ptr<juce::Drawable> VTMPanelArt::loadDrawable (const juce::String& name)
{
    int size = 0;

    if (auto* data = BinaryData::getNamedResource ((name + "_svg").toRawUTF8(), size); data != nullptr && size > 0)
        return juce::Drawable::createFromImageData (data, (size_t) size);

    return {};
}

std::unique_ptr<juce::Drawable> VTMPanelArt::createLogo()
{
    auto logo = loadDrawable ("logo");

    if (logo != nullptr)
    {
        logo->replaceColour (Palette::black, Palette::text);
        logo->replaceColour (juce::Colour (0xffc9a063), Palette::parchment);
    }

    return logo;
}

juce::Rectangle<float> VTMPanelArt::getArtBounds (const juce::String& name)
{
    if (auto* drawable = getDrawable (name))
        return drawable->getDrawableBounds().transformedBy (drawable->getTransform());

    return {};
}
