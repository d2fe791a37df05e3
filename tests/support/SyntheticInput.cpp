/*
 * Drives the X server through the XTest extension, faking pointer motion, button clicks and key
 * strokes. Impl holds one display connection opened at construction; it is nullptr when no server
 * is reachable. All other calls use that connection without checking it, so callers need
 * isAvailable first. Each event is flushed with XSync and followed by a short pause. type finds
 * the keycode and Shift level of every character before it sends any event.
 */
#include "tests/support/SyntheticInput.h"
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <thread>
#include <vector>

struct SyntheticInput::Impl
{
    // XOpenDisplay(nullptr) connects to the display named by the DISPLAY environment variable.
    Display* display = XOpenDisplay (nullptr);

    ~Impl()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // A pause between events, so no release and press of one key share a time stamp (the
    // framework would take the pair for auto-repeat).
    static void pause()     { std::this_thread::sleep_for (std::chrono::milliseconds (3)); }

    void send (unsigned int keycode, bool down)
    {
        XTestFakeKeyEvent (display, keycode, down ? True : False, CurrentTime);
        // XSync waits until the server has handled the event, so the pause that follows starts
        // after the event has arrived.
        XSync (display, False);
        pause();
    }

    struct Stroke { unsigned int keycode; bool shift; };

    // Finds a keycode for the keysym, then checks level 0 and level 1 of group 0. A keysym found
    // only at level 1 is struck with Shift held. Any other keysym gives false.
    bool strokeFor (KeySym sym, Stroke& stroke) const
    {
        const auto code = XKeysymToKeycode (display, sym);
        if (code == 0)
            return false;
        for (int level : { 0, 1 })
            if (XkbKeycodeToKeysym (display, code, 0, level) == sym)
            {
                stroke = { code, level == 1 };
                return true;
            }
        return false;
    }

    // Shift goes down before the key and up after it, so the key's press and release both happen
    // while Shift is held.
    void strike (Stroke stroke)
    {
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);
        if (stroke.shift)
            send (shift, true);
        send (stroke.keycode, true);
        send (stroke.keycode, false);
        if (stroke.shift)
            send (shift, false);
    }
};

SyntheticInput::SyntheticInput() : impl (new Impl()) {}
SyntheticInput::~SyntheticInput()   { delete impl; }

bool SyntheticInput::isAvailable() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    // This is true only with an open connection and a server that offers XTest.
    return impl->display != nullptr && XTestQueryExtension (impl->display, &event, &error, &major, &minor);
}

void SyntheticInput::ignoreXErrors()
{
    // The handler returns 0 and drops every X error, instead of letting Xlib's default handler end
    // the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

void SyntheticInput::click (int screenX, int screenY)
{
    clickButton (screenX, screenY, 1);
}

void SyntheticInput::rightClick (int screenX, int screenY)
{
    clickButton (screenX, screenY, 3);
}

void SyntheticInput::moveTo (int screenX, int screenY)
{
    // Screen -1 tells XTest to move on the current screen.
    XTestFakeMotionEvent (impl->display, -1, screenX, screenY, CurrentTime);
    XSync (impl->display, False);
    Impl::pause();
}

// The pointer moves first, then the button is pressed and released, with a pause after each event.
void SyntheticInput::clickButton (int screenX, int screenY, unsigned int button)
{
    auto* display = impl->display;
    moveTo (screenX, screenY);
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XSync (display, False);
    Impl::pause();
    XTestFakeButtonEvent (display, button, False, CurrentTime);
    XSync (display, False);
    Impl::pause();
}

bool SyntheticInput::type (const std::string& text)
{
    // Every stroke found first: a name half typed would make a confusing failure.
    std::vector<Impl::Stroke> strokes;
    for (const auto c : text)
    {
        Impl::Stroke stroke {};
        // Printable ASCII characters are their own keysyms.
        if (c < 0x20 || c > 0x7e || ! impl->strokeFor ((KeySym) c, stroke))
            return false;
        strokes.push_back (stroke);
    }
    for (const auto& stroke : strokes)
        impl->strike (stroke);
    // An empty string sends nothing and returns true.
    return true;
}

bool SyntheticInput::pressKey (const char* keyName)
{
    Impl::Stroke stroke {};
    // Takes X keysym names such as "Return". An unknown name or a keysym that is not on the
    // keyboard map returns false without sending anything.
    const auto sym = XStringToKeysym (keyName);
    if (sym == NoSymbol || ! impl->strokeFor (sym, stroke))
        return false;
    impl->strike (stroke);
    return true;
}
