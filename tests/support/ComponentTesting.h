#pragma once

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Paints a component (and its children) into a new ARGB image at scale 1, over a fill colour. */
juce::Image renderComponent (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack);

/** Checks the pixel at (x, y) against a colour, each channel within tolerance. */
::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2);

/** The colour that a colour with alpha gives when drawn over an opaque background. */
juce::Colour blendedOver (juce::Colour background, juce::Colour colour);

/** A window on the desktop holding one component at (0, 0), with mouse and key input sent
    through its peer as the system would.
*/
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, int width, int height);
    ~TestWindow();

    juce::Component& getHost() noexcept          { return host; }
    juce::ComponentPeer& getPeer() const;

    /** Moves the mouse there with no button held. */
    void moveTo (juce::Point<int> position);
    void mouseDown (juce::Point<int> position);
    /** Moves the mouse there with the left button held, as a drag does before it lets go. */
    void dragTo (juce::Point<int> position);
    void mouseUp (juce::Point<int> position);
    void click (juce::Point<int> position);
    void drag (juce::Point<int> from, juce::Point<int> to);

    /** Drops files there, as a file manager's drag ends over the window: the innermost component
        that takes them gets them from the message loop. Returns false when none takes them.
    */
    bool dropFiles (const juce::StringArray& files, juce::Point<int> position);

    /** Delivers a key press to the focused component, as the keyboard would. */
    bool pressKey (const juce::KeyPress& key);

private:
    void send (juce::Point<int> position, juce::ModifierKeys mods);

    juce::Component host;
};
