// The owner of the program's top-level windows: a dialog or box made without a parent belongs to the
// main frame, so the window manager keeps it above the frame (transient for it) and it never hides
// behind the frame.
#pragma once

class QWidget;

// A fixed dialog or box: a title and a close button only (no minimise or maximise). A window
// manager that still iconifies or maximises it (openbox offers both on every dialog, and an iconify
// takes the frame along) sees it restored at once, so the workstation cannot be iconified through it.
// Made without a parent, from its next show on it is transient for the main frame (while a main
// frame is there, shown, and is not `window` itself); a window with a parent keeps it.
void MakeFixedWindow(QWidget* window);
// Shows a top-level window raised and active, as a window opened for the operator is.
void RaiseAndActivate(QWidget* window);
// Raises a shown top-level window, leaving the active window and the keyboard focus as they are.
void RaiseWithoutActivating(QWidget* window);
