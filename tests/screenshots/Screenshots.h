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
    (popup menus, the About window) painted in at its place.
*/
juce::Image snapshotWindow (TestWindow& window);

/** Moves the system pointer to a point of a component and lets hover and tooltip timers run. */
void hoverOver (juce::Component& component, juce::Point<int> position, int waitMs = 1200);
