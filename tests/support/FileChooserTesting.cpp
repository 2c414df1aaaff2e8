#include "support/FileChooserTesting.h"
#include "support/MessagePump.h"

namespace
{
    juce::FileChooserDialogBox* findOpenChooserWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                if (box->isCurrentlyModal (false))   // a dialog of the program's own may lie over it
                    return box;

        return nullptr;
    }

    juce::FileBrowserComponent* findBrowserIn (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                return browser;

            if (auto* found = findBrowserIn (*child))
                return found;
        }

        return nullptr;
    }
}

bool canAnswerFileChoosers()
{
    return ! juce::FileChooser::isPlatformDialogAvailable();
}

juce::FileBrowserComponent* findOpenFileBrowser()
{
    auto* box = findOpenChooserWindow();
    return box != nullptr ? findBrowserIn (*box) : nullptr;
}

bool answerFileChooser (const juce::File& file)
{
    auto* box = findOpenChooserWindow();
    auto* browser = box != nullptr ? findBrowserIn (*box) : nullptr;

    if (browser == nullptr)
        return false;

    if (file == juce::File())
    {
        box->exitModalState (0);
        return true;
    }

    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    box->exitModalState (1);
    return true;
}

bool pickInFileChooser (const juce::File& file, const std::function<void()>& beforeConfirming)
{
    auto* box = findOpenChooserWindow();
    auto* browser = box != nullptr ? findBrowserIn (*box) : nullptr;

    if (browser == nullptr)
        return false;

    // The list fills in the background; the file can be picked once it shows there. Picked, it
    // stays the chooser's answer even when it is gone by the time the chooser is confirmed.
    browser->setRoot (file.getParentDirectory());

    if (! pumpUntil ([&] { browser->setFileName (file.getFileName()); return browser->getHighlightedFile() == file; }))
        return false;

    if (beforeConfirming != nullptr)
        beforeConfirming();

    box->exitModalState (1);
    return true;
}

bool pickAllInFileChooser (const juce::Array<juce::File>& files)
{
    auto* box = findOpenChooserWindow();
    auto* browser = box != nullptr ? findBrowserIn (*box) : nullptr;
    auto* list = browser != nullptr ? dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent()) : nullptr;

    if (list == nullptr || files.isEmpty())
        return false;

    browser->setRoot (files.getFirst().getParentDirectory());

    // By row, as a user clicks them: a name typed in the name box picks one file at most.
    const auto rowsOfFiles = [list, &files]
    {
        juce::SparseSet<int> rows;
        auto& contents = list->directoryContentsList;

        for (int row = 0; row < contents.getNumFiles(); ++row)
            if (files.contains (contents.getFile (row)))
                rows.addRange ({ row, row + 1 });

        return rows;
    };

    const auto allPicked = [browser, &files]
    {
        if (browser->getNumSelectedFiles() != files.size())
            return false;

        for (int i = 0; i < browser->getNumSelectedFiles(); ++i)
            if (! files.contains (browser->getSelectedFile (i)))
                return false;

        return true;
    };

    // The list fills in the background, a file listed later moves the rows after it, and the
    // browser lists the folder afresh when the program comes to the front, which drops the
    // selection: the files are picked once the whole folder is listed, picked again while the
    // browser lacks any of them, and confirmed at once when it has them all.
    const auto picked = pumpUntil ([&]
    {
        if (list->directoryContentsList.isStillLoading() || rowsOfFiles().size() != files.size())
            return false;

        if (! allPicked())
            list->setSelectedRows (rowsOfFiles());

        return allPicked();
    });

    if (! picked)
        return false;

    box->exitModalState (1);
    return true;
}
