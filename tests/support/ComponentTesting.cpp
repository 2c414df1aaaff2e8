/*
 * Renders components into images for pixel checks, and feeds mouse, key and file events to a
 * component through its native peer, so that JUCE finds the target itself. The mouse helpers all
 * end in send(), which passes on one event with the button state it is given; a press or release
 * is just a change of that state from one event to the next. TestWindow shows the content as a
 * child without owning it.
 */
#include "support/ComponentTesting.h"

juce::Image renderComponent (juce::Component& component, juce::Colour background)
{
    // A component without a size still gives a valid image of 1 x 1.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // The true ignores the component's own alpha level, so it is painted as if opaque.
    component.paintEntireComponent (g, true);
    return image;
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // Compared premultiplied, as stored: a faint pixel cannot carry its colour more precisely than that.
    auto actual = image.getPixelAt (x, y);
    auto a = actual.getPixelARGB(), e = expected.getPixelARGB();
    a.premultiply();
    e.premultiply();

    auto near = [tolerance] (int p, int q) { return std::abs (p - q) <= tolerance; };

    if (near (a.getAlpha(), e.getAlpha()) && near (a.getRed(), e.getRed())
         && near (a.getGreen(), e.getGreen()) && near (a.getBlue(), e.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toString()
                                         << ", expected 0x" << expected.toString();
}

juce::Colour blendedOver (juce::Colour background, juce::Colour colour)
{
    return background.overlaidWith (colour);
}

TestWindow::TestWindow (juce::Component& content, int width, int height)
{
    // The window keeps the focus itself, so that no child gets it merely because the window was opened.
    host.setWantsKeyboardFocus (true);
    host.setBounds (0, 0, width, height);
    host.addAndMakeVisible (content);
    // At the origin, the content's coordinates equal the peer's, so tests can use them unchanged.
    content.setTopLeftPosition (0, 0);
    host.addToDesktop (0);
    host.setVisible (true);
    // Lets the messages from opening the window be handled before a test sends input.
    pumpFor (10);
}

TestWindow::~TestWindow()
{
    host.removeFromDesktop();
}

juce::ComponentPeer& TestWindow::getPeer() const
{
    auto* peer = host.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

void TestWindow::send (juce::Point<int> position, juce::ModifierKeys mods)
{
    // The modifiers are also set globally, for code that reads the current state instead of the
    // event's.
    juce::ModifierKeys::currentModifiers = mods;
    getPeer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
}

void TestWindow::moveTo (juce::Point<int> position)
{
    send (position, {});
}

void TestWindow::mouseDown (juce::Point<int> position)
{
    // The move without a button lets the component under the mouse see it enter before the press.
    send (position, {});
    send (position, juce::ModifierKeys::leftButtonModifier);
}

void TestWindow::dragTo (juce::Point<int> position)
{
    // Needs an earlier mouseDown(); with no button held yet, this event would itself be the press.
    send (position, juce::ModifierKeys::leftButtonModifier);
}

void TestWindow::mouseUp (juce::Point<int> position)
{
    // An event with no button held is what ends the press.
    moveTo (position);
}

void TestWindow::click (juce::Point<int> position)
{
    mouseDown (position);
    mouseUp (position);
}

void TestWindow::drag (juce::Point<int> from, juce::Point<int> to)
{
    mouseDown (from);
    dragTo (to);
    mouseUp (to);
}

bool TestWindow::dropFiles (const juce::StringArray& files, juce::Point<int> position)
{
    juce::ComponentPeer::DragInfo drag;
    drag.files = files;
    drag.position = position;

    getPeer().handleDragMove (drag);
    return getPeer().handleDragDrop (drag);
}

bool TestWindow::pressKey (const juce::KeyPress& key)
{
    // The result tells whether something used the key.
    return getPeer().handleKeyPress (key);
}
