/*
 * Turns state-poll replies into enabled or disabled controls, and runs a parameter save from its
 * button to the archive entry. The two paths meet at the save button: starting a save disables it,
 * and a later state reply decides when it is enabled again.
 */
#include "devicedlg/SCDevDetector.h"

#include <QLabel>

#include "bus/devices/SCPTPIP_Tolvek_40.h"
#include "devicedlg/SCDevDlgCommon710.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "platform/Format.h"

void SCDevShowDetectorState(SCDevicePTPIPDlg& dlg, const LCPTPIPCommand* command, const std::vector<UINT>& controls,
                            UINT save)
{
    // Five bytes are required because r[4] is read. With several replies the last one decides;
    // r[4] = 0x02 leaves the parameters enabled and the save button disabled.
    SCDevForEachStateReply(command, 5, [&](const LCPTPIPPacket& r) {
        SCDevShowInterference(dlg, r[3]);
        SCDevEnableItems(dlg, controls, !(r[4] & 0x01));
        SCDevEnableItems(dlg, {save}, !(r[4] & 0x02));
    });
}

void SCDevClearDetectorState(SCDevicePTPIPDlg& dlg, UINT save)
{
    dlg.SetItemText(kSCDevWarningText, "");
    SCDevEnableItems(dlg, {save}, false);
}

bool SCDevIsLostFailure(const SCDevicePTPIPDlg& dlg, WPARAM code, LCPTPIPCommand* command)
{
    return code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && dlg.IsDeviceLost(command);
}

void SCDevEnableItems(SCDevicePTPIPDlg& dlg, const std::vector<UINT>& ids, bool enable)
{
    for (UINT id : ids)
        if (CWndWidget* w = dlg.FindItem(id))
            w->EnableWindow(enable);
}

void SCDevWrapTallStatics(SCDevicePTPIPDlg& dlg)
{
    QWidget* w = dlg.GetWidget();
    if (!w)
        return;
    for (QLabel* label : w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->height() >= 2 * label->fontMetrics().height())
            label->setWordWrap(true);
}

bool SCDevStartSave(SCDevicePTPIPDlg& dlg, SCPTPIP_Tolvek_40_CmdWrSavePar& command, UINT button)
{
    // The channel must be set before the command is queued.
    command.m_nChanel = dlg.GetChanel();
    const bool queued = dlg.RunDeviceChange(command);
    SCDevEnableItems(dlg, {button}, false);
    return queued;
}

void SCDevOnSaved(SCDevicePTPIPDlg& dlg, WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone)
        dlg.LogAction("регулировка");
    dlg.ShowCommandResult(code, command);
    dlg.OnCommandMessage(code, command);
}

std::function<std::string(int)> SCDevLogChoice(const char* format0, const char* format1)
{
    // The pointers are captured, not the texts, so both formats must outlive the returned
    // function, as string literals do.
    return [format0, format1](int value) { return StrFormat(value ? format1 : format0, "регулировка"); };
}
