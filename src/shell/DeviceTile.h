#pragma once

#include "device/UnitDefinitions.h"
#include "look/LedIndicator.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** One model's card on the home view: its creature art, its name, how many of its units are
    connected (and whether they all wait in update mode) and a lamp. A click opens the model.
*/
class DeviceTile : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    DeviceTile();
    ~DeviceTile() override;

    /** Called on a click (a press and release without a drag in between). */
    std::function<void()> onClick;

    /** Takes the model's id and name and loads its creature art. */
    void setDefinition (const DeviceDefinition&);

    /** The number of units found for the model, and whether every one of them is in update mode. */
    void setUnitCount (int count, bool allInUpdateMode);

    const juce::String& getDefinitionId() const noexcept    { return definitionId; }
    const juce::String& getDisplayName() const noexcept     { return displayName; }
    int getUnitCount() const noexcept                       { return unitCount; }
    bool isAllInUpdateMode() const noexcept                 { return allInUpdateMode; }
    int getLampState() const noexcept                       { return led.getState(); }

    /** The words in the status pill. */
    juce::String getStatusText() const;

    /** The status pill's rectangle, at the bottom centre of the card. */
    juce::Rectangle<int> getPillBounds() const;

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Colour getStatusColour() const;

    juce::String definitionId, displayName;
    int unitCount = 0;
    bool allInUpdateMode = false;
    bool hovered = false;
    std::unique_ptr<juce::Drawable> art;
    juce::Image artImage;
    juce::Rectangle<float> artBounds;
    LedIndicator led;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceTile)
};
