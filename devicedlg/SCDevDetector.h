// What the detector dialogs (Tolvek-40, Sirvel, Kadmor) share: the detector state of a device-state
// poll, the enabling of a set of controls, the save of the parameters into the detector's memory
// with its result, and archive texts that name one of two settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devicedlg/SCDevicePTPIPDlg.h"
#include "platform/WinTypes.h"

class SCPTPIP_Tolvek_40_CmdWrSavePar;

// The state poll (request 0x8C answered 0x9C) on a detector dialog: the interference warning of
// reply byte 3 (SCDevShowInterference), the parameter controls enabled while bit 0 of byte 4 is
// clear, the save button while bit 1 of byte 4 is clear.
void SCDevShowDetectorState(SCDevicePTPIPDlg& dlg, const LCPTPIPCommand* command, const std::vector<UINT>& controls,
                            UINT save);
// The state poll lost: no warning, no save.
void SCDevClearDetectorState(SCDevicePTPIPDlg& dlg, UINT save);

// A read that repeats while the dialog is bound and leaves the action fields alone, on the
// selected input (through the command's channel setter where it has one).
template <class Cmd>
bool SCDevStartCyclicRead(SCDevicePTPIPDlg& dlg, Cmd& command, LONG priority)
{
    if constexpr (requires { command.SetChanel(LONG{}); })
        command.SetChanel(dlg.GetChanel());
    else
        command.m_nChanel = dlg.GetChanel();
    command.SetFlags(LCPTPIPCommand::FlagCyclic);
    return dlg.RunCommand(command, priority, true);
}

// A failure (codes 2 to 4) of a device that is gone or whose link is down: the values concerned
// become undefined.
bool SCDevIsLostFailure(const SCDevicePTPIPDlg& dlg, WPARAM code, LCPTPIPCommand* command);

void SCDevEnableItems(SCDevicePTPIPDlg& dlg, const std::vector<UINT>& ids, bool enable);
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
