#pragma once
// Keys and clicks sent through the X server as a user's keyboard and mouse send them (XTest):
// they reach whatever window has the pointer or the keyboard focus, and the framework handles
// them from its own event queue, so focus, key handling and hit-testing are all the real ones.
// Free of X11 headers on purpose: they define names (KeyPress, None, Bool) the framework uses.
#include <string>

class SyntheticInput
{
public:
    SyntheticInput();
    ~SyntheticInput();
    SyntheticInput (const SyntheticInput&) = delete;
    SyntheticInput& operator= (const SyntheticInput&) = delete;

    // False without a display or without the XTest extension.
    bool isAvailable() const;

    // Without a window manager some of the framework's window hints name atoms the server
    // lacks; a host keeps such errors from ending the process (the framework installs its own
    // handler only in applications), and so do the tests that act as one.
    static void ignoreXErrors();

    // A left click at a point of the screen (the pointer moves there first).
    void click (int screenX, int screenY);
    // The same with the right button (the one that opens context menus).
    void rightClick (int screenX, int screenY);
    // Moves the pointer there, pressing nothing.
    void moveTo (int screenX, int screenY);

    // Presses and releases the keys for each character, with Shift where the keyboard map
    // needs it. Printable ASCII only; false (and nothing typed) for anything the map lacks.
    bool type (const std::string& text);

    // One key by its X name: "Return", "Escape", "BackSpace", "Tab".
    bool pressKey (const char* keyName);

private:
    struct Impl;
    void clickButton (int screenX, int screenY, unsigned int button);
    Impl* impl;
};
