// The frame as the device dialogs' host: segment lookup and records, archive events, rights, the
// dialog font; the panel opening the scheme's operations use; the dialogs' commands at shutdown.
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"

std::vector<DWORD> CMainFrame::FindChannelSegments(const LCPTPIPDevice* device, LONG kind, LONG index)
{
    std::vector<DWORD> out;
    if (!device)
        return out;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        const LCPTPIPSegment* seg = segments.GetSegment(i);
        // Compares the serial number and type kept in the segment itself, not those of its bound
        // device. A segment that keeps 0 for a remote station is therefore not found through a
        // device with another number; the overload taking a PCAlarmMsgData compares the device's
        // number instead. Several segments may share a channel, and they come back in table order.
        if (seg && seg->GetSerial() == device->GetSerial() && seg->GetDeviceType() == device->GetTypeName() &&
            seg->GetKind() == kind && seg->GetIndex() == index)
            out.push_back(i);
    }
    return out;
}

LONG CMainFrame::FillSegmentRecord(DWORD segment, SCDevSegmentRecord& record)
{
    // Clearing first keeps values of an earlier segment out of the record. Owner and time are
    // filled even when -1 is returned.
    record = SCDevSegmentRecord();
    record.owner = GetSafeHwnd();
    record.time = Now();
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    const LCPTPIPSegment* seg = segment < segments.GetCount() ? segments.GetSegment(segment) : nullptr;
    if (!seg)
        return -1;
    record.device = seg->GetDevice();
    record.kind = seg->GetKind();
    record.index = seg->GetIndex();
    record.object = static_cast<LONG>(segment);
    record.source = seg->GetName();
    const LCPTPIPDeviceChanel* chanel = seg->GetChanel();
    // The result is -1, yet device, kind, index and name are already in the record and may be used
    // for display.
    if (!chanel)
        return -1;
    record.state = static_cast<LONG>(chanel->GetStateIndex());
    record.message = chanel->GetState();
    return record.state;
}

void CMainFrame::PostArchiveEvent(const SCDevSegmentRecord& record, DWORD kind)
{
    SCArchMsgData msg;
    msg.m_pDevice = record.device;
    msg.m_nChanelKind = record.kind;
    msg.m_nChanel = record.index;
    msg.m_nState = record.state;
    msg.m_Time = record.time;
    msg.m_strSegment = record.source;
    msg.m_strMessage = record.message;
    msg.m_nKind = static_cast<LONG>(kind);
    QueueArchiveMsg(msg);
}

bool CMainFrame::CheckRight(DWORD right)
{
    CVESKSysApp* app = GetVESKSysApp();
    // Without an application object the right is refused.
    return app && app->CheckRight(static_cast<int>(right));
}

const QFont* CMainFrame::GetDialogFont()
{
    CVESKSysApp* app = GetVESKSysApp();
    return app ? &app->GetAppFont().GetQFont() : nullptr;
}

int64_t CMainFrame::Now()
{
    return static_cast<int64_t>(time(nullptr));
}

bool CMainFrame::OpenDevicePanelFor(const SCDevSegmentRecord& record, CWndWidget* parent, int x, int y, int cx, int cy)
{
    if (!record.device)
        return false;
    bool opened = false;
    bool found = false;
    for (auto& dlg : m_DeviceDlgs) {
        if (!dlg)
            continue;
        // Just the first dialog of the device's type is opened. The others are asked to close,
        // even a second one of the same type, because found is already set.
        if (!found && dlg->IsForDeviceType(record.device->GetTypeName())) {
            // Set before the result is known: if OpenPanel fails, no other dialog is tried and the
            // function returns false.
            found = true;
            opened = dlg->OpenPanel(record, parent, x, y, cx, cy);
        } else {
            dlg->RequestClose();
        }
    }
    return opened;
}

bool CMainFrame::AbortDialogCommands()
{
    bool done = true;
    // The loop does not stop at the first false, so each dialog is told to abort in the same call.
    // The result is true when none of them, the adjusting dialog included, has returned false.
    for (auto& dlg : m_DeviceDlgs)
        if (dlg && !dlg->AbortBusCommands())
            done = false;
    if (m_pAdjustDlg && !m_pAdjustDlg->AbortBusCommands())
        done = false;
    return done;
}
