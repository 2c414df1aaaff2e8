// Compares two folders of screenshots, such as two runs of the screenshots program or a before and
// an after of a change:
//
//     tool_CompareScreenshots [--tolerance N] <folder A> <folder B>
//
// For each PNG in both folders it prints the worst difference per channel (0 = identical) and how
// many pixels differ; it lists the pictures found on one side only. The exit status is 1 when any
// picture differs by more than the tolerance (default 0) in some channel, or cannot be read.

#include "support/ImageDifference.h"
#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: tool_CompareScreenshots [--tolerance N] <folder A> <folder B>\n";
        return 2;
    }

    juce::StringArray pngNames (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.png", juce::File::findFiles))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    void listMissing (const juce::StringArray& names, const juce::StringArray& others, const juce::File& otherFolder)
    {
        for (const auto& name : names)
            if (! others.contains (name))
                std::cout << "missing in " << otherFolder.getFullPathName() << ": " << name << "\n";
    }
}

int main (int argc, char** argv)
{
    int tolerance = 0;
    juce::StringArray folders;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--tolerance" && i + 1 < argc && juce::String (argv[i + 1]).containsOnly ("0123456789"))
            tolerance = juce::String (argv[++i]).getIntValue();
        else if (arg.startsWith ("-"))
            return usage();
        else
            folders.add (arg);
    }

    if (folders.size() != 2)
        return usage();

    const auto folderA = juce::File::getCurrentWorkingDirectory().getChildFile (folders[0]);
    const auto folderB = juce::File::getCurrentWorkingDirectory().getChildFile (folders[1]);

    for (const auto& folder : { folderA, folderB })
    {
        if (! folder.isDirectory())
        {
            std::cerr << folder.getFullPathName() << ": not a folder\n";
            return 2;
        }
    }

    const auto namesA = pngNames (folderA);
    const auto namesB = pngNames (folderB);
    int compared = 0, differing = 0, overTolerance = 0;

    for (const auto& name : namesA)
    {
        if (! namesB.contains (name))
            continue;

        ++compared;
        const auto imageA = juce::ImageFileFormat::loadFrom (folderA.getChildFile (name));
        const auto imageB = juce::ImageFileFormat::loadFrom (folderB.getChildFile (name));

        if (! imageA.isValid() || ! imageB.isValid())
        {
            std::cout << name << ": cannot be read" << (imageA.isValid() ? " in B" : " in A") << "\n";
            ++differing;
            ++overTolerance;
            continue;
        }

        const auto d = ImageDifference::between (imageA, imageB);
        const bool over = d.worst() > tolerance;
        std::cout << name << ": ";

        if (d.sizesDiffer)
            std::cout << "sizes differ, " << imageA.getWidth() << "x" << imageA.getHeight()
                      << " and " << imageB.getWidth() << "x" << imageB.getHeight();
        else if (d.differingPixels == 0)
            std::cout << "identical";
        else
            std::cout << "worst r " << d.worstPerChannel[0] << " g " << d.worstPerChannel[1]
                      << " b " << d.worstPerChannel[2] << " a " << d.worstPerChannel[3]
                      << ", " << d.differingPixels << " pixels differ";

        std::cout << (over ? "  OVER TOLERANCE" : "") << "\n";
        differing += (d.sizesDiffer || d.differingPixels > 0) ? 1 : 0;
        overTolerance += over ? 1 : 0;
    }

    listMissing (namesA, namesB, folderB);
    listMissing (namesB, namesA, folderA);

    std::cout << compared << " compared, " << differing << " differ, " << overTolerance
              << " over tolerance " << tolerance << "\n";
    return overTolerance == 0 ? 0 : 1;
}
