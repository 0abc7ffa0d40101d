// A window's frame where its caller puts it, within the work area and below the menu bar.
#include <gtest/gtest.h>

#include "ui/WindowPlacement.h"

TEST(WindowPlacement, TheFrameGoesWhereAskedAndStaysWithinTheRoomThereIs)
{
    // openbox's frame: 1 px borders, a title bar of 20 and a bottom edge of 5.
    const QMargins frame(1, 20, 1, 5);
    const QRect area(0, 0, 1280, 1024);
    struct Case {
        const char* what;
        QRect asked;    // frame top-left, client size
        QMargins margins;
        int minTop;
        QRect client;
    };
    const Case cases[] = {
        {"room enough: the client goes inside the frame asked for", {40, 60, 300, 200}, frame, 19, {41, 80, 300, 200}},
        {"no frame: the client where asked", {40, 60, 300, 200}, QMargins(), 19, {40, 60, 300, 200}},
        {"above the menu bar's bottom: moved down below it", {0, -1, 332, 932}, frame, 19, {1, 39, 332, 932}},
        {"past the right and bottom edges: moved back in", {1200, 900, 300, 200}, frame, 0, {979, 819, 300, 200}},
        {"left of the screen: moved right", {-50, 100, 300, 200}, frame, 0, {1, 120, 300, 200}},
        {"taller than the room below the menu: shorter", {0, 0, 332, 1100}, frame, 19, {1, 39, 332, 980}},
        {"wider than the screen: narrower", {-10, 100, 1400, 200}, frame, 0, {1, 120, 1278, 200}},
        {"no room below the menu bar: no height, on the screen", {0, 0, 100, 100}, frame, 2000, {1, 1019, 100, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceFrameWithin(c.asked, c.margins, area, c.minTop), c.client) << c.what;
}
