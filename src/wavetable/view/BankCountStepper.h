#pragma once

#include "look/VTMLookAndFeel.h"
#include "wavetable/model/WavetableSlots.h"

/** The BANK COUNT stepper of the slot grid: "−", the count, "+" in one pill. A click on either end
    asks for one bank fewer or more; the slots decide what the count becomes.
*/
class BankCountStepper : public juce::Component,
                         public juce::TooltipClient
{
public:
    BankCountStepper (VTMLookAndFeel&, const WavetableSlots&);
    ~BankCountStepper() override;

    enum class Part { none = 0, down, up };
    Part partAt (juce::Point<int>) const;

    /** One of the ends was clicked: the count asked for, which may lie outside 1 ... 4. */
    std::function<void (int count)> onCountChosen;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    void setHover (Part);

    VTMLookAndFeel& look;
    const WavetableSlots& slots;
    Part hover = Part::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankCountStepper)
};
