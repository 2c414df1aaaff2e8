#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "legacy/BandLimiter.h"
#include "legacy/TablePreviewSource.h"
#include "legacy/WaveformView.h"

/** The earlier panel that cuts one cycle out of a WAV file: a list of files, a view of the loaded
    one with a proposed cycle window, eight band-limited tables of that cycle to preview on the
    computer, and their export as a C header. Its upload buttons only tell what they would send.
*/
class WaveformPanel : public juce::Component,
                      public juce::ListBoxModel
{
public:
    WaveformPanel();
    ~WaveformPanel() override;

    void setConnected (bool isConnected);

    //==============================================================================
    // What the buttons and the list do.
    void addFiles();
    /** Adds the chosen files that exist and are not listed yet; loads nothing. */
    void addChosenFiles (const juce::Array<juce::File>& chosen);
    void removeSelected();
    void clearAll();
    void loadFile (int row);
    void togglePreview();
    void toggleLock();
    void autoZeroCross();
    void exportHeader();
    void selectLevel();
    void uploadSelected();
    void uploadAll();

    /** The export chooser's result: forces the ".h" extension, asks before replacing a file the
        chooser did not warn about, then writes.
    */
    void saveHeaderAs (const juce::File& chosen, const juce::String& arrayName, const juce::String& baseName);
    /** Writes the tables to the file and posts the outcome to the status line. */
    void writeHeader (const juce::File& target, const juce::String& arrayName, const juce::String& baseName);

    //==============================================================================
    const juce::StringArray& getNames() const noexcept          { return names; }
    const juce::StringArray& getPaths() const noexcept          { return paths; }
    const std::vector<float>& getSamples() const noexcept       { return samples; }
    double getSampleRate() const noexcept                       { return sampleRate; }
    const BandLimitedTables& getTables() const noexcept         { return tables; }
    int getSelectedTable() const noexcept                       { return selectedTable; }
    double getProgress() const noexcept                         { return progress; }
    juce::File getLastFolder() const                            { return lastFolder; }
    TablePreviewSource& getPreviewSource() noexcept             { return previewSource; }

private:
    double progress = 0.0;   // the progress bar holds a reference to it, so it comes first

public:
    WaveformView view;
    juce::ListBox fileList;
    juce::TextButton addButton { "+ Add Files" }, removeButton { "- Remove" }, clearButton { "Clear All" };
    juce::Label fileLabel;
    juce::TextButton previewButton { "Preview" }, lockButton { "Lock Window" },
                     autoZeroButton { "Auto Zero Cross" }, exportButton { "Export .h" };
    juce::ComboBox levelBox, slotBox, bankBox;
    juce::TextButton uploadSelectedButton { "Upload Selected" }, uploadAllButton { "Upload All" };
    juce::Label statusLabel;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Layout;
    Layout computeLayout() const;

    void resetPreview();
    void rebuildTables();
    void updateOverview();
    void setPreviewTable (int index);
    void setStatus (const juce::String& text, juce::Colour colour);
    void postStatus (const juce::String& text, juce::Colour colour);
    juce::String exportBaseName() const;

    juce::Label levelCaption { {}, "BL Lvl:" }, bankCaption { {}, "Bank" }, slotCaption { {}, "Slot" };
    juce::ProgressBar progressBar { progress };

    juce::StringArray names, paths;
    bool connected = false;
    std::vector<float> samples;
    double sampleRate = 0.0;
    BandLimitedTables tables;
    int selectedTable = 0;
    juce::AudioFormatManager formatManager;
    juce::File lastFolder;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer player;
    TablePreviewSource previewSource;
    bool audioOpened = false;
    std::unique_ptr<juce::FileChooser> addChooser, exportChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformPanel)
};
