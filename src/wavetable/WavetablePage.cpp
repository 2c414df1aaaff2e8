/*
 * Joins the morph pad, slot grid and cycle editor around one set of slots and keeps them in step
 * with the preview and the connected unit. The constructor loads the factory set, wires the
 * children's callbacks and opens the audio device; the destructor detaches from the controller and
 * the device again. Edits to the slots end in a refresh of the morph, the preview and the views.
 * Changes of the device state arrive through a value tree listener and decide which buttons and
 * preview targets can be used. Transfer progress goes through setStatus into fields that paint
 * shows.
 */
#include "wavetable/WavetablePage.h"
#include "look/DrawingHelpers.h"
#include "look/SettingsFile.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/codecs/WavetableSetFile.h"

namespace
{
    // The reasons start with a space because they are appended to finished tooltip sentences.
    const juce::String noUnitReason (" Connect a Veloria first.");
    const juce::String updateModeReason (" The unit is in update mode: flash its firmware first.");
    const juce::String pageModel ("veloria");   // the units whose slots the page shows
    const juce::Colour separatorColour { 0xff2d4d32 };

    // Empty exactly when isUnitUsable is true, so callers can append it without a check. The
    // connection is tested first: update mode is reported only for a connected unit.
    juce::String unusableReason (const DeviceState& state)
    {
        if (! state.isConnected())
            return noUnitReason;

        return state.isInUpdateMode() ? updateModeReason : juce::String();
    }
}

WavetablePage::WavetablePage (DeviceController& controller)
    : deviceController (controller)
{
    setLookAndFeel (&look);
    setWantsKeyboardFocus (true);

    formatManager.registerBasicFormats();

    filePool = std::make_unique<FilePoolPanel> (look, formatManager);
    filePool->onClose = [this] { filePool->setVisible (false); };
    filePool->onFileChosen = [this] (const juce::File& file)
    {
        // Every row was a file when it was listed, so a folder of its name has taken its place.
        if (! isStillThere (file, true))
            return;

        rememberLastFolder ("audio", file);
        requestImport (file);
    };
    filePool->onFilesRefused = [this] (const juce::StringArray& refused)
    {
        // Only the first path is named and the rest are counted: with three refused files the text
        // names one and adds "and 2 more have line breaks in their paths".
        const juce::File first (refused[0]);
        const auto others = refused.size() - 1;
        const auto why = others == 0 ? " has a line break in its path"
                                     : " and " + juce::String (others) + " more have line breaks in their paths";
        showFileFailure (joinStatus ("Not added to FILES", first.getFileName() + why), first);
    };

    for (auto* child : std::initializer_list<juce::Component*> { &morphPad, &slotGrid, &cycleEditor })
        addAndMakeVisible (child);

    addChildComponent (*filePool);

    filesButton.setTooltip ("Show the file pool: drop or add several files, then drag them onto slots");
    filesButton.onClick = [this]
    {
        filePool->setVisible (! filePool->isVisible());

        // The pool's rectangle overlaps the cycle editor, so it has to come to the front when
        // shown. Passing false leaves the keyboard focus where it is.
        if (filePool->isVisible())
            filePool->toFront (false);
    };
    addAndMakeVisible (filesButton);

    importOptionsButton.setTooltip ("Import options: PHASE CORRECTION, NORMALIZE, and whether to ask on every import");
    // The empty File marks a request without a chosen file, unlike the one from the pool above.
    importOptionsButton.onClick = [this] { requestImport (juce::File()); };
    addAndMakeVisible (importOptionsButton);

    setButton.setTooltip ("Save every slot and BANK COUNT as one file, or open one");
    setButton.onClick = [this] { showSetMenu(); };
    addAndMakeVisible (setButton);

    auto factory = loadFactoryWavetableSet();

    // Filled slots get "@factory" as their source where a file import would have a file to name;
    // slots without samples get no source. None of them starts out as touched.
    for (auto& bank : factory.slots)
    {
        for (auto& slot : bank)
        {
            slot.source = slot.samples.empty() ? juce::String() : juce::String ("@factory");
            slot.touched = false;
        }
    }

    slots.setBankCount (factory.bankCount);
    slots.setWaveCounts (factory.waveCounts);
    applySet (factory);

    // Runs after the factory set is in place, since it reads the bank count to decide whether the
    // pad's Y axis is enabled.
    connectChildren();
    updateMorph();

    for (auto* button : { &uploadAllButton, &readAllButton, &loadAudioButton, &saveWavButton, &previewButton, &uploadSlotButton })
        addAndMakeVisible (*button);

    // An empty text keeps the bar from writing its own percentage; paint draws that number beside
    // the status line instead.
    progressBar.setTextToDisplay ({});
    addAndMakeVisible (progressBar);

    loadAudioButton.setTooltip ("Load an audio file into the selected slot");
    saveWavButton.setTooltip ("Save the selected slot's cycle as a WAV file");
    previewButton.setTooltip ("Play the selected slot, on this computer or on the Veloria");

    uploadAllButton.onClick = [this] { uploadAllSlots(); };
    uploadSlotButton.onClick = [this] { uploadSelectedSlot(); };
    readAllButton.onClick = [this] { readAllFromUnit(); };
    loadAudioButton.onClick = [this] { chooseAudioToImport(); };
    saveWavButton.onClick = [this] { saveSlotWav(); };
    previewButton.onClick = [this]
    {
        // Only a running slot preview is stopped by this button. During a morph preview the click
        // goes to startPreview and asks for the slot instead; PLAY MORPH mirrors this.
        if (previewMode == PreviewMode::slot)
            stopPreview();
        else
            startPreview (PreviewMode::slot);
    };

    previewTarget.setItems ({ "PC", "VELORIA" });
    previewTarget.onChange = [this] (int)
    {
        // A slot preview does not move across to the new target while it plays; it stops and has
        // to be started again. A morph preview is left alone here.
        if (previewMode == PreviewMode::slot)
            stopPreview();
    };
    addAndMakeVisible (previewTarget);

    // The tile of a dragged slot floats over everything else.
    addChildComponent (dragGhost);

    deviceController.onPreviewStatus = [this] (DeviceController::PreviewStatus status, DeviceController::WavetableResult result)
    {
        handlePreviewStatus (status, result);
    };
    deviceController.getState().addListener (this);
    deviceController.onUnitControls = [this] (DeviceController::UnitControls controls) { handleUnitControls (controls); };

    // The listener reports only later changes, so the state the controller already has is applied
    // once by hand.
    updatePreviewTarget();
    updateTransferButtons();
    updateFollowing();

    // A device that stops under a playing preview (restarted or changed) leaves it stopped, and
    // so must its button; one started again meanwhile plays on.
    previewSource.onStoppedByDevice = [this]
    {
        if (previewMode != PreviewMode::off && ! unitPreviewActive && ! previewSource.isPlaying())
            stopPreview();
    };

    // No sound card is no fault: the page works the same and the preview stays silent.
    deviceManager.initialise (0, 2, nullptr, true);
    deviceManager.addAudioCallback (&player);
    player.setSource (&previewSource);
}

// The listener and callbacks go first, so that stopping below cannot call back into a page that is
// being taken apart. Following and a preview on the unit are then ended, as they run outside the
// page and would not end with it.
WavetablePage::~WavetablePage()
{
    deviceController.getState().removeListener (this);
    deviceController.onPreviewStatus = nullptr;
    deviceController.onUnitControls = nullptr;

    if (following)
        deviceController.setFollowing (false);

    if (unitPreviewActive)
        deviceController.stopPreview();

    // The source is silenced and taken from the player before the player leaves the device, so the
    // audio thread holds no pointer to it afterwards. The look is released last because a
    // component must not keep a look and feel that is about to be destroyed.
    previewSource.setPlaying (false);
    player.setSource (nullptr);
    deviceManager.removeAudioCallback (&player);

    setLookAndFeel (nullptr);
}

void WavetablePage::connectChildren()
{
    // With a single bank there is no second row to morph towards, so Y is disabled. editSlots
    // repeats this after each change, as the bank count may differ then.
    morphPad.setYEnabled (slots.getBankCount() > 1);
    morphPad.onMorphMoved = [this]
    {
        // The morph is recomputed on every move, but the preview only when it plays the morph: a
        // slot preview does not depend on the pad's position.
        updateMorph();

        if (previewMode == PreviewMode::morph)
            refreshPreview();
    };
    morphPad.onPlayMorphClicked = [this]
    {
        if (previewMode == PreviewMode::morph)
            stopPreview();
        else
            startPreview (PreviewMode::morph);
    };
    morphPad.onFollowUnitClicked = [this]
    {
        followUnit = ! followUnit;
        updateFollowing();
    };

    slotGrid.onSlotClicked = [this] (int bank, int wave)
    {
        // The selection has to change before the refresh, because the title that showSelectedSlot
        // repaints is taken from the selected slot.
        slots.select (bank, wave);
        showSelectedSlot();
        refreshPreview();
    };
    slotGrid.getStepper().onCountChosen = [this] (int count) { setBankCount (count); };
    slotGrid.onWaveCountChosen = [this] (int bank, int count) { setWaveCount (bank, count); };
    slotGrid.onSlotMoved = [this] (bool swapped, int fromBank, int fromWave, int toBank, int toWave)
    {
        handleSlotMoved (swapped, fromBank, fromWave, toBank, toWave);
    };
    slotGrid.onMoveRefused = [this] (int bank, int wave) { showSlotOutOfUse ("Nothing moved", bank, wave); };
    slotGrid.onSlotDragged = [this] (int bank, int wave, std::optional<juce::Point<int>> pointer)
    {
        // The pointer arrives in the grid's coordinates and the ghost is a child of the page, so
        // the grid's position is added: with the grid at 211, 0 a pointer at 100, 200 becomes 311,
        // 200. No pointer means the drag is over.
        if (pointer.has_value())
            dragGhost.showAt (slotGrid.getPosition() + *pointer, slots.get (bank, wave).cycle, WavetableSlots::slotLabel (bank, wave));
        else
            dragGhost.setVisible (false);
    };

    cycleEditor.onFindCycle = [this] { findSlotCycle (slots.getSelectedBank(), slots.getSelectedWave()); };
    cycleEditor.onWindowMoved = [this] (int bank, int wave)
    {
        // The slot's cycle is extracted for the new window position before the morph and the
        // preview are brought up to date.
        extractCycle (bank, wave);
        updateMorph();
        refreshPreview();
    };
    cycleEditor.onWindowMoveRefused = [this] (int bank, int wave) { showSlotOutOfUse ("Nothing moved", bank, wave); };
}

// An unknown value falls through to the preview button, so a valid reference is returned on every
// path.
VTMButton& WavetablePage::getButton (Button button) noexcept
{
    switch (button)
    {
        case Button::uploadAll:      return uploadAllButton;
        case Button::readAll:        return readAllButton;
        case Button::uploadSlot:     return uploadSlotButton;
        case Button::loadAudio:      return loadAudioButton;
        case Button::saveWav:        return saveWavButton;
        case Button::files:          return filesButton;
        case Button::importOptions:  return importOptionsButton;
        case Button::set:            return setButton;
        case Button::preview:
        default:                     return previewButton;
    }
}

//==============================================================================
void WavetablePage::editSlots (const std::function<void (WavetableSlots&)>& change)
{
    // The change runs first and the refresh follows, so callers may alter counts, selection and
    // contents in one go without refreshing anything themselves. The editor's view is fitted to
    // the window again as part of this.
    change (slots);
    morphPad.setYEnabled (slots.getBankCount() > 1);
    showSelectedSlot();
    slotsChanged();
}

void WavetablePage::showSelectedSlot()
{
    // Refitting discards the zoom and position of the view, which suits a newly shown slot.
    // slotsChanged only repaints the editor and so keeps the view.
    cycleEditor.fitViewToWindow();
    repaint (WavetableLayout::editorTitle);
    slotGrid.repaint();
}

void WavetablePage::slotsChanged()
{
    updateMorph();
    refreshPreview();
    slotGrid.repaint();
    cycleEditor.repaint();
}

bool WavetablePage::isUnitUsable() const
{
    const auto& state = deviceController.getState();
    return state.isConnected() && ! state.isInUpdateMode();
}

void WavetablePage::updateTransferButtons()
{
    // A running transfer also locks the buttons, but the reason covers only the connection and
    // update mode. With a usable unit that is busy the buttons are disabled and their tooltips
    // name no cause.
    const auto enabled = isUnitUsable() && ! busy;
    const auto reason = unusableReason (deviceController.getState());

    uploadAllButton.setEnabled (enabled);
    readAllButton.setEnabled (enabled);
    uploadSlotButton.setEnabled (enabled);

    uploadAllButton.setTooltip ("Send every slot in use, up to BANK COUNT, to the unit." + reason);
    readAllButton.setTooltip ("Read the unit's wavetables into the slots." + reason);
    uploadSlotButton.setTooltip ("Send the selected slot to the unit." + reason);
}

void WavetablePage::updatePreviewTarget()
{
    const auto usable = isUnitUsable();
    previewTarget.setEnabled (usable);
    previewTarget.setTooltip (usable ? juce::String ("Where PREVIEW plays")
                                     : "Where PREVIEW plays: this computer." + unusableReason (deviceController.getState()));

    // Without a usable unit the choice falls back to index 0, PC. A preview playing on the unit is
    // stopped before the switch moves, and nothing happens when PC is already chosen, so repeated
    // state changes do no harm.
    if (! usable && previewTarget.getSelectedIndex() != 0)
    {
        if (unitPreviewActive)
            stopPreview();

        previewTarget.setSelectedIndex (0, false);
        previewTarget.repaint();
    }
}

// The fraction is held to 0 ... 1, so 1.2 shows as 100%. busy has to be stored before
// updateTransferButtons, which reads it to lock or release the transfer buttons.
void WavetablePage::setStatus (bool isBusy, float progressFraction, const juce::String& text, juce::Colour colour)
{
    busy = isBusy;
    statusProgress = juce::jlimit (0.0f, 1.0f, progressFraction);
    statusText = text;
    statusColour = colour;

    progress = statusProgress;
    progressBar.setColour (juce::ProgressBar::foregroundColourId, colour);

    updateTransferButtons();
    // The union covers the percentage and the text in one repaint: 750, 559 with a size of 415 x
    // 53. The percentage is included even when not busy, so that an old number is wiped.
    repaint (WavetableLayout::progressPercent.getUnion (WavetableLayout::statusText));
}

// Both paint and withFittedName use this room, so a file name is shortened for the same font and
// area in which it is drawn.
TextRoom WavetablePage::getStatusRoom() const
{
    return { look.getFont (VTMLookAndFeel::body, 12.0f), WavetableLayout::statusText, 2 };
}

juce::String WavetablePage::withFittedName (const juce::String& text, const juce::File& named) const
{
    return getStatusRoom().fitName (text, named.getFileName());
}

//==============================================================================
void WavetablePage::visibilityChanged()
{
    // Nothing plays where no STOP can be seen.
    if (! isVisible() && (previewMode != PreviewMode::off || unitPreviewActive))
        stopPreview();

    updateFollowing();
}

// Called for each property that changes, including passing states in the middle of a disconnect.
// Every step therefore reads the state afresh instead of relying on which property it was.
void WavetablePage::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    forgetStaleUnitMarks();
    forgetResultOfAnotherUnit();
    updatePreviewTarget();
    updateFollowing();
    updateTransferButtons();
}

// A scan rebuilds the units' list whole, so for a moment even a unit that stays is missing from
// it; the list is looked at once the rebuild is over.
void WavetablePage::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // Without a synced unit there are no marks to look after. Several removals in one rebuild are
    // merged into a single handleAsyncUpdate call.
    if (syncedUnitId.isNotEmpty())
        triggerAsyncUpdate();
}

void WavetablePage::handleAsyncUpdate()
{
    forgetStaleUnitMarks();
}

bool WavetablePage::isAnotherVeloriaOnShow (const juce::String& unitId) const
{
    const auto& state = deviceController.getState();
    // Empty when nothing is connected or when the current input is not in the list of units; both
    // then count as no other unit.
    const auto onShow = state.isConnected() ? state.getUnit (state.getInputIdentifier()) : std::nullopt;

    // The tree changes one property at a time: a unit going away empties its identifier before it
    // clears "connected", and that passing state is no other unit. Nor is no unit at all (BACK
    // leaves the unit plugged in), nor a unit of another model, whose pages are open instead.
    return onShow.has_value() && onShow->definitionId == pageModel && onShow->inputIdentifier != unitId;
}

void WavetablePage::forgetStaleUnitMarks()
{
    if (syncedUnitId.isEmpty())
        return;

    // The marks tell how the slots compare with one particular unit, so they go when another
    // Veloria is shown or the synced one has left the list. Going BACK keeps them while the unit
    // stays listed. Clearing the identifier makes later calls return early.
    if (isAnotherVeloriaOnShow (syncedUnitId) || ! deviceController.getState().getUnit (syncedUnitId).has_value())
    {
        slots.clearUnitMarks();
        syncedUnitId.clear();
        slotGrid.repaint();
    }
}

//==============================================================================
void WavetablePage::resized()
{
    using namespace WavetableLayout;

    // The three children leave the rules uncovered: the pad ends before x 210, the grid spans 211
    // to 734 and the editor starts at 736, so paint's lines at 210 and 735 stay visible.
    morphPad.setBounds (0, 0, Pad::width, getHeight());
    slotGrid.setBounds (Grid::origin.x, Grid::origin.y, Grid::width, getHeight());
    cycleEditor.setBounds (Editor::bounds);

    // The namespace is spelled out because several buttons share their rectangle's name, and
    // inside a member function the plain name would mean the button.
    setButton.setBounds (WavetableLayout::setButton);
    uploadAllButton.setBounds (WavetableLayout::uploadAllButton);
    readAllButton.setBounds (WavetableLayout::readAllButton);
    filesButton.setBounds (WavetableLayout::filesButton);
    loadAudioButton.setBounds (WavetableLayout::loadAudioButton);
    importOptionsButton.setBounds (WavetableLayout::importOptions);
    filePool->setBounds (WavetableLayout::filePool);
    saveWavButton.setBounds (WavetableLayout::saveWavButton);
    previewTarget.setBounds (WavetableLayout::previewTarget);
    previewButton.setBounds (WavetableLayout::previewButton);
    uploadSlotButton.setBounds (WavetableLayout::uploadSlotButton);
    progressBar.setBounds (WavetableLayout::progressBar);
}

void WavetablePage::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);
    g.setColour (separatorColour);
    g.fillRect (WavetableLayout::padRule, 0, 1, getHeight());
    g.fillRect (WavetableLayout::gridRule, 0, 1, getHeight());

    g.setColour (Palette::text);
    g.setFont (look.getFont (VTMLookAndFeel::heading, 22.0f));
    g.drawText (WavetableSlots::slotLabel (slots.getSelectedBank(), slots.getSelectedWave()),
                WavetableLayout::editorTitle, juce::Justification::centredLeft, true);

    // Red is exchanged for the error text colour only here; the progress bar keeps the colour
    // given to setStatus. The percentage and the status text below both use this choice.
    g.setColour (statusColour == Palette::red ? Palette::errorText : statusColour);

    if (busy)
    {
        g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
        g.drawText (juce::String (juce::roundToInt (statusProgress * 100.0f)) + "%", WavetableLayout::progressPercent,
                    juce::Justification::centredRight, false);
    }

    if (statusText.isNotEmpty())
        getStatusRoom().draw (g, statusText, juce::Justification::topLeft);
}

bool WavetablePage::keyPressed (const juce::KeyPress& key)
{
    // Keys that reach the page itself steer the editor's view, as they do with the editor focused.
    return cycleEditor.keyPressed (key);
}
