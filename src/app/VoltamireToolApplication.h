#pragma once

#include "device/Clock.h"
#include "device/MidiBackend.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: fits the content to the display, builds the main window and owns it. */
class VoltamireToolApplication : public juce::JUCEApplication
{
public:
    VoltamireToolApplication() = default;

    const juce::String getApplicationName() override       { return "Voltamire_Tool"; }
    const juce::String getApplicationVersion() override    { return VOLTAMIRE_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

    /** The application name with "_" shown as a blank. */
    static juce::String getDisplayName();

    //==============================================================================
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& name, juce::Colour background);
        ~MainWindow() override;

        void closeButtonPressed() override;

        struct MainMenu : public juce::MenuBarModel
        {
            juce::StringArray getMenuBarNames() override;
            juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
            void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

            std::function<void()> onAbout;
        };

        MainMenu menu;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    /** The main window with its menu bar, then the shell as its content, centred and shown; in
        that order, as start-up builds them. Tests hand in the shell's MIDI backend and clock.
    */
    static std::unique_ptr<MainWindow> createMainWindow (MidiBackend& backend = systemMidiBackend(),
                                                         Clock& clock = systemClock());

private:
    std::unique_ptr<MainWindow> mainWindow;
};
