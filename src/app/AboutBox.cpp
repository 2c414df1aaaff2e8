#include "app/AboutBox.h"
#include "app/VoltamireToolApplication.h"
#include "look/DrawingHelpers.h"
#include "look/VTMButton.h"
#include "look/VTMLookAndFeel.h"
#include "look/VTMPanelArt.h"

juce::Component::SafePointer<juce::Component> aboutWindow;

namespace
{
    /** The compiler's "Mmm dd yyyy" and "hh:mm:ss" as "yyyy-mm-dd hh:mm:ss". */
    struct BuildStamp
    {
        constexpr BuildStamp (const char* date, const char* time)
        {
            constexpr const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
            int month = 1;

            for (int m = 0; m < 12; ++m)
                if (date[0] == months[3 * m] && date[1] == months[3 * m + 1] && date[2] == months[3 * m + 2])
                    month = m + 1;

            const char stamp[] = { date[7], date[8], date[9], date[10], '-',
                                   (char) ('0' + month / 10), (char) ('0' + month % 10), '-',
                                   date[4] == ' ' ? '0' : date[4], date[5], ' ',
                                   time[0], time[1], time[2], time[3], time[4], time[5], time[6], time[7], '\0' };

            for (size_t i = 0; i < sizeof (stamp); ++i)
                text[i] = stamp[i];
        }

        char text[20] {};
    };

    constexpr BuildStamp compiledAt (__DATE__, __TIME__);

    const juce::String toolVersion (VOLTAMIRE_VERSION_STRING);

    class AboutContent : public juce::Component
    {
    public:
        AboutContent()
            : logo (VTMPanelArt::createLogo())
        {
            setLookAndFeel (&lookAndFeel);

            rows.push_back ({ "VERSION", toolVersion });
            rows.push_back ({ "JUCE", juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("JUCE v", false, false) });

            const juce::String stamp (buildStamp);
            year = stamp.isNotEmpty() ? stamp.substring (0, 4) : juce::String (juce::Time::getCurrentTime().getYear());

            closeButton.onClick = [this]
            {
                if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
                    window->closeButtonPressed();
            };
            addAndMakeVisible (closeButton);

            setSize (440, (int) rows.size() * 20 + 345);
        }

        ~AboutContent() override
        {
            setLookAndFeel (nullptr);
        }

        void resized() override
        {
            const auto area = getLocalBounds().reduced (28);
            closeButton.setBounds (area.getX() + area.getWidth() / 2 - 66, getHeight() - 70, 132, 48);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (Palette::window);

            auto area = getLocalBounds().reduced (28);
            const auto centreX = (float) area.getCentreX();

            auto rule = [&g, &area, centreX] (float length, float thickness, float alpha)
            {
                const auto strip = area.removeFromTop (2);
                g.setColour (Palette::parchment.withAlpha (alpha));
                drawTaperedRule (g, centreX - length / 2.0f, (float) strip.getY() + 1.0f, length, thickness);
            };

            auto centredLines = [&] (std::initializer_list<juce::String> lines, int height, juce::Font font)
            {
                g.setFont (font);

                for (auto& line : lines)
                    g.drawText (line, area.removeFromTop (height), juce::Justification::centred, true);
            };

            if (logo != nullptr)
                logo->drawWithin (g, area.removeFromTop (34).toFloat(), juce::RectanglePlacement::centred, 1.0f);

            area.removeFromTop (18);
            rule (160.0f, 1.8f, 0.7f);
            area.removeFromTop (16);

            g.setColour (juce::Colours::white);
            centredLines ({ "Volta Mire" }, 16, lookAndFeel.getFont (VTMLookAndFeel::body, 14.0f, true));

            g.setColour (Palette::dimText);
            centredLines ({ "Instrument design, circuits and firmware by Volta Mire.",
                            "Configuration tool written in C++ with the JUCE framework.",
                            "Thanks to everyone who tested the early units." },
                          16, lookAndFeel.getFont (VTMLookAndFeel::body, 13.0f));

            area.removeFromTop (22);

            for (auto& [label, value] : rows)
            {
                const auto strip = area.removeFromTop (20);

                g.setColour (Palette::dimText);
                g.setFont (lookAndFeel.getFont (VTMLookAndFeel::label, 11.0f));
                g.drawText (label, strip.withRight (176), juce::Justification::centredRight, true);

                g.setColour (Palette::text);
                g.setFont (lookAndFeel.getFont (VTMLookAndFeel::mono, 13.0f));
                g.drawText (value, strip.withLeft (190), juce::Justification::centredLeft, true);
            }

            area.removeFromTop (17);
            rule (120.0f, 1.4f, 0.5f);
            area.removeFromTop (13);

            g.setColour (Palette::dimText);
            centredLines ({ juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + year + " Volta Mire. All rights reserved.",
                            "IBM Plex, Cormorant Garamond and IM FELL English SC:",
                            "SIL Open Font License 1.1" },
                          15, lookAndFeel.getFont (VTMLookAndFeel::body, 12.0f));
        }

    private:
        VTMLookAndFeel lookAndFeel;
        std::unique_ptr<juce::Drawable> logo;
        std::vector<std::pair<juce::String, juce::String>> rows;
        juce::String year;
        VTMButton closeButton { "CLOSE", VTMButton::Style::secondary, VTMButton::Icon::none };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutContent)
    };
}

const char* const buildStamp = compiledAt.text;

void showAboutBox (juce::Component& centreOn)
{
    if (auto* open = dynamic_cast<juce::DialogWindow*> (aboutWindow.getComponent()))
    {
        open->toFront (true);
        return;
    }

    auto* content = new AboutContent();
    const auto contentSize = content->getBounds();

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = "About " + VoltamireToolApplication::getDisplayName();
    options.dialogBackgroundColour = Palette::window;
    options.componentToCentreAround = &centreOn;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    auto* window = options.launchAsync();

    // JUCE sizes the window for its own title bar before switching to the native one, which
    // would leave the content stretched by that frame; give it back its own size.
    window->setContentComponentSize (contentSize.getWidth(), contentSize.getHeight());
    window->centreAroundComponent (&centreOn, window->getWidth(), window->getHeight());
    aboutWindow = window;
}
