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
#include "resources/VeskResources.h"
#include "workstation/MainFrm.h"
#include "workstation/network/SCStationLinks.h"

namespace {

LCPTPIPSegment* SegmentNamed(LCPTPIPSegments& segments, const std::string& name)
{
    // The search gives a negative index for an unknown name, so the sign is tested before the cast
    // to DWORD.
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
    // A segment without a channel is still found: the call returns true with state -1, which
    // differs from the undefined state 0.
    info.state = chanel ? static_cast<LONG>(chanel->GetStateIndex()) : -1;
    // A mirror needs both signs: the segment's own serial number is 0 and a remote station is
    // named. A zero number alone is not enough.
    info.mirror = seg->GetSerial() == 0 && !seg->GetRemoteStation().empty();
    return true;
}

bool WSFrameSegmentSide::SetMirrorState(const std::string& name, DWORD state, bool reported)
{
    LCPTPIPSegment* seg = SegmentNamed(*m_Frame.GetSegments(), name);
    LCPTPIPDeviceChanel* chanel = seg ? seg->GetChanel() : nullptr;
    LCPTPIPDevice* device = seg ? seg->GetDevice() : nullptr;
    // The channel, its device and a kind from 0 to 2 are all needed before the casts to DWORD
    // below; a negative kind would turn into a huge number.
    if (!chanel || !device || seg->GetKind() < 0 || seg->GetKind() > 2)
        return false;
    // State 0 (undefined) is always there; another number must name an entry of the state list.
    if (state != 0 && state >= chanel->GetStates().GetCount())
        return false;
    // The device's number counts here, not the segment's, which is 0 for a mirror. The marks are
    // written before the state because OnSegmentStateChanged reads them for the archive text.
    if (seg->GetKind() == LCPTPIPDevice::KindOutput && device->GetSerial() != 0) {
        if (reported)
            chanel->m_btTimeout = 0;
        chanel->m_btManual = reported ? 1 : 0;
    }
    try {
        device->SetChanelState(static_cast<DWORD>(seg->GetKind()), static_cast<DWORD>(seg->GetIndex()), state);
    } catch (CException* e) {
        // The exception arrives as a pointer and has to be released by the handler; the caller
        // just sees false.
        e->Delete();
        return false;
    }
    return true;
}

void WSFrameSegmentSide::SwitchOwnSegment(const std::string& name, bool on)
{
    // As the operator's switch in mode "C": an input is armed or disarmed, an output switched when
    // its manual control is allowed.
    const int index = m_Frame.GetSegments()->FindSegment(name.c_str());
    if (index < 0)
        return;
    PCAlarmMsgData rec;
    // The result can be ignored: a record without a valid channel is dropped by SetChannelOnOff.
    m_Frame.FillSegmentMsgData(index, rec);
    m_Frame.SetChannelOnOff(rec, on ? "On" : "Off");
}

void WSFrameSegmentSide::LoadUncheckedSegments()
{
    m_Frame.LoadUncheckedSegments();
}

void WSFrameSegmentSide::ShowMasterText(const std::string& text)
{
    CStatusBar& bar = m_Frame.GetStatusBar();
    // The index is negative when the bar has no such pane, and the text is then not shown.
    if (const int pane = bar.CommandToIndex(ID_INDICATOR_CONTROL); pane >= 0)
        bar.SetPaneText(pane, text.c_str());
}

void WSFrameSegmentSide::ShowNotice(const std::string& text)
{
    m_Notice.ShowNotice(text);
}

void WSFrameSegmentSide::StopHandoverTimeout()
{
    LCWndTimer& t = m_Frame.GetTimer(6);
    t.Stop();
    // The period count is put back to 30 along with the stop, so an interrupted wait leaves no
    // changed count behind.
    t.m_nPeriods = 30;
}

void CMainFrame::PostStationEvent(const std::string& source, const std::string& message)
{
    PostArchiveEvent(7, time(nullptr), source, message);
}

void CMainFrame::CreateStationLinks()
{
    // The parts made at the end of this function keep a reference to the links, so the links must
    // come first and must not be replaced while the parts exist.
    m_pLinks = std::make_unique<SCStationLinks>(
        *this, SCStationLinkSettings{m_Settings.m_strStationAddress, m_Settings.m_AllowedStations,
                                     m_Settings.m_nStationPort, m_Settings.m_nStationPort});
    // After the remote segments are bound: their serial numbers are 0 by now.
    m_pLinks->Build(m_Bus.GetSegments());
    m_pStation = std::make_unique<WSStationParts>(*this, *m_pLinks, m_Net);
}

void CMainFrame::StartStationLinks()
{
    if (!m_pLinks)
        return;
    // Needs the frame's window as parent, which is why it is not done in CreateStationLinks. It
    // precedes Start so that the notice window exists before the links can bring a text for it.
    m_pStation->notice.CreateHidden(this);
    int error = 0;
    if (!m_pLinks->Start(&error)) {
        // The station still runs and connects out; the operator sees why nobody can connect to it.
        const SCStationLinkSettings& s = m_pLinks->GetSettings();
        // An empty address is written as an asterisk: with port 5000 the event's source reads
        // "*:5000".
        PostStationEvent((s.stationAddress.empty() ? std::string("*") : s.stationAddress) + ":" +
                             std::to_string(s.listenPort),
                         "Вх. подключения не принимаются (" + std::to_string(error) + ")");
    }
}

void CMainFrame::DestroyStationLinks()
{
    // The reverse of the creation order, since the parts refer to the links. Calls that reach the
    // frame while the links are being destroyed find m_pStation empty and do nothing with the
    // messages.
    m_pStation.reset();
    m_pLinks.reset();
}

SCStationMessages* CMainFrame::GetStationMessages() const
{
    // Null before CreateStationLinks and after DestroyStationLinks, so callers have to test the
    // result.
    return m_pStation ? &m_pStation->messages : nullptr;
}

SCHandover* CMainFrame::GetHandover() const
{
    return m_pStation ? &m_pStation->handover : nullptr;
}

void CMainFrame::OnStationClientConnected(SCClient& client)
{
    // The handshake is sent before the hover is refreshed.
    if (m_pStation)
        m_pStation->messages.SendHandshake(client);
    // The cursor and the status text follow what the link changes about the segments.
    if (CVESKSysView* view = GetActiveSysView())
        view->RefreshHover();
}

void CMainFrame::OnStationClientLost(SCClient& client)
{
    // The messages handle the loss first, so the refreshed cursor and status text already show its
    // effects.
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

void CMainFrame::OnOperatorSwitch(const std::string& name)
{
    if (m_pStation)
        m_pStation->messages.OnOwnSwitch(name);
}

bool CMainFrame::IsSegmentSubscribed(const std::string& name, const SCSrvClient* client) const
{
    // Without station parts nobody is subscribed.
    return m_pStation && m_pStation->messages.IsSegmentSubscribed(name, client);
}

bool CMainFrame::IsRemoteSegmentOffline(const std::string& name)
{
    LCPTPIPSegment* seg = SegmentNamed(m_Bus.GetSegments(), name);
    // False here means "not known to be offline": it also covers an unknown name, the station's
    // own segments and a frame without links.
    if (!seg || !m_pLinks || seg->GetSerial() != 0 || seg->GetRemoteStation().empty())
        return false;
    SCClients& clients = m_pLinks->GetClients();
    const int at = clients.FindByHost(seg->GetRemoteStation());
    // A station missing from the client list is not reported as offline either. True needs a
    // client entry for the host that is currently not connected.
    return at >= 0 && !clients.GetAt(static_cast<DWORD>(at))->m_bConnected;
}

bool CMainFrame::AskForControl(const SCNetIdentity& station)
{
    // Without station parts the question is not asked and the answer is false.
    return m_pStation && m_pStation->question.Ask(station, this);
}

void CMainFrame::OnHandoverTimeout()
{
    // When the wait runs out, this station's own identity is announced as the master.
    if (m_pStation)
        m_pStation->handover.SendSetMaster(m_Net.own);
}

void CMainFrame::RestartDialUpLink(const std::string& station)
{
    m_Modems.RestartByName(station.c_str());
}
