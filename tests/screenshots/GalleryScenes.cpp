// The widget gallery, as its scrolled view shows it and whole.

#include "look/StyleHarness.h"
#include "screenshots/Screenshots.h"

namespace
{
    const RegisterScreenshot galleryView ("look-widget-gallery", []
    {
        StyleHarness harness;
        TestWindow window (harness, 1180, 760);
        return snapshotWindow (window);
    });

    const RegisterScreenshot galleryWhole ("look-widget-gallery-whole", []
    {
        StyleHarness harness;
        // Comes before the gallery's width and height are read, since laying out the harness can
        // change them.
        harness.setSize (1180, 760);
        auto& gallery = harness.getGallery();
        juce::Image image (juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true);
        juce::Graphics g (image);
        // Painted directly, without a window or its parents, so the scrolled view's clipping does
        // not cut off what lies outside it.
        gallery.paintEntireComponent (g, true);
        return image;
    });
}
