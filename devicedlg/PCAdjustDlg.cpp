/*
 * Runs the automatic sensitivity adjustment of two detector types and the dialog that edits its
 * table. A poll tick starts a cycle: PollNextDevice reads one device at a time, OnReadDone
 * compares the channel levels with the table and queues the differences, and after the last device
 * the write timer sends the queue one command at a time. Timer ticks and bus completions arrive
 * through WindowProc, so the engine needs the window even while it is hidden. The list, the edits
 * and the engine share m_Table. Once AbortCommands sets m_bStopping, late messages start no new
 * command.
 */
#include "devicedlg/PCAdjustDlg.h"

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPSegment.h"
#include "devicedlg/SCDevParamRow.h"
#include "foundation/LCAppData.h"
#include "foundation/LCFileCause.h"
#include "foundation/LCFileName.h"
#include "platform/AppPath.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "resources/VeskResources.h"
#include "ui/DlgTemplate.h"

IMPLEMENT_DYNAMIC(PCAdjustDlg, CDialogEx)

namespace {

constexpr const char* kQX21 = "Тесморин-М QX21";
constexpr const char* kQX22 = "Тесморин-М QX22";
constexpr DWORD kNone = 0xFFFFFFFF;
constexpr LONG kInput = 1;
constexpr UINT kBoxStyle = MB_TASKMODAL | MB_TOPMOST;

void RegisterTemplate143()
{
    DlgTemplate t;
    t.id = PCAdjustDlg::IDD;
    t.caption = PCAdjustDlg::kCaption;
    t.cx = 280;
    t.cy = 320;
    auto add = [&](DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0) {
        t.items.push_back(DlgItem{kind, id, text, x, y, cx, cy, style});
    };
    add(DlgCtl::Static, 0, "Температура:                      T<-5 °C       -5 °C<T<5 °C        5 °C<T", 7, 7, 266, 8);
    add(DlgCtl::ListView, PCAdjustDlg::IdList, "", 7, 18, 266, 260);
    add(DlgCtl::Static, 0, "Чувствительность:", 7, 286, 80, 8);
    add(DlgCtl::Edit, PCAdjustDlg::IdL1, "", 104, 284, 30, 12, ES_CENTER);
    add(DlgCtl::Edit, PCAdjustDlg::IdL2, "", 150, 284, 30, 12, ES_CENTER);
    add(DlgCtl::Edit, PCAdjustDlg::IdL3, "", 196, 284, 30, 12, ES_CENTER);
    add(DlgCtl::PushButton, PCAdjustDlg::IdChange, "Изменить", 160, 301, 55, 14);
    add(DlgCtl::PushButton, IDOK, "Закрыть", 218, 301, 55, 14);
    RegisterDlgTemplate(t);
}

void Unsubscribe(LCHWNDMessages& list, LCHWNDMessage& record)
{
    const DWORD i = list.FindElem(&record);
    if (i != kNone)
        list.DelElem(i, 1);
}

// Keeps one entry per record: Unsubscribe deletes a single match, so a duplicate would stay in the
// list after OnDestroy.
void Subscribe(LCHWNDMessages& list, LCHWNDMessage& record)
{
    if (list.FindElem(&record) == kNone)
        list.AddElem(&record);
}

// A decimal number (the edits take two digits; a longer one is clamped when stored); false for an
// empty or any other text.
bool ParseLevel(const std::string& text, unsigned& level)
{
    // The length limit keeps the value at 999 or below, so the arithmetic below can't overflow.
    // "07" gives 0, then 0 * 10 + 7 = 7. After a false return level may hold a partial number and
    // must not be used.
    if (text.empty() || text.size() > 3)
        return false;
    level = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        level = level * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

}  // namespace

PCAdjustDlg::PCAdjustDlg() : CDialogEx(IDD)
{
    // The template has to be registered before CreateHidden calls Create with the same IDD.
    RegisterTemplate143();
    m_PollTimer.Configure(this, TimerPoll, kPollPeriod, 1);
    m_WriteTimer.Configure(this, TimerWrite, kWritePeriod, 1);
}

PCAdjustDlg::~PCAdjustDlg()
{
    // Destroying the window here, while the object is still a PCAdjustDlg, lets its own OnDestroy
    // run and unsubscribe the commands; in a base destructor the override would no longer be
    // reached.
    if (GetSafeHwnd())
        DestroyWindow();
}

std::string PCAdjustDlg::TablePath()
{
    std::string folder;
    if (!AppGetModuleFolder(folder))
        folder.clear();
    LCFileName name;
    name.SetFromResource(folder, IDS_PATH_ADJUST);
    name.Normalize();
    return name.m_strPath;
}

bool PCAdjustDlg::CreateHidden(CWndWidget* parent)
{
    if (GetSafeHwnd())
        return true;
    // Reached just when a new window is about to be made. If one already exists after
    // AbortCommands, the early return leaves m_bStopping set and the engine stays stopped.
    m_bStopping = false;
    return Create(IDD, parent) != FALSE;
}

bool PCAdjustDlg::ShowSettings()
{
    if (!GetSafeHwnd() || !m_pHost || !m_pHost->CheckRight(SCDeviceDlgHost::kDeviceRight))
        return false;
    ShowWindow(SW_SHOW);
    return true;
}

bool PCAdjustDlg::AbortCommands()
{
    // Set before anything else, so completions and messages still on their way find the engine
    // stopped. The result is false if a command was still queued when asked to abort; a repeated
    // call returns true once both have left the bus queue.
    m_bStopping = true;
    m_PollTimer.Stop();
    m_WriteTimer.Stop();
    m_Queue.clear();
    bool done = true;
    for (LCPTPIPCommand* command : {static_cast<LCPTPIPCommand*>(&m_Read), static_cast<LCPTPIPCommand*>(&m_Write)})
        if (SCDevIsQueued(*command)) {
            command->RequestAbort();
            done = false;
        }
    return done;
}

BOOL PCAdjustDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // Centred over the frame, 100 pixels below the screen's top.
    RECT own{};
    GetWindowRect(&own);
    int x = own.left;
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) {
        RECT frame{};
        m_pParentWnd->GetWindowRect(&frame);
        // A frame from 0 to 1000 and a dialog 400 wide give x = 0 + (1000 - 400) / 2 = 300.
        // Without a parent window x stays where the dialog was created.
        x = frame.left + ((frame.right - frame.left) - (own.right - own.left)) / 2;
    }
    SetWindowPos(HWND_TOP, x, 100, 0, 0, SWP_NOSIZE);

    LoadTable();
    m_List.SubclassDlgItem(IdList, this);
    m_List.ModifyListStyle(0, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
    m_List.InternalInit();
    m_List.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    m_List.SetData(&m_Table);
    const int widths[] = {155, 80, 80, 80};
    for (DWORD f = 0; f < 4; ++f)
        m_List.AddCol(nullptr, 1, f, LVCFMT_CENTER, widths[f], false);
    m_List.SetStateField("Enable");
    m_List.m_nSelMsg = MsgSelection;
    m_List.SelectItem(0, true);
    m_List.Refresh(true);

    const UINT ids[] = {IdL1, IdL2, IdL3};
    for (int i = 0; i < 3; ++i) {
        m_Edits[i].SubclassDlgItem(ids[i], this);
        m_Edits[i].SetAllowedChars("0123456789");
        m_Edits[i].SetLimitText(2);
    }
    // Row 0 was selected before the edits were attached, and OnSelectionChanged skips edits
    // without a window, so it has to run again here to fill them.
    OnSelectionChanged();

    // From here the bus reports to this window: the completion code comes in wParam and the
    // command in lParam. The poll timer starts last, after the table, the controls and both
    // subscriptions are ready.
    m_ReadSub = LCHWNDMessage(GetSafeHwnd(), MsgRead, 0);
    m_WriteSub = LCHWNDMessage(GetSafeHwnd(), MsgWrite, 0);
    Subscribe(m_Read.GetSubscribers(), m_ReadSub);
    Subscribe(m_Write.GetSubscribers(), m_WriteSub);
    m_PollTimer.Start();
    return TRUE;
}

void PCAdjustDlg::OnDestroy()
{
    m_PollTimer.Stop();
    m_WriteTimer.Stop();
    // The records hold this window's handle, so they are taken out of both subscriber lists while
    // the window still exists.
    Unsubscribe(m_Read.GetSubscribers(), m_ReadSub);
    Unsubscribe(m_Write.GetSubscribers(), m_WriteSub);
    // A command that is no longer queued leaves the device it was last bound to.
    for (LCPTPIPCommand* command : {static_cast<LCPTPIPCommand*>(&m_Read), static_cast<LCPTPIPCommand*>(&m_Write)})
        if (!SCDevIsQueued(*command))
            if (LCPTPIPDevice* device = command->GetDevice())
                device->RemoveCommand(command);
    m_List.UnSetData();
    m_Queue.clear();
    m_nSelected = -1;
    CDialogEx::OnDestroy();
}

LRESULT PCAdjustDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        OnShow(wParam != 0);
        break;
    case WM_TIMER:
        if (wParam == TimerPoll) {
            // A tick and a dequeued read post the same message, which makes MsgPollNext the single
            // way into PollNextDevice.
            if (m_PollTimer.Tick(wParam))
                ::PostMessage(GetSafeHwnd(), MsgPollNext, 0, 0);
            return 0;
        }
        if (wParam == TimerWrite) {
            OnWriteTimer();
            return 0;
        }
        break;
    case MsgRead:
        OnReadDone(wParam, reinterpret_cast<LCPTPIPCommand*>(lParam));
        return 0;
    case MsgWrite:
        OnWriteDone(wParam, reinterpret_cast<LCPTPIPCommand*>(lParam));
        return 0;
    case MsgSelection:
        if (reinterpret_cast<LCDBTableCtrl*>(lParam) == &m_List && GetSafeHwnd())
            OnSelectionChanged();
        return 0;
    case MsgPollNext:
        PollNextDevice();
        return 0;
    case MsgLoadWarning:
        if (!m_strWarning.empty()) {
            // The text is taken out before the box opens, because its modal loop goes on
            // dispatching messages: a second MsgLoadWarning then finds an empty string and opens
            // no second box.
            const std::string text = std::move(m_strWarning);
            m_strWarning.clear();
            MessageBoxA(GetSafeHwnd(), text.c_str(), kCaption, MB_OK | MB_ICONWARNING | kBoxStyle);
        }
        return 0;
    default:
        break;
    }
    return CDialogEx::WindowProc(message, wParam, lParam);
}

BOOL PCAdjustDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IdChange) {
        StoreEdits();
        return TRUE;
    }
    return CDialogEx::OnCommand(wParam, lParam);
}

void PCAdjustDlg::OnShow(bool shown)
{
    if (shown) {
        // No new cycle while the settings are on screen.
        m_PollTimer.Stop();
        m_List.SelectAllItems(false);
        m_List.SelectItem(0, true);
        m_List.SetFocus();
        m_List.Refresh(true);
    } else if (!m_bStopping) {
        // Hiding the dialog resumes polling, except after AbortCommands, where a restarted timer
        // would begin a new cycle.
        m_PollTimer.Start();
    }
}

// ---------------------------------------------------------------- the table

bool PCAdjustDlg::LoadTable()
{
    const std::string path = TablePath();
    std::string error;
    const int rc = m_Table.Load(path, error);
    if (rc != LCAPPDATA_OK) {
        // Any failed load falls back to default rows. A file that doesn't exist ends there
        // quietly; other failures also go to the archive and the operator. The warning is posted,
        // not shown at once, since OnInitDialog calls this method before the dialog is complete.
        BuildDefaultTable();
        if (rc != LCAPPDATA_NOT_FOUND) {
            // A damaged table adjusts nothing until the operator enables the rows again; a folder in
            // its place is told as one.
            const bool folder = LCFileCause::IsFolder(path);
            const std::string what = folder ? std::string("не загружен: ") + LCFileCause::kFolder : "повреждён";
            if (m_pHost) {
                SCDevSegmentRecord r;
                r.owner = GetSafeHwnd();
                r.time = m_pHost->Now();
                r.source = "Настройка чувствительности";
                r.message = "Файл настроек автоматической регулировки " + what + "; автоматическая регулировка отключена";
                m_pHost->PostArchiveEvent(r, 0);
            }
            m_strWarning = StrFormat("Файл настроек автоматической регулировки чувствительности\n\"%s\"\n"
                                     "%s\n\nИспользуются настройки по умолчанию, "
                                     "автоматическая регулировка отключена для всех участков.",
                                     LCFileName::ForDisplay(path).c_str(),
                                     folder ? (what + ".").c_str() : ("повреждён и не загружен.\n\n" + error).c_str());
            if (GetSafeHwnd())
                ::PostMessage(GetSafeHwnd(), MsgLoadWarning, 0, 0);
        }
    }
    if (m_List.GetSafeHwnd())
        m_List.Refresh(true);
    return rc == LCAPPDATA_OK;
}

bool PCAdjustDlg::SaveTable()
{
    std::string error;
    if (m_Table.Save(TablePath(), error))
        return true;
    Warn(StrFormat("Настройки автоматической регулировки не сохранены.\n\n%s", error.c_str()).c_str());
    return false;
}

void PCAdjustDlg::BuildDefaultTable()
{
    m_Table.DelAllRecords();
    if (!m_pBus)
        return;
    LCPTPIPDevices& devices = m_pBus->GetDevices();
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        LCPTPIPDevice* device = devices.GetDevice(i);
        if (!device || !IsAdjusted(*device))
            continue;
        // Both input channels are tried, and one without a segment gets no row, so a device adds
        // zero to two rows.
        for (LONG k = 0; k < 2; ++k)
            if (const char* name = InputSegment(device, k))
                m_Table.AddSegmentRow(name);
    }
}

void PCAdjustDlg::OnSelectionChanged()
{
    const int count = m_List.m_nSelCount;
    const int row = m_List.GetFirstSelectedItem();
    const bool one = count == 1 && row >= 0 && static_cast<DWORD>(row) < m_Table.m_nRecords;
    m_nSelected = one ? row : -1;
    if (CWndWidget* button = GetDlgItem(IdChange))
        button->EnableWindow(one ? TRUE : FALSE);
    for (int i = 0; i < 3; ++i) {
        if (!m_Edits[i].GetSafeHwnd())
            continue;
        const DWORD r = static_cast<DWORD>(row);
        // With nothing selected row is -1 and r becomes 0xFFFFFFFF, so the test of "one" must come
        // before any table access.
        const BYTE level = !one ? 0 : i == 0 ? m_Table.GetL1(r) : i == 1 ? m_Table.GetL2(r) : m_Table.GetL3(r);
        m_Edits[i].SetWindowText(one ? StrFormat("%u", static_cast<unsigned>(level)).c_str() : "");
    }
}

void PCAdjustDlg::StoreEdits()
{
    if (m_nSelected < 0 || static_cast<DWORD>(m_nSelected) >= m_Table.m_nRecords)
        return;
    unsigned levels[3];
    // All three edits are parsed before SetLevels runs, so a bad third value leaves the row as it
    // was. The change goes to m_Table in memory, where the engine also reads; the file is written
    // when AskClose saves.
    for (int i = 0; i < 3; ++i)
        if (!ParseLevel(m_Edits[i].GetWindowText(), levels[i])) {
            Warn("Укажите чувствительность для каждого из трёх диапазонов температуры (число от 0 до 99).");
            m_Edits[i].SetFocus();
            return;
        }
    m_Table.SetLevels(static_cast<DWORD>(m_nSelected), levels[0], levels[1], levels[2]);
    m_List.Refresh(true);
}

void PCAdjustDlg::AskClose()
{
    const int answer = MessageBoxA(GetSafeHwnd(), "Сохранить сделанные изменения?", "Сохранение изменений",
                                   MB_YESNOCANCEL | MB_ICONQUESTION | kBoxStyle);
    if (answer == IDYES) {
        // Saving is a device setting like any other; a refusal or a failed save keeps the edits.
        if (!m_pHost || !m_pHost->CheckRight(SCDeviceDlgHost::kDeviceRight) || !SaveTable())
            return;
        LoadTable();
    } else if (answer == IDNO) {
        // Reloading replaces the edits held in m_Table with the file's contents. If the file can't
        // be loaded, the default rows take their place.
        LoadTable();
    } else {
        return;
    }
    ShowWindow(SW_HIDE);
}

void PCAdjustDlg::Warn(const char* text)
{
    MessageBoxA(GetSafeHwnd(), text, kCaption, MB_OK | MB_ICONWARNING | kBoxStyle);
}

// ---------------------------------------------------------------- the engine

bool PCAdjustDlg::IsAdjusted(const LCPTPIPDevice& device)
{
    return device.IsType(kQX21) || device.IsType(kQX22);
}

const char* PCAdjustDlg::InputSegment(LCPTPIPDevice* device, LONG k)
{
    if (!m_pHost || !m_pBus)
        return nullptr;
    const std::vector<DWORD> found = m_pHost->FindChannelSegments(device, kInput, k);
    LCPTPIPSegments& segments = m_pBus->GetSegments();
    // If several segments are bound to the channel, the first one found decides the row. An empty
    // result or an index beyond the segment list gives null.
    const LCPTPIPSegment* seg = found.empty() || found.front() >= segments.GetCount() ? nullptr : segments.GetSegment(found.front());
    return seg ? seg->GetName().c_str() : nullptr;
}

bool PCAdjustDlg::Start(LCPTPIPCommand& command, LCPTPIPDevice* device)
{
    // The command is bound to the device before it is queued, and the binding is undone on
    // refusal. Callers must make sure the command isn't queued already, as binding would move it
    // to another device.
    device->AddCommand(&command);
    bool queued = false;
    if (LCPTPIP* bus = device->GetBus()) {
        // A CodeDequeued that arrives during QueueCommand is ignored by the completion handlers.
        // The caller already acts on the false result, and reacting twice would advance the cycle
        // or re-arm the write timer a second time.
        m_bQueueing = true;
        queued = bus->QueueCommand(device->GetPort(), &command, 2);
        m_bQueueing = false;
    }
    if (!queued)
        device->RemoveCommand(&command);
    return queued;
}

void PCAdjustDlg::PollNextDevice()
{
    // A cycle under way goes on from its read's completion; a tick never re-binds that read.
    if (m_bStopping || !m_pBus || SCDevIsQueued(m_Read))
        return;
    LCPTPIPDevices& devices = m_pBus->GetDevices();
    while (m_nCursor < devices.GetCount()) {
        // The cursor moves on before the checks, so a skipped or refused device isn't tried again
        // in this cycle. With device 1 of 0..2 offline, reading 0 leaves the cursor at 1, and the
        // next call skips 1 and reads 2.
        LCPTPIPDevice* device = devices.GetDevice(m_nCursor++);
        if (!device || !IsAdjusted(*device) || device->IsLinkDown())
            continue;
        // A refused read goes straight on to the next detector.
        if (Start(m_Read, device))
            return;
    }
    // The cycle's writes begin 500 ms later.
    m_nCursor = 0;
    // Started even if no level differed; OnWriteTimer then finds an empty queue and just stops the
    // timer.
    m_WriteTimer.Start();
}

void PCAdjustDlg::OnReadDone(WPARAM code, LCPTPIPCommand* command)
{
    if (command != &m_Read)
        return;
    if (code == LCPTPIPCommand::CodeDequeued) {
        // Leaving the bus queue, not CodeDone, moves the cycle on, so a read that brought no
        // result doesn't hold up the remaining devices.
        if (!m_bQueueing)
            ::PostMessage(GetSafeHwnd(), MsgPollNext, 0, 0);
        return;
    }
    LCPTPIPDevice* device = m_Read.GetDevice();
    if (code != LCPTPIPCommand::CodeDone || !device || m_bStopping)
        return;
    const int t = m_Read.GetTemperature();
    for (LONG k = 0; k < 2; ++k) {
        const LONG row = m_Table.FindEnabledRow(InputSegment(device, k));
        BYTE level = 0;
        if (row < 0 || !m_Table.ChooseLevel(static_cast<DWORD>(row), t, level))
            continue;
        // A write is queued just for a difference: a chosen level of 20 against a read 20 sends
        // nothing, against a read 15 it queues 20 for channel k.
        if (level != m_Read.GetLevel(k))
            Enqueue({device, static_cast<BYTE>(k), level});
    }
}

void PCAdjustDlg::Enqueue(const LevelWrite& write)
{
    // One entry per channel: a later cycle's level replaces a level still waiting.
    for (LevelWrite& w : m_Queue)
        if (w.device == write.device && w.chanel == write.chanel) {
            // The entry keeps its place in the queue: a waiting 20 becomes 25 without moving back.
            // A write already taken into m_InHand is no longer in the queue, so a new level for
            // its channel is appended.
            w.level = write.level;
            return;
        }
    m_Queue.push_back(write);
}

void PCAdjustDlg::OnWriteTimer()
{
    // Makes the timer one-shot. It is started again by a refused write, by a write leaving the bus
    // queue or by the end of the next read cycle.
    m_WriteTimer.Stop();
    // A write still on the bus re-arms the timer when it leaves the queue.
    if (m_bStopping || m_Queue.empty() || SCDevIsQueued(m_Write))
        return;
    // The copy outlives the queue entry, because OnWriteDone needs its device and channel for the
    // archive record.
    m_InHand = m_Queue.front();
    m_Queue.pop_front();
    m_Write.SetLevel(m_InHand.level, m_InHand.chanel);
    // A refused write is dropped; the next one follows 500 ms later.
    if (!Start(m_Write, m_InHand.device))
        m_WriteTimer.Start();
}

void PCAdjustDlg::OnWriteDone(WPARAM code, LCPTPIPCommand* command)
{
    if (command != &m_Write)
        return;
    if (code == LCPTPIPCommand::CodeDequeued) {
        // Re-arming after each write spaces out the rest of the queue; the m_bStopping test keeps
        // an aborted write from restarting the timer that AbortCommands stopped.
        if (!m_bQueueing && !m_bStopping)
            m_WriteTimer.Start();
        return;
    }
    if (code != LCPTPIPCommand::CodeDone || !m_pHost || !m_InHand.device)
        return;
    const std::vector<DWORD> segments = m_pHost->FindChannelSegments(m_InHand.device, kInput, m_InHand.chanel);
    SCDevSegmentRecord r;
    if (!segments.empty())
        m_pHost->FillSegmentRecord(segments.front(), r);
    // Set after FillSegmentRecord so that these values stand whatever it filled in. Without a
    // bound segment the event is still archived, identified by device and channel.
    r.device = m_InHand.device;
    r.kind = kInput;
    r.index = m_InHand.chanel;
    r.time = m_pHost->Now();
    r.message = StrFormat("авторегулировка (L=%u)", static_cast<unsigned>(m_Write.GetWrittenLevel()));
    m_pHost->PostArchiveEvent(r, 0);
}
