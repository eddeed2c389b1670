#ifndef APP_ICON_H
#define APP_ICON_H

class BWindow;

/// Gives window the application's large icon, read once from the running
/// executable's "BEOS:L:STD_ICON" resource. Without that resource the window
/// keeps the desktop's default icon.
void SetApplicationIcon(BWindow* window);

#endif
