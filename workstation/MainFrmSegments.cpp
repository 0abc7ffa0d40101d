// The frame's side of the segments: how a state is applied to a channel, what a changed channel
// does (archive, stations, alarm, status line, pen), the operator's clicks and the small services
// around segments.
#include <QMainWindow>

#include <algorithm>
#include <ctime>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCStringTable.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "platform/Format.h"
#include "resources/VeskResources.h"
#include "ui/WindowPlacement.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/VESKSysView.h"
#include "workstation/scheme/PCSchemeBase.h"

namespace {

constexpr DWORD kDev = LCPTPIPDevice::KindDevice;
constexpr DWORD kIn = LCPTPIPDevice::KindInput;
constexpr DWORD kOut = LCPTPIPDevice::KindOutput;

// The record's channel, or null when the device has no such channel.
LCPTPIPDeviceChanel* RecordChanel(const PCAlarmMsgData& rec)
{
    // Negative numbers are refused before the casts: a kind of -1 would otherwise reach
    // GetChanelCount as 4294967295. The kind is checked before the channel number because the
    // channel count depends on it.
    if (!rec.m_pDevice || rec.m_nChanelKind < 0 || rec.m_nChanelKind > 2 || rec.m_nChanel < 0 ||
        static_cast<DWORD>(rec.m_nChanel) >= rec.m_pDevice->GetChanelCount(static_cast<DWORD>(rec.m_nChanelKind)))
        return nullptr;
    return rec.m_pDevice->GetChanel(static_cast<DWORD>(rec.m_nChanelKind), static_cast<DWORD>(rec.m_nChanel));
}

bool IsRemote(const LCPTPIPSegment& seg)
{
    return seg.GetSerial() == 0 && !seg.GetRemoteStation().empty();
}

bool IsAlarm(const PCAlarmMsgData& rec)
{
    // For a device, state 1 is no alarm and 2 is; for an input, 2 (armed) is none and 3 is.
    // Outputs raise no alarm, and neither does the -1 of a record that could not be filled.
    return (rec.m_nChanelKind == 0 && rec.m_nState >= 2) || (rec.m_nChanelKind == 1 && rec.m_nState >= 3);
}

}  // namespace

void CMainFrame::SetChannelState(const PCAlarmMsgData& rec, bool manual, DWORD state)
{
    // A record that names no existing channel is ignored without a message, so callers may pass
    // one unchecked.
    LCPTPIPDeviceChanel* chanel = RecordChanel(rec);
    if (!chanel)
        return;
    const DWORD kind = static_cast<DWORD>(rec.m_nChanelKind);
    const DWORD index = static_cast<DWORD>(rec.m_nChanel);
    if (kind == kIn) {
        // Input states run from 0 to 8; a higher number is dropped before it reaches the device.
        if (state > 8)
            return;
        // These three get through even to a disarmed input. With the input in state 1, a polled 3
        // is ignored and a polled 4 is stored, while a manual call may set any state in the range.
        const bool always = state == 0 || state == 4 || state == 5;
        if (!always && !manual && chanel->m_dwState == 1)
            return;  // a disarmed input keeps its state
    } else if (kind == kOut && rec.m_pDevice->GetSerial() != 0) {
        // A manual switch clears the time-out mark, so the archive text cannot name the time-out
        // as the cause. A polled state leaves that mark alone and clears just the manual one.
        if (manual)
            chanel->m_btTimeout = 0;
        chanel->m_btManual = manual ? 1 : 0;
    }
    // Archiving, forwarding and repainting are not done here; they belong to
    // OnSegmentStateChanged, which works from the channel.
    rec.m_pDevice->SetChanelState(kind, index, state);
}

LRESULT CMainFrame::OnSegmentStateChanged(WPARAM code, LPARAM lParam)
{
    if (code & 2)
        return 0;
    const auto* chanel = reinterpret_cast<const LCPTPIPDeviceChanel*>(lParam);
    if (!chanel)
        return 0;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    // A copy: what a change sets off may rebind segments and rebuild the index.
    const std::vector<DWORD> bound = segments.FindBoundSegments(chanel);
    for (const DWORD i : bound) {
        // The copied indexes may be out of date after an earlier turn of this loop. Range and
        // binding are tested again, so a segment bound to another channel meanwhile is skipped.
        const LCPTPIPSegment* seg = i < segments.GetCount() ? segments.GetSegment(i) : nullptr;
        if (!seg || seg->GetChanel() != chanel)
            continue;
        PCAlarmMsgData rec;
        if (FillSegmentMsgData(static_cast<int>(i), rec) == -1)
            continue;
        // FillSegmentMsgData does not set the time, so the moment of handling is used.
        rec.m_Time = static_cast<LONGLONG>(time(nullptr));
        // The undefined state 0 gets no cause. If both marks are set, the manual one wins.
        if (rec.m_nState != 0) {
            if (chanel->m_btManual)
                rec.m_strMessage += " (вручную)";
            else if (chanel->m_btTimeout)
                rec.m_strMessage += " (по таймауту)";
        }
        PostArchiveEvent(rec.GetArchMsgData(0));
        ForwardSegmentStateChange(rec);
        if (IsAlarm(rec))
            AddAlarm(rec);
        // The status line shows the state's name, so selecting the same segment again refreshes
        // its text.
        if (static_cast<int>(i) == m_nSelectedSegment)
            SelectSegment(m_nSelectedSegment, true);
        // Only the changed object's rectangle is recomposed and repainted.
        if (rec.SelectSchemePen())
            if (CVESKSysView* view = GetActiveSysView())
                view->InvalidateSchemeObject(rec.m_nSchemeObject);
    }
    return 0;
}

void CMainFrame::ToggleChannelState(const PCAlarmMsgData& rec)
{
    LCPTPIPDeviceChanel* chanel = RecordChanel(rec);
    if (!chanel)
        return;
    // Whatever the input's state, a switch from anything but 1 disarms it: 3 becomes 1, and the
    // next switch makes it 2. The state goes straight to the device, because the rule that
    // protects disarmed inputs is meant for polls.
    if (rec.m_nChanelKind == static_cast<LONG>(kIn))
        rec.m_pDevice->SetChanelState(kIn, static_cast<DWORD>(rec.m_nChanel), chanel->m_dwState == 1 ? 2 : 1);
    else if (rec.m_nChanelKind == static_cast<LONG>(kOut) && IsManualControlAllowed(rec))
        SetChannelState(rec, true, chanel->m_dwState == 1 ? 2 : 1);
}

// Unlike ToggleChannelState, the target is given by the command, so a repeated "On" or "Off" does
// not flip the channel back.
void CMainFrame::SetChannelOnOff(const PCAlarmMsgData& rec, const std::string& command)
{
    LCPTPIPDeviceChanel* chanel = RecordChanel(rec);
    // The comparison is exact: "on" or an empty command changes nothing.
    if (!chanel || (command != "On" && command != "Off"))
        return;
    const bool on = command == "On";
    if (rec.m_nChanelKind == static_cast<LONG>(kIn)) {
        // "Off" is skipped when the input is already disarmed, but "On" is applied in any state,
        // so an input in state 3 goes back to 2.
        if (on || chanel->m_dwState != 1)
            rec.m_pDevice->SetChanelState(kIn, static_cast<DWORD>(rec.m_nChanel), on ? 2 : 1);
    } else if (rec.m_nChanelKind == static_cast<LONG>(kOut) && IsManualControlAllowed(rec)) {
        SetChannelState(rec, true, on ? 2 : 1);
    }
}

bool CMainFrame::IsManualControlAllowed(const PCAlarmMsgData& rec)
{
    if (rec.m_nChanelKind == static_cast<LONG>(kIn))
        return true;
    if (rec.m_nChanelKind != static_cast<LONG>(kOut) || !rec.m_pDevice)
        return false;
    // Net device types need no entry in the output table, so this test comes before the search by
    // name.
    if (LCPTPIPDevice::IsNetType(rec.m_pDevice->GetTypeName()))
        return true;
    // The permission is stored under the segment's name, so an output without a segment cannot be
    // controlled by hand.
    const std::string* name = m_Bus.GetSegments().FindSegmentName(rec.m_pDevice, rec.m_nChanelKind, rec.m_nChanel);
    if (!name)
        return false;
    SCOutChannelsParamDBT& table = m_Bus.GetOutChannels();
    try {
        const DWORD row = table.GetField(0).FindValueAsSZ(name->c_str());
        // The row is tested first because LCDB_NOT_FOUND must not be used as an index. Field 0
        // holds the segment names and field 2 the permission, so an output missing from the table
        // is refused.
        return row != LCDB_NOT_FOUND && table[row][2u].GetValueAsBOOL();
    } catch (CException* e) {
        e->Delete();  // a table without the field allows nothing
        return false;
    }
}

bool CMainFrame::CheckSegmentRight(int right)
{
    CVESKSysApp* app = GetVESKSysApp();
    if (!app)
        return false;
    // Outside a completion pass the application's own check decides and may show its refusal at
    // once.
    if (m_nBusPass == 0)
        return app->CheckRight(right);
    // No box inside the completion pass: the refusal is shown once the pass is over.
    if (app->HasRight(right))
        return true;
    // The post returns immediately and the message is handled later by the message loop; it
    // carries the refused right as its WPARAM.
    PostMessage(GetSafeHwnd(), kMsgRightRefused, static_cast<WPARAM>(right), 0);
    return false;
}

void CMainFrame::OnSegmentClick()
{
    PCAlarmMsgData rec;
    // With nothing selected, or with a segment that has no valid device channel, the click has no
    // effect. This also holds for a remote segment whose device is not bound.
    if (FillSegmentMsgData(m_nSelectedSegment, rec) == -1)
        return;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    const int at = segments.FindSegment(rec.m_strSource.c_str());
    if (at < 0)
        return;
    const LCPTPIPSegment* seg = segments.GetSegment(static_cast<DWORD>(at));
    // Inputs need right 5 and outputs right 4. Both are checked before the handover is told of the
    // switch and before a state changes, so a refused click leaves no trace in either.
    if (rec.m_nChanelKind == static_cast<LONG>(kIn) && !CheckSegmentRight(5))
        return;
    if (rec.m_nChanelKind == static_cast<LONG>(kOut) && !CheckSegmentRight(4))
        return;
    const bool remote = IsRemote(*seg);
    // With the lowest mode bit clear, a click works on the station's own segments alone and flips
    // the channel's current state.
    if (!(m_Net.modeFlags & 1)) {
        if (!remote) {
            OnOperatorSwitch(rec.m_strSource);
            ToggleChannelState(rec);
        }
        return;
    }
    if (rec.m_nChanelKind != static_cast<LONG>(kIn) && rec.m_nChanelKind != static_cast<LONG>(kOut))
        return;
    OnOperatorSwitch(rec.m_strSource);
    // The command is worked out from the state the operator sees: 1 gives "On", while 2 or 3 gives
    // "Off".
    const std::string command = rec.m_nState == 1 ? "On" : "Off";
    // A remote segment's channel is not changed here; the command is handed to the station links
    // instead.
    if (remote)
        ForwardSegmentStateSet(rec, command);
    else
        SetChannelOnOff(rec, command);
}

bool CMainFrame::IsSegmentOperable(const std::string& name)
{
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    const int at = segments.FindSegment(name.c_str());
    const LCPTPIPSegment* seg = at < 0 ? nullptr : segments.GetSegment(static_cast<DWORD>(at));
    if (!seg)
        return false;
    // Has to agree with OnSegmentClick: with the mode bit set, inputs and outputs can be operated
    // whether own or remote; with it clear, just the station's own segments. Rights are left to
    // the click itself.
    if (m_Net.modeFlags & 1)
        return seg->GetKind() == static_cast<LONG>(kIn) || seg->GetKind() == static_cast<LONG>(kOut);
    return !IsRemote(*seg);
}

void CMainFrame::OpenDevicePanel()
{
    PCAlarmMsgData rec;
    // Outputs have no panel, and a segment without a valid channel has nothing to show in one.
    if (FillSegmentMsgData(m_nSelectedSegment, rec) == -1 || rec.m_nChanelKind == static_cast<LONG>(kOut))
        return;
    if (!CheckSegmentRight(3))
        return;
    // The view, its child frame and the child frame's parent (the MDI client) must all exist.
    auto* view = dynamic_cast<CWndWidget*>(rec.m_pOwner);
    // Each step tolerates a null from the one before, so a single test of the last window covers
    // the whole chain.
    CWndWidget* child = view ? view->GetParent() : nullptr;
    CWndWidget* client = child ? child->GetParent() : nullptr;
    if (!client)
        return;
    // The panel (a window of its own, placed on the screen) covers the action bar: the bar's window
    // rectangle raised by 20 pixels, at least 332 x 639; without a bar, from the client's corner.
    constexpr int kPanelRaise = 20, kPanelWidth = 332, kPanelHeight = 639;
    RECT rc;
    const CVESKSysView* active = GetActiveSysView();
    auto* doc = active ? dynamic_cast<CVESKSysDoc*>(active->GetDocument()) : nullptr;
    if (doc && doc->m_ActionBar.GetSafeHwnd())
        doc->m_ActionBar.GetWindowRect(&rc);
    else {
        client->GetWindowRect(&rc);
        // Shrinks the rectangle to the client's top left corner. Width and height become 0, so the
        // minimum size applies below.
        rc.right = rc.left;
        rc.bottom = rc.top;
    }
    // Just the top moves, so the rectangle also grows by 20: a bar from 100 to 800 becomes 80 to
    // 800, a height of 720.
    rc.top -= kPanelRaise;
    // The rectangle is the panel's frame, title bar included (the frame's own are the panel's):
    // its top clear of the menu bar, its bottom the bar's; the client area what the frame leaves.
    const QMargins border = WindowFrameMargins(GetMainWindow());
    // Done before the height is taken, so a top pushed down by the menu bar shortens the panel
    // instead of lowering its bottom edge.
    rc.top = std::max<LONG>(rc.top, BelowMainMenuBar());
    SCDevSegmentRecord record;
    if (FillSegmentRecord(static_cast<DWORD>(m_nSelectedSegment), record) == -1)
        return;
    // The size passed on is the client area's. For a height of 720 with frame margins of 30 and 8,
    // the result is 682; a height of 600 would give 562 and is lifted to 639.
    OpenDevicePanelFor(record, client, rc.left, rc.top, std::max<int>(RectWidth(rc), kPanelWidth),
                       std::max<int>(RectHeight(rc) - border.top() - border.bottom(), kPanelHeight));
}

void CMainFrame::SelectSegment(int index, bool showText)
{
    PCAlarmMsgData rec;
    FillSegmentMsgData(index, rec);
    // FillSegmentMsgData sets m_nSchemeObject as soon as the segment exists, so a different value
    // means there is no such segment. Its result is not used: a segment without a device can still
    // be selected, and the status line then shows the reason.
    if (index < 0 || rec.m_nSchemeObject != index) {
        m_nSelectedSegment = -1;
        if (showText)
            ResetStatusText();
        return;
    }
    m_nSelectedSegment = index;
    if (!showText)
        return;
    // The segment exists, as the test above has passed, so the pointer is used without another
    // check.
    const LCPTPIPSegment* seg = m_Bus.GetSegments().GetSegment(static_cast<DWORD>(index));
    std::string text = IsRemote(*seg)
                           ? StrFormat("%s (%s, TCP:\\%s)", rec.m_strSource.c_str(), rec.m_strMessage.c_str(),
                                       seg->GetRemoteStation().c_str())
                           : StrFormat("%s (%s)", rec.m_strSource.c_str(), rec.m_strMessage.c_str());
    // The second number joins both error counters: 50 commands with 2 checksum errors and 1 other
    // error read [50/3].
    if (rec.m_nChanelKind == static_cast<LONG>(kDev) && rec.m_pDevice)
        text += StrFormat(" К/О:[%u/%u]", static_cast<unsigned>(rec.m_pDevice->m_dwCommandsLast.load()),
                          static_cast<unsigned>(rec.m_pDevice->m_dwCheckSumErrorsLast.load() +
                                                rec.m_pDevice->m_dwOtherErrorsLast.load()));
    m_wndStatusBar.SetPaneText(0, text.c_str());
}

// Returns the channel's state, or -1 on failure. Fields are filled in steps, so after a failure
// the record keeps what was found, with the reason in m_strMessage for the status line. The time
// is left as the caller set it.
int CMainFrame::FillSegmentMsgData(int index, PCAlarmMsgData& rec)
{
    rec.m_pOwner = GetActiveSysView();
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    if (index < 0 || static_cast<DWORD>(index) >= segments.GetCount() || !segments.GetSegment(static_cast<DWORD>(index)))
        return -1;
    const LCPTPIPSegment* seg = segments.GetSegment(static_cast<DWORD>(index));
    rec.m_pDevice = seg->GetDevice();
    rec.m_nChanelKind = seg->GetKind();
    rec.m_nChanel = seg->GetIndex();
    rec.m_nSchemeObject = index;
    rec.m_strSource = seg->GetName();
    // Set before the checks, so each failing return below leaves -1 as the state too.
    rec.m_nState = -1;
    if (!rec.m_pDevice) {
        rec.m_strMessage = seg->GetRemoteStation().empty() ? "Устройство отсутствует в списке оборудования"
                                                           : "TCP:\\" + seg->GetRemoteStation();
        return -1;
    }
    if (rec.m_nChanelKind < 0 || rec.m_nChanelKind > 2) {
        rec.m_strMessage = "Недопустимый тип канала устройства";
        return -1;
    }
    const LCPTPIPDeviceChanel* chanel = RecordChanel(rec);
    if (!chanel) {
        rec.m_strMessage = "Недопустимый канал устройства";
        return -1;
    }
    // A state the state files do not name (they could not be read) still reaches the operator.
    rec.m_nState = static_cast<LONG>(chanel->m_dwState);
    rec.m_strMessage = chanel->GetStates().GetName(chanel->m_dwState);
    return rec.m_nState;
}

// Returns the lowest matching index or -1. With a list given, it also collects each match in table
// order, for channels that several segments share.
int CMainFrame::FindChannelSegments(const PCAlarmMsgData& rec, std::vector<int>* list)
{
    // Cleared before the device test, so a failed search does not leave old indexes in the list.
    if (list)
        list->clear();
    if (!rec.m_pDevice)
        return -1;
    int first = -1;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        const LCPTPIPSegment* seg = segments.GetSegment(i);
        // The segment's own serial: a remote station's segment keeps 0 there, its device the number.
        const LCPTPIPDevice* d = seg ? seg->GetDevice() : nullptr;
        if (!d || d->GetSerial() != rec.m_pDevice->GetSerial() || seg->GetDeviceType() != rec.m_pDevice->GetTypeName() ||
            seg->GetKind() != rec.m_nChanelKind || seg->GetIndex() != rec.m_nChanel)
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        if (list)
            list->push_back(static_cast<int>(i));
    }
    return first;
}

void CMainFrame::ShowSchemeObject(const PCAlarmMsgData& rec, int mode)
{
    CVESKSysView* view = GetActiveSysView();
    // A record filled for another view is ignored, because its object number belongs to that
    // view's scheme.
    if (!view || rec.m_pOwner != view || (mode != 1 && mode != 2))
        return;
    PCSchemeBase* scheme = view->GetOwnerScheme();
    // FillSegmentMsgData uses the segment's index as the object number, and the segment table may
    // be longer than the scheme's object list.
    if (!scheme || rec.m_nSchemeObject < 0 || static_cast<DWORD>(rec.m_nSchemeObject) >= scheme->GetObjectCount())
        return;
    LCGDIObject* object = scheme->GetObject(static_cast<DWORD>(rec.m_nSchemeObject));
    // An object without points has no rectangle to scroll to.
    if (!object || !object->m_pBlock || object->m_pBlock->GetCount() == 0)
        return;
    const RECT bound = view->GetObjectPictureRect(rec.m_nSchemeObject);
    // Mode 1 centres the object. Mode 2 asks for it to be visible with a margin of half the pen
    // width plus 10, so a pen 6 wide gives 13.
    if (mode == 1)
        view->CenterRectVisible(bound);
    else
        view->EnsureRectVisible(bound, static_cast<int>(object->m_pPen ? object->m_pPen->m_dwWidth / 2 : 0) + 10);
    // The alarm list dims while the highlighted object lies under it.
    if (PCAlarmMsgDlg* strip = GetAlarmMsgDlg()) {
        if (PCAlarmListDlg* list = strip->GetAlarmList(); list && list->GetSafeHwnd()) {
            // Picture coordinates go through the client area to the screen, because the list is a
            // window of its own and shares neither system with the view.
            POINT tl = view->PictureToClient(POINT{bound.left, bound.top});
            POINT br = view->PictureToClient(POINT{bound.right, bound.bottom});
            view->ClientToScreen(&tl);
            view->ClientToScreen(&br);
            list->DimOver(RECT{tl.x, tl.y, br.x, br.y});
        }
    }
    // Both counters are set together, so showing an object that is already highlighted starts its
    // count again.
    object->m_dwHighlight = 20;
    object->m_dwHighlightCount = 20;
    // The timer serves all highlighted objects, so it is not started again while it runs for
    // another one.
    if (!GetTimer(7).IsRunning())
        GetTimer(7).Start();
}

void CMainFrame::PostArchiveEvent(const SCArchMsgData& msg)
{
    // A local copy is queued, so the caller's message stays as it was.
    SCArchMsgData event = msg;
    QueueArchiveMsg(event);
}

void CMainFrame::RefreshAllSegmentStates()
{
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        PCAlarmMsgData rec;
        // Just the pens are chosen anew; nothing is archived, forwarded, raised as an alarm or
        // repainted here. Segments without a valid channel keep their pen.
        if (FillSegmentMsgData(static_cast<int>(i), rec) != -1)
            rec.SelectSchemePen();
    }
}

void CMainFrame::SetStationSinks(StationSetSink set, StationChangeSink change)
{
    // An empty function switches that sink off, since both are tested before they are called.
    m_StationSet = std::move(set);
    m_StationChange = std::move(change);
}

void CMainFrame::ForwardSegmentStateSet(const PCAlarmMsgData& rec, const std::string& command)
{
    // The test is needed because calling an empty std::function throws. The sink gets the whole
    // record, while the station messages below get the name and the command.
    if (m_StationSet)
        m_StationSet("SegmentStateSet", rec, command);
    ForwardSegmentStateSet(rec.m_strSource, command.c_str());
}

void CMainFrame::ForwardSegmentStateChange(const PCAlarmMsgData& rec)
{
    // The sink is told first; the stations then receive the name alone.
    if (m_StationChange)
        m_StationChange(rec);
    ForwardSegmentStateChange(rec.m_strSource);
}
