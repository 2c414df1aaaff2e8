/*
 * Opens its own connection to the X server and changes a window's WM_STATE property and mapping
 * from there, as a separate client of the display. The constructor loads the library, connects and
 * interns the atom; minimise and restore set the property first, then unmap or map the window, and
 * do nothing without a connection. The destructor closes the connection before it unloads the
 * library that provides the closing function.
 */
#include "support/WindowManagerStandIn.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <dlfcn.h>

// JUCE opens the X library at run time rather than linking it; so does this stand-in, so that the
// tests need no link to it either.
namespace
{
    WindowManagerStandIn* instance = nullptr;

    template <typename Function>
    Function* symbol (void* library, const char* name)
    {
        return library != nullptr ? reinterpret_cast<Function*> (dlsym (library, name)) : nullptr;
    }

    Display* asDisplay (void* d)        { return static_cast<Display*> (d); }
    Window asWindow (void* w)           { return (Window) reinterpret_cast<std::uintptr_t> (w); }
}

WindowManagerStandIn::WindowManagerStandIn()
    : library (dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
{
    instance = this;

    if (auto* open = symbol<decltype (XOpenDisplay)> (library, "XOpenDisplay"))
        display = open (nullptr);

    if (display != nullptr)
        wmState = symbol<decltype (XInternAtom)> (library, "XInternAtom") (asDisplay (display), "WM_STATE", False);
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    instance = nullptr;

    if (display != nullptr)
        symbol<decltype (XCloseDisplay)> (library, "XCloseDisplay") (asDisplay (display));

    if (library != nullptr)
        dlclose (library);
}

WindowManagerStandIn* WindowManagerStandIn::getInstance() noexcept
{
    return instance;
}

void WindowManagerStandIn::setState (void* nativeWindow, long state)
{
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The second
    // element is the icon window, here None.
    const long data[] { state, None };
    symbol<decltype (XChangeProperty)> (library, "XChangeProperty") (asDisplay (display), asWindow (nativeWindow), wmState, wmState,
                                                                     32, PropModeReplace, reinterpret_cast<const unsigned char*> (data), 2);
}

void WindowManagerStandIn::finish (void* nativeWindow, const char* mapFunction)
{
    // XMapWindow and XUnmapWindow have the same signature, so one function type serves both names.
    symbol<decltype (XMapWindow)> (library, mapFunction) (asDisplay (display), asWindow (nativeWindow));
    // Flushes the requests and waits until the server has processed them, so the change is made
    // when minimise or restore returns.
    symbol<decltype (XSync)> (library, "XSync") (asDisplay (display), False);
}

void WindowManagerStandIn::minimise (void* nativeWindow)
{
    if (display == nullptr)
        return;

    setState (nativeWindow, IconicState);
    finish (nativeWindow, "XUnmapWindow");
}

void WindowManagerStandIn::restore (void* nativeWindow)
{
    if (display == nullptr)
        return;

    setState (nativeWindow, NormalState);
    finish (nativeWindow, "XMapWindow");
}
