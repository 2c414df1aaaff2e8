#include "wavetable/FilePoolPanel.h"
#include "filesystem/FullPath.h"
#include "look/SettingsFile.h"
#include "wavetable/codecs/SlotAudio.h"

#include <unordered_set>

namespace
{
    const juce::Colour missingFileColour { 0xff8e957f };
    const juce::DropShadow poolShadow { Palette::black.withAlpha ((juce::uint8) 0x73), 18, { -4, 6 } };

    bool isThere (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File (path).existsAsFile();
    }

    /** Paths are compared whole and case-sensitively, as they are listed. */
    using PathSet = std::unordered_set<juce::String>;

    juce::StringArray splitPool (const juce::String& stored)
    {
        juce::StringArray lines, pool;
        lines.addLines (stored);
        pool.ensureStorageAllocated (lines.size());

        // A row that is no full path names no file: taken for one, it would be looked for in the
        // folder the program was started from.
        for (auto& line : lines)
            if (isFullPath (line))
                pool.add (std::move (line));

        return pool;
    }

    /** SparseSet sorts and merges all its ranges on every addRange, so adding the runs of a
        scattered selection one by one costs the square of their number. One range over all the
        rows, cut by its gaps from the first on, only ever splits its last range.
    */
    juce::SparseSet<int> rowSetOf (const std::vector<int>& ascendingRows)
    {
        juce::SparseSet<int> rows;

        if (ascendingRows.empty())
            return rows;

        rows.addRange ({ ascendingRows.front(), ascendingRows.back() + 1 });

        for (size_t i = 1; i < ascendingRows.size(); ++i)
            if (ascendingRows[i] > ascendingRows[i - 1] + 1)
                rows.removeRange ({ ascendingRows[i - 1] + 1, ascendingRows[i] });

        return rows;
    }
}

//==============================================================================
FilePoolPanel::PoolList::PoolList (FilePoolPanel& owner)
    : juce::ListBox ("files", &owner), panel (owner)
{
}

juce::ScaledImage FilePoolPanel::PoolList::createSnapshotOfRows (const juce::SparseSet<int>&, int& x, int& y)
{
    const auto row = panel.firstExistingSelectedRow();
    const auto name = row >= 0 ? juce::File (panel.paths[row]).getFileName() : juce::String();
    const auto font = panel.look.getFont (VTMLookAndFeel::label, 11.5f);
    const auto width = juce::jmin (260.0f, font.getStringWidthFloat (name) + 24.0f);

    // JUCE keeps the pointer inside the drag image, so the image carries the gap to the pill itself.
    constexpr float gapX = 10.0f, gapY = 6.0f, scale = 2.0f;
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((width + gapX) * scale), (int) ((26.0f + gapY) * scale), true);

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale).translated (gapX * scale, gapY * scale));

        const juce::Rectangle<float> pill (0.0f, 0.0f, width, 26.0f);
        g.setColour (Palette::card);
        g.fillRoundedRectangle (pill, 6.0f);
        g.setColour (Palette::parchment);
        g.drawRoundedRectangle (pill.reduced (0.5f), 6.0f, 1.2f);
        g.setColour (Palette::text);
        g.setFont (font);
        g.drawText (name, juce::Rectangle<float> (12.0f, 0.0f, width - 24.0f, 26.0f), juce::Justification::centredLeft, true);
    }

    const auto mouse = getMouseXYRelative();
    x = mouse.x;
    y = mouse.y;
    return { image, scale };
}

//==============================================================================
FilePoolPanel::FilePoolPanel (VTMLookAndFeel& lookToUse, juce::AudioFormatManager& formats)
    : look (lookToUse), formatManager (formats), paths (splitPool (readSetting (settingKey))), shadower (poolShadow)
{
    shadower.setOwner (this);
    list.setRowHeight (24);
    list.setMultipleSelectionEnabled (true);
    list.setColour (juce::ListBox::backgroundColourId, Palette::transparent);
    list.setColour (juce::ListBox::outlineColourId, Palette::transparent);
    addAndMakeVisible (list);

    addButton.setTooltip ("Add audio files to the pool");
    removeButton.setTooltip ("Remove the selected files from the pool (the files stay on disk)");
    removeButton.setEnabled (false);
    addButton.onClick = [this] { browseToAdd(); };
    removeButton.onClick = [this] { removeSelectedFiles(); };
    addAndMakeVisible (addButton);
    addAndMakeVisible (removeButton);

    list.updateContent();
}

FilePoolPanel::~FilePoolPanel() = default;

//==============================================================================
bool FilePoolPanel::isAcceptableFile (const juce::File& file) const
{
    return SlotAudio::isReadableAudioFile (formatManager, file);
}

bool FilePoolPanel::isAcceptablePath (const juce::String& path) const
{
    return isFullPath (path) && isAcceptableFile (juce::File (path));
}

void FilePoolPanel::addFiles (const juce::StringArray& pathsToAdd)
{
    // The disk is asked before the stored list is read, so that reading and saving it stay close.
    juce::StringArray acceptable, refused;
    PathSet seen;
    seen.reserve ((size_t) pathsToAdd.size());

    // The stored list keeps one path a line: a path with a line break would come back from it as
    // pieces, each taken for a file of its own.
    for (const auto& path : pathsToAdd)
        if (seen.insert (path).second && isAcceptablePath (path))
            (path.containsAnyOf ("\r\n") ? refused : acceptable).add (path);

    if (! refused.isEmpty() && onFilesRefused != nullptr)
        onFilesRefused (refused);

    if (acceptable.isEmpty())
        return;

    auto added = false;

    changePool ([&] (juce::StringArray& pool)
    {
        const PathSet listed (pool.begin(), pool.end());

        for (const auto& path : acceptable)
        {
            if (! listed.contains (path))
            {
                pool.add (path);
                added = true;
            }
        }
    });

    if (added)
        list.scrollToEnsureRowIsOnscreen (paths.size() - 1);
}

void FilePoolPanel::removeSelectedFiles()
{
    // By path, not by row: the stored list may hold rows that another running copy added or took out.
    const auto selected = getSelectedPaths();
    const PathSet unwanted (selected.begin(), selected.end());
    list.deselectAllRows();

    changePool ([&] (juce::StringArray& pool)
    {
        juce::StringArray kept;
        kept.ensureStorageAllocated (pool.size());

        for (auto& path : pool)
            if (! unwanted.contains (path))
                kept.add (std::move (path));

        pool = std::move (kept);
    });
}

void FilePoolPanel::chooseRow (int row)
{
    // A file gone from the disk is handed on as well: the page says so, where the dim row alone
    // might not have been noticed (nor repainted since the file went).
    if (juce::isPositiveAndBelow (row, paths.size()) && onFileChosen != nullptr)
        onFileChosen (juce::File (paths[row]));
}

juce::Rectangle<int> FilePoolPanel::closeButtonBounds() const
{
    return { getWidth() - 34, 15, 22, 22 };
}

void FilePoolPanel::changePool (const std::function<void (juce::StringArray&)>& change)
{
    // Another running copy of the program may have changed the list since this one last showed
    // it; the change applies to what is stored now, so that copy's change is kept.
    juce::StringArray changed;
    auto readStored = false;

    changeSetting (settingKey, [&] (const juce::String& stored)
    {
        readStored = true;
        changed = splitPool (stored);
        change (changed);
        return changed.joinIntoString ("\n");
    });

    // A settings file that cannot be read is left as it is; the change then lasts for this run.
    if (! readStored)
    {
        changed = paths;
        change (changed);
    }

    showPaths (changed);
}

void FilePoolPanel::showPaths (const juce::StringArray& newPaths)
{
    if (newPaths == paths)
        return;

    // Rows move when the list changes elsewhere; the selection stays with its files, so that
    // REMOVE takes out what the user sees selected.
    const auto selected = getSelectedPaths();
    paths = newPaths;
    listChanged();
    selectPaths (selected);
}

void FilePoolPanel::selectPaths (const juce::StringArray& pathsToSelect)
{
    PathSet wanted (pathsToSelect.begin(), pathsToSelect.end());
    std::vector<int> rows;

    // Erased once found, so that a path listed twice selects its first row only.
    for (int row = 0; row < paths.size() && ! wanted.empty(); ++row)
        if (wanted.erase (paths[row]) > 0)
            rows.push_back (row);

    list.setSelectedRows (rowSetOf (rows));
}

std::vector<int> FilePoolPanel::getSelectedRowsInList() const
{
    // By range: ListBox::getSelectedRow (i) walks the ranges up to row i each time.
    const auto selected = list.getSelectedRows();
    std::vector<int> rows;

    for (const auto& range : selected.getRanges())
        for (auto row = range.getStart(); row < juce::jmin (range.getEnd(), paths.size()); ++row)
            rows.push_back (row);

    return rows;
}

juce::StringArray FilePoolPanel::getSelectedPaths() const
{
    juce::StringArray selected;

    for (const auto row : getSelectedRowsInList())
        selected.add (paths[row]);

    return selected;
}

void FilePoolPanel::listChanged()
{
    list.updateContent();
    repaint();
}

int FilePoolPanel::firstExistingSelectedRow()
{
    for (const auto row : getSelectedRowsInList())
        if (isThere (paths[row]))
            return row;

    return -1;
}

void FilePoolPanel::browseToAdd()
{
    chooser = std::make_unique<juce::FileChooser> ("Add audio files to the pool", getLastFolder ("audio"),
                                                   SlotAudio::audioFilePatterns (formatManager));

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::canSelectMultipleItems,
                          [safeThis = SafePointer<FilePoolPanel> (this)] (const juce::FileChooser& fc)
    {
        const auto results = fc.getResults();

        if (safeThis == nullptr || results.isEmpty())
            return;

        rememberLastFolder ("audio", results.getFirst());

        juce::StringArray chosen;

        for (const auto& file : results)
            chosen.add (file.getFullPathName());

        safeThis->addFiles (chosen);
    });
}

//==============================================================================
void FilePoolPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto bounds = getLocalBounds().toFloat();

    // The shadower draws around the panel, in the parent; the rounded corners leave a little of it
    // inside the bounds, which only the panel can draw.
    poolShadow.drawForRectangle (g, getLocalBounds());

    g.setColour (Palette::card);
    g.fillRoundedRectangle (bounds, 10.0f);

    if (dragHover)
    {
        g.setColour (Palette::parchment);
        g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 2.0f);
    }
    else
    {
        g.setColour (Palette::brass.withAlpha ((juce::uint8) 0xb2));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 1.0f);
    }

    look.drawSectionHeader (g, { 12, 12, juce::jmax (0, w - 54), 28 },
                            paths.isEmpty() ? juce::String ("FILES") : "FILES (" + juce::String (paths.size()) + ")");

    juce::Path cross;
    cross.startNewSubPath ((float) w - 28.0f, 21.0f);
    cross.lineTo ((float) w - 18.0f, 31.0f);
    cross.startNewSubPath ((float) w - 18.0f, 21.0f);
    cross.lineTo ((float) w - 28.0f, 31.0f);
    g.setColour (Palette::dimText);
    g.strokePath (cross, juce::PathStrokeType (1.5f));

    if (paths.isEmpty())
    {
        g.setFont (look.getFont (VTMLookAndFeel::body, 12.0f));
        g.drawFittedText (juce::String::fromUTF8 ("Drop audio files here, or ADD\xe2\x80\xa6\nThen drag one onto a slot or the editor."),
                          list.getBounds().reduced (8), juce::Justification::centred, 4, 1.0f);
    }
}

void FilePoolPanel::resized()
{
    const auto content = getLocalBounds().reduced (12);
    auto buttonRow = content.withTop (content.getBottom() - 30);
    const auto half = (buttonRow.getWidth() - 8) / 2;

    addButton.setBounds (buttonRow.withWidth (half).expanded (6));
    removeButton.setBounds (buttonRow.withLeft (buttonRow.getRight() - half).expanded (6));

    const auto listTop = content.getY() + 34;
    list.setBounds (content.getX(), listTop, content.getWidth(), juce::jmax (0, buttonRow.getY() - 8 - listTop));
}

void FilePoolPanel::mouseUp (const juce::MouseEvent& e)
{
    if (closeButtonBounds().contains (e.getPosition()) && onClose != nullptr)
        onClose();
}

//==============================================================================
bool FilePoolPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One whose path holds a line break too: the pool says why it does not list it, where the
    // page behind it would take the drop in silence.
    for (const auto& path : files)
        if (isAcceptablePath (path))
            return true;

    return false;
}

void FilePoolPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void FilePoolPanel::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void FilePoolPanel::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;

    if (! files.isEmpty())
    {
        if (isFullPath (files[0]))
            rememberLastFolder ("audio", juce::File (files[0]));

        addFiles (files);
    }

    repaint();
}

//==============================================================================
int FilePoolPanel::getNumRows()
{
    return paths.size();
}

void FilePoolPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, paths.size()))
        return;

    if (rowIsSelected)
    {
        g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (0.0f, 1.0f, (float) width, (float) height - 2.0f, 4.0f);
    }

    const auto& path = paths[row];
    g.setColour (! isThere (path) ? missingFileColour : rowIsSelected ? Palette::text : Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.5f));
    g.drawText (juce::File (path).getFileName(), 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

void FilePoolPanel::selectedRowsChanged (int)
{
    removeButton.setEnabled (list.getNumSelectedRows() > 0);
}

void FilePoolPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    chooseRow (row);
}

void FilePoolPanel::returnKeyPressed (int lastRowSelected)
{
    chooseRow (lastRowSelected);
}

void FilePoolPanel::deleteKeyPressed (int)
{
    removeSelectedFiles();
}

juce::var FilePoolPanel::getDragSourceDescription (const juce::SparseSet<int>&)
{
    const auto row = firstExistingSelectedRow();
    return row >= 0 ? juce::var (dragPrefix + paths[row]) : juce::var();
}

juce::String FilePoolPanel::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, paths.size()))
        return {};

    return paths[row] + (isThere (paths[row]) ? juce::String() : "\n(missing)");
}
