// The scheme editor's changes of the model: the line "Add" makes, the stepping of selected lines, the
// copy of one object's lines to another and the change of an object's pen group.
#pragma once

#include <vector>

#include "platform/WinTypes.h"
#include "workstation/scheme/PCSchemeBase.h"

struct PCSchemeLine {
    LONG x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const PCSchemeLine& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

// Modifier groups of "Add": Ctrl 1 + Shift 2 of the left keys (direction) and of the right keys.
constexpr int PCSCHEME_MOD_CTRL = 1;
constexpr int PCSCHEME_MOD_SHIFT = 2;

// What a step moves.
enum PCSchemeStepMode : int {
    PCSCHEME_STEP_BEGIN = 0,   // "Только начало"
    PCSCHEME_STEP_END = 1,     // "Только конец"
    PCSCHEME_STEP_JOINTS = 2,  // "Соседние вершины"
    PCSCHEME_STEP_WHOLE = 3,   // "Все"
};

// The line "Add" appends: without a last line it runs from `start` by `length` in the direction of
// the left group (0 right, 1 down, 2 up, 3 left); after a last line the right group decides: 0 goes
// on from its end, 2 repeats it moved by (length, length), 1 and 3 make a parallel at the distance.
PCSchemeLine PCSchemeNewLine(const PCSchemeLine* last, POINT start, LONG length, int left, int right);

// The line of an object (relative to its position); false for a bad index.
bool PCSchemeGetLine(const PCSchemeBase& scheme, DWORD object, DWORD line, PCSchemeLine& out);
DWORD PCSchemeLineCount(const PCSchemeBase& scheme, DWORD object);

// Moves the selected lines (ascending indexes) by (dx, dy) as the mode says.
void PCSchemeStepLines(PCSchemeBase& scheme, DWORD object, const std::vector<DWORD>& selected, int mode, LONG dx, LONG dy);

// Deletes the selected lines (ascending indexes); the number deleted.
DWORD PCSchemeDeleteLines(PCSchemeBase& scheme, DWORD object, const std::vector<DWORD>& selected);

// Appends the source's lines, moved 10 px to the right, to the target; the number copied (none for
// a bad index).
DWORD PCSchemeCopyLines(PCSchemeBase& scheme, DWORD source, DWORD target);

// The object's pen becomes the pen at the same position of the group, or the group's last pen when
// the group is shorter (an object without a pen of a group gets the group's first pen). False for
// a bad object or group.
bool PCSchemeSetPenGroup(PCSchemeBase& scheme, DWORD object, DWORD group);
