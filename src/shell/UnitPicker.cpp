#include "shell/UnitPicker.h"
#include "look/VTMLookAndFeel.h"
#include <cmath>

namespace
{
    const juce::String separator = juce::String::charToString (0x00b7);

    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }
}

UnitPicker::UnitPicker()
{
    led.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (led);
}

UnitPicker::~UnitPicker() = default;

//==============================================================================
void UnitPicker::setUnits (const std::vector<UnitInfo>& newUnits, const juce::String& selectedInputIdentifier,
                           bool isConnected, const juce::String& newModelName)
{
    units = newUnits;
    selectedId = selectedInputIdentifier;
    connected = isConnected;
    modelName = newModelName;

    const auto* selected = getSelectedUnit();

    if (selected != nullptr)
        led.setState (isInUpdateMode (*selected) ? LedIndicator::amber : LedIndicator::green);
    else
        led.setState (selectedId.isNotEmpty() ? LedIndicator::red : LedIndicator::off);

    setMouseCursor (units.size() >= 2 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void UnitPicker::setFirmware (int status, const juce::String& version)
{
    firmwareStatus = status;
    firmwareVersion = version;
    repaint();
}

const UnitInfo* UnitPicker::getSelectedUnit() const
{
    if (! connected || units.empty())
        return nullptr;

    for (auto& unit : units)
        if (unit.inputIdentifier == selectedId)
            return &unit;

    return nullptr;
}

bool UnitPicker::isInUpdateMode (const UnitInfo& unit)
{
    return DeviceState::isUpdateModeName (unit.deviceName);
}

juce::String UnitPicker::getStateWord() const
{
    if (const auto* selected = getSelectedUnit())
        return isInUpdateMode (*selected) ? "UPDATE MODE" : "CONNECTED";

    return selectedId.isNotEmpty() ? "DISCONNECTED" : "NO DEVICE";
}

juce::Colour UnitPicker::getStateColour() const
{
    if (const auto* selected = getSelectedUnit())
        return isInUpdateMode (*selected) ? Palette::amber : Palette::green;

    return selectedId.isNotEmpty() ? Palette::errorText : Palette::dimText;
}

juce::String UnitPicker::getFirmwareText() const
{
    const auto* selected = getSelectedUnit();

    if (selected == nullptr || isInUpdateMode (*selected) || firmwareStatus != 1)
        return {};

    return "FIRMWARE " + (firmwareVersion.isNotEmpty() ? "v" + firmwareVersion : juce::String ("No version"));
}

float UnitPicker::getExtraWidth() const
{
    const auto text = getFirmwareText();

    if (text.isEmpty())
        return 0.0f;

    const auto font = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 13.0f);
    return textWidth (font, separator) + 8.0f + 8.0f + textWidth (font, text);
}

juce::Rectangle<float> UnitPicker::getPillBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    return { 28.0f, (h - 30.0f) / 2.0f, w - 28.0f - std::ceil (getExtraWidth()), 30.0f };
}

bool UnitPicker::transferRunning() const
{
    return isTransferRunning != nullptr && isTransferRunning();
}

//==============================================================================
void UnitPicker::resized()
{
    led.setBounds (0, (getHeight() - 20) / 2, 20, 20);
}

void UnitPicker::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto body = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 13.0f);
    const auto word = getStateWord();
    float firmwareX = 0.0f;

    if (units.size() >= 2)
    {
        auto textArea = VTMLookAndFeel::drawPillBox (g, getPillBounds());

        if (const auto* selected = getSelectedUnit())
        {
            const auto mono = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::mono, 14.0f);
            const auto slot = "#" + juce::String (selected->slot);
            const auto slotWidth = juce::jmin (textWidth (mono, slot), textArea.getWidth());

            g.setColour (Palette::text);
            g.setFont (mono);
            g.drawText (slot, textArea.removeFromLeft (slotWidth), juce::Justification::centredLeft, false);
            textArea.removeFromLeft (juce::jmin (10.0f, textArea.getWidth()));
        }

        g.setColour (getStateColour());
        g.setFont (body);
        g.drawText (word, textArea, juce::Justification::centredLeft, true);

        firmwareX = w - std::ceil (getExtraWidth());
    }
    else
    {
        g.setColour (getStateColour());
        g.setFont (body);
        g.drawText (word, juce::Rectangle<float> (24.0f, 0.0f, w - 24.0f, h), juce::Justification::centredLeft, false);

        firmwareX = 24.0f + textWidth (body, word);
    }

    const auto firmware = getFirmwareText();

    if (firmware.isNotEmpty())
    {
        const auto separatorWidth = textWidth (body, separator);
        const auto textX = firmwareX + 8.0f + separatorWidth + 8.0f;

        g.setColour (Palette::dimText);
        g.setFont (body);
        g.drawText (separator, juce::Rectangle<float> (firmwareX + 8.0f, 0.0f, separatorWidth, h), juce::Justification::centredLeft, false);
        // The version comes from the unit; an odd long one is cut rather than run off the header.
        g.drawText (firmware, juce::Rectangle<float> (textX, 0.0f, w - textX, h), juce::Justification::centredLeft, true);
    }
}

//==============================================================================
juce::PopupMenu UnitPicker::makeUnitMenu (bool running) const
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < units.size(); ++i)
    {
        const auto& unit = units[i];
        const auto updating = isInUpdateMode (unit);
        const auto ticked = connected && unit.inputIdentifier == selectedId;

        juce::PopupMenu::Item item ("#" + juce::String (unit.slot) + "  " + (updating ? "UPDATE MODE" : "CONNECTED"));
        item.setID ((int) i + 1).setTicked (ticked).setEnabled (ticked || ! running);

        if (updating)
            item.setColour (Palette::amber);

        menu.addItem (std::move (item));
    }

    return menu;
}

void UnitPicker::mouseUp (const juce::MouseEvent& e)
{
    if (units.size() < 2 || e.mouseWasDraggedSinceMouseDown() || ! getPillBounds().contains (e.position))
        return;

    auto menu = makeUnitMenu (transferRunning());

    // The list may change while the menu is open; a choice names the unit that was shown.
    juce::StringArray identifiers;
    for (auto& unit : units)
        identifiers.add (unit.inputIdentifier);

    const auto pill = getPillBounds();
    const juce::Rectangle<int> target (28, juce::roundToInt (pill.getY()), juce::roundToInt (pill.getWidth()), 30);

    juce::Component::SafePointer<UnitPicker> safeThis (this);

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withTargetScreenArea (localAreaToGlobal (target))
                            .withMinimumWidth (target.getWidth()),
                        [safeThis, identifiers] (int result)
                        {
                            if (safeThis == nullptr || result <= 0 || result > identifiers.size())
                                return;

                            if (safeThis->onUnitChosen != nullptr)
                                safeThis->onUnitChosen (identifiers[result - 1]);
                        });
}

juce::String UnitPicker::getTooltip()
{
    const auto several = units.size() >= 2;

    if (several && transferRunning())
        return "Wait for the transfer to finish before switching units";

    if (const auto* selected = getSelectedUnit())
        return several ? selected->deviceName + ". Click to switch to another " + modelName + "."
                       : selected->deviceName;

    if (selectedId.isNotEmpty())
        return several ? "The unit was unplugged. Click to choose another " + modelName + "."
                       : juce::String ("The unit was unplugged. Plug it in again.");

    return "Connect a " + modelName + " via USB";
}
