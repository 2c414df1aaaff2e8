#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

/** The six embedded typefaces, loaded once and shared by every VTMLookAndFeel. */
class VTMTypefaces
{
public:
    enum Position
    {
        cormorantGaramondMedium = 0,
        plexSansRegular,
        plexSansMedium,
        plexSansSemiBold,
        plexMonoRegular,
        fellEnglishSC,
        numPositions
    };

    VTMTypefaces();
    ~VTMTypefaces();

    /** The typeface at a position, or null when its font could not be loaded (or the position is unknown). */
    juce::Typeface::Ptr get (int position) const;

    /** The embedded resource that a position is loaded from. */
    static const char* getResourceName (int position);

    /** Makes a typeface from an embedded font resource; null when it is missing or not a font. */
    static juce::Typeface::Ptr loadEmbeddedTypeface (const char* resourceName);

private:
    std::array<juce::Typeface::Ptr, numPositions> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMTypefaces)
};
