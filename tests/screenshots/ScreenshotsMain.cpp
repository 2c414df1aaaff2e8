// Writes one PNG per registered scene into the folder given as the first argument (default: the
// current folder). Further arguments pick scenes: only those whose name contains one of them run.

#include "screenshots/Screenshots.h"
#include "support/ImageDifference.h"
#include <cstdlib>
#include <iostream>

std::vector<Screenshot>& allScreenshots()
{
    static std::vector<Screenshot> scenes;
    return scenes;
}

namespace
{
    /** Set by a scene that puts the pointer somewhere on purpose; cleared before every scene. */
    bool scenePlacedPointer = false;

    /** Takes the pointer off the window, so that where an earlier scene or drag left it never decides
        whether a hover or a tooltip shows up in the picture. */
    void movePointerOffWindow (juce::Component& host)
    {
        // JUCE also follows the real pointer on a timer of its own, so that one moves off too.
        const auto window = host.getScreenBounds();
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);

        for (auto corner : { screen.getBottomRight() - juce::Point<int> (1, 1), screen.getTopLeft(),
                             screen.getTopRight() - juce::Point<int> (1, 0), screen.getBottomLeft() - juce::Point<int> (0, 1) })
        {
            if (! window.contains (corner))
            {
                juce::Desktop::setMousePosition (corner);
                break;
            }
        }

        if (auto* peer = host.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -100.0f, -100.0f }, {},
                                    juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());

        std::function<void (juce::Component&)> hideTips = [&] (juce::Component& c)
        {
            if (auto* tips = dynamic_cast<juce::TooltipWindow*> (&c))
                tips->hideTip();

            for (auto* child : c.getChildren())
                hideTips (*child);
        };

        hideTips (host);
    }

    /** The window's content with every other desktop window over it painted in at its place. */
    juce::Image renderWindow (juce::Component& host)
    {
        auto picture = renderComponent (host, Palette::window);
        juce::Graphics g (picture);
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);

            if (c == nullptr || c == &host || ! c->isVisible())
                continue;

            const auto offset = c->getScreenPosition() - host.getScreenPosition();

            if (! host.getLocalBounds().intersects (c->getLocalBounds() + offset))
                continue;

            g.drawImageAt (renderComponent (*c), offset.x, offset.y);
        }

        return picture;
    }
}

juce::Image snapshotWindow (TestWindow& window)
{
    // Bars ease towards their values on a timer of their own; the picture is taken once the window
    // stops changing, so that how far they got never decides what it shows.
    constexpr int stepMs = 50, limitMs = 10000;
    auto& host = window.getHost();

    if (! scenePlacedPointer)
        movePointerOffWindow (host);

    pumpFor (stepMs);
    auto picture = renderWindow (host);

    for (int waited = 0; waited < limitMs; waited += stepMs)
    {
        pumpFor (stepMs);
        auto next = renderWindow (host);

        if (ImageDifference::between (picture, next).differingPixels == 0)
            return next;

        picture = next;
    }

    std::cerr << "the window kept changing for " << limitMs << " ms; its picture is not repeatable\n";
    return picture;
}

void awaitRequest (ShellHarness& h, SimulatedUnit& unit, juce::uint8 command)
{
    const auto before = unit.countReceived (command);

    if (! pumpUntil ([&] { return unit.countReceived (command) > before; }, 10000))
        std::cerr << "no request '" << (char) command << "' came; the picture is not repeatable\n";

    h.settle();
}

void hoverOver (juce::Component& component, juce::Point<int> position, int waitMs)
{
    // The pointer is moved for the tooltip's own checks; the move is also sent through the peer,
    // since a bare X server without a window manager does not report a warped pointer.
    scenePlacedPointer = true;

    // JUCE shows no tooltip where the last press was, and an earlier scene may have clicked this
    // very point; one pixel aside is still over the same part.
    const auto lastPress = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownPosition().roundToInt();

    if (component.localPointToGlobal (position) == lastPress)
        position += { 1, 0 };

    juce::Desktop::setMousePosition (component.localPointToGlobal (position));

    // Tooltips only show for the application in front.
    component.getTopLevelComponent()->toFront (true);
    pumpFor (50);

    if (auto* peer = component.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&component, position).toFloat(), {},
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());

    pumpFor (waitMs);
}

namespace
{
    bool writePng (const juce::Image& image, const juce::File& target)
    {
        target.deleteFile();
        juce::FileOutputStream out (target);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }
}

int main (int argc, char** argv)
{
    // Without an application object JUCE installs no X error handler that quits the process.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    // A private home, so that nothing a scene does reaches the user's settings file.
    auto home = juce::File::createTempFile ("-screenshots-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    int failures = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;

        const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                     : juce::File::getCurrentWorkingDirectory();
        folder.createDirectory();

        juce::StringArray wanted;
        for (int i = 2; i < argc; ++i)
            wanted.add (argv[i]);

        for (auto& scene : allScreenshots())
        {
            if (! wanted.isEmpty() && ! std::any_of (wanted.begin(), wanted.end(), [&] (auto& w) { return scene.name.contains (w); }))
                continue;

            scenePlacedPointer = false;
            const auto image = scene.render();
            const auto target = folder.getChildFile (scene.name + ".png");

            if (image.isValid() && writePng (image, target))
            {
                std::cout << target.getFullPathName() << "\n";
            }
            else
            {
                std::cerr << scene.name << ": no picture written\n";
                ++failures;
            }
        }
    }

    home.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
