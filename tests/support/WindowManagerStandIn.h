#pragma once

/** Does to a test's X window what a window manager does when the user minimises it and restores
    it: sets the window's WM_STATE to iconic and unmaps it, then sets it back to normal and maps it
    again. The test display runs no window manager of its own, so without this no window can be
    minimised there.

    JUCE looks up the WM_STATE atom once, when it first opens the display, and never sees a
    minimised window when no window manager had made the atom by then. The test main therefore
    creates the one stand-in before JUCE starts, and keeps it (and its connection, which keeps the
    atom alive) until the tests end; tests reach it through getInstance().
*/
class WindowManagerStandIn
{
public:
    WindowManagerStandIn();
    ~WindowManagerStandIn();

    /** The stand-in of the test main; null when there is none. */
    static WindowManagerStandIn* getInstance() noexcept;

    /** False where no X display could be opened; nothing else works then. */
    bool isAvailable() const noexcept   { return display != nullptr; }

    /** Takes the window's native handle (juce::ComponentPeer::getNativeHandle). JUCE learns of
        the change as it would from a real window manager.
    */
    void minimise (void* nativeWindow);
    void restore (void* nativeWindow);

private:
    void setState (void* nativeWindow, long state);
    void finish (void* nativeWindow, const char* mapFunction);

    void* library = nullptr;
    void* display = nullptr;
    unsigned long wmState = 0;

    WindowManagerStandIn (const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator= (const WindowManagerStandIn&) = delete;
};
