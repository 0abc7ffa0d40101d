// Message boxes shown as real Qt dialogs: the sink the program installs once its application object
// exists (tests keep their recording sink, and before the application the headless box prints).
#pragma once

#include "platform/MessageBox.h"

// Shows the box modally on the user-interface thread and returns the button pressed (the default
// button's answer when the box is closed without one, or when called from another thread).
int ShowQtMessageBox(const MessageBoxCall& call);
// The primary screen as the screen-size source of GetSystemMetrics.
void InstallQtScreenSizeSource();
// Installs ShowQtMessageBox as the message-box sink and the screen-size source.
void InstallQtPlatformServices();
