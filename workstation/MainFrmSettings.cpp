// The frame's settings files and device arrival: the disarmed-segment list applied once after
// start-up and written at every close, and the arrival of HID devices (new converters).
#include <algorithm>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/PlatformFile.h"
#include "resources/VeskResources.h"
#include "workstation/MainFrm.h"
#include "workstation/SCUncheckedDBT.h"
#include "workstation/VESKSys.h"
#include "workstation/WSDeviceArrivalWatch.h"

namespace {

constexpr const char* kConverterType = "Тесморин-М QX72";
constexpr UINT kSettingsBox = MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST;

std::string UncheckedPath()
{
    std::string folder;
    if (CVESKSysApp* app = GetVESKSysApp())
        app->GetAppFolder(folder);
    LCFileName name;
    name.SetFromResource(folder, IDS_PATH_UNCHECKED);
    name.Normalize();
    return name.m_strPath;
}

// The channel's state through the device's rules; the channel tells the frame (0x2402) itself.
void SetChanel(LCPTPIPDevice* device, DWORD kind, DWORD index, DWORD state)
{
    try {
        device->SetChanelState(kind, index, state);
    } catch (CException* e) {
        e->Delete();  // a device without that channel keeps its states
    }
}

}  // namespace

const LCPTPIPSegment* CMainFrame::FindLocalInput(const LCPTPIPSegments& segments, const std::string& name)
{
    const int at = segments.FindSegment(name.c_str());
    const LCPTPIPSegment* seg = at >= 0 ? segments.GetSegment(static_cast<DWORD>(at)) : nullptr;
    return seg && IsLocalSegment(*seg) && seg->GetKind() == LCPTPIPDevice::KindInput ? seg : nullptr;
}

bool CMainFrame::IsLocalSegment(const LCPTPIPSegment& seg)
{
    return seg.GetSerial() != 0 || seg.GetRemoteStation().empty();
}

void CMainFrame::LoadUncheckedSegments()
{
    // Applied at the first poll whether or not a view exists yet, so that zones disarmed at the
    // last close raise no alarm in between.
    if (m_bUncheckedLoaded)
        return;
    m_bUncheckedLoaded = true;

    LCPTPIPDevices& devices = m_Bus.GetDevices();
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        LCPTPIPDevice* d = devices.GetDevice(i);
        if (!d || !d->IsType(kConverterType))
            continue;
        if (LCPTPIPPort* port = m_Bus.FindPort(d->GetPort()))
            SetChanel(d, LCPTPIPDevice::KindDevice, 0, port->IsOpen() ? 1 : 3);
    }

    std::vector<std::string> names;
    std::string error;
    DWORD sysCode = 0;
    const std::string path = UncheckedPath();
    if (!SCUncheckedDBT::Load(path, names, error, sysCode)) {
        if (sysCode == ERROR_FILE_NOT_FOUND) {
            m_bUncheckedApplied = true;  // nothing disarmed
            return;
        }
        // A file the system could not read (no access, a folder, a read error) is not damaged: it
        // is named as what it is and left where it is, and the close does not save over it. This
        // runs inside the bus completion pass: the box is shown after it.
        if (sysCode != 0) {
            m_strUncheckedError =
                StrFormat("Файл \"%s\" не прочитан: %s.\n\nУчастки, снятые с охраны, не восстановлены. Файл оставлен "
                          "на месте и при завершении работы не перезаписывается.",
                          LCFileName::ForDisplay(path).c_str(), LCPTPIPLoadReport::FileCause(path, sysCode).c_str());
            PostMessage(GetSafeHwnd(), kMsgUncheckedError, 0, 0);
            return;
        }
        // The damaged file is put aside, never lost; while it cannot be, the close does not save
        // over it.
        std::string aside;
        const bool moved = PlatformMoveAside(path, aside);  // an older damaged copy stays too
        std::string kept;
        if (moved) {
            m_bUncheckedApplied = true;
            kept = StrFormat("\n\nФайл сохранён под именем \"%s\".", LCFileName::ForDisplay(aside).c_str());
        } else {
            kept = "\n\nФайл оставлен без изменений и при завершении работы не перезаписывается.";
        }
        m_strUncheckedError = StrFormat("%s%s\n\nПрименены настройки по умолчанию.", error.c_str(), kept.c_str());
        PostMessage(GetSafeHwnd(), kMsgUncheckedError, 0, 0);
        return;
    }
    m_bUncheckedApplied = true;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (const std::string& name : names) {
        const LCPTPIPSegment* seg = FindLocalInput(segments, name);
        // A local input this run has no channel for keeps its place in the list; a name of no local
        // input (another station's segment, or none of this table) is left in it as well.
        if ((!seg || !seg->GetChanel()) &&
            std::find(m_UncheckedKept.begin(), m_UncheckedKept.end(), name) == m_UncheckedKept.end())
            m_UncheckedKept.push_back(name);
    }
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        LCPTPIPSegment* seg = segments.GetSegment(i);
        // Only local inputs are kept in the list: a name of anything else is not applied.
        if (!seg || !seg->GetDevice() || seg->GetKind() != LCPTPIPDevice::KindInput || !IsLocalSegment(*seg))
            continue;
        if (std::find(names.begin(), names.end(), seg->GetName()) == names.end())
            continue;
        const LCPTPIPDeviceChanel* chanel = seg->GetChanel();
        if (chanel && chanel->GetStateIndex() != 1)
            SetChanel(seg->GetDevice(), LCPTPIPDevice::KindInput, static_cast<DWORD>(seg->GetIndex()), 1);
    }
}

void CMainFrame::ShowUncheckedError()
{
    std::string text;
    text.swap(m_strUncheckedError);
    if (!text.empty())
        MessageBoxA(GetSafeHwnd(), text.c_str(), "Ошибка загрузки настроек", kSettingsBox);
}

void CMainFrame::SaveUncheckedSegments()
{
    // A list never applied (no poll came) is still the operator's: it stays as it is.
    if (!m_bUncheckedApplied)
        return;
    std::vector<std::string> names;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        const LCPTPIPSegment* seg = segments.GetSegment(i);
        if (!seg || !IsLocalSegment(*seg) || seg->GetKind() != LCPTPIPDevice::KindInput)
            continue;
        const LCPTPIPDeviceChanel* chanel = seg->GetChanel();
        if (chanel && chanel->GetStateIndex() == 1)
            names.push_back(seg->GetName());
        else if (!chanel && std::find(m_UncheckedKept.begin(), m_UncheckedKept.end(), seg->GetName()) != m_UncheckedKept.end())
            names.push_back(seg->GetName());
    }
    // The names of no local input follow, as they were read.
    for (const std::string& name : m_UncheckedKept)
        if (!FindLocalInput(segments, name) && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    try {
        SCUncheckedDBT::Save(UncheckedPath(), names);
    } catch (LCPackerException* e) {
        const std::string text = StrFormat("%s\n\nНастройки не сохранены.", e->GetErrorText().c_str());
        e->Delete();
        MessageBoxA(GetSafeHwnd(), text.c_str(), "Ошибка сохранения настроек", kSettingsBox);
    } catch (CException* e) {
        e->Delete();
        MessageBoxA(GetSafeHwnd(), "Настройки не сохранены.", "Ошибка сохранения настроек", kSettingsBox);
    }
}

void CMainFrame::StartArrivalWatch()
{
    m_pArrivalWatch = std::make_unique<WSDeviceArrivalWatch>();
    const HWND hwnd = GetSafeHwnd();
    // Not being able to watch is not reported: the per-second reopen still finds the converters.
    m_pArrivalWatch->Start(WSDeviceArrivalWatch::GetDeviceFolder(),
                           [hwnd](WSDeviceArrivalWatch::Class cls, const std::string& node) {
                               WSDeviceNotice notice{cls, node};
                               ::SendMessage(hwnd, WM_DEVICECHANGE, WSDeviceNotice::kDeviceArrival,
                                             reinterpret_cast<LPARAM>(&notice));
                           });
}

LRESULT CMainFrame::OnDeviceChange(WPARAM event, LPARAM data)
{
    const auto* notice = reinterpret_cast<const WSDeviceNotice*>(data);
    if (event != WSDeviceNotice::kDeviceArrival || !notice || notice->interfaceClass != WSDeviceArrivalWatch::ClassHid)
        return 0;
    for (DWORD i = 0; i < m_Bus.GetPortCount(); ++i)
        if (LCPTPIPPort* port = m_Bus.GetPort(i))
            port->GrantOpen();
    return 0;
}
