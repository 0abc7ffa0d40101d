// What the detector dialogs (Tolvek-40, Sirvel, Kadmor) share: the detector state of a device-state
// poll, the enabling of a set of controls, the save of the parameters into the detector's memory
// with its result, and archive texts that name one of two settings.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/WinTypes.h"

class LCPTPIPCommand;
class SCDevicePTPIPDlg;
class SCPTPIP_Tolvek_40_CmdWrSavePar;

// Reply bytes 3 and 4 of a state poll (request 0x8C answered 0x9C); byte 3 carries the
// interference (SCDevShowInterference).
struct SCDevDetectorState {
    BYTE r3;
    BYTE r4;
    // The parameters cannot be changed.
    bool Locked() const { return (r4 & 0x01) != 0; }
    // The parameters cannot be saved.
    bool SaveLocked() const { return (r4 & 0x02) != 0; }
};

// Calls f for every frame of the poll that carries the detector state, in frame order.
void SCDevForEachDetectorState(const LCPTPIPCommand* command, const std::function<void(const SCDevDetectorState&)>& f);

// A failure (codes 2 to 4) of a device that is gone or whose link is down: the values concerned
// become undefined.
bool SCDevIsLostFailure(const SCDevicePTPIPDlg& dlg, WPARAM code, LCPTPIPCommand* command);

void SCDevEnableItems(SCDevicePTPIPDlg& dlg, std::initializer_list<UINT> ids, bool enable);
// Static texts laid out two or more lines high break their words over the lines, as the
// template's statics do.
void SCDevWrapTallStatics(SCDevicePTPIPDlg& dlg);

// The save button: "Сохранение параметров" in the action fields, the save of the selected channel
// queued, then the button disabled until the next state poll enables it. A current user without the
// device right saves nothing.
bool SCDevStartSave(SCDevicePTPIPDlg& dlg, SCPTPIP_Tolvek_40_CmdWrSavePar& command, UINT button);
// A completed save logs "регулировка" alone; every outcome shows its result.
void SCDevOnSaved(SCDevicePTPIPDlg& dlg, WPARAM code, LCPTPIPCommand* command);

// The archive text of a two-setting parameter: format0 for 0, format1 for any other value, each
// filled with "регулировка".
std::function<std::string(int)> SCDevLogChoice(const char* format0, const char* format1);
