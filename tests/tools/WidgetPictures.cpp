// Writes WidgetPictures.png beside the executable (or to the path given): the look's widgets and
// drawing helpers side by side, and the in-window dialog over a page, for a reviewer to look at.

#include "look/BrassKnob.h"
#include "look/DrawingHelpers.h"
#include "look/DropdownPill.h"
#include "look/GlowSlider.h"
#include "look/LedIndicator.h"
#include "look/SegmentedControl.h"
#include "look/VTMButton.h"
#include "look/VTMDialog.h"
#include "look/VTMLookAndFeel.h"
#include "support/ComponentTesting.h"
#include <iostream>

namespace
{
    /** The drawing helpers, painted straight onto a card. */
    struct HelperBoard : juce::Component
    {
        // The board keeps only a reference to the look, so the look has to outlive it. Gallery
        // hands over the same look it sets on itself.
        explicit HelperBoard (VTMLookAndFeel& l) : look (l) {}

        // Everything but the card, the first header and the measured hint box sits at fixed
        // coordinates that rely on the 760 by 350 bounds Gallery gives the board. The card then
        // covers x 10 to 750 and y 10 to 340, and the lowest text row ends at 308 + 22 = 330,
        // inside it.
        void paint (juce::Graphics& g) override
        {
            VTMLookAndFeel::drawCard (g, { 10, 10, getWidth() - 20, getHeight() - 20 });
            look.drawSectionHeader (g, { 30, 24, getWidth() - 60, 28 }, "Unit settings");

            // NORMALISE is the row to compare with: LOOP clears the first flag, DISABLED clears
            // the second and HOVERED sets the last, so each differs from it in one flag.
            look.drawToggle (g, { 30, 66, 150, 28 }, "LOOP", false, true, 13.0f, false);
            look.drawToggle (g, { 190, 66, 150, 28 }, "NORMALISE", true, true, 13.0f, false);
            look.drawToggle (g, { 350, 66, 150, 28 }, "HOVERED", true, true, 13.0f, true);
            look.drawToggle (g, { 30, 102, 150, 28 }, "DISABLED", true, false, 13.0f, false);

            // The box is measured for this text and then drawn in the measured bounds, so both
            // calls need the same string.
            auto hint = look.getHintBoxBounds ("Choose a firmware file for this unit, then press FLASH.", { 30, 142, 420, 100 });
            look.drawHintBox (g, hint, "Choose a firmware file for this unit, then press FLASH.");

            g.setColour (Palette::parchment);
            look.drawSmallCaps (g, "Small caps and a tapered rule", 30.0f, 212.0f, 15.0f);
            drawTaperedRule (g, 30.0f, 230.0f, 300.0f, 3.0f);

            // The returned rectangle is where the text goes, which shows the room the pill leaves
            // for it.
            auto pillText = VTMLookAndFeel::drawPillBox (g, { 360, 196, 140, 30 });
            g.setColour (Palette::dimText);
            g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
            g.drawText ("pill text area", pillText, juce::Justification::centredLeft, true);

            look.drawHeroArt (g, "hero_veloria", { 520, 20, 200, 220 });

            // A Graphics keeps its colour and font until they are changed, so this colour also
            // serves the body and mono samples. Only the label sample switches to the dim one.
            g.setColour (Palette::text);
            g.setFont (look.getFont (VTMLookAndFeel::heading, 28.0f));
            g.drawText ("Heading 28", 30, 250, 300, 36, juce::Justification::centredLeft);
            g.setFont (look.getFont (VTMLookAndFeel::body, 13.0f));
            g.drawText ("Body 13, the pages' text", 30, 286, 300, 22, juce::Justification::centredLeft);
            g.setFont (look.getFont (VTMLookAndFeel::body, 13.0f, true));
            g.drawText ("Body 13 bold", 330, 286, 200, 22, juce::Justification::centredLeft);
            g.setFont (look.getFont (VTMLookAndFeel::mono, 14.0f));
            g.drawText ("Mono 14: 0123456789", 30, 308, 300, 22, juce::Justification::centredLeft);
            g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
            g.setColour (Palette::dimText);
            g.drawText ("LABEL 11", 330, 308, 200, 22, juce::Justification::centredLeft);
        }

        VTMLookAndFeel& look;
    };

    /** A page full of the shared widgets. */
    struct Gallery : juce::Component
    {
        explicit Gallery (VTMLookAndFeel& look) : board (look)
        {
            // Children without a look of their own take their parent's, so setting it here covers
            // every widget below.
            setLookAndFeel (&look);
            setSize (1180, 760);

            // x walks along the row by each button's width plus a gap of 6. Four buttons of 170
            // and two of 140 start at 20, 196, 372, 548, 724 and 870, which leaves x at 1016 for
            // the square gear button after the loop.
            int x = 20;
            for (auto* b : { &primary, &secondary, &caution, &disabledPrimary, &play, &stop })
            {
                addAndMakeVisible (b);
                b->setBounds (x, 20, b == &play || b == &stop ? 140 : 170, 46);
                x += b->getWidth() + 6;
            }

            addAndMakeVisible (gear);
            gear.setBounds (x, 20, 46, 46);
            disabledPrimary.setEnabled (false);

            // One lamp for each state from 0 to 3, every 50 pixels from x = 20, so lamps of 40
            // stand 10 apart.
            for (int i = 0; i < 4; ++i)
            {
                addAndMakeVisible (lamps[i]);
                lamps[i].setState (i);
                lamps[i].setBounds (20 + i * 50, 90, 40, 40);
            }

            for (auto* s : { &fader, &drivenFader, &disabledFader })
                addAndMakeVisible (s);

            // The plain, driven and disabled faders share one height so they can be compared. The
            // disabled one keeps the value it was built with.
            fader.setBounds (240, 84, 40, 200);
            fader.setValue (0.7);
            drivenFader.setBounds (300, 84, 40, 200);
            drivenFader.setValue (0.35);
            drivenFader.setDriven (true);
            disabledFader.setBounds (360, 84, 40, 200);
            disabledFader.setEnabled (false);

            addAndMakeVisible (knob);
            knob.setBounds (420, 90, 90, 90);
            addAndMakeVisible (disabledKnob);
            disabledKnob.setBounds (520, 90, 90, 90);
            disabledKnob.setValue (0.8);
            disabledKnob.setEnabled (false);

            addAndMakeVisible (progress);
            progress.setBounds (630, 110, 300, 14);
            // The bar holds a reference to this variable, so assigning it is enough, but the bar
            // shows the change only once its timer has run. See the message loop in main.
            progressValue = 0.62;

            segments.setItems ({ "1V / OCT", "1.2V / OCT" });
            segments.setBounds (20, 300, 240, 34);
            addAndMakeVisible (segments);
            threeSegments.setItems ({ "PC", "UNIT", "BOTH" });
            threeSegments.setSelectedIndex (2, false);
            threeSegments.setBounds (270, 300, 240, 34);
            addAndMakeVisible (threeSegments);
            disabledSegments.setItems ({ "ON", "OFF" });
            disabledSegments.setSelectedIndex (1, false);
            disabledSegments.setBounds (520, 300, 160, 34);
            disabledSegments.setEnabled (false);
            addAndMakeVisible (disabledSegments);

            channel.setItems ({ { 0, "1", "Omni" }, { 1, "2", {} } }, 4);
            channel.setBounds (20, 350, 180, 34);
            addAndMakeVisible (channel);
            controller.setItems ({ { 74, "74", "Brightness" } }, 6);
            controller.setBounds (210, 350, 200, 34);
            controller.setEnabled (false);
            addAndMakeVisible (controller);
            // The text is far wider than a 160 pixel pill, to show how one that does not fit is
            // drawn.
            longPill.setItems ({ { 1, "A very long item text that cannot fit", "hidden detail" } }, 1);
            longPill.setBounds (420, 350, 160, 34);
            addAndMakeVisible (longPill);

            addAndMakeVisible (board);
            board.setBounds (20, 400, 760, 350);
        }

        // The look must not be in use by a component when it is destroyed, so the gallery lets go
        // of it first.
        ~Gallery() override    { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override     { g.fillAll (Palette::window); }

        VTMButton primary { "WRITE TO DEVICE", VTMButton::Style::primary },
                  secondary { "READ", VTMButton::Style::secondary },
                  caution { "FLASH", VTMButton::Style::caution },
                  disabledPrimary { "DISABLED", VTMButton::Style::primary },
                  play { "PREVIEW", VTMButton::Style::primary, VTMButton::Icon::play },
                  stop { "STOP", VTMButton::Style::secondary, VTMButton::Icon::stop },
                  gear { "SETTINGS", VTMButton::Style::secondary, VTMButton::Icon::gear };
        LedIndicator lamps[4];
        GlowSlider fader, drivenFader, disabledFader;
        BrassKnob knob, disabledKnob;
        // Must stay declared before the bar, which binds to it and reads it on construction.
        // Members are destroyed in reverse, so the bar also goes first.
        double progressValue = 0.0;
        juce::ProgressBar progress { progressValue };
        SegmentedControl segments, threeSegments, disabledSegments;
        DropdownPill channel, controller, longPill;
        HelperBoard board;
    };

    struct Page : juce::Component
    {
        // The same size as the gallery, because main gives the joined picture the gallery's height
        // and a taller page would be cut off.
        Page (VTMLookAndFeel& l) : look (l) { setSize (1180, 760); }
        void paint (juce::Graphics& g) override
        {
            g.fillAll (Palette::window);
            VTMLookAndFeel::drawCard (g, { 40, 40, 500, 300 });
            look.drawSectionHeader (g, { 60, 56, 460, 28 }, "Firmware");
        }
        VTMLookAndFeel& look;
    };
}

int main (int argc, char** argv)
{
    // Without an application object JUCE installs no X error handler that quits the process.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    // Declared before any component, so JUCE is running when they are built and shuts down only
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;

    // A relative path is resolved against the working directory; an absolute one is taken as it
    // stands.
    auto target = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                           : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                 .getSiblingFile ("WidgetPictures.png");

    // Declared ahead of the gallery, page and dialog that refer to it, so it is destroyed after
    // them.
    VTMLookAndFeel look;
    Gallery gallery (look);

    Page page (look);
    // Declared after the page, so it is destroyed while the page it is shown in still exists.
    VTMDialog dialog (&look, "Flash firmware", "FLASH", VTMButton::Style::caution, 440, 220);
    dialog.setMessage ("Flash firmware 2.4.1 onto Veloria 1?",
                       "Keep the unit connected until it restarts. This takes about a minute.");
    dialog.addThirdButton ("LATER");
    dialog.showIn (page);

    // The progress bar takes its value on its own timer.
    gallery.addToDesktop (0);
    gallery.setVisible (true);
    // Timer callbacks arrive through the message loop, which main does not otherwise run. Without
    // these 400 ms the bar could be drawn before it had taken up its 0.62.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    gallery.removeFromDesktop();

    auto left = renderComponent (gallery);
    auto right = renderComponent (page);

    // Starts out transparent and is as wide as both pictures together: two of 1180 make 2360.
    juce::Image picture (juce::Image::ARGB, left.getWidth() + right.getWidth(), left.getHeight(), true);
    {
        // The inner scope ends the drawing before the picture is encoded.
        juce::Graphics g (picture);
        g.drawImageAt (left, 0, 0);
        g.drawImageAt (right, left.getWidth(), 0);
    }

    // A FileOutputStream opens an existing file at its end, so without the delete a new PNG would
    // be appended to the old one.
    target.deleteFile();
    juce::FileOutputStream out (target);
    juce::PNGImageFormat png;

    // The picture is encoded only if the stream opened; either failure ends with exit status 1.
    if (! out.openedOk() || ! png.writeImageToStream (picture, out))
    {
        std::cerr << "Could not write " << target.getFullPathName() << "\n";
        return 1;
    }

    // Comes after the rendering, so that the dialog is still up in the page's picture.
    dialog.dismiss (VTMDialog::cancel);
    std::cout << target.getFullPathName() << "\n";
    return 0;
}
