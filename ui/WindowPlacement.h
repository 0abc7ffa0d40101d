// Where a top-level window goes on the screen: the position a caller gives is that of the window's
// frame (title bar and borders included, as on Windows), and the frame is kept within the work area
// and below the main frame's menu bar, so that no window covers the menu or reaches off the screen.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// The client rectangle of a window whose frame the caller puts at `asked`'s top-left, with a client
// area of `asked`'s size, around which the window manager draws `margins`: moved right and down (or
// left and up) so that the frame lies within `area` and its top is not above `minTop`, and made
// smaller where the frame is larger than the room there is.
QRect PlaceFrameWithin(const QRect& asked, const QMargins& margins, const QRect& area, int minTop);

// Places a framed top-level window with its frame's top-left at (x, y) and its present client size,
// by PlaceFrameWithin on the work area of the screen there and, but for the main frame itself, below
// the shown main frame's menu bar. A window whose frame is not known yet (never shown) is placed
// with the margins it is taken to have and placed again once its own are known. False for a child
// widget or a frameless window, which the caller places as it is.
bool PlaceWindowFrame(QWidget* window, int x, int y);

// The margins of a top-level window's frame, or those it is taken to have until the window manager
// has framed it (its last frame, else the main frame's); none for a child or a frameless window.
QMargins WindowFrameMargins(const QWidget* window);
// The first row of the screen below the shown main frame's menu bar; INT_MIN without one.
int BelowMainMenuBar();

// The window's rectangle on the screen as PlaceWindowFrame takes it: its frame's top-left with its
// client area's size (a child widget and a frameless window: their client area).
QRect WindowRectOf(const QWidget* window);
