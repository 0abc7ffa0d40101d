/*
 * Builds the whole workstation in the constructor, then runs it through its window: OnCreate
 * subscribes the window to ports, channels and polls, and their results come back through
 * WindowProc. OnTimer drives the periodic work, and the frame's archive events pass through one
 * queueing method that arms a wake-up timer. A close runs in stages: PrepareClose first clears the
 * dialogs' commands and then asks the bus to stop, and where either must wait, OnBusEvent carries
 * the close on to DestroyWindow. The two flags m_bClosePending and m_bDialogsAborting hold the
 * stage between those calls. Loading and teardown both depend on their order, since later objects
 * use earlier ones.
 */
#include "workstation/MainFrm.h"
#include "workstation/archdlg/PCArchContext.h"

#include <algorithm>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCARC.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "foundation/LCStringTable.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/PlatformFile.h"
#include "platform/Power.h"
#include "platform/SystemMetrics.h"
#include "platform/UserName.h"
#include "resources/VeskResources.h"
#include "rights/SCRAS.h"
#include "workstation/MainFrmNet.h"
#include "workstation/VESKSys.h"
#include "workstation/VESKSysView.h"
#include "workstation/WSDeviceArrivalWatch.h"
#include "workstation/WSFrameTimerIds.h"
#include "workstation/WSMediaFiles.h"
#include "workstation/WSStartupError.h"
#include "workstation/scheme/PCSchemeBase.h"
#include "workstation/network/SCStationLinks.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

namespace {

// The slot is a function-local static, so it is built on first use and a loader can be set before
// any frame exists. An empty function means that the frame's own modem manager reads the table.
CMainFrame::ModemTableLoader& ModemLoader()
{
    static CMainFrame::ModemTableLoader loader;
    return loader;
}

// The "not found" result of the subscriber searches below; it is compared before any index is used
// for a deletion.
constexpr DWORD kNone = 0xFFFFFFFF;
constexpr const char* kConverterType = "Тесморин-М QX72";
// The archive's source of the installation's own events, and the state of a segment not watched.
constexpr const char* kConfigSource = "Конфигурация системы";
constexpr const char* kUndefinedState = "неопределено";  // the archive filter's word for it

// One row per timer, passed unchanged to Configure. The row's index plus one is the timer's id, so
// a row cannot be moved without changing the ids in OnTimer.
struct TimerRow {
    UINT period;
    UINT periods;
};
// Timers 1 to 7: archive wake-up, removal of closed accepted connections, closed outgoing link,
// output relays, per-second work, handover time-out, scheme highlight. Ids 2 and 3 are the station
// links' own timers on this window: the frame leaves its places for them unset.
static_assert(CMainFrame::kTimerCount == wstimer::kFrameTimerCount);
constexpr TimerRow kTimers[CMainFrame::kTimerCount] = {{1000, 1}, {500, 2}, {500, 2}, {500, 1},
                                                       {1000, 1}, {1000, 30}, {90, 1}};

// Without an application object the result is empty, and the paths made from it then carry no
// installation folder.
std::string AppFolder()
{
    std::string folder;
    if (CVESKSysApp* app = GetVESKSysApp())
        app->GetAppFolder(folder);
    return folder;
}

std::string DataPath(const std::string& folder, UINT id)
{
    LCFileName name;
    name.SetFromResource(folder, id);
    return name.m_strPath;
}

// The box is modal, so loading in the constructor waits here until the operator answers.
void Warn(HWND owner, const std::string& text)
{
    MessageBoxA(owner, text.c_str(), "Предупреждение", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
}

}  // namespace

// The constructor reads the slot while it runs, so a loader set here counts for frames built
// afterwards. An empty function brings back the manager's own load.
void CMainFrame::SetModemTableLoader(ModemTableLoader loader)
{
    ModemLoader() = std::move(loader);
}

// The order of loading is a dependency chain: devices take the bus, segments take the devices, and
// the network settings come out of the segment table. Missing ports or devices give a warning and
// start-up goes on, while an unreadable segment or modem table throws. After a throw ~CMainFrame
// does not run; only members and bases already built are destroyed.
CMainFrame::CMainFrame()
{
    // Handles first, so that the loaders' message boxes have the frame as their owner.
    CreateHandle();
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = this;
    for (int i = 0; i < kTimerCount; ++i)
        if (i + 1 != wstimer::kAcceptedPurge && i + 1 != wstimer::kClientClosed)
            m_Timers[i].Configure(this, static_cast<UINT_PTR>(i + 1), kTimers[i].period, kTimers[i].periods);

    const std::string folder = AppFolder();
    m_pArchive = std::make_unique<SCArch>(SCArch::PathInFolder(folder));
    // Port events arrive as kMsgBusEvent and end in OnBusEvent, on which a waiting close relies to
    // go on.
    m_Bus.SetNotifyWindow(GetSafeHwnd(), kMsgBusEvent);

    // What saves interrupted at the last run left in the installation's folders goes first.
    for (UINT id : {IDS_PATH_UNCHECKED, IDS_PATH_PORTS, IDS_PATH_DEVICES, IDS_PATH_SEGMENTS}) {
        const std::string path = DataPath(folder, id);
        // GetFileName's result serves as a length here: for "C:\x\a.tbl" and a name starting at
        // position 5, substr leaves the folder "C:\x\".
        PlatformRemoveStaleTempFiles(path.substr(0, LCFileName::GetFileName(path)));
    }
    // The loaders name what they could not read here; the operator hears of it once, below.
    LCPTPIPLoadReport report;
    const std::string settings = folder + LCWorkstationSettings::kRelativePath;
    m_Settings.Load(settings);
    if (!m_Settings.m_Warnings.empty())
        report.AddFile(settings, m_Settings.WarningsText());
    if (!m_Bus.LoadPorts(DataPath(folder, IDS_PATH_PORTS)) || m_Bus.GetPortCount() == 0)
        Warn(GetSafeHwnd(), "Не загружено ни одного порта: устройства опрашиваться не будут.");
    m_Bus.GetDevices().Load(DataPath(folder, IDS_PATH_DEVICE_TYPES), &m_Bus, DataPath(folder, IDS_PATH_DEVICES));
    if (m_Bus.GetDevices().GetCount() == 0) {
        // The file that cost the devices is named here, before the segments ask of any device.
        std::string why;
        // The length is tested before an entry is added, so the last one is kept whole: at 4090
        // bytes one more file is still named, at 4096 none is.
        for (const LCPTPIPDevices::UnreadFile& file : m_Bus.GetDevices().GetUnreadFiles())
            if (why.size() < 4096)
                why += "\n\"" + LCPTPIPLoadReport::Shown(LCFileName::ForDisplay(file.path)) + "\": " + file.cause + ".";
        Warn(GetSafeHwnd(), "Не загружено ни одного устройства." + (why.empty() ? std::string() : "\n" + why));
    }
    const std::string segments = DataPath(folder, IDS_PATH_SEGMENTS);
    // Unlike missing ports or devices this ends start-up, with the loader's cause in the text
    // where it gave one.
    if (!m_Bus.GetSegments().Load(segments, &m_Bus.GetDevices())) {
        const std::string& cause = m_Bus.GetSegments().GetLoadError();
        throw WSStartupError("Ошибка загрузки таблицы участков\n\"" + LCFileName::ForDisplay(segments) + "\"" +
                             (cause.empty() ? std::string(".") : ":\n" + cause + "."));
    }

    // A damaged identity line raises the table's index error, which ends start-up.
    m_Net = SCNetSettings();
    LoadNetworkSettings(m_Bus.GetSegments().GetTable(), m_Net);
    LCFileName outChannels;
    outChannels.SetFromResource(folder, IDS_PATH_OUT_CHANNELS);
    outChannels.Normalize();
    m_Bus.LoadOutChannels(outChannels.m_strPath);
    // Raises 1 for a modem table that cannot be read; gives each link its check timer (8 + index).
    if (ModemLoader())
        ModemLoader()(DataPath(folder, IDS_PATH_MODEMS));
    else
        try {
            m_Modems.Load(*this, DataPath(folder, IDS_PATH_MODEMS));
        } catch (int) {
            // The manager's int code says nothing to an operator, so it is replaced by an error
            // with the file and the cause. A loader set by SetModemTableLoader runs outside this
            // try, and its int leaves the constructor as it is.
            throw WSStartupError("Ошибка загрузки файла параметров модемных соединений.\n\n\"" +
                                 LCFileName::ForDisplay(DataPath(folder, IDS_PATH_MODEMS)) + "\":\n" +
                                 m_Modems.GetLoadError());
        }

    // A class without a registered factory leaves its place null, which is why the loops over
    // m_DeviceDlgs test each pointer.
    for (size_t i = 0; i < kDeviceDlgCount; ++i) {
        if (WSDeviceDlgFactory factory = WSFindDeviceDlgFactory(kDeviceDlgClasses[i]))
            m_DeviceDlgs[i] = factory(*this);
        if (m_DeviceDlgs[i] && m_DeviceDlgs[i]->IsBusDialog())
            m_DeviceDlgs[i]->SetBus(&m_Bus);
    }
    if (const WSAdjustDlgFactory& adjust = WSGetAdjustDlgFactory())
        m_pAdjustDlg = adjust(*this);

    // The remote stations' devices use the bus's type list.
    const std::string typeList = DataPath(folder, IDS_PATH_DEVICE_TYPES);
    m_RemoteDevices.GetTypeFiles().SetFolder(typeList);
    // A type list that cannot be read does not stop start-up here; the remote type files are
    // emptied instead. The exception is caught by pointer, so the catcher has to release it with
    // Delete.
    try {
        m_RemoteDevices.GetTypeFiles().GetList().Load(typeList);
        m_RemoteDevices.GetTypeFiles().GetList().DelEmptyStrs();
    } catch (CException* e) {
        e->Delete();  // the bus's list reported the same file already
        m_RemoteDevices.GetTypeFiles().DelAll();
    }
    BindRemoteSegments();
    CreateStationLinks();
    ReportSchemeRecordsWithoutSegment();
    WSCheckMediaFiles(folder, report);
    // This comes last because the steps before it may still add files to the report.
    ReportLoadProblems(report);
}

// Collects the names of the segments, lets the scheme class compare its file's records with them,
// and joins the mismatches into one cause for that file. Without mismatches nothing is reported.
void CMainFrame::ReportSchemeRecordsWithoutSegment()
{
    // A scheme object drawn for a name no segment has shows no state; its segment is drawn nowhere.
    PCSchemeSegmentNames names;
    const LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i)
        if (const LCPTPIPSegment* seg = segments.GetSegment(i))
            names.m_Names.push_back(seg->GetName());
    const std::string path = PCSchemeBase::SchemeFilePath();
    const auto without = PCSchemeBase::RecordsWithoutSegment(names, path);
    // Keeps the message short: with five such records three are named and the text ends with a
    // count of 2 more.
    constexpr size_t kListed = 3;
    std::string cause;
    for (size_t i = 0; i < without.size() && i < kListed; ++i)
        cause += StrFormat("%sзапись %u: участка \"%s\" нет в таблице участков", cause.empty() ? "" : "; ",
                           static_cast<unsigned>(without[i].first), LCPTPIPLoadReport::ShownName(without[i].second).c_str());
    if (without.size() > kListed)
        cause += StrFormat("; и ещё %u таких записей", static_cast<unsigned>(without.size() - kListed));
    if (!cause.empty())
        LCPTPIPLoadReport::FileProblem(path, cause + ", эти записи не используются");
}

// Gathers unread files, segments without a channel and ports left out into one warning box, so the
// operator answers once. Files and segments also get an archive event each; the ports appear in
// the box alone. With all three lists empty no box is shown.
void CMainFrame::ReportLoadProblems(const LCPTPIPLoadReport& report)
{
    // One time is taken for the whole report, so its archive entries carry the same moment.
    const time_t now = time(nullptr);
    std::string text;
    for (const LCPTPIPLoadReport::File& file : report.GetFiles()) {
        text += "\n\"" + file.path + "\": " + file.cause + ";";
        // "Файл ... прочитан не полностью" once, also where the cause says it itself.
        static const std::string partly = "файл прочитан не полностью";
        // rfind with position 0 tests for a prefix. A cause "файл прочитан не полностью: X" then
        // adds just ": X" to the sentence, and a cause "X" adds ": X" as well, so both read alike.
        const bool says = file.cause.rfind(partly, 0) == 0;
        PostArchiveEvent(0, now, kConfigSource,
                         "Файл \"" + file.path + "\" прочитан не полностью" +
                             (says ? file.cause.substr(partly.size()) : ": " + file.cause));
    }
    // A segment without a channel is not watched: it shows and is archived as undefined.
    std::string unwatched;
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        const LCPTPIPSegment* seg = segments.GetSegment(i);
        if (!seg || seg->GetChanel())
            continue;
        unwatched += "\n" + seg->GetName();
        PostArchiveEvent(0, now, seg->GetName(), kUndefinedState);
    }
    std::string ports;
    for (const std::string& name : report.GetPortsLeftOut())
        ports += (ports.empty() ? "" : ", ") + name;
    if (text.empty() && unwatched.empty() && ports.empty())
        return;
    std::string warning;
    if (!text.empty())
        warning = "Не все файлы конфигурации системы прочитаны:\n" + text;
    // The blank line is put in only where an earlier section stands above it.
    if (!unwatched.empty())
        warning += std::string(warning.empty() ? "" : "\n\n") +
                   "Участки без канала устройства не контролируются (состояние «" + kUndefinedState + "»):" + unwatched;
    if (!ports.empty())
        warning += std::string(warning.empty() ? "" : "\n\n") + "Не опрашиваются порты: " + ports + ".";
    Warn(GetSafeHwnd(), warning);
}

// Also covers a frame whose window was not destroyed through DestroyWindow, so it repeats part of
// that teardown.
CMainFrame::~CMainFrame()
{
    m_pArrivalWatch.reset();
    // Dialogs first (the adjustment, then the table in reverse order), then what they used.
    m_pAdjustDlg.reset();
    // The index is unsigned, so it is tested before it is decremented: with three places the body
    // sees 2, 1, 0 and then stops.
    for (size_t i = kDeviceDlgCount; i-- > 0;)
        m_DeviceDlgs[i].reset();
    DestroyStationLinks();
    // From here on QueueArchiveMsg finds no archive and drops what it is given.
    m_pArchive.reset();
    // After DestroyWindow this second call finds no port record and an empty channel list, so it
    // does nothing. It must still run before the members go, since ports and channels hold
    // pointers to the frame's records.
    UnsubscribeAll();
}

// Each segment of a network type gets a device object of its own, with no bus, and its serial
// number moves there: a segment with serial 17 ends with 0 while its device carries 17.
void CMainFrame::BindRemoteSegments()
{
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        LCPTPIPSegment* seg = segments.GetSegment(i);
        if (!seg)
            continue;
        if (LCPTPIPDevice::IsNetType(seg->GetDeviceType())) {
            auto* device = new LCPTPIPDevice(nullptr, 0, 0, seg->GetSerial(), 4800, seg->GetDeviceType());
            m_RemoteDevices.AddElem(device);
            seg->SetDevice(device);
            // The zero must come after the device was built from the number. A segment that keeps
            // a serial number counts as served by this station.
            seg->SetSerial(0);
        }
    }
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    CMDIFrameWnd::PreCreateWindow(cs);
    // The style is assigned, not added to, so the base class's choice is dropped: the frame has no
    // sizing border and no minimise or maximise box.
    cs.style = WS_CAPTION | WS_SYSMENU | FWS_ADDTOTITLE;
    return TRUE;
}

// Each failure returns -1, which makes the window's creation fail. The bars come before the timers
// and subscriptions, because the messages these bring may write to the panes.
int CMainFrame::OnCreate()
{
    if (CMDIFrameWnd::OnCreate() == -1)
        return -1;
    // The size must be set before the lock below; with the lock already on, WindowProc would add
    // the no-move and no-size flags to this very call.
    SetWindowPos(HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), SWP_SHOWWINDOW);
    m_bPositionLock = true;

    // The order fixes the pane numbers used elsewhere: 0 is the message text, 2 to 4 are the ports
    // that UpdatePortPanes writes, and 5 is the control pane.
    static const UINT kIndicators[] = {ID_SEPARATOR,       ID_INDICATOR_PORTS, ID_INDICATOR_PORT1,
                                       ID_INDICATOR_PORT2, ID_INDICATOR_PORT3, ID_INDICATOR_CONTROL};
    if (!m_wndToolBar.CreateEx(GetMainWindow()) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(GetMainWindow()) || !m_wndStatusBar.SetIndicators(kIndicators, 6))
        return -1;
    SizePortPanes();
    m_wndStatusBar.SetPaneInfo(5, ID_INDICATOR_CONTROL, SBPS_NORMAL, 220);
    ResetStatusText();
    m_wndToolBar.ShowWindow(SW_HIDE);

    SubscribeChanels();
    SubscribePolls();
    StartStationLinks();
    // Indexes 3 and 4 are timers 4 and 5, the output relays and the per-second work. The others do
    // not start here; timer 1, for one, waits for an archive event.
    m_Timers[3].Start();
    m_Timers[4].Start();

    m_PortRec = LCHWNDMessage(GetSafeHwnd(), kMsgConverter, 0);
    // One record serves all the ports, so each port's list holds the address of a frame member
    // until UnsubscribeAll takes it out. The search keeps a port from holding it twice.
    for (DWORD i = 0; i < m_Bus.GetPortCount(); ++i)
        if (LCPTPIPPort* port = m_Bus.GetPort(i); port && port->GetSubscribers().FindElem(&m_PortRec) == kNone)
            port->GetSubscribers().AddElem(&m_PortRec);
    m_UserRec = LCHWNDMessage(GetSafeHwnd(), kMsgCurrentUser, 0);
    m_Modems.StartAll();
    StartArrivalWatch();
    if (m_pAdjustDlg)
        m_pAdjustDlg->CreateHidden(this);
    return 0;
}

// Several segments may share a channel, so the channel's address is looked up first and a channel
// gets one record, hence one message per change. UnsubscribeAll later reads the same address back
// from the record.
void CMainFrame::SubscribeChanels()
{
    LCPTPIPSegments& segments = m_Bus.GetSegments();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        LCPTPIPSegment* seg = segments.GetSegment(i);
        LCPTPIPDeviceChanel* chanel = seg ? seg->GetChanel() : nullptr;
        if (!chanel || m_ChanelSubs.FindByParam(reinterpret_cast<LPARAM>(chanel)) != kNone)
            continue;
        auto* rec = new LCHWNDMessage(GetSafeHwnd(), kMsgChanelState, 0);
        chanel->Subscribe(rec);
        m_ChanelSubs.AddElem(rec);
    }
}

// All polls report to the one m_PollRec, and converters are left out. A poll is queued only for a
// device that has a bus; the remote stations' devices are in another list and are not touched
// here.
void CMainFrame::SubscribePolls()
{
    m_PollRec = LCHWNDMessage(GetSafeHwnd(), kMsgPollDone, 0);
    LCPTPIPDevices& devices = m_Bus.GetDevices();
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        LCPTPIPDevice* device = devices.GetDevice(i);
        if (!device || device->IsType(kConverterType))
            continue;
        LCPTPIPCommand& poll = device->GetStdCommand();
        if (poll.GetSubscribers().FindElem(&m_PollRec) == kNone)
            poll.GetSubscribers().AddElem(&m_PollRec);
        device->AddCommand(&poll);
        if (device->GetBus())
            m_Bus.QueueCommand(device->GetPort(), &poll, 3);
    }
}

void CMainFrame::UnsubscribeAll()
{
    for (DWORD i = 0; i < m_Bus.GetPortCount(); ++i)
        if (LCPTPIPPort* port = m_Bus.GetPort(i)) {
            const DWORD at = port->GetSubscribers().FindElem(&m_PortRec);
            if (at != kNone)
                port->GetSubscribers().DelElem(at, 1);
        }
    // Goes from the end and removes one record per pass, so the loop ends and no index shifts
    // under it. The record leaves the channel's list before it is deleted; otherwise the channel
    // would keep a dangling pointer.
    while (m_ChanelSubs.GetCount() > 0) {
        auto* rec = m_ChanelSubs.GetRecord(m_ChanelSubs.GetCount() - 1);
        if (auto* chanel = reinterpret_cast<LCPTPIPDeviceChanel*>(rec->m_lParam)) {
            const DWORD at = chanel->GetSubscribers().FindElem(rec);
            if (at != kNone)
                chanel->GetSubscribers().DelElem(at, 1);
        }
        rec->m_lParam = 0;
        m_ChanelSubs.DelElem(m_ChanelSubs.GetCount() - 1, 1);
        delete rec;
    }
}

void CMainFrame::OnClose()
{
    // A close already waiting for the ports is not asked for again.
    if (m_bClosePending)
        return;
    // The relay update, the per-second work and the handover go on while the question waits (a
    // siren an alarm switches on must sound): they stop only in PrepareClose.
    CVESKSysApp* app = GetVESKSysApp();
    // The right is checked first, so an operator without it is not asked the question. Without an
    // application object the check is skipped.
    if ((app && !app->CheckRight(2)) ||
        MessageBoxA(GetSafeHwnd(), "Завершить работу системы ?", "Завершение работы", MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
        return;
    CloseConfirmed();
}

void CMainFrame::CloseConfirmed()
{
    SaveUncheckedSegments();
    // False is not a refusal: the window stays while commands or ports finish, and OnBusEvent
    // destroys it later.
    if (PrepareClose())
        DestroyWindow();
}

void CMainFrame::CloseOnStopSignal()
{
    if (m_bClosePending || !GetSafeHwnd())
        return;
    // Stopped from outside (a logout, the service manager): the computer is not switched off.
    m_bStoppedBySignal = true;
    // The flag has to be set before this call, because with nothing to wait for the window is
    // destroyed inside it and OnDestroy reads the flag there.
    CloseConfirmed();
}

void CMainFrame::StopCloseTimers()
{
    m_Timers[3].Stop();
    m_Timers[4].Stop();
    m_Timers[5].Stop();
}

// False leaves m_bClosePending set, and that is what makes OnBusEvent go on with the close. True
// clears it, since the caller then destroys the window at once.
bool CMainFrame::PrepareClose()
{
    if (m_pLinks)
        m_pLinks->PrepareClose();  // the station links close first, writing no events
    // The dialogs' commands leave the queues while the bus still runs; the bus stops after that.
    m_bClosePending = true;
    // While a dialog still has a command queued the bus is not told to stop; m_bDialogsAborting
    // tells OnBusEvent to repeat this step first.
    if (!AbortDialogCommands()) {
        m_bDialogsAborting = true;
        return false;
    }
    m_bDialogsAborting = false;
    if (!m_Bus.BeginShutdown())
        return false;
    // While busy ports stop the relays and the per-second work go on; they end with the window.
    StopCloseTimers();
    m_bClosePending = false;
    return true;
}

// The bus handles the event first, whether or not a close is waiting. A close then moves on by at
// most the stages that are ready: dialogs' commands gone, bus told to stop, ports idle.
LRESULT CMainFrame::OnBusEvent(WPARAM wParam)
{
    const int result = m_Bus.OnPortEvent(wParam);
    if (!m_bClosePending)
        return 1;
    // A close waiting for the dialogs' commands asks again; once they are gone the bus stops.
    if (m_bDialogsAborting) {
        if (!AbortDialogCommands())
            return 1;
        m_bDialogsAborting = false;
        // True means that there is no port to wait for. On false the code falls through to the
        // idle test below, which this same event may already satisfy.
        if (m_Bus.BeginShutdown()) {
            DestroyWindow();
            return 1;
        }
    }
    // Whatever the event (a write failure included), a pending close goes on once no port runs.
    if (m_Bus.IsClosing() && (result == LCPTPIP::kAllIdle || m_Bus.AllPortsIdle()))
        DestroyWindow();  // the frame is gone afterwards
    return 1;
}

// Sources of new work stop first (timers, arrival watch, links, subscriptions), then the dialogs
// and the archive, and the window goes last. Without a handle it returns FALSE, so a repeated call
// does nothing.
BOOL CMainFrame::DestroyWindow()
{
    if (!GetSafeHwnd())
        return FALSE;
    // Every frame timer ends with the window (4 to 6 also when the close was not asked for).
    for (LCWndTimer& timer : m_Timers)
        timer.Stop();
    if (m_pArrivalWatch)
        m_pArrivalWatch->Stop();
    DestroyStationLinks();  // with their timers 2, 3 and those of the connections
    UnsubscribeAll();
    // The dialogs' commands leave the bus before the dialogs and the bus go.
    for (auto& dlg : m_DeviceDlgs)
        if (dlg) {
            dlg->AbortBusCommands();
            dlg->DestroyDialogWindow();
        }
    if (m_pAdjustDlg) {
        m_pAdjustDlg->AbortBusCommands();
        m_pAdjustDlg->DestroyDialogWindow();
    }
    // The archive dialogs let go of the archive (a running filter query ends) before it closes.
    PCArchReleaseArchive();
    if (m_pArchive)
        m_pArchive->Shutdown();
    // This brings WM_DESTROY and with it OnDestroy, which may switch the computer off; the archive
    // therefore has to be shut down before it.
    return CMDIFrameWnd::DestroyWindow();
}

void CMainFrame::OnDestroy()
{
    if (!m_bStoppedBySignal)
        PowerOffIfAsked();
}

// Three conditions must hold: the setting, the exact account name (case counts) and the privilege.
// If one fails the program simply ends.
void CMainFrame::PowerOffIfAsked()
{
    if (!m_Settings.m_bPowerOffOnExit)
        return;
    char name[256] = {};
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size) || std::string(name) != "Работа")
        return;
    // Windows lets a process switch the computer off only with the shutdown privilege enabled in
    // its token, so the request depends on that step. FORCEIFHUNG ends programs that do not
    // respond, while others may still hold the shutdown up.
    if (LCARC::EnableProcessTokenPrivilege(GetCurrentProcess()))
        ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_MAINTENANCE);
}

// The id is offered to each frame timer, and Tick decides whether its work is due. The station
// links and the modems get the same id afterwards, because their timers run on this window too.
void CMainFrame::OnTimer(UINT_PTR id)
{
    for (int i = 0; i < kTimerCount; ++i) {
        if (!m_Timers[i].Tick(id))
            continue;
        switch (i + 1) {
        case 1:
            // Timer 1 works once per start. It stops before the wake-up, so an event queued after
            // that finds it idle and arms it again.
            m_Timers[i].Stop();
            if (m_pArchive)
                m_pArchive->Wake();
            break;
        case 6:
            // Stopped before the handler, so that the time-out acts once and the handler is free
            // to start the timer again.
            m_Timers[i].Stop();
            OnHandoverTimeout();
            break;
        case 7: StepHighlight(); break;
        case 4: m_Bus.SendOutChannels(); break;
        case 5: PerSecondWork(); break;
        default: break;
        }
    }
    if (m_pLinks)
        m_pLinks->OnTimer(id);
    m_Modems.OnTimer(id);
}

void CMainFrame::OnActivateApp(BOOL active, DWORD)
{
    CVESKSysView* view = active ? GetActiveSysView() : nullptr;
    if (!view || !view->GetSafeHwnd())
        return;
    view->m_bDirty = true;
    view->Invalidate(FALSE);
    view->UpdateWindow();
}

// Moves the highlight on while StepBlink returns true. When it returns false, or no scheme is
// active, the timer stops and OnHighlightEnded runs, even without a view.
void CMainFrame::StepHighlight()
{
    CVESKSysView* view = GetActiveSysView();
    PCSchemeBase* scheme = view ? view->GetOwnerScheme() : nullptr;
    if (scheme && scheme->m_SchemeFrame.StepBlink()) {
        // A view with a background or a composed picture is marked dirty before the repaint; one
        // with neither is just invalidated.
        if (!view->GetBackground().IsNull() || !view->GetComposed().IsNull())
            view->m_bDirty = true;
        view->Invalidate(FALSE);
        view->UpdateWindow();
        return;
    }
    GetTimer(7).Stop();
    OnHighlightEnded();
    if (view) {
        view->m_bDirty = true;
        view->Invalidate(FALSE);
    }
}

void CMainFrame::PerSecondWork()
{
    LCPTPIPDevices& devices = m_Bus.GetDevices();
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        LCPTPIPDevice* d = devices.GetDevice(i);
        if (!d)
            continue;
        // exchange reads and clears in one step, so a count added by another thread meanwhile goes
        // into the next second and is not lost: 12 commands give a last value of 12 and a counter
        // of 0. Subscribers are told after all three figures are taken.
        d->m_dwCheckSumErrorsLast = d->m_dwCheckSumErrors.exchange(0);
        d->m_dwCommandsLast = d->m_dwCommands.exchange(0);
        d->m_dwOtherErrorsLast = d->m_dwOtherErrors.exchange(0);
        d->GetSubscribers().Notify();
    }
    m_Bus.ProcessAutoOff();
    if (SCHandover* handover = GetHandover())
        handover->Tick();
    for (DWORD i = 0; i < m_Bus.GetPortCount(); ++i)
        if (LCPTPIPPort* port = m_Bus.GetPort(i))
            port->GrantOpen();
}

void CMainFrame::OnInitMenuPopup(CMenu*, UINT, BOOL sysMenu)
{
    if (sysMenu)
        return;
    CVESKSysApp* app = GetVESKSysApp();
    // The item is enabled only with an application, a rights object and the administrator's right;
    // with any of them lacking it is greyed.
    if (CMenu* first = GetMenu()->GetSubMenu(0))
        first->EnableMenuItem(ID_VIEW_RAS_USERS,
                              MF_BYCOMMAND | (app && app->GetRAS() && app->GetRAS()->HasRight(SCRAS_RIGHT_ADMIN) ? MF_ENABLED : MF_GRAYED));
}

// Notice 0xA00 is an attached converter and gives state 1; 0xB00 and 0xB01 are one detached on
// writing or reading and give state 3. Other notices return 0 with nothing archived or changed.
LRESULT CMainFrame::OnPortConverterEvent(WPARAM notice, LPARAM portText)
{
    const char* text = reinterpret_cast<const char*>(portText);
    const std::string port = text ? text : "";
    DWORD state = 0;
    if (notice == 0xA00) {
        PostArchiveEvent(1, time(nullptr), "№ " + port, "Подключен преобразователь USB-RS485");
        state = 1;
    } else if (notice == 0xB00 || notice == 0xB01) {
        PostArchiveEvent(1, time(nullptr), "№ " + port,
                         std::string("Отключен преобразователь USB-RS485(") + (notice == 0xB00 ? "запись" : "чтение") + ")");
        state = 3;
    } else {
        return 0;
    }
    LCPTPIPDevices& devices = m_Bus.GetDevices();
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        LCPTPIPDevice* d = devices.GetDevice(i);
        // The port is compared as four-digit text: port 3 matches "0003" but not "3", and a null
        // text matches no device.
        if (!d || StrFormat("%04u", static_cast<unsigned>(d->GetPort())) != port)
            continue;
        // The converter's own device shows the new state, while the other devices on that port
        // have their default speed flag cleared, and that only on attachment.
        if (d->IsType(kConverterType))
            d->SetChanelState(LCPTPIPDevice::KindDevice, 0, state);
        else if (state == 1)
            d->SetDefaultSpeed(false);
    }
    return 1;
}

void CMainFrame::ResetStatusText()
{
    m_wndStatusBar.SetPaneText(0, LCLoadString(AFX_IDS_IDLEMESSAGE).c_str());
}

// The figures count frames and errors since the last call, because reading a counter also clears
// it. A pane without a port is set to an empty text.
void CMainFrame::UpdatePortPanes()
{
    for (DWORD i = 0; i < 3; ++i) {
        std::string text;
        if (i < m_Bus.GetPortCount())
            if (LCPTPIPPort* port = m_Bus.GetPort(i))
                text = StrFormat("%s [%lu/%lu]", port->GetPortText().c_str(), static_cast<unsigned long>(port->m_dwFrames.exchange(0)),
                                 static_cast<unsigned long>(port->m_dwErrors.exchange(0)));
        m_wndStatusBar.SetPaneText(2 + static_cast<int>(i), text.c_str());
    }
}

void CMainFrame::PostArchiveEvent(int kind, time_t when, const std::string& source, const std::string& message)
{
    SCArchMsgData msg;
    msg.m_nKind = kind;
    msg.m_Time = static_cast<LONGLONG>(when);
    msg.m_strSegment = source;
    msg.m_strMessage = message;
    QueueArchiveMsg(msg);
}

// The operator's name is filled in here, so it is that of the user current at queueing and not at
// writing. Without an archive the event is dropped.
void CMainFrame::QueueArchiveMsg(SCArchMsgData& msg)
{
    if (!m_pArchive)
        return;
    if (CVESKSysApp* app = GetVESKSysApp(); app && app->GetRAS())
        app->GetRAS()->GetUserDisplayName(msg.m_strUser, app->GetRAS()->m_CurrentUser.m_ID);
    // The timer starts only when it is idle, so a burst of events shares one wake-up and later
    // events do not push it back.
    if (m_pArchive->AddMsgData(msg) && !m_Timers[0].IsRunning())
        m_Timers[0].Start();
}

CVESKSysView* CMainFrame::GetActiveSysView() const
{
    // The cast gives null for no active view as well as for a view of another class, so callers
    // have one case to test.
    return dynamic_cast<CVESKSysView*>(GetActiveView());
}

// Results of the bus, channels, links and modems reach the frame as messages and are passed on
// here; whatever is not named goes to the base class.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgBusEvent: return OnBusEvent(wParam);
    case kMsgPollDone: return OnBusCommandDone(wParam, lParam);
    case kMsgChanelState: return OnSegmentStateChanged(wParam, lParam);
    case kMsgRightRefused:
        if (CVESKSysApp* app = GetVESKSysApp())
            app->CheckRight(static_cast<int>(wParam));  // shows the refusal after the pass
        return 0;
    case kMsgUncheckedError: ShowUncheckedError(); return 0;
    case WM_DEVICECHANGE: return OnDeviceChange(wParam, lParam);
    case kMsgLinkFailed: return 1;
    case kMsgLinkConnect:
        if (m_pLinks)
            m_pLinks->OnConnectRequest(lParam);
        return 1;
    case kMsgModemText:
        m_Modems.OnResult(lParam);
        return 0;
    case kMsgConverter: return OnPortConverterEvent(wParam, lParam);
    case kMsgCurrentUser: return 0;
    case WM_WINDOWPOSCHANGING:
        // With the lock on, a request to move or resize loses that part, while a change of
        // stacking order still goes through.
        if (m_bPositionLock && lParam)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE | SWP_NOSIZE;
        return 0;
    case WM_DESTROY: {
        // The base class handles the message before OnDestroy, so a power-off request comes after
        // its part of the teardown.
        const LRESULT r = CMDIFrameWnd::WindowProc(message, wParam, lParam);
        OnDestroy();
        return r;
    }
    default: return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
}
