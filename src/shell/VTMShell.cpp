/*
 * Builds the main window's content and steers it between the home view and the unit view of one
 * model. Choosing a model on the home view leads to openDefinition, which fixes the tabs and the
 * first page; a click on a tab then goes through tabAt to showPage, and BACK returns through
 * showView. Device state changes arrive as value tree callbacks, merge into one async update and
 * end in refreshUnitState, which feeds the unit picker and firmware page and lays out again. The
 * tab rectangles, glyph bounds and overlay worked out in resized are what painting, hit testing
 * and the tooltip read.
 */
#include "shell/VTMShell.h"
#include "look/DrawingHelpers.h"
#include <cmath>

namespace
{
    constexpr int headerHeight = 64;
    // The header's 64 plus the 48 high tab rectangles set in resized. Change one and the others
    // must follow, as must the rule that paint draws at y 63.5.
    constexpr int tabRowBottom = 112;
    // Shared by resized, which measures the labels, and paint, which draws them, so that hit areas
    // and underlines match the text.
    constexpr float tabFontHeight = 15.5f;
}

VTMShell::VTMShell (MidiBackend& backend, Clock& clock)
    : deviceController (backend, clock)
{
    // Whatever measured text before this point (the window's menu bar) left the system typeface
    // in JUCE's cache; clearing it lets every default font resolve through this look.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache();
    setLookAndFeel (&lookAndFeel);

    home.onDefinitionChosen = [this] (const DeviceDefinition& definition) { openDefinition (definition); };
    addAndMakeVisible (home);

    backButton.onClick = [this] { showView (0); };
    // Added hidden, like the other parts of the unit view; openDefinition and showView turn them
    // on.
    addChildComponent (backButton);

    titleLabel.setFont (lookAndFeel.getFont (VTMLookAndFeel::heading, 30.0f));
    titleLabel.setColour (juce::Label::textColourId, Palette::text);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    // At full scale a long name is cut short instead of being squeezed when resized has to give
    // the label less than its text needs.
    titleLabel.setMinimumHorizontalScale (1.0f);
    addChildComponent (titleLabel);

    unitPicker.onUnitChosen = [this] (const juce::String& inputIdentifier) { deviceController.chooseUnit (inputIdentifier); };
    unitPicker.isTransferRunning = [this] { return deviceController.isBusy(); };
    addChildComponent (unitPicker);

    firmwarePage.onBusyChanged = [this] (bool busy)
    {
        firmwareBusy = busy;
        backButton.setEnabled (! busy);

        // From here on tabAt reports no tab, but nothing would ask it until the mouse moves again,
        // so the highlight and hand cursor are dropped at once.
        if (busy && hoveredTab >= 0)
        {
            hoveredTab = -1;
            setMouseCursor (juce::MouseCursor::NormalCursor);
        }

        repaint();
    };

    addChildComponent (firmwarePage);
    addChildComponent (userConfigPage);
    addChildComponent (zandrelConfigPage);
    addChildComponent (wavetablePage);

    // Registered before the first scan, so that whatever the scan changes in the tree already
    // leads to a refresh.
    deviceController.getState().addListener (this);

    deviceController.scanPorts();
    deviceController.startTicking();

    // The shell still has no size here, so the layout this triggers skips the overlay; setSize
    // then lays out again and builds it.
    showView (0);
    setSize (1180, 760);
}

VTMShell::~VTMShell()
{
    // No refresh may run once the members start to go, and with the listener removed the
    // controller's own teardown cannot ask for another.
    cancelPendingUpdate();
    deviceController.getState().removeListener (this);

    // The look is a member of this shell, so both the shell and JUCE's global default must let go
    // of it before it is destroyed.
    setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // Fonts made after the shell is gone should not keep resolving to this look's typefaces.
    juce::Typeface::clearTypefaceCache();
}

std::unique_ptr<juce::ComponentTraverser> VTMShell::createKeyboardFocusTraverser()
{
    // A click on something that takes no focus (a tab, the header, a card) hands the focus to the
    // first control that does, which here is BACK: its ring would show and Space would leave the
    // unit view. Without a default control such a click leaves the focus to the window.
    struct WithoutDefault final : juce::KeyboardFocusTraverser
    {
        juce::Component* getDefaultComponent (juce::Component*) override   { return nullptr; }
    };

    return std::make_unique<WithoutDefault>();
}

//==============================================================================
void VTMShell::openDefinition (const DeviceDefinition& definition)
{
    // Kept as a pointer, so it must point into the table that outlives every view.
    const auto* own = findDefinition (home.getDefinitions(), definition.id);

    // An id that is not in the table leaves the present view as it was.
    if (own == nullptr)
        return;

    currentDefinition = own;
    deviceController.setDefinition (own->id);
    isZandrel = own->id == "zandrel";
    titleLabel.setText (own->name, juce::dontSendNotification);

    userConfigPage.setModel (own->id);
    userConfigPage.heroArtName = own->heroArt;
    zandrelConfigPage.heroArtName = own->heroArt;
    userConfigPage.repaint();
    zandrelConfigPage.repaint();

    firmwarePage.setModel (*own);

    // Only three page ids give a tab, and "waveform" is the one that stands for the wavetable
    // page. The tab order is the order of the lines below, not that of the definition's list.
    auto offers = [own] (const char* pageId)
    {
        return std::any_of (own->pages.begin(), own->pages.end(), [pageId] (const PageDefinition& p) { return p.id == pageId; });
    };

    tabs.clear();
    if (offers ("userconfig"))  tabs.push_back (PageKind::config);
    if (offers ("waveform"))    tabs.push_back (PageKind::wavetable);
    if (offers ("firmware"))    tabs.push_back (PageKind::firmware);

    auto has = [this] (PageKind kind) { return std::find (tabs.begin(), tabs.end(), kind) != tabs.end(); };

    // A unit in update mode starts on FIRMWARE if the model offers it; otherwise WAVETABLE goes
    // before CONFIG. A model with only "firmware" falls to the last branch, and one without any
    // tab gets the firmware page as well.
    if (deviceController.getState().isInUpdateMode() && has (PageKind::firmware))
        currentPage = PageKind::firmware;
    else if (has (PageKind::wavetable))
        currentPage = PageKind::wavetable;
    else if (has (PageKind::config))
        currentPage = PageKind::config;
    else
        currentPage = tabs.empty() ? PageKind::firmware : tabs.front();

    view = 1;
    hoveredTab = -1;
    home.setVisible (false);
    backButton.setVisible (true);
    titleLabel.setVisible (true);
    unitPicker.setVisible (true);
    updatePageVisibility();

    refreshUnitState();
    resized();
    repaint();
}

// Pass 0 or 1 only: the visibility below treats any other number as the unit view, while paint,
// tabAt and the tooltip ask for exactly 1.
void VTMShell::showView (int newView)
{
    view = newView;
    home.setVisible (view == 0);
    backButton.setVisible (view != 0);
    titleLabel.setVisible (view != 0);
    unitPicker.setVisible (view != 0);

    if (view == 0)
    {
        deviceController.leaveDefinition();
        // With no definition, a refresh that was still pending returns at once and resized leaves
        // out the glyph.
        currentDefinition = nullptr;
        hoveredTab = -1;

        // Hidden by hand, because updatePageVisibility would show the page that currentPage still
        // names.
        for (auto* page : std::initializer_list<juce::Component*> { &userConfigPage, &zandrelConfigPage, &wavetablePage, &firmwarePage })
            page->setVisible (false);
    }
    else
    {
        showPage (currentPage);
        refreshUnitState();
    }

    resized();
    repaint();
}

// Lays nothing out, since resized gives hidden pages their bounds too. It checks no navigation
// lock either: tabAt does that for clicks, so a new way to switch pages has to ask there first.
void VTMShell::showPage (PageKind kind)
{
    currentPage = kind;
    updatePageVisibility();
    repaint();
}

// Two components share the config kind and isZandrel picks between them, so this must run after a
// change to either currentPage or isZandrel.
void VTMShell::updatePageVisibility()
{
    userConfigPage.setVisible (currentPage == PageKind::config && ! isZandrel);
    zandrelConfigPage.setVisible (currentPage == PageKind::config && isZandrel);
    wavetablePage.setVisible (currentPage == PageKind::wavetable);
    firmwarePage.setVisible (currentPage == PageKind::firmware);
}

bool VTMShell::selectedUnitInUpdateMode() const
{
    return deviceController.getState().isInUpdateMode();
}

void VTMShell::refreshUnitState()
{
    if (currentDefinition == nullptr)
        return;

    auto& state = deviceController.getState();
    const auto connected = state.isConnected();
    const auto units = state.getUnitsForDefinition (currentDefinition->id);

    unitPicker.setUnits (units, state.getSelectedInput(), connected, currentDefinition->name);
    unitPicker.setFirmware (state.getFirmwareStatus(), state.getFirmwareVersion());

    // A copy, so the number appended below never reaches the definition. With two units and slot 2
    // selected the label ends in "  #2"; a single unit keeps the plain name.
    auto unitLabel = currentDefinition->name;
    if (units.size() >= 2 && state.getSelectedSlot() >= 1)
        unitLabel << "  #" << state.getSelectedSlot();

    firmwarePage.unitName = unitLabel;
    firmwarePage.repaintDeviceCard();
    firmwarePage.connected = connected;
    firmwarePage.updateStatus();
    firmwarePage.repaintDeviceCard();

    // CONFIG cannot talk to a unit in update mode; the only thing to do with it is flash it.
    if (view == 1 && currentPage == PageKind::config && state.isInUpdateMode())
    {
        currentPage = PageKind::firmware;
        updatePageVisibility();
        repaint();
    }

    // The picker's width depends on the state word and units just set, so the header has to be
    // laid out after them.
    resized();
    repaint();
}

//==============================================================================
void VTMShell::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&)
{
    // A unit's own properties change with every scan; only the selection matters to the header.
    if (deviceController.getState().isRoot (changed))
        triggerAsyncUpdate();
}

// Unlike property changes, children are not filtered: one added or removed anywhere in the tree
// asks for a refresh.
void VTMShell::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    triggerAsyncUpdate();
}

void VTMShell::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    triggerAsyncUpdate();
}

void VTMShell::handleAsyncUpdate()
{
    refreshUnitState();
}

//==============================================================================
juce::String VTMShell::getTabLabel (PageKind kind)
{
    switch (kind)
    {
        case PageKind::config:      return "CONFIG";
        case PageKind::wavetable:   return "WAVETABLE";
        case PageKind::firmware:    return "FIRMWARE";
    }

    return {};
}

void VTMShell::resized()
{
    const auto w = getWidth(), h = getHeight();

    // Every refresh comes through here, so the costly overlay is rebuilt only when the size has
    // really changed. An empty size is skipped, as rebuildOverlay divides by the half diagonal.
    if (w >= 1 && h >= 1 && (overlay.isNull() || overlay.getWidth() != w || overlay.getHeight() != h))
        rebuildOverlay (w, h);

    home.setBounds (0, 0, w, h);

    // The header's right limit, 40 pixels from the edge: 1140 at a width of 1180. Below x moves
    // from left to right as each item takes its share.
    const auto right = 40 + juce::jmax (0, w - 80);
    backButton.setBounds (34, 10, 116, 44);

    int x = 172;
    glyphBounds = {};

    if (currentDefinition != nullptr)
    {
        const auto gh = currentDefinition->glyphHeight;
        const auto gw = lookAndFeel.getArtWidth (currentDefinition->glyphArt, gh);
        glyphBounds = { 172.0f, 32.0f - gh / 2.0f, gw, gh };

        const auto step = (int) std::ceil (gw) + 10;
        // A glyph that does not fit uses up the whole row. At width 1180 a glyph 40.5 wide gives a
        // step of 51 and x becomes 223; at width 200 the limit is 160, so x goes there and the
        // title gets no width.
        x = right - x < step ? right : x + step;
    }

    auto left = [&] { return juce::jmax (0, right - x); };

    const auto border = titleLabel.getBorderSize();
    const auto titleWidth = (int) std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText()))
                              + border.getLeft() + border.getRight() + 4;
    titleLabel.setBounds (x, 16, juce::jmin (left(), titleWidth), 32);
    x += titleLabel.getWidth();
    x += juce::jmin (left(), 14);

    const auto body = lookAndFeel.getFont (VTMLookAndFeel::body, 13.0f);
    const auto stateWidth = body.getStringWidthFloat (unitPicker.getStateWord());
    int contentWidth = 0;

    // Several units need room for the slot number and the fixed gaps around it. With a state word
    // 50.2 wide and no selected unit this gives 98 + 30 = 128; a single unit gets 51 + 28 = 79.
    if (unitPicker.getUnits().size() >= 2)
    {
        float slotWidth = 0.0f;

        if (const auto* selected = unitPicker.getSelectedUnit())
            slotWidth = lookAndFeel.getFont (VTMLookAndFeel::mono, 14.0f).getStringWidthFloat ("#" + juce::String (selected->slot)) + 10.0f;

        contentWidth = (int) std::ceil (slotWidth + 13.5f + stateWidth + 8.0f + 12.0f + 13.5f) + 30;
    }
    else
    {
        contentWidth = (int) std::ceil (stateWidth) + 28;
    }

    contentWidth += (int) std::ceil (unitPicker.getExtraWidth());
    unitPicker.setBounds (x, 0, juce::jmin (left(), contentWidth), headerHeight);

    // A tab the model lacks must keep an empty rectangle, which contains no point; the tooltip
    // relies on this when it looks up CONFIG.
    for (auto& r : tabBounds)
        r = {};

    const auto tabFont = lookAndFeel.getFont (VTMLookAndFeel::smallCaps, tabFontHeight);
    int textX = 56;

    for (auto kind : tabs)
    {
        const auto tw = (int) std::ceil (tabFont.getStringWidthFloat (getTabLabel (kind)));
        // Indexed by kind, while hoveredTab and tabAt count positions in tabs. A label 60 wide at
        // 56 gets the rectangle from 48 to 124, and the next begins at 148, leaving 24 pixels that
        // belong to no tab.
        tabBounds[(size_t) kind] = { textX - 8, headerHeight, tw + 16, 48 };
        textX += tw + 40;
    }

    const juce::Rectangle<int> pageArea (0, tabRowBottom, w, juce::jmax (0, h - tabRowBottom));

    for (auto* page : std::initializer_list<juce::Component*> { &userConfigPage, &zandrelConfigPage, &wavetablePage, &firmwarePage })
        page->setBounds (pageArea);
}

//==============================================================================
juce::Image VTMShell::makeNoiseTile()
{
    juce::Image tile (juce::Image::RGB, 128, 128, false);
    juce::Random random (0x5EED1234);

    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const auto v = (juce::uint8) random.nextInt (256);
            tile.setPixelAt (x, y, juce::Colour (v, v, v));
        }

    return tile;
}

void VTMShell::rebuildOverlay (int width, int height)
{
    // The noise at 3 % under a vignette from clear at the centre to 30 % black at the corners,
    // composed pixel by pixel: the renderer's general tiled fill cost more than the rest of the
    // window's first paint.
    const auto tile = makeNoiseTile();
    const juce::Image::BitmapData noise (tile, juce::Image::BitmapData::readOnly);

    // Left uncleared, because the loops below write every pixel.
    overlay = juce::Image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData pixels (overlay, juce::Image::BitmapData::writeOnly);

    constexpr float noiseAlpha = 0.03f;
    const auto cornerAlpha = (float) Palette::withPercent (Palette::black, 30).getAlpha() / 255.0f;
    const auto cx = (float) width / 2.0f, cy = (float) height / 2.0f;
    const auto radius = std::hypot (cx, cy);

    for (int y = 0; y < height; ++y)
    {
        const auto dy = (float) y - cy;
        auto* noiseRow = noise.getLinePointer (y % tile.getHeight());

        for (int x = 0; x < width; ++x)
        {
            const auto dx = (float) x - cx;
            const auto t = juce::jmin (1.0f, std::sqrt (dx * dx + dy * dy) / radius);
            const auto shade = cornerAlpha * t;
            // Black laid over the noise dims it by the shade and adds to the alpha. At a corner
            // with shade 0.3, a noise value of 255 becomes 5 with alpha 82; at the centre both are
            // 8. Any one byte of a noise pixel will do, since its three channels are equal.
            const auto grey = (float) noiseRow[(x % tile.getWidth()) * noise.pixelStride] * noiseAlpha * (1.0f - shade);
            const auto alpha = noiseAlpha + shade * (1.0f - noiseAlpha);

            const auto g = (juce::uint8) juce::roundToInt (grey);
            // JUCE keeps ARGB pixels premultiplied and setARGB stores the numbers as they are, so
            // the grey must already carry its alpha, as it does above.
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                ->setARGB ((juce::uint8) juce::roundToInt (alpha * 255.0f), g, g, g);
        }
    }
}

void VTMShell::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);

    if (view != 1)
        return;

    if (currentDefinition != nullptr)
        lookAndFeel.drawArt (g, currentDefinition->glyphArt, glyphBounds, 1.0f);

    g.setColour (Palette::withPercent (Palette::parchment, 55));
    drawTaperedRule (g, 0.0f, 63.5f, (float) getWidth(), 2.2f);

    const auto updateMode = selectedUnitInUpdateMode();

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        const auto kind = tabs[i];
        const auto r = tabBounds[(size_t) kind].toFloat();
        const auto current = kind == currentPage;

        // Tested first, so that a locked CONFIG tab stays dim even under the mouse.
        if (updateMode && kind == PageKind::config)
            g.setColour (Palette::disabled);
        else if (current || (int) i == hoveredTab)
            g.setColour (Palette::text);
        else
            g.setColour (Palette::dimText);

        const auto tw = lookAndFeel.drawSmallCaps (g, getTabLabel (kind), r.getX() + 8.0f, r.getCentreY(), tabFontHeight);

        if (current)
        {
            g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0xf2));
            drawTaperedRule (g, r.getX() + 4.0f, r.getBottom() - 7.0f, tw + 8.0f, 3.2f);
        }
    }
}

// Runs after the children have painted, which puts noise and vignette over the pages as well as
// the header.
void VTMShell::paintOverChildren (juce::Graphics& g)
{
    if (overlay.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (overlay, 0, 0);
}

//==============================================================================
int VTMShell::tabAt (juce::Point<int> position) const
{
    if (view != 1 || firmwareBusy)
        return -1;

    const auto updateMode = selectedUnitInUpdateMode();

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        if (updateMode && tabs[i] == PageKind::config)
            continue;

        if (tabBounds[(size_t) tabs[i]].contains (position))
            return (int) i;
    }

    return -1;
}

void VTMShell::mouseMove (const juce::MouseEvent& e)
{
    const auto i = tabAt (e.getPosition());

    if (i != hoveredTab)
    {
        hoveredTab = i;
        setMouseCursor (i >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void VTMShell::mouseExit (const juce::MouseEvent&)
{
    if (hoveredTab >= 0)
    {
        hoveredTab = -1;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void VTMShell::mouseUp (const juce::MouseEvent& e)
{
    // The release point decides, so a press on one tab that ends on another opens the second.
    const auto i = tabAt (e.getPosition());

    if (i >= 0)
        showPage (tabs[(size_t) i]);
}

juce::String VTMShell::getTooltip()
{
    // Asks the rectangle directly, because tabAt passes over CONFIG in just the mode this text
    // explains.
    if (view == 1 && selectedUnitInUpdateMode()
         && tabBounds[(size_t) PageKind::config].contains (getMouseXYRelative()))
        return "The unit is in update mode: flash its firmware first";

    return {};
}
