/*
 * Gives JUCE's widgets the program's colours, fonts and shapes, and offers drawing helpers that
 * components call directly. Typefaces and panel art are shared between the living looks, so a
 * further look does not load them again. Font requests go through getFont, which turns a role and
 * a height into a typeface and a scaled size; measuring and drawing of an item use the same font,
 * so that sizes agree. Drawing mostly goes from back to front: ground, fill, outline, then marks
 * and text.
 */
#include "look/VTMLookAndFeel.h"
#include "look/DrawingHelpers.h"

namespace
{
    /** Hands out one shared object while anybody holds it, without keeping it alive itself. */
    template <typename Shared>
    std::shared_ptr<Shared> takeShared()
    {
        // The statics exist once for each Shared type, so typefaces and art have separate locks
        // and caches. The weak pointer lets the object go with its last holder, and a later call
        // makes a new one.
        static juce::SpinLock lock;
        static std::weak_ptr<Shared> cache;

        // JUCE's spin lock tries once, then 20 more times, then yields between tries. Making
        // the object while holding it lets a second look made meanwhile share the first load.
        const juce::SpinLock::ScopedLockType sl (lock);

        if (auto existing = cache.lock())
            return existing;

        auto made = std::make_shared<Shared>();
        cache = made;
        return made;
    }

    // Roles with these factors are drawn larger than asked: a body font of 14 comes out 16.1 high,
    // small caps of 15 about 19.
    constexpr float sizeFactor   = 1.15f;
    constexpr float smallCapsSize = 1.2686f;

    // Other styles are taken as vertical by drawLinearSlider.
    bool isHorizontal (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
            || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    }
}

const juce::Identifier VTMLookAndFeel::vtmDriven ("vtmDriven");

VTMLookAndFeel::VTMLookAndFeel()
    : typefaces (takeShared<VTMTypefaces>()),
      panelArt (takeShared<VTMPanelArt>())
{
    using namespace juce;

    // Defaults for components that set no colour of their own. The menu background stays just
    // short of opaque on purpose: JUCE makes a menu's window opaque when this colour is, and the
    // rounded corners need a window that lets the ground show.
    const std::pair<int, Colour> colourTable[] =
    {
        { ResizableWindow::backgroundColourId,             Palette::window },
        { Label::textColourId,                             Palette::text },
        { Label::backgroundColourId,                       Palette::transparent },
        { TextButton::buttonColourId,                      Palette::card },
        { TextButton::buttonOnColourId,                    Palette::parchment },
        { TextButton::textColourOffId,                     Palette::text },
        { TextButton::textColourOnId,                      Palette::darkFill },
        { Slider::rotarySliderFillColourId,                Palette::parchment },
        { Slider::rotarySliderOutlineColourId,             Palette::darkFill },
        { Slider::trackColourId,                           Palette::parchment },
        { Slider::backgroundColourId,                      Palette::darkFill },
        { Slider::thumbColourId,                           Palette::parchment },
        { Slider::textBoxTextColourId,                     Palette::text },
        { Slider::textBoxBackgroundColourId,               Palette::transparent },
        { Slider::textBoxOutlineColourId,                  Palette::transparent },
        { ProgressBar::backgroundColourId,                 Palette::darkFill },
        { ProgressBar::foregroundColourId,                 Palette::amber },
        { ComboBox::backgroundColourId,                    Palette::card },
        { ComboBox::textColourId,                          Palette::text },
        { ComboBox::outlineColourId,                       Palette::brass },
        { ComboBox::arrowColourId,                         Palette::parchment },
        { ToggleButton::textColourId,                      Palette::text },
        { ToggleButton::tickColourId,                      Palette::parchment },
        { ToggleButton::tickDisabledColourId,              Palette::disabled },
        { PopupMenu::backgroundColourId,                   Palette::withPercent (Palette::card, 99) },
        { PopupMenu::textColourId,                         Palette::text },
        { PopupMenu::highlightedBackgroundColourId,        Palette::withPercent (Palette::parchment, 16) },
        { PopupMenu::highlightedTextColourId,              Palette::text },
        { TooltipWindow::backgroundColourId,               Palette::nearBlack },
        { TooltipWindow::textColourId,                     Palette::text },
        { TooltipWindow::outlineColourId,                  Palette::brass },
    };

    for (auto& [id, colour] : colourTable)
        setColour (id, colour);
}

VTMLookAndFeel::~VTMLookAndFeel()
{
    // Gives up this look's share; the objects live on while another look holds them.
    panelArt.reset();
    typefaces.reset();
}

//==============================================================================
juce::Font VTMLookAndFeel::getFont (FontRole role, float height, bool bold) const
{
    // The kerning is a fraction of the font's final height. Small caps asked at 15 are 19.03 high,
    // and 0.08 / 1.2686 of that is 1.2 px, which is 0.08 of 15.
    auto make = [&] (int position, float scale, float kerning = 0.0f)
    {
        if (auto typeface = typefaces->get (position))
            return juce::Font (typeface).withHeight (height * scale).withExtraKerningFactor (kerning);

        // Without the typeface the default font serves at the height asked for, unscaled, since
        // the factor belongs to the missing face.
        return juce::Font (height);
    };

    // The bold flag has a say only in the two body roles; the others have a single weight here.
    switch (role)
    {
        case heading:   return make (VTMTypefaces::cormorantGaramondMedium, 1.0f);
        case body:
        case bodyAlt:   return make (bold ? VTMTypefaces::plexSansSemiBold : VTMTypefaces::plexSansRegular, sizeFactor);
        case mono:      return make (VTMTypefaces::plexMonoRegular, sizeFactor);
        case label:     return make (VTMTypefaces::plexSansMedium, sizeFactor);
        // The letters are spread by 0.08 of the asked height, whatever the scaled size.
        case smallCaps: return make (VTMTypefaces::fellEnglishSC, smallCapsSize, 0.08f / smallCapsSize);
        default:        break;
    }

    return juce::Font (height);
}

// Asks for the look at the time of the call, so the answer can change when the component gets
// another parent or look. Under a foreign look it falls back to a default font, where bold still
// counts but the role does not.
juce::Font VTMLookAndFeel::getFontFor (const juce::Component& component, FontRole role, float height, bool bold)
{
    if (auto* look = dynamic_cast<const VTMLookAndFeel*> (&component.getLookAndFeel()))
        return look->getFont (role, height, bold);

    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

// JUCE asks here which typeface stands behind a font. Catching its default sans-serif and
// monospaced names gives the program's faces also to text set in a plain juce::Font.
juce::Typeface::Ptr VTMLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    juce::Typeface::Ptr typeface;
    const auto& name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
        typeface = typefaces->get (font.getTypefaceStyle().containsIgnoreCase ("bold") ? VTMTypefaces::plexSansSemiBold
                                                                                       : VTMTypefaces::plexSansRegular);
    else if (name == juce::Font::getDefaultMonospacedFontName())
        typeface = typefaces->get (VTMTypefaces::plexMonoRegular);

    // Other font names, and a face that could not be had, go to the base class.
    return typeface != nullptr ? typeface : LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void VTMLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (Palette::card);

    // Without a compositor the menu's window is opaque, and whatever the rounded corners leave
    // unpainted shows as white; square corners in the card colour look right there.
    if (juce::Desktop::canUseSemiTransparentWindows())
        g.fillRoundedRectangle (area, 12.0f);
    else
        g.fillAll();

    g.setColour (Palette::withPercent (Palette::parchment, 30));
    drawInsetOutline (g, area, 12.0f, 1.0f);
}

void VTMLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                        bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    using juce::jmax;
    using juce::jmin;

    // A separator is just a line, so nothing below applies to it.
    if (isSeparator)
    {
        g.setColour (Palette::withPercent (Palette::brass, 35));
        g.fillRect (area.getX() + 16, area.getY() + area.getHeight() / 2, jmax (0, area.getWidth() - 32), 1);
        return;
    }

    // A disabled item does not light up under the mouse, which shows that it cannot be chosen.
    if (isHighlighted && isActive)
    {
        g.setColour (Palette::withPercent (Palette::parchment, 16));
        g.fillRoundedRectangle (area.toFloat().withTrimmedLeft (6.0f).withTrimmedRight (6.0f), 6.0f);
    }

    // r is the room still free: the icon takes its part from the left, the tick or arrow from the
    // right, and the text gets the rest. The jmin calls keep a narrow item from giving away more
    // than it has.
    juce::Rectangle<int> r (area.getX() + 16, area.getY(), jmax (0, area.getWidth() - 32), area.getHeight());

    if (icon != nullptr)
    {
        auto iconArea = r.removeFromLeft (jmin (16, r.getWidth()));
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (jmin (8, r.getWidth()));
    }

    // Tick and submenu arrow share one place, and the tick wins when an item has both.
    if (isTicked || hasSubMenu)
    {
        auto strip = r.removeFromRight (jmin (16, r.getWidth())).toFloat();
        // The mark sits 4 px right of its strip's centre. In an item 200 px wide the strip runs
        // from 168 to 184 and the mark is at 180; the tick's halo ends at 187.7, still inside the
        // item.
        const juce::Point<float> mark (strip.getCentreX() + 4.0f, (float) r.getY() + (float) r.getHeight() * 0.5f);

        if (isTicked)
        {
            g.setColour (Palette::withPercent (Palette::parchment, isActive ? 25 : 10));
            g.fillEllipse (juce::Rectangle<float> (15.4f, 15.4f).withCentre (mark));
            g.setColour (isActive ? Palette::text : Palette::disabled);
            g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (mark));
        }
        else
        {
            juce::Path chevron;
            chevron.startNewSubPath (mark.x - 2.0f, mark.y - 4.0f);
            chevron.lineTo (mark.x + 2.0f, mark.y);
            chevron.lineTo (mark.x - 2.0f, mark.y + 4.0f);
            g.setColour (isActive ? Palette::parchment : Palette::disabled);
            g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (getFont (label, 11.0f));
        g.setColour (isActive ? Palette::dimText : Palette::disabled);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }

    g.setFont (getPopupMenuFont());
    // Being disabled outranks a colour the item brings along.
    g.setColour (! isActive ? Palette::disabled : (textColour != nullptr ? *textColour : Palette::text));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);
}

juce::Font VTMLookAndFeel::getPopupMenuFont()
{
    return getFont (body, 13.0f);
}

void VTMLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    // Below 1 the caller has set no standard height, so the look's own 30 px apply.
    idealHeight = standardMenuItemHeight >= 1 ? standardMenuItemHeight : 30;
    // The 48 px are the two 16 px margins and the 16 px strip for a tick or arrow: a text 80.3 px
    // wide asks for 129.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 48;
}

void VTMLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.fillAll (Palette::window.interpolatedWith (Palette::darkFill, 0.55f));
    g.setColour (Palette::withPercent (Palette::brass, 40));
    g.fillRect (0, height - 1, width, 1);
}

int VTMLookAndFeel::getDefaultMenuBarHeight()
{
    return 30;
}

int VTMLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText)
{
    // Measured in capitals because drawMenuBarItem draws capitals, which usually need more room
    // than the text as given.
    auto upper = itemText.toUpperCase();
    return (int) std::ceil (getMenuBarFont (menuBar, itemIndex, upper).getStringWidthFloat (upper)) + 32;
}

juce::Font VTMLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return getFont (body, 12.0f);
}

void VTMLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                      bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    auto textColour = Palette::disabled;

    if (menuBar.isEnabled())
    {
        // The box keeps 4 px from the top and sides and 5 from the bottom, where the bar's 1 px
        // line lies. A bar 30 px high gives a box of 21 with a corner of 10.5.
        const juce::Rectangle<float> box (4.0f, 4.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 9));
        const auto corner = box.getHeight() * 0.5f;

        // An open menu keeps its outlined box whether or not the mouse is over the item.
        if (isMenuOpen)
        {
            g.setColour (Palette::withPercent (Palette::parchment, 14));
            g.fillRoundedRectangle (box, corner);
            g.setColour (Palette::withPercent (Palette::parchment, 80));
            drawInsetOutline (g, box, corner, 1.0f);
            textColour = Palette::text;
        }
        else if (isMouseOverItem)
        {
            g.setColour (Palette::withPercent (Palette::parchment, 12));
            g.fillRoundedRectangle (box, corner);
            textColour = Palette::text;
        }
        else
        {
            textColour = Palette::dimText;
        }
    }

    g.setColour (textColour);
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    // One pixel less in height centres the text above the bar's bottom line.
    g.drawText (itemText.toUpperCase(), 0, 0, width, height - 1, juce::Justification::centred, true);
}

int VTMLookAndFeel::getPopupMenuBorderSize()
{
    return 6;
}

//==============================================================================
void VTMLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const auto fill = enabled ? Palette::parchment : paleWhenDisabled (Palette::parchment);
    const auto horizontal = isHorizontal (style);
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Rectangle<float> track, filled;
    juce::Point<float> thumb;

    if (horizontal)
    {
        // sliderPos is a pixel position, not a value. With x = 10 and sliderPos = 60 the filled
        // part is 50 px wide; the clamp keeps a position before the track from giving a negative
        // width.
        track = { fx, fy + fh * 0.5f - 3.0f, fw, 6.0f };
        filled = track.withWidth (juce::jmax (0.0f, sliderPos - fx));
        thumb = { sliderPos, fy + fh * 0.5f };
    }
    else
    {
        track = { fx + fw * 0.5f - 3.0f, fy, 6.0f, fh };
        // Upright, a larger value has a smaller y, so the fill runs from the thumb down to the
        // track's end: a track from 0 to 100 with the thumb at 30 is filled from 30 to 100.
        filled = { track.getX(), sliderPos, 6.0f, juce::jmax (0.0f, fy + fh - sliderPos) };
        thumb = { fx + fw * 0.5f, sliderPos };
    }

    drawSunkenTrack (g, track, 3.0f, Palette::darkFill);
    g.setColour (fill);
    g.fillRoundedRectangle (filled, 3.0f);
    // Drawn after the fill, which would otherwise cover the outline's inner edge.
    drawTrackOutline (g, track, 3.0f);

    // A component marks its slider through the vtmDriven property; a slider without the property
    // counts as not driven.
    drawSliderThumb (g, thumb, ! horizontal, enabled, slider.hasKeyboardFocus (false),
                     (bool) slider.getProperties().getWithDefault (vtmDriven, false));
}

void VTMLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float position, float startAngle, float endAngle, juce::Slider& slider)
{
    // The sizes follow from the radius. A square of 58 px leaves a radius of 25, an arc 3.5 wide
    // centred at 23.25 so that its outer edge stays inside, and a knob of 18.5, with 3 px free
    // between arc and knob.
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
    const auto centre = bounds.getCentre();
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const auto lineWidth = juce::jmax (2.0f, 0.14f * radius);
    const auto arcRadius = radius - lineWidth * 0.5f;
    const auto knobRadius = radius - lineWidth - 3.0f;
    // position runs from 0 to 1, and angles count clockwise from the top. From -2.4 to 2.4, a
    // position of 0.5 gives 0, straight up.
    const auto valueAngle = startAngle + position * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();

    const auto arcColour = enabled ? Palette::parchment : paleWhenDisabled (Palette::parchment);
    const auto knobColour = enabled ? Palette::nearBlack : Palette::nearBlack.brighter (0.08f);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    // The whole range goes first as the groove, and the value's arc covers its beginning.
    strokeArc (startAngle, endAngle, Palette::darkFill);
    strokeArc (startAngle, valueAngle, arcColour);

    g.setColour (knobColour);
    g.fillEllipse (juce::Rectangle<float> (knobRadius * 2.0f, knobRadius * 2.0f).withCentre (centre));

    if (enabled && slider.hasKeyboardFocus (false))
    {
        // The focus ring runs through the middle of the 3 px gap, so it touches neither arc nor
        // knob.
        const auto ring = knobRadius + 1.5f;
        g.setColour (Palette::parchment);
        g.drawEllipse (juce::Rectangle<float> (ring * 2.0f, ring * 2.0f).withCentre (centre), 1.0f);
    }

    g.setColour (enabled ? Palette::text : Palette::disabled);
    // The pointer stays within the knob: for a radius of 18.5 it runs from about 5.6 to 15.9 from
    // the centre.
    g.drawLine ({ centre.getPointOnCircumference (0.3f * knobRadius, valueAngle),
                  centre.getPointOnCircumference (0.86f * knobRadius, valueAngle) },
                juce::jmax (1.5f, 0.06f * radius));
}

void VTMLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress, const juce::String&)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    const auto corner = (float) height * 0.5f;

    drawSunkenTrack (g, area, corner, bar.findColour (juce::ProgressBar::backgroundColourId));

    // JUCE uses a progress outside 0 to 1 for work of unknown length; here a negative one shows as
    // an empty bar and one above 1 as a full bar.
    const auto filledWidth = (float) width * (float) juce::jlimit (0.0, 1.0, progress);

    if (filledWidth > 0.5f)
    {
        // The fill is a plain rectangle cut to the pill's shape. At 2 percent of 200 px it is 4 px
        // wide and would stick out of the round end without the clip. The saved state ends with
        // this block, so the outline below is drawn unclipped.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, corner);
        g.reduceClipRegion (clip);
        g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
        g.fillRect (area.withWidth (filledWidth));
    }

    drawTrackOutline (g, area, corner);
}

//==============================================================================
float VTMLookAndFeel::getArtWidth (const juce::String& name, float height) const
{
    auto bounds = panelArt->getArtBounds (name);

    // Art without height would divide by zero; a width of 0 lets callers lay out as if it were not
    // there.
    if (bounds.getHeight() <= 0.0f)
        return 0.0f;

    // Keeps the proportions: art of 30 by 60 at a height of 11 is 5.5 wide.
    return bounds.getWidth() * height / bounds.getHeight();
}

void VTMLookAndFeel::drawArt (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> target, float opacity) const
{
    if (auto* drawable = panelArt->getDrawable (name))
    {
        auto bounds = panelArt->getArtBounds (name);

        // The art is fitted whole into the target and centred, without stretching, so a target of
        // other proportions keeps bare strips. Empty rectangles are left out because no scale can
        // be worked out from them.
        if (! bounds.isEmpty() && ! target.isEmpty())
            drawable->draw (g, opacity, juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (bounds, target));
    }
}

void VTMLookAndFeel::drawHeroArt (juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area) const
{
    const auto width = juce::jmin ((float) area.getWidth(), 230.0f);
    // getArtWidth is asked at height width, so this gives width times the art's height over its
    // width. Art of 200 by 100 at a width of 230 gives 230 * 230 / 460 = 115. The jmax keeps a
    // returned 0 out of the division.
    const auto height = width * width / juce::jmax (1.0f, getArtWidth (name, width));

    drawArt (g, name, juce::Rectangle<float> (width, height).withCentre (area.toFloat().getCentre()), 0.09f);
}

void VTMLookAndFeel::drawCard (juce::Graphics& g, juce::Rectangle<int> area)
{
    juce::Path card;
    card.addRoundedRectangle (area.toFloat(), 12.0f);

    juce::DropShadow (Palette::withPercent (Palette::black, 30), 12, { 0, 4 }).drawForPath (g, card);
    g.setColour (Palette::card);
    g.fillPath (card);
    g.setColour (Palette::withPercent (Palette::parchment, 18));
    g.strokePath (card, juce::PathStrokeType (1.0f));
}

// Draws in the colour the caller has set and returns the text's width, so that the caller can
// place what follows.
float VTMLookAndFeel::drawSmallCaps (juce::Graphics& g, const juce::String& text, float x, float centreY, float height) const
{
    const auto font = getFont (smallCaps, height);

    juce::GlyphArrangement glyphs;
    // The y given here is the baseline. It lies 0.346 of the asked height below centreY, 5.2 px
    // for a height of 15, which brings the letters to the middle of the line.
    glyphs.addLineOfText (font, text, x, centreY + 0.346f * height);
    glyphs.draw (g);

    return font.getStringWidthFloat (text);
}

// Star, title and rule are laid out from left to right, each from the measured width of the one
// before. In an area 352 wide with a star of 11 and a title of 120, the rule starts at 152 and is
// 200 long.
void VTMLookAndFeel::drawSectionHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const
{
    const auto centreY = (float) area.getY() + (float) area.getHeight() * 0.5f;
    const auto starWidth = getArtWidth ("star", 11.0f);
    drawArt (g, "star", { (float) area.getX(), centreY - 5.5f, starWidth, 11.0f }, 1.0f);

    const auto titleX = (float) area.getX() + starWidth + 7.0f;
    g.setColour (Palette::parchment);
    const auto titleWidth = drawSmallCaps (g, title, titleX, centreY, 15.0f);

    const auto ruleStart = titleX + titleWidth + 14.0f;
    const auto ruleLength = (float) area.getRight() - ruleStart;

    // A long title leaves only a stub, which is dropped; this also covers a title running past the
    // area, where the length is negative.
    if (ruleLength > 24.0f)
    {
        g.setColour (Palette::withPercent (Palette::parchment, 75));
        drawTaperedRule (g, ruleStart, centreY, ruleLength, 2.0f);
    }
}

void VTMLookAndFeel::drawToggle (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                 bool on, bool enabled, float fontHeight, bool highlighted) const
{
    const auto corner = r.getHeight() * 0.5f;
    // Gives the caller back its own colour and font at the end.
    const juce::Graphics::ScopedSaveState callersState (g);

    // The layer fades the finished toggle as one picture; fading each part by itself would let the
    // lower ones show through. It has to be closed at the end, so no return may come in between.
    if (! enabled)
        g.beginTransparencyLayer (0.4f);

    g.setColour (on ? Palette::withPercent (Palette::parchment, 14) : Palette::darkFill);
    g.fillRoundedRectangle (r, corner);

    const auto hot = highlighted && enabled;
    g.setColour (on ? Palette::withPercent (Palette::parchment, hot ? 100 : 80)
                    : Palette::withPercent (Palette::brass, hot ? 90 : 45));
    drawInsetOutline (g, r, corner, hot ? 1.5f : 1.0f);

    // Positions hang on the height. A toggle 24 high has a corner of 12, the knob at 14 and the
    // text from 25.5, clear of the lit halo, which ends at 21.7.
    const juce::Point<float> knob (r.getX() + corner + 2.0f, r.getY() + corner);

    if (on)
    {
        g.setColour (Palette::withPercent (Palette::parchment, 25));
        g.fillEllipse (juce::Rectangle<float> (15.4f, 15.4f).withCentre (knob));
        g.setColour (Palette::text);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (knob));
    }
    else
    {
        const auto dot = juce::Rectangle<float> (7.0f, 7.0f).withCentre (knob);
        g.setColour (Palette::nearBlack);
        g.fillEllipse (dot);
        g.setColour (Palette::withPercent (Palette::brass, 50));
        g.drawEllipse (dot, 1.0f);
    }

    const auto textX = r.getX() + corner + 13.5f;
    // The text stops 0.6 of the corner before the right end, 7.2 px at a height of 24, to stay out
    // of the curve. Both clamps keep a narrow toggle from a negative width.
    const auto textWidth = juce::jmax (0.0f, juce::jmax (0.0f, r.getRight() - textX) - 0.6f * corner);
    g.setFont (getFont (body, fontHeight));
    g.setColour (on ? Palette::text : Palette::dimText);
    g.drawText (text, juce::Rectangle<float> (textX, r.getY(), textWidth, r.getHeight()), juce::Justification::centredLeft, true);

    if (! enabled)
        g.endTransparencyLayer();
}

void VTMLookAndFeel::drawHintBox (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const
{
    const auto box = area.toFloat();

    g.setColour (Palette::withPercent (Palette::parchment, 8));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (Palette::withPercent (Palette::parchment, 18));
    drawInsetOutline (g, box, 6.0f, 1.0f);

    // The hand is centred in boxes up to 33 px high, where (33 - 21) / 2 is just 6. In taller
    // boxes it stays 6 px from the top.
    drawArt (g, "hand", { box.getX() + 9.0f, box.getY() + juce::jmin ((box.getHeight() - 21.0f) * 0.5f, 6.0f),
                          getArtWidth ("hand", 21.0f), 21.0f }, 1.0f);

    // 44 px at the left for the hand and 12 at the right make the 56, which getHintBoxBounds
    // counts on too; change both together.
    const auto textWidth = juce::jmax (0.0f, box.getWidth() - 56.0f);
    auto layout = layoutHintText (getFont (body, 12.0f), text, textWidth);
    const auto textHeight = layout.getHeight();
    layout.draw (g, { box.getX() + 44.0f, box.getY() + (box.getHeight() - textHeight) * 0.5f, textWidth, textHeight });
}

// Finds the box drawHintBox needs, with the same font and margins. A text of 200 px in 300
// available gives a width of 256 and one line; in 180 it wraps at 124 and the height grows. The
// height is at least 33 and is not held to the available one, so the caller must check it.
juce::Rectangle<int> VTMLookAndFeel::getHintBoxBounds (const juce::String& text, juce::Rectangle<int> available) const
{
    const auto font = getFont (body, 12.0f);
    const auto oneLine = (int) std::ceil (font.getStringWidthFloat (text));
    const auto width = juce::jmin (oneLine + 56, available.getWidth());
    const auto textHeight = (int) std::ceil (layoutHintText (font, text, (float) (width - 56)).getHeight());

    return { available.getX(), available.getY(), juce::jmax (0, width), juce::jmax (33, textHeight + 14) };
}

// Draws a box with an arrow at its right and returns the room left for the caller's text. A box of
// 160 by 32 at x = 0 has an inset of 14.4 and its arrow from 133.6; the text gets 14.4 to 125.6, 8
// px short of the arrow.
juce::Rectangle<float> VTMLookAndFeel::drawPillBox (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto corner = r.getHeight() * 0.5f;

    g.setColour (Palette::darkFill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (Palette::brass);
    drawInsetOutline (g, r, corner, 1.0f);

    const auto inset = 0.45f * r.getHeight();
    const auto innerWidth = juce::jmax (0.0f, r.getWidth() - 2.0f * inset);
    const auto stripWidth = juce::jmin (12.0f, innerWidth);
    // The strip is measured back from the inner right edge, so the arrow stays at the right
    // whatever the width.
    const auto stripLeft = r.getX() + inset + innerWidth - stripWidth;

    const auto left = stripLeft + stripWidth * 0.5f - 6.0f;
    const auto top = r.getCentreY() - 3.0f;
    juce::Path chevron;
    chevron.startNewSubPath (left, top);
    chevron.lineTo (left + 6.0f, top + 6.0f);
    chevron.lineTo (left + 12.0f, top);
    g.setColour (Palette::parchment);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    return { r.getX() + inset, r.getY(), juce::jmax (0.0f, innerWidth - stripWidth - 8.0f), r.getHeight() };
}

void VTMLookAndFeel::setScrollBarColours (juce::Viewport& viewport)
{
    // The colour table of this look has no scroll bar entries, so they are set on the bars
    // themselves, where they take precedence over any look. Each viewport needs its own call.
    for (auto* bar : { &viewport.getVerticalScrollBar(), &viewport.getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::thumbColourId, Palette::brass);
        bar->setColour (juce::ScrollBar::trackColourId, Palette::withPercent (Palette::nearBlack, 45));
        bar->setColour (juce::ScrollBar::backgroundColourId, Palette::transparent);
    }
}
