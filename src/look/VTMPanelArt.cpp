#include "look/VTMPanelArt.h"
#include "look/Palette.h"
#include "BinaryData.h"

const juce::Drawable* VTMPanelArt::getDrawable (const juce::String& name)
{
    auto& entry = drawables[name];

    if (entry == nullptr)
    {
        int size = 0;

        if (auto* data = BinaryData::getNamedResource ((name + "_svg").toRawUTF8(), size); data != nullptr && size > 0)
        {
            entry = juce::Drawable::createFromImageData (data, (size_t) size);

            if (entry != nullptr)
                entry->replaceColour (Palette::window, Palette::parchment);
        }
    }

    return entry.get();
}

juce::Rectangle<float> VTMPanelArt::getArtBounds (const juce::String& name)
{
    if (auto* drawable = getDrawable (name))
        return drawable->getDrawableBounds().transformedBy (drawable->getTransform());

    return {};
}
