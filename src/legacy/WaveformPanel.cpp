/*
 * Lets the user collect WAV files, pick one cycle out of a file, listen to it and export it as a C
 * header. Clicking a row runs loadFile, which fills samples and places a proposed window;
 * rebuildTables cuts that window out and band-limits it into tables, and setPreviewTable hands a
 * copy of the selected one to previewSource for the audio thread. The view's callbacks lead back
 * into rebuildTables and updateOverview. names and paths are parallel lists, so a row must be
 * added to or removed from both.
 */
#include "legacy/WaveformPanel.h"
#include "filesystem/FileToSaveAs.h"
#include "legacy/CycleWindowFinder.h"
#include "legacy/LegacyPalette.h"
#include "legacy/TableHeaderExport.h"
#include "wavetable/codecs/SlotAudio.h"

namespace
{
    constexpr int maxSamples = 524288;   // bounds memory for long files
    constexpr int overviewPoints = 512;
    const juce::String emptyHint = "Select a file to preview";

    void setButtonColour (juce::TextButton& button, juce::Colour colour)
    {
        button.setColour (juce::TextButton::buttonColourId, colour);
    }

    /** The sample position at a fraction of numSamples, kept within 0 to numSamples whatever the
        fraction, so that no window or range of the view can reach outside the samples.
    */
    int samplePosition (float fraction, int numSamples) noexcept
    {
        const auto position = (float) numSamples * fraction;

        // Written as a negated comparison so that NaN, for which every comparison is false, also
        // ends up at 0.
        if (! (position > 0.0f))
            return 0;

        // The comparison comes before the cast, so a value too large for an int is never
        // converted. With 2048 samples, 0.25 gives 512 and 1.5 gives 2048.
        return position < (float) numSamples ? (int) position : numSamples;
    }
}

// The three card rectangles, computed in one place so that resized puts the controls where paint
// draws the cards.
struct WaveformPanel::Layout
{
    juce::Rectangle<int> filesCard, previewCard, uploadCard;
};

WaveformPanel::WaveformPanel()
    : lastFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory))
{
    // Needed before the first loadFile, since a format manager without registered formats can open
    // nothing.
    formatManager.registerBasicFormats();

    fileList.setModel (this);
    fileList.setRowHeight (26);
    fileList.setColour (juce::ListBox::backgroundColourId, LegacyPalette::panel);
    addAndMakeVisible (fileList);

    for (auto* b : { &addButton, &removeButton, &clearButton, &previewButton, &lockButton, &autoZeroButton,
                     &exportButton, &uploadSelectedButton, &uploadAllButton })
        addAndMakeVisible (b);

    addButton.onClick      = [this] { addFiles(); };
    removeButton.onClick   = [this] { removeSelected(); };
    clearButton.onClick    = [this] { clearAll(); };
    previewButton.onClick  = [this] { togglePreview(); };
    lockButton.onClick     = [this] { toggleLock(); };
    autoZeroButton.onClick = [this] { autoZeroCross(); };
    exportButton.onClick   = [this] { exportHeader(); };
    uploadSelectedButton.onClick = [this] { uploadSelected(); };
    uploadAllButton.onClick      = [this] { uploadAll(); };

    addAndMakeVisible (view);
    // Moving the window changes which samples make up the cycle, so the tables are rebuilt.
    // Scrolling or zooming only changes what is drawn, so the tables and the sound stay as they
    // are.
    view.onWindowChanged = [this] (float, float) { rebuildTables(); };
    view.onViewChanged   = [this] (float, float) { updateOverview(); };

    fileLabel.setText (emptyHint, juce::dontSendNotification);
    fileLabel.setColour (juce::Label::textColourId, LegacyPalette::dimText);
    addAndMakeVisible (fileLabel);

    levelBox.addItem ("Original", 1);
    // Item ids are the table index plus one, because a ComboBox uses id 0 for "nothing selected":
    // "BL 3" has id 4 and stands for tables[3]. selectLevel subtracts the one again.
    for (int t = 1; t < 8; ++t)
        levelBox.addItem ("BL " + juce::String (t), t + 1);
    levelBox.onChange = [this] { selectLevel(); };

    for (auto letter : { "A", "B", "C", "D" })
        bankBox.addItem (letter, bankBox.getNumItems() + 1);
    for (int slot = 1; slot <= 4; ++slot)
        slotBox.addItem (juce::String (slot), slot);
    bankBox.setSelectedId (1, juce::dontSendNotification);
    slotBox.setSelectedId (1, juce::dontSendNotification);

    for (auto* caption : { &levelCaption, &bankCaption, &slotCaption })
    {
        caption->setColour (juce::Label::textColourId, LegacyPalette::dimText);
        addAndMakeVisible (caption);
    }

    for (auto* box : { &levelBox, &bankBox, &slotBox })
        addAndMakeVisible (box);

    addAndMakeVisible (progressBar);
    addAndMakeVisible (statusLabel);

    // The audio device opens with the first preview, not before: the panel may never play.
    player.setSource (&previewSource);
    deviceManager.addAudioCallback (&player);

    // Puts the buttons, level box and tables into the same empty state that follows a removed
    // file, so there is only one definition of it.
    resetPreview();
    setConnected (false);
}

WaveformPanel::~WaveformPanel()
{
    // The player lets go of the source and the device manager of the player before any member is
    // destroyed; otherwise the audio thread could still call into a source that is already gone.
    previewSource.setPlaying (false);
    player.setSource (nullptr);
    deviceManager.removeAudioCallback (&player);
}

//==============================================================================
void WaveformPanel::setConnected (bool isConnected)
{
    connected = isConnected;
    uploadSelectedButton.setEnabled (connected);
    uploadAllButton.setEnabled (connected);
    setStatus (connected ? "Ready to upload" : "No device connected",
               connected ? LegacyPalette::green : LegacyPalette::dimText);
}

void WaveformPanel::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void WaveformPanel::postStatus (const juce::String& text, juce::Colour colour)
{
    // Sets the status from a later turn of the message loop instead of at once. The panel may be
    // deleted before that turn comes, so the call holds a SafePointer and does nothing if it has
    // become null.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<WaveformPanel> (this), text, colour]
    {
        if (safe != nullptr)
            safe->setStatus (text, colour);
    });
}

//==============================================================================
void WaveformPanel::addFiles()
{
    // launchAsync returns at once, so the chooser is kept in a member to outlive this function;
    // destroying it would close the dialog. The SafePointer covers the panel being deleted while
    // the dialog is open.
    addChooser = std::make_unique<juce::FileChooser> ("Add Waveform Files", lastFolder, "*.wav,*.WAV");
    addChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::canSelectMultipleItems,
                             [safe = juce::Component::SafePointer<WaveformPanel> (this)] (const juce::FileChooser& chooser)
                             {
                                 if (safe != nullptr)
                                     safe->addChosenFiles (chooser.getResults());
                             });
}

void WaveformPanel::addChosenFiles (const juce::Array<juce::File>& chosen)
{
    // A cancelled dialog gives an empty list; returning here keeps lastFolder as it was.
    if (chosen.isEmpty())
        return;

    lastFolder = chosen.getFirst().getParentDirectory();

    for (auto& file : chosen)
    {
        const auto path = file.getFullPathName();

        // The true makes the comparison ignore case, so a path that differs from a listed one only
        // in upper and lower case is skipped as a duplicate.
        if (path.isEmpty() || ! file.existsAsFile() || paths.contains (path, true))
            continue;

        paths.add (path);
        names.add (file.getFileName());
    }

    fileList.updateContent();
    fileList.repaint();
}

void WaveformPanel::removeSelected()
{
    const auto row = fileList.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, names.size()))
        return;

    names.remove (row);
    paths.remove (row);
    fileList.updateContent();
    view.clear();
    // The preview is emptied whichever row was removed. With no samples, rebuildTables,
    // updateOverview and autoZeroCross return early, so nothing can bring the old cycle back
    // before the next load.
    samples.clear();
    fileLabel.setText (emptyHint, juce::dontSendNotification);
    resetPreview();
}

void WaveformPanel::clearAll()
{
    names.clear();
    paths.clear();
    fileList.updateContent();
    view.clear();
    samples.clear();
    fileLabel.setText (emptyHint, juce::dontSendNotification);
    resetPreview();
}

void WaveformPanel::resetPreview()
{
    // Returns the preview to its empty state. The zero-length buffer makes togglePreview return
    // early and the audio callback output silence.
    previewSource.setPlaying (false);
    previewSource.setBuffer (juce::AudioBuffer<float> (1, 0));
    previewButton.setButtonText ("Preview");
    setButtonColour (previewButton, LegacyPalette::card);

    for (auto* b : { &previewButton, &lockButton, &autoZeroButton, &exportButton })
        b->setEnabled (false);

    // selectedTable and the level box must agree, so both go back to the original table;
    // dontSendNotification keeps selectLevel from running in between.
    selectedTable = 0;
    levelBox.setSelectedId (1, juce::dontSendNotification);
    levelBox.setEnabled (false);

    // The arrays stay in place and only lose their values; an empty tables[0] is what stops
    // exportHeader when there is nothing to export.
    for (auto& table : tables)
        table.clear();
}

// Loads the file of a row and brings the whole preview in line with it. The order matters: samples
// first, then the window, then the tables cut from it, and the buttons only once there is
// something to play or export.
void WaveformPanel::loadFile (int row)
{
    if (! juce::isPositiveAndBelow (row, paths.size()))
        return;

    const juce::File file (paths[row]);
    auto source = SlotAudio::readSource (formatManager, file, maxSamples);

    if (! source.has_value())
    {
        view.clear();
        samples.clear();
        fileLabel.setText ("Cannot read: " + file.getFileName(), juce::dontSendNotification);
        resetPreview();
        return;
    }

    samples = std::move (source->samples);
    sampleRate = source->sampleRate;
    const auto count = (int) samples.size();

    std::vector<float> points ((size_t) overviewPoints);

    // Picks 512 evenly spaced samples for the drawing. With 1025 samples the step is 2, so the
    // points come from positions 0, 2, 4 and so on up to 1022; a file with fewer samples than
    // points repeats some.
    for (int i = 0; i < overviewPoints; ++i)
        points[(size_t) i] = samples[(size_t) ((double) i * (1.0 / overviewPoints) * (double) (count - 1))];

    view.resetView();
    // Uses the length reported for the file instead of the number of samples kept, because the
    // read above is capped at maxSamples. 96000 frames at 48000 Hz give 2 seconds, and an unusable
    // rate gives 0.
    const auto seconds = sampleRate > 0.0 ? (double) source->fileLength / sampleRate : 0.0;
    view.setData (std::move (points), file.getFileName(), sampleRate, seconds);
    fileLabel.setText (view.getInfoText(), juce::dontSendNotification);
    // Stops the previous file's sound and drops its tables before new ones are made. It also
    // disables the buttons, which is why they are enabled again at the end.
    resetPreview();

    // A fresh file starts with its proposed window held, so a stray click cannot move it.
    view.setLocked (true);
    lockButton.setButtonText ("Unlock Window");
    setButtonColour (lockButton, LegacyPalette::card);

    const auto window = findCycleWindow (samples, sampleRate);
    view.setWindow (window.start, window.end);

    selectedTable = 0;
    levelBox.setSelectedId (1, juce::dontSendNotification);
    // Has to follow setWindow, since it reads the window back from the view.
    rebuildTables();

    for (auto* b : { &previewButton, &lockButton, &autoZeroButton, &exportButton })
        b->setEnabled (true);

    levelBox.setEnabled (true);
}

void WaveformPanel::rebuildTables()
{
    const auto n = (int) samples.size();

    if (n == 0)
        return;

    // The window is kept as fractions of the whole file: with 4096 samples, 0.25 to 0.5 becomes
    // 1024 to 2048, a cycle of 1024 samples. The jmin keeps start from passing end if the two
    // arrive in the wrong order.
    const auto end = samplePosition (view.getWindowEnd(), n);
    const auto start = juce::jmin (end, samplePosition (view.getWindowStart(), n));

    // An empty window leaves the previous tables and the sound as they were.
    if (end - start <= 0)
        return;

    tables = bandLimitCycle (std::vector<float> (samples.begin() + start, samples.begin() + end));
    // The same level stays selected, and a running preview goes on with the new table from its
    // first sample.
    setPreviewTable (selectedTable);
}

void WaveformPanel::setPreviewTable (int index)
{
    // The table is copied into a buffer of its own, so the audio thread never reads tables while
    // this thread replaces them. The index must lie within tables; both callers pass
    // selectedTable, which selectLevel limits to 0 to 7.
    const auto& table = tables[(size_t) index];
    juce::AudioBuffer<float> buffer (1, (int) table.size());
    buffer.copyFrom (0, 0, table.data(), (int) table.size());
    previewSource.setBuffer (std::move (buffer));
}

void WaveformPanel::updateOverview()
{
    const auto n = (int) samples.size();

    if (n == 0)
        return;

    const auto start = samplePosition (view.getViewStart(), n);
    // At least one sample counts as visible, so a view zoomed down to nothing still draws a flat
    // line instead of producing a negative length.
    const auto length = juce::jmax (1, samplePosition (view.getViewEnd(), n) - start);
    std::vector<float> points ((size_t) overviewPoints);

    // Spreads 512 points over the visible part: with 4096 samples and a view from 0.5 to 1, start
    // is 2048 and the last point comes from 4091. The jmin matters when the view starts at the
    // very end, where start equals n and would be one past the last sample.
    for (int i = 0; i < overviewPoints; ++i)
        points[(size_t) i] = samples[(size_t) juce::jmin (n - 1, start + (int) ((double) i * (double) (length - 1) / overviewPoints))];

    view.setPoints (std::move (points));
}

//==============================================================================
void WaveformPanel::togglePreview()
{
    if (previewSource.getLength() == 0)
        return;

    if (previewSource.isPlaying())
    {
        // Only the flag changes, so the position stays and the next press continues from there.
        previewSource.setPlaying (false);
        previewButton.setButtonText ("Preview");
        setButtonColour (previewButton, LegacyPalette::card);
        return;
    }

    // A missing or failing output is not reported: the preview then plays into nothing.
    if (! audioOpened)
    {
        // Set before the attempt, so the device is opened at most once per panel, even if that
        // fails. No input channels are requested, only up to two outputs.
        audioOpened = true;
        deviceManager.initialiseWithDefaultDevices (0, 2);
    }

    previewSource.setPlaying (true);
    previewButton.setButtonText ("Pause");
    setButtonColour (previewButton, LegacyPalette::activeButton);
}

void WaveformPanel::toggleLock()
{
    const auto locked = ! view.isLocked();
    view.setLocked (locked);
    // The text names what the next click will do, not the present state; the highlight marks the
    // unlocked state, in which the window can be moved.
    lockButton.setButtonText (locked ? "Unlock Window" : "Lock Window");
    setButtonColour (lockButton, locked ? LegacyPalette::card : LegacyPalette::activeButton);
}

void WaveformPanel::autoZeroCross()
{
    if (samples.empty())
        return;

    // Makes the same request as loadFile, with the same samples and rate, so a window the user has
    // dragged elsewhere is replaced by the proposed one.
    const auto window = findCycleWindow (samples, sampleRate);
    view.setWindow (window.start, window.end);
    rebuildTables();
}

void WaveformPanel::selectLevel()
{
    // With nothing selected the id is 0, which would give index -1; the limit turns that into the
    // original table.
    selectedTable = juce::jlimit (0, 7, levelBox.getSelectedId() - 1);

    // Before a file is loaded the tables are empty; the choice is then only remembered in
    // selectedTable.
    if (! tables[(size_t) selectedTable].empty())
        setPreviewTable (selectedTable);
}

void WaveformPanel::uploadSelected()
{
    const auto row = fileList.getSelectedRow();

    if (row < 0)
        return;

    // The CharPointer_UTF8 wrapper is needed because a juce::String built from a plain char
    // pointer expects ASCII only.
    setStatus ("Uploading: " + names[row] + "  " + juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92"))
                   + "  Bank " + bankBox.getText() + "  Slot " + slotBox.getText(),
               LegacyPalette::blue);
    progress = 0.0;
    repaint();
}

void WaveformPanel::uploadAll()
{
    if (paths.isEmpty())
        return;

    setStatus ("Uploading all " + juce::String (paths.size()) + " files...", LegacyPalette::blue);
    progress = 0.0;
    repaint();
}

//==============================================================================
juce::String WaveformPanel::exportBaseName() const
{
    const auto row = fileList.getSelectedRow();

    // Without a usable selection the export still gets a name, which serves for the file, the
    // arrays and the source line in the header.
    if (! juce::isPositiveAndBelow (row, paths.size()))
        return "wavetable";

    return juce::File (paths[row]).getFileNameWithoutExtension();
}

void WaveformPanel::exportHeader()
{
    if (tables[0].empty())
        return;

    const auto baseName = exportBaseName();
    // Both names are settled before the dialog opens and are captured by copy, so selecting
    // another row meanwhile does not change them.
    const auto arrayName = makeHeaderArrayName (baseName);

    exportChooser = std::make_unique<juce::FileChooser> ("Export C Header", lastFolder.getChildFile (arrayName + ".h"), "*.h");
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [safe = juce::Component::SafePointer<WaveformPanel> (this), arrayName, baseName] (const juce::FileChooser& chooser)
                                {
                                    if (safe != nullptr)
                                        safe->saveHeaderAs (chooser.getResult(), arrayName, baseName);
                                });
}

void WaveformPanel::saveHeaderAs (const juce::File& chosen, const juce::String& arrayName, const juce::String& baseName)
{
    // A cancelled dialog returns a File with an empty path.
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto target = fileToSaveAs (chosen, ".h");

    // The chooser warned about the name it was given; a file that only the forced extension
    // reaches has not been asked about yet.
    if (target == chosen || ! target.exists())
        return writeHeader (target, arrayName, baseName);

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Replace File?")
                                      .withMessage (target.getFileName() + " already exists. Do you want to replace it?")
                                      .withButton ("Replace")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safe = juce::Component::SafePointer<WaveformPanel> (this), target, arrayName, baseName] (int choice)
                                  {
                                      // The Replace button reports 1; any other result leaves the
                                      // existing file alone.
                                      if (safe != nullptr && choice == 1)
                                          safe->writeHeader (target, arrayName, baseName);
                                  });
}

void WaveformPanel::writeHeader (const juce::File& target, const juce::String& arrayName, const juce::String& baseName)
{
    if (exportTableHeader (target, tables, arrayName, baseName))
        postStatus ("Exported: " + target.getFileName(), LegacyPalette::green);
    else
        postStatus ("Export failed: cannot write file", LegacyPalette::amber);
}

//==============================================================================
int WaveformPanel::getNumRows()
{
    return names.size();
}

void WaveformPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
    {
        g.fillAll (LegacyPalette::selectedRow);
        // The cast selects the withAlpha overload that takes 0 to 255; 0x66 is 102, about 40
        // percent opaque.
        g.setColour (LegacyPalette::green.withAlpha ((juce::uint8) 0x66));
        g.fillRect (0, 0, 3, height);
    }

    g.setColour (selected ? LegacyPalette::lightText : LegacyPalette::dimText);
    g.setFont (13.0f);
    g.drawText (names[row], 14, 0, width - 14, height, juce::Justification::centredLeft, true);
}

void WaveformPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Runs on every click, also on the row already loaded, so clicking it again reads the file
    // anew and restores the proposed window.
    loadFile (row);
}

//==============================================================================
WaveformPanel::Layout WaveformPanel::computeLayout() const
{
    const auto w = getWidth(), h = getHeight();
    // The file column is at most 300 wide and the right side gets the rest. The 220 is three gaps
    // of 12, 10 and 12 plus 186 for the upload card. At 900 by 600 the right column starts at 322
    // and is 566 wide, the preview is 380 high and the upload card runs from 402 to 588. The
    // limits keep sizes from going negative in a tiny panel.
    const auto left = juce::jlimit (0, 300, w - 24);
    const auto rightX = 12 + left + 10;
    const auto right = juce::jmax (0, w - 24 - left - 10);
    const auto previewHeight = juce::jmax (0, h - 220);
    const auto uploadY = 12 + previewHeight + 10;

    return { { 12, 12, left, juce::jmax (0, h - 24) },
             { rightX, 12, right, previewHeight },
             { rightX, uploadY, right, juce::jmax (0, h - 12 - uploadY) } };
}

void WaveformPanel::resized()
{
    const auto layout = computeLayout();

    {
        const auto contentWidth = juce::jmax (0, layout.filesCard.getWidth() - 24);
        juce::Rectangle<int> row (24, 46, contentWidth, 26);
        addButton.setBounds (row.removeFromLeft (88));
        row.removeFromLeft (4);
        removeButton.setBounds (row.removeFromLeft (72));
        row.removeFromLeft (4);
        clearButton.setBounds (row.removeFromLeft (64));
        // The list runs from 78 down to 24 above the panel's bottom edge, which is 12 inside the
        // card; 78 + 24 is the 102 taken off.
        fileList.setBounds (24, 78, contentWidth, juce::jmax (0, getHeight() - 102));
    }

    {
        auto preview = layout.previewCard.withTrimmedTop (32).withTrimmedBottom (12).reduced (12, 0);
        // The view gets everything except the 64 pixels needed below it: two rows of 28, each with
        // a gap of 4 above.
        view.setBounds (preview.removeFromTop (juce::jmax (0, preview.getHeight() - 64)));
        preview.removeFromTop (4);
        auto row = preview.removeFromTop (28);
        // The buttons are cut from the right first, so the file label takes whatever width
        // remains.
        previewButton.setBounds (row.removeFromRight (100));
        row.removeFromRight (8);
        exportButton.setBounds (row.removeFromRight (80));
        row.removeFromRight (8);
        fileLabel.setBounds (row);
        preview.removeFromTop (4);
        row = preview.removeFromTop (28);
        autoZeroButton.setBounds (row.removeFromLeft (140));
        row.removeFromLeft (8);
        lockButton.setBounds (row.removeFromLeft (130));
        row.removeFromLeft (16);
        levelCaption.setBounds (row.removeFromLeft (44));
        row.removeFromLeft (4);
        levelBox.setBounds (row.removeFromLeft (110));
    }

    {
        // The rows and gaps add up to 118, which with the 32 at the top makes 150 and fits the
        // card's usual 186.
        auto upload = layout.uploadCard.withTrimmedTop (32).reduced (12, 0);
        auto row = upload.removeFromTop (28);
        bankCaption.setBounds (row.removeFromLeft (36));
        bankBox.setBounds (row.removeFromLeft (90));
        row.removeFromLeft (10);
        slotCaption.setBounds (row.removeFromLeft (28));
        slotBox.setBounds (row.removeFromLeft (80));
        upload.removeFromTop (8);
        row = upload.removeFromTop (32);
        uploadSelectedButton.setBounds (row.removeFromLeft (150));
        row.removeFromLeft (8);
        uploadAllButton.setBounds (row.removeFromLeft (120));
        upload.removeFromTop (8);
        progressBar.setBounds (upload.removeFromTop (18));
        upload.removeFromTop (4);
        statusLabel.setBounds (upload.removeFromTop (20));
    }
}

void WaveformPanel::paint (juce::Graphics& g)
{
    g.fillAll (LegacyPalette::panel);

    const auto layout = computeLayout();
    // Children are painted after their parent, so the cards end up behind the controls that
    // resized placed on them.
    drawPanelCard (g, layout.filesCard, "Waveform Files");
    drawPanelCard (g, layout.previewCard, "Preview");
    drawPanelCard (g, layout.uploadCard, "Upload");
}
