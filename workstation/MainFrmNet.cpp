// The main frame as the station links' host: their construction from the segment table, their start
// when the window exists, their end before the window goes, the archive events they write, and the
// messages they carry (segment mirroring and the control handover).
#include "workstation/MainFrmNet.h"
#include "workstation/VESKSysView.h"

#include <ctime>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCExceptions.h"
#include "workstation/MainFrm.h"
#include "workstation/network/SCStationLinks.h"

namespace {

LCPTPIPSegment* SegmentNamed(LCPTPIPSegments& segments, const std::string& name)
{
    const int index = segments.FindSegment(name.c_str());
    return index < 0 ? nullptr : segments.GetSegment(static_cast<DWORD>(index));
}

}  // namespace

bool WSFrameSegmentSide::FindSegment(const std::string& name, SCSegmentInfo& info)
{
    const LCPTPIPSegment* seg = SegmentNamed(*m_Frame.GetSegments(), name);
    if (!seg)
        return false;
    info.kind = seg->GetKind();
    const LCPTPIPDeviceChanel* chanel = seg->GetChanel();
    info.state = chanel ? static_cast<LONG>(chanel->GetStateIndex()) : -1;
    info.mirror = seg->GetSerial() == 0 && !seg->GetRemoteStation().empty();
    return true;
}

bool WSFrameSegmentSide::SetMirrorState(const std::string& name, DWORD state)
{
    LCPTPIPSegment* seg = SegmentNamed(*m_Frame.GetSegments(), name);
    LCPTPIPDeviceChanel* chanel = seg ? seg->GetChanel() : nullptr;
    LCPTPIPDevice* device = seg ? seg->GetDevice() : nullptr;
    if (!chanel || !device || seg->GetKind() < 0 || seg->GetKind() > 2)
        return false;
    // State 0 (undefined) is always there; another number must name an entry of the state list.
    if (state != 0 && state >= chanel->GetStates().GetCount())
        return false;
    if (seg->GetKind() == LCPTPIPDevice::KindOutput && device->GetSerial() != 0) {
        chanel->m_btTimeout = 0;
        chanel->m_btManual = 1;
    }
    try {
        device->SetChanelState(static_cast<DWORD>(seg->GetKind()), static_cast<DWORD>(seg->GetIndex()), state);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

void WSFrameSegmentSide::SwitchOwnSegment(const std::string& name, bool on)
{
    // The operator's switch of a segment (SetChannelOnOff) belongs to the segment-state path; until
    // it is here, a remote switching request is archived and goes no further.
    (void)name;
    (void)on;
}

void WSFrameSegmentSide::LoadUncheckedSegments()
{
    m_Frame.LoadUncheckedSegments();
}

void WSFrameSegmentSide::StopHandoverTimeout()
{
    LCWndTimer& t = m_Frame.GetTimer(6);
    t.Stop();
    t.m_nPeriods = 30;
}

void CMainFrame::PostStationEvent(const std::string& source, const std::string& message)
{
    PostArchiveEvent(7, time(nullptr), source, message);
}

void CMainFrame::CreateStationLinks()
{
    m_pLinks = std::make_unique<SCStationLinks>(
        *this, SCStationLinkSettings{m_Settings.m_strStationAddress, m_Settings.m_AllowedStations});
    // After the remote segments are bound: their serial numbers are 0 by now.
    m_pLinks->Build(m_Bus.GetSegments());
    m_pStation = std::make_unique<WSStationParts>(*this, *m_pLinks, m_Net);
}

void CMainFrame::StartStationLinks()
{
    if (!m_pLinks)
        return;
    int error = 0;
    if (!m_pLinks->Start(&error)) {
        // The station still runs and connects out; the operator sees why nobody can connect to it.
        const SCStationLinkSettings& s = m_pLinks->GetSettings();
        PostStationEvent((s.stationAddress.empty() ? std::string("*") : s.stationAddress) + ":" +
                             std::to_string(s.listenPort),
                         "Вх. подключения не принимаются (" + std::to_string(error) + ")");
    }
}

void CMainFrame::DestroyStationLinks()
{
    m_pStation.reset();
    m_pLinks.reset();
}

SCStationMessages* CMainFrame::GetStationMessages() const
{
    return m_pStation ? &m_pStation->messages : nullptr;
}

SCHandover* CMainFrame::GetHandover() const
{
    return m_pStation ? &m_pStation->handover : nullptr;
}

void CMainFrame::OnStationClientConnected(SCClient& client)
{
    if (m_pStation)
        m_pStation->messages.SendHandshake(client);
    // The cursor and the status text follow what the link changes about the segments.
    if (CVESKSysView* view = GetActiveSysView())
        view->RefreshHover();
}

void CMainFrame::OnStationClientLost(SCClient& client)
{
    if (m_pStation)
        m_pStation->messages.OnClientLost(client);
    if (CVESKSysView* view = GetActiveSysView())
        view->RefreshHover();
}

void CMainFrame::OnStationClientPacket(SCClient& client, const LCASTR& strings)
{
    if (m_pStation)
        m_pStation->messages.OnClientPacket(client, strings);
}

void CMainFrame::OnStationServerPacket(SCSrvClient& client, const LCASTR& strings)
{
    if (m_pStation)
        m_pStation->messages.OnServerPacket(client, strings);
}

void CMainFrame::ForwardSegmentStateChange(const std::string& name)
{
    if (m_pStation)
        m_pStation->messages.ForwardSegmentStateChange(name);
}

void CMainFrame::ForwardSegmentStateSet(const std::string& name, const char* onOff)
{
    if (m_pStation)
        m_pStation->messages.ForwardSegmentStateSet(name, onOff);
}

void CMainFrame::ForwardChanelState(LPARAM chanel)
{
    if (!m_pStation || !chanel)
        return;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i)
        if (const LCPTPIPSegment* seg = segments.GetSegment(i);
            seg && reinterpret_cast<LPARAM>(seg->GetChanel()) == chanel)
            m_pStation->messages.ForwardSegmentStateChange(seg->GetName());
}

void CMainFrame::OnHandoverTimeout()
{
    if (m_pStation)
        m_pStation->handover.SendSetMaster(m_Net.own);
}

void CMainFrame::RestartDialUpLink(const std::string& station)
{
    m_Modems.RestartByName(station.c_str());
}
