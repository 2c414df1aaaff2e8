/*
 * Loads the embedded fonts in the constructor into an array indexed by Position, then hands them
 * out by that index. A font that fails to load leaves a null slot and does not stop the others.
 */
#include "look/VTMTypefaces.h"
#include "BinaryData.h"

VTMTypefaces::VTMTypefaces()
{
    for (int i = 0; i < numPositions; ++i)
        typefaces[(size_t) i] = loadEmbeddedTypeface (getResourceName (i));
}

VTMTypefaces::~VTMTypefaces()
{
    // The index is unsigned, so the loop counts from size down to 1 and uses i - 1; a test for i
    // >= 0 would never end.
    for (auto i = typefaces.size(); i > 0; --i)
        typefaces[i - 1] = nullptr;
}

juce::Typeface::Ptr VTMTypefaces::get (int position) const
{
    // Positions 0 to 5 pass; -1 and numPositions itself (6) give null.
    return juce::isPositiveAndBelow (position, (int) numPositions) ? typefaces[(size_t) position] : nullptr;
}

const char* VTMTypefaces::getResourceName (int position)
{
    // The order must match Position, since the assertion below checks only the count: index 4 is
    // plexMonoRegular in both.
    static const char* const names[] = { "CormorantGaramondMedium_ttf",
                                         "IBMPlexSansRegular_ttf",
                                         "IBMPlexSansMedium_ttf",
                                         "IBMPlexSansSemiBold_ttf",
                                         "IBMPlexMonoRegular_ttf",
                                         "IMFellEnglishSCRegular_ttf" };
    static_assert (std::size (names) == numPositions);

    return juce::isPositiveAndBelow (position, (int) numPositions) ? names[position] : "";
}

juce::Typeface::Ptr VTMTypefaces::loadEmbeddedTypeface (const char* resourceName)
{
    int size = 0;
    auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    // A resource that is not a font still yields a typeface object, one without a family name.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}
