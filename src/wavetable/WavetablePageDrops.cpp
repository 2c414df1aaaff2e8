/*
 * Takes what the user drops on the page, works out where it lands and passes it on to the import
 * or to the question about opening a set. Files from the system come in through the file-drag
 * callbacks, items of the file pool through the drag-source callbacks. Both find their place with
 * dropTargetAt, show it with setDropTarget while the drag moves, and hand audio to
 * importDroppedFile. A set file needs no target and wins over audio dropped with it. The outcome
 * of a swap or copy between slots is also shown here.
 */
#include "wavetable/WavetablePage.h"
#include "filesystem/FileStillThere.h"
#include "filesystem/FullPath.h"
#include "look/SettingsFile.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/codecs/WavetableSetFile.h"

// Moves nothing itself: it refreshes the views and names the two slots. While a transfer runs the
// message is left out, so that the transfer's own text and progress stay on the status line.
void WavetablePage::handleSlotMoved (bool swapped, int fromBank, int fromWave, int toBank, int toWave)
{
    showSelectedSlot();
    slotsChanged();

    if (! busy)
    {
        const auto a = WavetableSlots::slotLabel (fromBank, fromWave), b = WavetableSlots::slotLabel (toBank, toWave);
        setStatus (false, statusProgress, swapped ? "Swapped " + a + " and " + b : "Copied " + a + " onto " + b, Palette::green);
    }
}

//==============================================================================
bool WavetablePage::isDialogOpen() const
{
    return importDialog != nullptr || slotGrid.getMoveDialog() != nullptr || openSetDialog != nullptr
        || replaceDialog != nullptr;
}

// The order of the tests matters. A visible file pool takes the point first and gives an empty
// target, whatever lies beneath it. A point within the editor's bounds but on none of its parts
// falls through to the grid. Each child is asked in its own coordinates, converted from the
// page's.
WavetablePage::DropTarget WavetablePage::dropTargetAt (juce::Point<int> p) const
{
    if (filePool->isVisible() && filePool->getBounds().contains (p))
        return {};

    const auto inEditor = cycleEditor.getLocalPoint (this, p);

    if (cycleEditor.getBounds().contains (p) && cycleEditor.partAt (inEditor) != CycleEditor::Part::none)
        return { {}, true };

    if (! slotGrid.getBounds().contains (p))
        return {};

    return { slotGrid.dropTargetAt (slotGrid.getLocalPoint (this, p)), false };
}

// Both children are told each time, so a drag going from the grid to the editor clears the cell as
// it lights the editor, and an empty target clears both.
void WavetablePage::setDropTarget (DropTarget target)
{
    slotGrid.setDropTarget (target.cell);
    cycleEditor.setDropHighlight (target.editor);
}

// Empty when the drag is not a pool item, or when what follows the prefix is not a full path. The
// disk is not consulted here: isInterestedInDragSource does that during the drag, and
// importDroppedFile again on landing.
juce::String WavetablePage::poolFileOf (const SourceDetails& details)
{
    const auto description = details.description.toString();
    const juce::String prefix (FilePoolPanel::dragPrefix);

    if (! description.startsWith (prefix))
        return {};

    const auto path = description.substring (prefix.length());
    return isFullPath (path) ? path : juce::String();
}

juce::String WavetablePage::firstSetFile (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isFullPath (path) && juce::File (path).existsAsFile()
            && juce::File (path).hasFileExtension (WavetableSetFile::fileExtension))
            return path;

    return {};
}

juce::String WavetablePage::firstAudioFile (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isFullPath (path) && SlotAudio::isReadableAudioFile (formatManager, juce::File (path)))
            return path;

    return {};
}

void WavetablePage::importDroppedFile (DropTarget target, const juce::String& path)
{
    const auto cell = target.cell;

    // A drop on the editor has no cell but still counts: it goes into the slot that is already
    // selected.
    if ((cell.part == SlotGrid::Part::none && ! target.editor) || path.isEmpty())
        return;

    // Checked before the grid changes: a file gone since the drop adds no wave and moves nothing.
    // Whatever was dropped was a file when the drag began, so a folder in its place is news too.
    const juce::File file (path);

    if (! isStillThere (file, true))
        return;

    // A pool item lands a message-loop turn after its drop, by which time a read may have taken
    // its cell out of use; selecting would then pick a slot the user did not drop on.
    const auto inUseOnceAdded = cell.part == SlotGrid::Part::addWave ? cell.bank < slots.getBankCount()
                                                                       : slots.isInUse (cell.bank, cell.wave);

    // For a drop on the editor the cell holds no slot, so the in-use answer has no meaning and is
    // passed over.
    if (cell.part != SlotGrid::Part::none && ! inUseOnceAdded)
    {
        showSlotOutOfUse ("Nothing imported", cell.bank, cell.wave);
        return;
    }

    // Waves are numbered from 0, so the count is one more than the number: an add cell at wave 2
    // asks for 3 waves, and wave 2 can then be selected below.
    if (cell.part == SlotGrid::Part::addWave)
        setWaveCount (cell.bank, cell.wave + 1);

    if (cell.part != SlotGrid::Part::none && slots.select (cell.bank, cell.wave))
    {
        showSelectedSlot();
        refreshPreview();
    }

    // saveSlotWav starts in this same "audio" folder, so a drop also decides where the next WAV
    // export opens.
    rememberLastFolder ("audio", file);
    requestImport (file);
}

//==============================================================================
bool WavetablePage::isInterestedInDragSource (const SourceDetails& details)
{
    const auto path = poolFileOf (details);

    return importDialog == nullptr && slotGrid.getMoveDialog() == nullptr
        && path.isNotEmpty() && juce::File (path).existsAsFile();
}

void WavetablePage::itemDragEnter (const SourceDetails& details)   { setDropTarget (dropTargetAt (details.localPosition)); }
void WavetablePage::itemDragMove (const SourceDetails& details)    { setDropTarget (dropTargetAt (details.localPosition)); }
void WavetablePage::itemDragExit (const SourceDetails&)            { setDropTarget ({}); }

void WavetablePage::itemDropped (const SourceDetails& details)
{
    const auto target = dropTargetAt (details.localPosition);
    const auto path = poolFileOf (details);
    setDropTarget ({});

    // The pool's drag ends after this returns; the import (and any dialog it opens) comes after it.
    juce::MessageManager::callAsync ([safeThis = SafePointer<WavetablePage> (this), target, path]
    {
        // The page may have been destroyed between the drop and this message.
        if (safeThis != nullptr)
            safeThis->importDroppedFile (target, path);
    });
}

bool WavetablePage::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isDialogOpen())
        return false;

    return firstSetFile (files).isNotEmpty() || firstAudioFile (files).isNotEmpty();
}

void WavetablePage::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    // A set replaces all the slots, so no single one is highlighted for it.
    setDropTarget (firstSetFile (files).isNotEmpty() ? DropTarget {} : dropTargetAt ({ x, y }));
}

void WavetablePage::fileDragMove (const juce::StringArray& files, int x, int y)
{
    fileDragEnter (files, x, y);
}

void WavetablePage::fileDragExit (const juce::StringArray&)
{
    setDropTarget ({});
}

void WavetablePage::filesDropped (const juce::StringArray& files, int x, int y)
{
    setDropTarget ({});

    if (const auto setFile = firstSetFile (files); setFile.isNotEmpty())
    {
        rememberLastFolder ("wavetable-set", juce::File (setFile));
        confirmOpenSet (setFile);
        return;
    }

    if (const auto audioFile = firstAudioFile (files); audioFile.isNotEmpty())
    {
        importDroppedFile (dropTargetAt ({ x, y }), audioFile);
        return;
    }

    // The page took the drag for a file that has gone since.
    for (const auto& path : files)
    {
        if (isFullPath (path) && ! juce::File (path).exists())
        {
            showFileFailure (fileGoneStatus (juce::File (path)), juce::File (path));
            return;
        }
    }
}
