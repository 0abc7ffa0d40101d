// What the detector dialogs laid out on template 710 share: the rows of that template's head (the
// segment, device number and channel rows, the device and channel state fields, the warning text
// under the channel state and the line under them) and of its foot (the line above the action
// block, the action and its state, the command and error rates), and the colour handler that draws
// the warning text red.
#pragma once

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPFrame.h"
#include "platform/WinTypes.h"
#include "ui/DlgTemplate.h"

class CWndWidget;
class SCDeviceDlg;

// The warning text under the channel state ("Помеха").
constexpr UINT kSCDevWarningText = 1513;
constexpr COLORREF kSCDevWarningColour = 0x0000F0;  // RGB(240, 0, 0)

// Adds one control to a template, in dialog units.
void SCDlgAddItem(DlgTemplate& t, DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy,
                  DWORD style = 0);
// An etched horizontal line across the dialog at y.
void SCDlgAddLine(DlgTemplate& t, int y);

// The head rows of template 710 down to the line at y 81; the warning text 1513 only when asked.
void SCAddTemplate710Head(DlgTemplate& t, bool warning);
// The line at y 310 and the action and statistics rows below it.
void SCAddTemplate710Foot(DlgTemplate& t);

// The colour handler of these dialogs: every control keeps its default colours, the warning text's
// is RGB(240, 0, 0). Called once the window's controls exist (the dialog's InitControls).
void SCDevColourWarningText(SCDeviceDlg& dlg);
// A control's text colour (its palette's window text).
void SCDevSetTextColour(CWndWidget* control, COLORREF colour);
COLORREF SCDevGetTextColour(const CWndWidget* control);
// The warning text of a state-poll reply: "Помеха" while bit 1 of reply byte 3 is set.
void SCDevShowInterference(SCDeviceDlg& dlg, BYTE r3);

// Every state-poll reply of a completed poll (request 0x8C answered by 0x9C) with at least
// `length` bytes: fn(reply). Shorter or other frames are passed over.
template <class Fn>
void SCDevForEachStateReply(const LCPTPIPCommand* command, DWORD length, Fn fn)
{
    for (DWORD i = 0; command && i < command->GetFrameCount(); ++i) {
        const LCPTPIPFrame* frame = command->GetFrame(i);
        const LCPTPIPPacket& rq = frame->GetRequestPacket();
        const LCPTPIPPacket& r = frame->GetReplyPacket();
        if (rq.GetLength() >= 3 && rq[2] == 0x8C && r.GetLength() >= length && length >= 3 && r[2] == 0x9C)
            fn(r);
    }
}
