// The owner of the program's top-level windows: a dialog or box made without a parent belongs to the
// main frame, so the window manager keeps it above the frame (transient for it) and it never hides
// behind the frame.
#pragma once

class QWidget;

// From its next show on, a parentless top-level `window` is transient for the main frame (while a
// main frame is there, shown, and is not `window` itself). A window with a parent keeps it.
void GiveMainFrameOwner(QWidget* window);
// A fixed dialog or box: a title and a close button only (no minimise or maximise). A window
// manager that still iconifies or maximises it (openbox offers both on every dialog, and an iconify
// takes the frame along) sees it restored at once, so the workstation cannot be iconified through it.
void MakeFixedWindow(QWidget* window);
// Shows a top-level window raised and active, as a window opened for the operator is.
void RaiseAndActivate(QWidget* window);
