#pragma once

// The screenshots program renders the real shell and pages to one PNG per scene.
//
// Scenes register themselves from their own source file in this folder, so adding scenes never
// touches a shared file: write tests/screenshots/<Area>Scenes.cpp with, at namespace scope,
//
//     static const RegisterScreenshot homeScene ("home-no-unit", []
//     {
//         ShellHarness h;
//         auto& window = h.showInWindow();
//         return snapshotWindow (window);
//     });
//
// and scripts/screenshots picks it up (CMake globs the folder). Names become file names: keep
// them lower-case words joined by hyphens, prefixed with the area ("wavetable-...").

#include "support/ShellHarness.h"
#include <functional>

struct Screenshot
{
    juce::String name;
    std::function<juce::Image()> render;
};

/** Every registered scene, in registration order. */
std::vector<Screenshot>& allScreenshots();

struct RegisterScreenshot
{
    RegisterScreenshot (const juce::String& name, std::function<juce::Image()> render)
    {
        allScreenshots().push_back ({ name, std::move (render) });
    }
};

/** The window's content as the screen shows it, with every other desktop window that lies over it
    (popup menus, the About window) painted in at its place, once it has stopped changing.

    A scene sets up its state and then takes the picture; nothing a clock or another thread does may
    decide what is shown. Let what is on its way arrive (ShellHarness::settle, or waiting for the
    unit to have received a request), hold the simulated unit at an exact point with faults rather
    than catching it in passing, and leave the keyboard focus to the window unless the scene gives it
    to a control on purpose (a dialog, which keeps it while modal).
*/
juce::Image snapshotWindow (TestWindow& window);

/** Waits until the unit has received one more request with this command than it has now (a poll
    that runs on a timer of its own, say) and lets the answer be handled.
*/
void awaitRequest (ShellHarness& h, SimulatedUnit& unit, juce::uint8 command);

/** Moves the system pointer to a point of a component and lets hover and tooltip timers run. */
void hoverOver (juce::Component& component, juce::Point<int> position, int waitMs = 1200);
