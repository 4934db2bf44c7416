#pragma once
// Lock states read from the keyboard itself (on X11 through the XKB state
// of the core keyboard), not from remembered key presses: a lock switched
// while another window had the focus still reads right. Without an X11
// display the locks read as off.

namespace editor {

bool CapsLockOn();

// Switches the Caps Lock state of the core keyboard (tests). False without
// an X11 display.
bool SetCapsLock(bool on);

}  // namespace editor
