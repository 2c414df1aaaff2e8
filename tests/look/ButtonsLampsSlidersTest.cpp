/*
 * Checks the look and mouse behaviour of buttons, lamps, sliders, a progress bar and a rotary knob
 * by painting them into images and probing single pixels. Some tests render a whole component,
 * others call one paint function directly, which lets them force a state such as hovered or
 * focused. Where real input matters, a test window sends clicks, drags or focus. Probe points are
 * worked out from the geometry being tested, so a changed inset, radius or glow means
 * recalculating them. Tests that install a look remove it again before it is destroyed.
 */
#include <gtest/gtest.h>
#include "look/BrassKnob.h"
#include "look/DrawingHelpers.h"
#include "look/DropdownPill.h"
#include "look/GlowSlider.h"
#include "look/LedIndicator.h"
#include "look/SegmentedControl.h"
#include "look/VTMButton.h"
#include "look/VTMLookAndFeel.h"
#include "support/ComponentTesting.h"

namespace
{
    // Calls the paint method directly, so hover and press are plain arguments and need no mouse.
    // The image starts out transparent, which lets a test read coverage and glow from the alpha of
    // a pixel.
    juce::Image paintButtonState (VTMButton& button, bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        return image;
    }
}

// The body of a 120 by 46 button covers x 6 to 113 and y 6 to 39, and the cases sit on both sides
// of each border. The margin has to stay free for the glow and the focus ring, so it takes no
// clicks.
TEST (VTMButton, TakesClicksOnlySixPixelsInside)
{
    VTMButton button ("GO", VTMButton::Style::primary);
    button.setSize (120, 46);

    struct Case { int x, y; bool hits; };
    const Case cases[] = { { 5, 20, false }, { 6, 20, true }, { 113, 20, true }, { 114, 20, false },
                           { 60, 5, false }, { 60, 6, true }, { 60, 39, true }, { 60, 40, false } };

    for (auto& c : cases)
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hits) << c.x << ", " << c.y;

    // With a width of 12 the two margins meet and no column is left to hit.
    VTMButton tiny ("", VTMButton::Style::primary);
    tiny.setSize (12, 40);

    for (int x = 0; x < 12; ++x)
        EXPECT_FALSE (tiny.hitTest (x, 20));

    // Clicked through a window, as the user would: 5 px in does nothing, 6 px in presses it.
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    TestWindow window (button, 120, 46);
    window.click ({ 5, 20 });
    EXPECT_EQ (clicks, 0);
    window.click ({ 6, 20 });
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button.hasKeyboardFocus (false));   // a click never takes the focus
}

TEST (ClickableWidgets, ShowThePointingHandOnlyWhileEnabled)
{
    VTMButton button ("GO", VTMButton::Style::primary);
    SegmentedControl segments;
    DropdownPill pill;
    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    const auto arrow = juce::MouseCursor (juce::MouseCursor::NormalCursor);

    for (auto* widget : std::initializer_list<juce::Component*> { &button, &segments, &pill })
    {
        // The parent does not own the widget, which is a local of the test, and lives for one pass
        // of the loop. The widget is therefore taken out again at the end of the pass.
        juce::Component parent;
        parent.addAndMakeVisible (widget);
        EXPECT_EQ (widget->getMouseCursor(), hand);

        widget->setEnabled (false);
        EXPECT_EQ (widget->getMouseCursor(), arrow);
        widget->setEnabled (true);
        EXPECT_EQ (widget->getMouseCursor(), hand);

        // Disabled with its parent, as a page greys out a whole section.
        parent.setEnabled (false);
        EXPECT_EQ (widget->getMouseCursor(), arrow);
        parent.setEnabled (true);
        EXPECT_EQ (widget->getMouseCursor(), hand);

        parent.removeChildComponent (widget);
    }
}

TEST (VTMButton, FillsPerStyleAndState)
{
    VTMLookAndFeel look;

    struct Case { VTMButton::Style style; bool enabled, highlighted, down; juce::Colour body; };
    const Case cases[] = {
        { VTMButton::Style::primary, true,  false, false, Palette::parchment },
        { VTMButton::Style::primary, true,  true,  false, juce::Colour (0xffccbd9d) },
        { VTMButton::Style::primary, true,  true,  true,  juce::Colour (0xffb2a485) },
        { VTMButton::Style::primary, false, true,  false, paleWhenDisabled (Palette::parchment) },
        { VTMButton::Style::caution, true,  false, false, Palette::amber },
        { VTMButton::Style::caution, true,  true,  false, juce::Colour (0xffedc957) },
        { VTMButton::Style::caution, true,  true,  true,  juce::Colour (0xffd2af42) },
        { VTMButton::Style::caution, false, false, false, paleWhenDisabled (Palette::amber) },
        { VTMButton::Style::secondary, true, false, false, Palette::transparent },
    };

    // Disabled wins over hover: the fourth case is highlighted as well, yet expects the pale
    // colour. The point (20, 23) lies well inside the body, and the empty text keeps lettering out
    // of the way.
    for (auto& c : cases)
    {
        VTMButton button ({}, c.style);
        button.setLookAndFeel (&look);
        button.setBounds (0, 0, 200, 46);
        button.setEnabled (c.enabled);

        auto image = paintButtonState (button, c.highlighted, c.down);
        EXPECT_TRUE (pixelIs (image, 20, 23, c.body, 3)) << (int) c.style << c.enabled << c.highlighted << c.down;
        button.setLookAndFeel (nullptr);
    }

    EXPECT_EQ (juce::Colour (paleWhenDisabled (Palette::amber)).getAlpha(), 0x80);
}

TEST (VTMButton, OnlyFilledStylesRiseWhenHovered)
{
    // Row 6 lies half inside a body whose top is 6.5 and wholly inside one risen to 5.5.
    for (auto style : { VTMButton::Style::primary, VTMButton::Style::caution })
    {
        VTMButton button ({}, style);
        button.setBounds (0, 0, 200, 46);
        // Half a row covered gives an alpha of about 255 / 2, with 8 to spare for rounding at the
        // edge. Risen by one pixel the body covers the row completely, so 255 can be asked for
        // exactly.
        EXPECT_NEAR (paintButtonState (button, false, false).getPixelAt (100, 6).getAlpha(), 128, 8);
        EXPECT_EQ (paintButtonState (button, true, false).getPixelAt (100, 6).getAlpha(), 255);
    }

    // The outline of a secondary button stays on row 6 and brightens; disabled it is grey and never hot.
    VTMButton secondary ({}, VTMButton::Style::secondary);
    secondary.setBounds (0, 0, 200, 46);
    EXPECT_TRUE (pixelIs (paintButtonState (secondary, false, false), 100, 6, Palette::parchment));
    EXPECT_TRUE (pixelIs (paintButtonState (secondary, true, false), 100, 6, juce::Colour (0xffd1c3a7)));
    // Zero tolerance, because the faintest trace of glow above the outline is enough to pass.
    EXPECT_TRUE (pixelIs (paintButtonState (secondary, true, false), 100, 5, Palette::transparent, 0) == false);   // glow

    secondary.setEnabled (false);
    // Painted as hovered on purpose, to show that a disabled button does not react to it.
    auto disabled = paintButtonState (secondary, true, false);
    EXPECT_TRUE (pixelIs (disabled, 100, 6, Palette::disabled));
    EXPECT_TRUE (pixelIs (disabled, 20, 23, Palette::transparent));
}

TEST (VTMButton, FocusRingSitsThreePixelsOutsideTheBody)
{
    VTMButton button ({}, VTMButton::Style::primary);
    button.setSize (200, 46);
    // Row 3 must be empty first; otherwise the same row could not prove below that focus draws the
    // ring. Focus can be grabbed only by a component that is showing on screen, hence the window.
    EXPECT_EQ (renderComponent (button).getPixelAt (100, 3).getAlpha(), 0);

    TestWindow window (button, 200, 46);
    button.grabKeyboardFocus();
    ASSERT_TRUE (button.hasKeyboardFocus (false));
    EXPECT_TRUE (pixelIs (renderComponent (button), 100, 3, Palette::withPercent (Palette::parchment, 85)));
}

TEST (VTMButton, IconsAreDrawnWhereExpected)
{
    VTMLookAndFeel look;

    VTMButton play ("PREVIEW", VTMButton::Style::primary, VTMButton::Icon::play);
    play.setLookAndFeel (&look);
    play.setBounds (0, 0, 200, 46);

    // The triangle and the text are centred together on the body.
    const auto textWidth = VTMLookAndFeel::getFontFor (play, VTMLookAndFeel::body, 13.0f).getStringWidthFloat ("PREVIEW");
    // The icon and its gap take 16 pixels beside the text, and 100 is the middle of the button. A
    // text 64 pixels wide would put the icon's left edge at 100 - 80 / 2 = 60. The text is
    // measured with the look's own font, so the probes follow the font in use.
    const auto ix = 100.0f - (textWidth + 16.0f) * 0.5f;
    auto image = renderComponent (play);
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (ix + 2.0f), 23, Palette::darkFill, 12));
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (ix - 3.0f), 23, Palette::parchment));

    play.setIcon (VTMButton::Icon::stop);
    image = renderComponent (play);
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (ix + 4.0f), 23, Palette::darkFill, 12));
    EXPECT_EQ (play.getIcon(), VTMButton::Icon::stop);

    // The gear has a hole in its middle and teeth at the top; its text is never drawn.
    VTMButton gear ("SETTINGS", VTMButton::Style::primary, VTMButton::Icon::gear);
    gear.setLookAndFeel (&look);
    gear.setBounds (0, 0, 60, 46);
    image = renderComponent (gear);
    EXPECT_TRUE (pixelIs (image, 30, 23, Palette::parchment, 12));
    EXPECT_TRUE (pixelIs (image, 30, 16, Palette::darkFill, 12));

    // Compares the two pictures pixel by pixel, since lettering could appear anywhere. The first
    // difference ends the test instead of flooding the output.
    gear.setButtonText ({});
    auto withoutText = renderComponent (gear);
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), withoutText.getPixelAt (x, y)) << x << ", " << y;

    // JUCE components keep a reference to their look without owning it, so it is detached while
    // both still exist.
    play.setLookAndFeel (nullptr);
    gear.setLookAndFeel (nullptr);
}

TEST (LedIndicator, LampColoursPerState)
{
    LedIndicator lamp;
    lamp.setSize (200, 100);   // radius 0.2 x 100 = 20 around (100, 50)
    EXPECT_EQ (lamp.getState(), 0);

    auto off = renderComponent (lamp);
    // (110, 60) is about 14 pixels from the centre: inside the radius of 20 and opposite the
    // highlight, which sits at the upper left. (124, 50) is outside the lamp but within the
    // smallest glow disc.
    EXPECT_TRUE (pixelIs (off, 110, 60, Palette::darkFill));
    EXPECT_TRUE (pixelIs (off, 124, 50, Palette::transparent));    // no glow

    struct Case { int state; juce::Colour colour; };
    const Case cases[] = { { 1, Palette::green }, { 2, Palette::amber }, { 3, Palette::red } };

    for (auto& c : cases)
    {
        lamp.setState (c.state);
        auto image = renderComponent (lamp);

        EXPECT_TRUE (pixelIs (image, 110, 60, c.colour)) << c.state;
        // Glow discs of radius 26, 34 and 44, each at 10 %, lie over one another.
        EXPECT_NEAR (image.getPixelAt (124, 50).getAlpha(), 69, 3) << c.state;
        // At 24 pixels from the centre all three discs overlap: 1 - 0.9 * 0.9 * 0.9 = 0.271, or 69
        // of 255. At 30 pixels two remain, 0.19 or 48; at 40 one, 26; at 46 none.
        EXPECT_NEAR (image.getPixelAt (130, 50).getAlpha(), 48, 3) << c.state;
        EXPECT_NEAR (image.getPixelAt (140, 50).getAlpha(), 26, 3) << c.state;
        EXPECT_TRUE (pixelIs (image, 146, 50, Palette::transparent)) << c.state;
        EXPECT_TRUE (pixelIs (image, 93, 43, blendedOver (c.colour, Palette::withPercent (Palette::lampHighlight, 55)))) << c.state;
    }

    // darker (0.5) divides the colour channels by 1.5 and leaves alpha alone, so these lines also
    // pin the palette's red and green.
    EXPECT_EQ (Palette::red.darker (0.5f), juce::Colour (0xff942e22));
    EXPECT_EQ (Palette::green.darker (0.5f), juce::Colour (0xff419034));
}

TEST (LedIndicator, SmallLampUsesTheShorterSide)
{
    LedIndicator lamp;
    // 0.2 x 12 = 2.4. Taken from the longer side the radius would be 4 and its glow, 2.2 times as
    // wide, would reach 8.8 pixels and colour the second probe.
    lamp.setSize (20, 12);   // radius 2.4
    lamp.setState (3);
    auto image = renderComponent (lamp);
    EXPECT_TRUE (pixelIs (image, 10, 6, Palette::red, 30));
    EXPECT_TRUE (pixelIs (image, 17, 6, Palette::transparent));   // beyond the outer glow, 5.28
}

TEST (GlowSlider, DrivenSliderShowsAHollowThumbAndIgnoresDrags)
{
    VTMLookAndFeel look;
    GlowSlider slider;
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
    EXPECT_FALSE (slider.isDriven());

    slider.setLookAndFeel (&look);
    slider.setSize (40, 200);
    TestWindow window (slider, 40, 200);

    window.drag ({ 20, 100 }, { 20, 150 });
    // Kept as the reference for the rest of the test: the driven slider must hold this value, and
    // the released one must leave it upwards.
    const auto moved = slider.getValue();
    EXPECT_LT (moved, 0.5);

    slider.setDriven (true);
    EXPECT_TRUE (slider.isDriven());
    // The look reads this property to choose the hollow thumb, so the flag and the property have
    // to change together.
    EXPECT_TRUE (slider.getProperties()[VTMLookAndFeel::vtmDriven]);

    window.drag ({ 20, 130 }, { 20, 30 });
    EXPECT_DOUBLE_EQ (slider.getValue(), moved);

    slider.setDriven (true);   // unchanged: still driven and deaf
    // Starts as true, so the expected false has to come from the slider itself.
    bool intercepts = true, children = true;
    slider.getInterceptsMouseClicks (intercepts, children);
    EXPECT_FALSE (intercepts);

    slider.setDriven (false);
    window.drag ({ 20, 130 }, { 20, 60 });
    EXPECT_GT (slider.getValue(), moved);

    slider.setLookAndFeel (nullptr);
}

TEST (LookSliders, LinearSliderTrackFillAndThumb)
{
    VTMLookAndFeel look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);

    // Bypasses the slider's own layout: position is a pixel coordinate, not a value. The slider is
    // passed along for its enabled state and its properties, which the steps below change.
    auto draw = [&] (int w, int h, float position, juce::Slider::SliderStyle style)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        look.drawLinearSlider (g, 0, 0, w, h, position, 0.0f, 0.0f, style, slider);
        return image;
    };

    // Vertical: filled from the position down; the thumb at the position.
    auto image = draw (40, 200, 100.0f, juce::Slider::LinearVertical);
    EXPECT_TRUE (pixelIs (image, 20, 150, Palette::parchment));
    EXPECT_TRUE (pixelIs (image, 20, 100, Palette::text));
    // Above the thumb there is just the dark track. A brightness limit is used here because its
    // exact shade is not the point.
    EXPECT_LT (image.getPixelAt (20, 60).getBrightness(), 0.2f);

    // Horizontal at its minimum: an empty track and the thumb at the left end.
    image = draw (200, 40, 0.0f, juce::Slider::LinearHorizontal);
    EXPECT_LT (image.getPixelAt (100, 20).getBrightness(), 0.2f);
    EXPECT_TRUE (pixelIs (image, 3, 20, Palette::text));

    // Disabled: a pale, half-transparent fill and a grey thumb.
    slider.setEnabled (false);
    image = draw (40, 200, 100.0f, juce::Slider::LinearVertical);
    EXPECT_TRUE (pixelIs (image, 20, 150, blendedOver (Palette::darkFill, paleWhenDisabled (Palette::parchment))));
    EXPECT_TRUE (pixelIs (image, 20, 100, Palette::disabled));
    slider.setEnabled (true);

    // Driven: a dark thumb with a parchment outline and no glow.
    slider.getProperties().set (VTMLookAndFeel::vtmDriven, true);
    image = draw (200, 40, 100.0f, juce::Slider::LinearHorizontal);
    EXPECT_TRUE (pixelIs (image, 100, 20, Palette::darkFill));
    EXPECT_TRUE (pixelIs (image, 100, 12, Palette::transparent));
}

TEST (LookSliders, ThumbGlowAndFocusRing)
{
    auto thumb = [] (bool enabled, bool focused, bool driven)
    {
        juce::Image image (juce::Image::ARGB, 60, 40, true);
        juce::Graphics g (image);
        drawSliderThumb (g, { 30.0f, 20.0f }, false, enabled, focused, driven);
        return image;
    };

    // The thumb spans y 14 to 26; row 12 lies in both glows, row 9 only in the outer one.
    auto plain = thumb (true, false, false);
    EXPECT_TRUE (pixelIs (plain, 30, 20, Palette::text));
    EXPECT_TRUE (pixelIs (plain, 30, 9, Palette::withPercent (Palette::parchment, 20)));
    // A layer of 20 % with one of 30 % over it covers 1 - 0.8 * 0.7 = 0.44, which is 112 of 255.
    EXPECT_NEAR (plain.getPixelAt (30, 12).getAlpha(), 112, 3);

    auto focused = thumb (true, true, false);
    EXPECT_GT (focused.getPixelAt (30, 11).getAlpha(), plain.getPixelAt (30, 11).getAlpha() + 40);

    // Focus must make no difference to a driven thumb: it keeps its outline on row 14 and has no
    // glow in either pass.
    for (auto focus : { false, true })
    {
        auto driven = thumb (true, focus, true);
        EXPECT_TRUE (pixelIs (driven, 30, 20, Palette::darkFill));
        EXPECT_TRUE (pixelIs (driven, 30, 14, Palette::parchment, 3));
        EXPECT_TRUE (pixelIs (driven, 30, 12, Palette::transparent));
        EXPECT_TRUE (pixelIs (driven, 30, 11, Palette::transparent));
    }

    // Focused and disabled at once: the disabled state suppresses the glow.
    auto disabled = thumb (false, true, false);
    EXPECT_TRUE (pixelIs (disabled, 30, 20, Palette::disabled));
    EXPECT_TRUE (pixelIs (disabled, 30, 12, Palette::transparent));
}

TEST (LookSliders, ProgressBarFillsOnlyPastHalfAPixel)
{
    VTMLookAndFeel look;
    // The bar holds a reference to this variable, so it is declared first and outlives the bar.
    // The drawing below passes its values directly and leaves it at 0.
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&look);

    auto draw = [&] (double value)
    {
        juce::Image image (juce::Image::ARGB, 300, 20, true);
        juce::Graphics g (image);
        look.drawProgressBar (g, bar, 300, 20, value, "50%");
        return image;
    };

    // 0.3 px of fill draws nothing at all; 0.6 px starts to show.
    auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    // On 300 pixels 0.001 is 0.3 px and 0.002 is 0.6 px, either side of the half pixel. The text
    // is the same in each picture, so a difference can come from the fill alone. A value of 1.5
    // fills the bar to its end.
    EXPECT_FALSE (pixelIs (draw (0.001), 0, 10, Palette::amber, 40));
    const auto empty = draw (0.0);
    EXPECT_TRUE (sameImage (draw (0.001), empty));
    EXPECT_FALSE (sameImage (draw (0.002), empty));
    EXPECT_TRUE (pixelIs (draw (1.5), 290, 10, Palette::amber, 3));
    EXPECT_TRUE (pixelIs (draw (1.5), 10, 10, Palette::amber, 3));

    auto half = draw (0.5);
    // Half of 300 is 150, so the probes lie 10 pixels to either side of the fill's edge.
    EXPECT_TRUE (pixelIs (half, 140, 10, Palette::amber, 3));
    EXPECT_TRUE (pixelIs (half, 160, 15, Palette::darkFill, 3));   // below the shading
    bar.setLookAndFeel (nullptr);
}

TEST (BrassKnob, DrawsArcsKnobAndPointer)
{
    VTMLookAndFeel look;
    BrassKnob knob;
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);

    knob.setLookAndFeel (&look);
    knob.setSize (100, 100);
    auto image = renderComponent (knob);

    // Radius 46, line width 6.44: the arc runs at radius 42.8, the knob's radius is 36.6.
    // At 0.5 the value points straight up, so the left of the arc is filled and the right is not.
    EXPECT_TRUE (pixelIs (image, 50, 50, Palette::nearBlack));
    // The arc's band runs from about 39.6 to 46 pixels from the centre, and 43 is close to its
    // middle. The pointer is probed 25 pixels above the centre, still on the knob; it is narrow,
    // hence the wider tolerance.
    EXPECT_TRUE (pixelIs (image, 50 - 43, 50, Palette::parchment, 6));
    EXPECT_TRUE (pixelIs (image, 50 + 43, 50, Palette::darkFill, 6));
    EXPECT_TRUE (pixelIs (image, 50, 50 - 25, Palette::text, 20));
    knob.setLookAndFeel (nullptr);
}
