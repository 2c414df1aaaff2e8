/*
 * Builds a scrollable page that shows the widgets in fixed sample states. The harness sets its
 * look-and-feel, creates the Gallery with it and puts the Gallery in a viewport. The Gallery's
 * constructor configures its widgets, adds them as children and sets its size, which runs the
 * first layout. Later resizes of the harness change the Gallery's width only, and its resized lays
 * out the sections from top to bottom with a running y.
 */
#include "look/StyleHarness.h"
#include "look/BrassKnob.h"
#include "look/GlowSlider.h"
#include "look/LedIndicator.h"
#include "shell/DeviceTile.h"
#include "wavetable/WaveformWell.h"
#include <array>

namespace
{
    // The layout in resized ends at y = 1254: 64 for margin and title, six sections of 44 plus
    // their bodies (894 together), and 32 for the progress bars. A section added there needs this
    // raised once the spare 106 is used up.
    constexpr int galleryHeight = 1360;

    /** A caption in the pages' dim label font, centred under its widget. */
    void setUpCaption (juce::Label& label, const juce::String& text, VTMLookAndFeel& look)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (look.getFont (VTMLookAndFeel::label, 12.0f));
        label.setColour (juce::Label::textColourId, Palette::dimText);
        label.setJustificationType (juce::Justification::centred);
    }

    std::vector<float> sampleCycle (const std::function<float (float)>& function)
    {
        // The samples sit at i / 512 of a turn, so the last one stops a step short of 2 pi and
        // does not repeat the first.
        std::vector<float> samples (512);

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = function (juce::MathConstants<float>::twoPi * (float) i / (float) samples.size());

        return samples;
    }
}

//==============================================================================
class StyleHarness::Gallery : public juce::Component
{
public:
    explicit Gallery (VTMLookAndFeel& look)
    {
        labels[0].setText ("Widget gallery", juce::dontSendNotification);
        // Fonts are taken from look directly because the Gallery has no parent yet from which to
        // inherit a look-and-feel.
        labels[0].setFont (look.getFont (VTMLookAndFeel::heading, 32.0f));
        labels[0].setColour (juce::Label::textColourId, Palette::text);

        const char* headers[] = { "Knobs", "Faders with values", "Waveform wells", "Lamps", "Controls", "Unit tiles" };

        for (int i = 0; i < 6; ++i)
        {
            labels[(size_t) i + 1].setText (headers[i], juce::dontSendNotification);
            labels[(size_t) i + 1].setFont (look.getFont (VTMLookAndFeel::smallCaps, 15.0f));
            labels[(size_t) i + 1].setColour (juce::Label::textColourId, Palette::parchment);
        }

        const char* knobNames[] = { "CUTOFF", "RESONANCE", "DRIVE", "DISABLED" };
        const double knobValues[] = { 0.0, 0.35, 0.8, 0.5 };

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            knobs[i].setValue (knobValues[i], juce::dontSendNotification);
            setUpCaption (knobLabels[i], knobNames[i], look);
        }

        knobs[3].setEnabled (false);

        const double faderValues[] = { 0.25, 0.6, 0.9 };

        for (size_t i = 0; i < faders.size(); ++i)
        {
            auto& fader = faders[i];
            auto& value = faderLabels[i];
            setUpCaption (value, {}, look);
            // Replaces the label font that setUpCaption has just set, so this must come after it.
            value.setFont (look.getFont (VTMLookAndFeel::mono, 12.0f));
            // The callback holds references to array elements, which stay valid because the arrays
            // are members of fixed size and the Gallery cannot be copied.
            fader.onValueChange = [&fader, &value] { value.setText (juce::String (fader.getValue(), 2), juce::dontSendNotification); };
            // The synchronous notification runs the callback just assigned, which fills in the
            // first text, such as 0.25; without it the label would stay empty until the fader
            // moved.
            fader.setValue (faderValues[i], juce::sendNotificationSync);
        }

        faders[2].setDriven (true);

        wells[0].setSamples (sampleCycle ([] (float x) { return std::sin (2.0f * x); }));
        wells[1].setSamples (sampleCycle ([] (float x) { return 0.6f * std::sin (x) + 0.3f * std::sin (3.0f * x) + 0.15f * std::sin (5.0f * x); }));
        setUpCaption (wellLabels[0], "SINE, TWO CYCLES", look);
        setUpCaption (wellLabels[1], "ODD HARMONICS", look);

        const char* lampNames[] = { "OFF", "CONNECTED", "UPDATE MODE", "DISCONNECTED" };

        for (size_t i = 0; i < lamps.size(); ++i)
        {
            // The index serves as the state, so lampNames must follow the order of LedIndicator's
            // values from 0 to 3.
            lamps[i].setState ((int) i);
            setUpCaption (lampLabels[i], lampNames[i], look);
        }

        definitions = makeUnitDefinitions();
        const std::pair<int, bool> tileStates[] = { { 0, false }, { 1, false }, { 1, true }, { 3, false } };

        for (size_t i = 0; i < tiles.size(); ++i)
        {
            // Definitions are reused from the start when there are fewer than four; the list must
            // not be empty, as the remainder would then divide by zero.
            tiles[i].setDefinition (definitions[i % definitions.size()]);
            tiles[i].setUnitCount (tileStates[i].first, tileStates[i].second);
        }

        textButtons[0].setButtonText ("APPLY");
        textButtons[1].setButtonText ("DISABLED");
        textButtons[1].setEnabled (false);
        toggles[0].setButtonText ("Follow unit");
        toggles[1].setButtonText ("Loop preview");
        toggles[1].setToggleState (true, juce::dontSendNotification);
        // Item ids count up from 1, so selecting id 2 below shows "2 banks".
        comboBox.addItemList ({ "1 bank", "2 banks", "3 banks", "4 banks" }, 1);
        comboBox.setSelectedId (2, juce::dontSendNotification);

        for (auto* c : children())
            addAndMakeVisible (c);

        // Comes last because it triggers resized, which places the widgets set up above.
        setSize (1180, galleryHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::window);
    }

    void resized() override
    {
        const auto available = juce::jmax (0, getWidth() - 48);
        auto y = 24;

        // Columns share the width equally and the last takes the rounding; content sits 8 in.
        auto cells = [available] (int top, int height, int columns)
        {
            std::vector<juce::Rectangle<int>> result;
            const auto width = available / columns;

            // At width 1180, 1132 is available; three columns get 377, 377 and 378 before the
            // inset.
            for (int i = 0; i < columns; ++i)
                result.push_back (juce::Rectangle<int> (24 + i * width, top, i == columns - 1 ? available - i * width : width, height)
                                      .reduced (8, 0));

            return result;
        };

        auto section = [&] (juce::Label& header, int bodyHeight, int columns)
        {
            y += 16;
            header.setBounds (24, y, available, 20);
            y += 28;
            // Only the cells are cut to the height that remains; y still moves on by the full body
            // height, so later sections keep their positions.
            const auto body = cells (y, juce::jmin (bodyHeight, juce::jmax (0, getHeight() - y)), columns);
            y += bodyHeight;
            return body;
        };

        labels[0].setBounds (24, y, available, 40);
        y += 40;

        auto row = section (labels[1], 150, 4);
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            // The knob's bounds are read before removeFromBottom, which shrinks the cell itself;
            // the caption takes the bottom 24.
            knobs[i].setBounds (row[i].getX(), row[i].getY() + 8, row[i].getWidth(), 110);
            knobLabels[i].setBounds (row[i].removeFromBottom (24));
        }

        row = section (labels[2], 180, 3);
        for (size_t i = 0; i < faders.size(); ++i)
        {
            faders[i].setBounds (row[i].getCentreX() - 20, row[i].getY() + 8, 40, 140);
            faderLabels[i].setBounds (row[i].removeFromBottom (24));
        }

        row = section (labels[3], 190, 2);
        for (size_t i = 0; i < wells.size(); ++i)
        {
            wells[i].setBounds (row[i].getX(), row[i].getY() + 8, row[i].getWidth(), 150);
            wellLabels[i].setBounds (row[i].removeFromBottom (24));
        }

        row = section (labels[4], 90, 4);
        for (size_t i = 0; i < lamps.size(); ++i)
        {
            // Here the caption is cut off first, so the lamp is centred in the 66 that remain of
            // the 90.
            lampLabels[i].setBounds (row[i].removeFromBottom (24));
            const auto side = juce::jmin (row[i].getWidth(), 64);
            lamps[i].setBounds (juce::Rectangle<int> (side, side).withCentre (row[i].getCentre()));
        }

        // Five columns for five controls: the loop runs over the cells and indexes controls with
        // the same i, so the two counts must match.
        row = section (labels[5], 44, 5);
        juce::Component* controls[] = { &textButtons[0], &textButtons[1], &toggles[0], &toggles[1], &comboBox };
        for (size_t i = 0; i < row.size(); ++i)
            controls[i]->setBounds (row[i].getX(), row[i].getY() + 4, row[i].getWidth(), 36);

        y += 8;
        row = cells (y, 24, 3);
        y += 24;
        for (size_t i = 0; i < progressBars.size(); ++i)
            progressBars[i].setBounds (row[i]);

        row = section (labels[6], 240, 4);
        for (size_t i = 0; i < tiles.size(); ++i)
            tiles[i].setBounds (row[i].reduced (12, 0));
    }

private:
    std::vector<juce::Component*> children()
    {
        // The pointers refer to members, so the Gallery keeps ownership and its children are not
        // deleted through this list.
        std::vector<juce::Component*> result;
        auto add = [&result] (auto& array) { for (auto& c : array) result.push_back (&c); };

        add (labels);
        add (knobs);     add (knobLabels);
        add (faders);    add (faderLabels);
        add (wells);     add (wellLabels);
        add (lamps);     add (lampLabels);
        add (tiles);
        add (textButtons);
        add (toggles);
        result.push_back (&comboBox);
        add (progressBars);
        return result;
    }

    std::array<juce::Label, 7> labels;
    std::array<BrassKnob, 4> knobs;
    std::array<juce::Label, 4> knobLabels;
    std::array<GlowSlider, 3> faders;
    std::array<juce::Label, 3> faderLabels;
    std::array<WaveformWell, 2> wells;
    std::array<juce::Label, 2> wellLabels;
    std::array<LedIndicator, 4> lamps;
    std::array<juce::Label, 4> lampLabels;
    std::vector<DeviceDefinition> definitions;
    std::array<DeviceTile, 4> tiles;
    std::array<juce::TextButton, 2> textButtons;
    std::array<juce::ToggleButton, 2> toggles;
    juce::ComboBox comboBox;
    // Each progress bar keeps a reference to its value, so this array must be declared before
    // progressBars and outlive them.
    double progress[3] { 0.0, 0.45, 1.0 };
    std::array<juce::ProgressBar, 3> progressBars { juce::ProgressBar (progress[0]), juce::ProgressBar (progress[1]),
                                                   juce::ProgressBar (progress[2]) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gallery)
};

//==============================================================================
StyleHarness::StyleHarness()
{
    setLookAndFeel (&lookAndFeel);
    gallery = std::make_unique<Gallery> (lookAndFeel);
    // False leaves ownership with the unique_ptr; the viewport must not delete the Gallery as
    // well.
    viewport.setViewedComponent (gallery.get(), false);
    VTMLookAndFeel::setScrollBarColours (viewport);
    addAndMakeVisible (viewport);
    // Triggers resized, which dereferences gallery, so the Gallery must exist by now.
    setSize (1180, 760);
}

StyleHarness::~StyleHarness()
{
    // The component must let go of the look-and-feel before that member is destroyed.
    setLookAndFeel (nullptr);
    // Destroys the widgets while lookAndFeel and viewport still exist, whatever the order of the
    // members.
    gallery.reset();
}

juce::Component& StyleHarness::getGallery() noexcept
{
    return *gallery;
}

void StyleHarness::resized()
{
    viewport.setBounds (getLocalBounds());
    // The scroll bar's thickness is taken off the width so the vertical bar covers no content and
    // no horizontal scrolling is needed.
    gallery->setSize (juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness()), galleryHeight);
}
