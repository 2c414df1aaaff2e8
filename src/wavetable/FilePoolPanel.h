#pragma once

#include "look/VTMButton.h"
#include "look/VTMLookAndFeel.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** FILES: the audio files the user keeps at hand while filling slots. Files are added with ADD…
    or by dropping them here, and removed with REMOVE or Delete (never from the disk). A
    double-click or Return hands a row's file to onFileChosen; dragging rows out describes the
    first existing one as "vtm-pool:" + its path.

    The list is kept in the settings file, one full path a line. A path with a line break cannot
    be kept so, and is refused where it would enter the list; a stored row that is no full path
    (edited by hand, or what an earlier version left of such a path) names no file and is left
    out, and so leaves the stored list at its next change.
*/
class FilePoolPanel : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::ListBoxModel
{
public:
    /** The look and the format manager are the page's; the panel keeps references to both. */
    FilePoolPanel (VTMLookAndFeel& look, juce::AudioFormatManager& formats);
    ~FilePoolPanel() override;

    std::function<void (const juce::File&)> onFileChosen;
    std::function<void()> onClose;
    /** Audio files that were to be added but that the list cannot keep: their paths hold a line break. */
    std::function<void (const juce::StringArray& paths)> onFilesRefused;

    static constexpr const char* settingKey = "wavetable.filePool";
    static constexpr const char* dragPrefix = "vtm-pool:";

    const juce::StringArray& getPaths() const noexcept     { return paths; }
    juce::ListBox& getList() noexcept                       { return list; }
    VTMButton& getAddButton() noexcept                      { return addButton; }
    VTMButton& getRemoveButton() noexcept                   { return removeButton; }

    /** A file with a readable audio extension that exists and is not a folder. */
    bool isAcceptableFile (const juce::File&) const;

    /** Appends the acceptable paths not stored yet; saves only when something was added. Like
        every change, it reads the stored list first and shows the list it saves. Acceptable
        files whose paths hold a line break go to onFilesRefused instead.
    */
    void addFiles (const juce::StringArray& pathsToAdd);
    void removeSelectedFiles();

    /** Selects the rows of these paths and no others; a path listed twice, at its first row. */
    void selectPaths (const juce::StringArray& pathsToSelect);

    /** Hands a row's file to onFileChosen when the row exists, also when its file has gone. */
    void chooseRow (int row);

    juce::Rectangle<int> closeButtonBounds() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    juce::String getTooltipForRow (int row) override;

private:
    /** The list box, whose drag image is a pill with the dragged file's name. */
    class PoolList : public juce::ListBox
    {
    public:
        explicit PoolList (FilePoolPanel&);
        juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;

    private:
        FilePoolPanel& panel;
    };

    /** A full path to an acceptable file. */
    bool isAcceptablePath (const juce::String&) const;
    /** Applies change to the list as stored now, saves the result and shows it. */
    void changePool (const std::function<void (juce::StringArray&)>& change);
    void showPaths (const juce::StringArray&);
    /** The selected rows within the list, ascending. */
    std::vector<int> getSelectedRowsInList() const;
    juce::StringArray getSelectedPaths() const;
    void browseToAdd();
    void listChanged();
    /** The first selected row whose file is there, or -1. */
    int firstExistingSelectedRow();

    VTMLookAndFeel& look;
    juce::AudioFormatManager& formatManager;
    juce::StringArray paths;
    PoolList list { *this };
    VTMButton addButton { juce::String::fromUTF8 ("ADD\xe2\x80\xa6"), VTMButton::Style::secondary };
    VTMButton removeButton { "REMOVE", VTMButton::Style::secondary };
    std::unique_ptr<juce::FileChooser> chooser;
    bool dragHover = false;
    juce::DropShadower shadower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePoolPanel)
};
