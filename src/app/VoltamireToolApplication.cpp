#include "app/VoltamireToolApplication.h"
#include "app/AboutBox.h"
#include "app/DisplayFit.h"
#include "shell/VTMShell.h"
#include <iostream>

juce::String VoltamireToolApplication::getDisplayName()
{
    return juce::String ("Voltamire_Tool").replaceCharacter ('_', ' ');
}

void VoltamireToolApplication::initialise (const juce::String&)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;

    // Without any display there is nothing to put a window on.
    if (displays.isEmpty())
    {
        std::cerr << getDisplayName() << ": no display found; the program needs a graphical desktop." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // A desktop that flags no display as main keeps its scale; the window still opens.
    if (auto scale = displayScaleFor (displays); scale.has_value() && *scale < 1.0f)
        juce::Desktop::getInstance().setGlobalScaleFactor (*scale);

    mainWindow = createMainWindow();
}

std::unique_ptr<VoltamireToolApplication::MainWindow> VoltamireToolApplication::createMainWindow (MidiBackend& backend, Clock& clock)
{
    auto window = std::make_unique<MainWindow> (getDisplayName(),
                                                juce::LookAndFeel::getDefaultLookAndFeel()
                                                    .findColour (juce::ResizableWindow::backgroundColourId));
    window->setUsingNativeTitleBar (true);

    auto* w = window.get();
    window->menu.onAbout = [w] { showAboutBox (*w); };
    window->setMenuBar (&window->menu, 30);
    window->setContentOwned (new VTMShell (backend, clock), true);
    window->setResizable (false, false);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    return window;
}

void VoltamireToolApplication::shutdown()
{
    mainWindow = nullptr;
}

void VoltamireToolApplication::systemRequestedQuit()
{
    quit();
}

//==============================================================================
VoltamireToolApplication::MainWindow::MainWindow (const juce::String& name, juce::Colour background)
    : DocumentWindow (name, background, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
}

VoltamireToolApplication::MainWindow::~MainWindow()
{
    if (auto* about = aboutWindow.getComponent())
        delete about;

    setMenuBar (nullptr);
    menu.onAbout = nullptr;
}

void VoltamireToolApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce::StringArray VoltamireToolApplication::MainWindow::MainMenu::getMenuBarNames()
{
    return { "Help" };
}

juce::PopupMenu VoltamireToolApplication::MainWindow::MainMenu::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu m;
    m.addItem (1, "About " + VoltamireToolApplication::getDisplayName(), true, false);
    return m;
}

void VoltamireToolApplication::MainWindow::MainMenu::menuItemSelected (int menuItemID, int)
{
    if (menuItemID == 1 && onAbout != nullptr)
        onAbout();
}
