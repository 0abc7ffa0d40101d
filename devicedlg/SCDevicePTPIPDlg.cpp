/*
 * Runs a device dialog's commands on the bus and keeps its fields in step with the device. A
 * refresh lets go of the old channel, subscribes to the notices of the new one and queues the
 * state poll. A control change passes through the apply timer, StartWrite and RunCommand, and its
 * result returns as a window message that WindowProc hands to the command's table row. Subscriber
 * lists hold addresses of records the dialog owns, so these must be taken out before it goes. A
 * refresh or close that has to wait is resumed by OnCommandMessage at a dequeue notice.
 */
#include "devicedlg/SCDevicePTPIPDlg.h"

#include "bus/core/LCPTPIP.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "platform/Format.h"
#include "ui/LCScrollBar.h"

IMPLEMENT_DYNAMIC(SCDevicePTPIPDlg, SCDeviceDlg)

namespace {
// Compares addresses, not contents: two records with equal fields are still different
// subscriptions. 0xFFFFFFFF means not listed.
DWORD FindRecord(const LCHWNDMessages& list, const LCHWNDMessage* record)
{
    for (DWORD i = 0; i < list.GetCount(); ++i)
        if (list.GetRecord(i) == record)
            return i;
    return 0xFFFFFFFF;
}

// Does nothing for a record that is not listed, so callers need not know whether it was ever
// added.
void Remove(LCHWNDMessages& list, const LCHWNDMessage* record)
{
    const DWORD i = FindRecord(list, record);
    if (i != 0xFFFFFFFF)
        list.DelElem(i, 1);
}

// Adds the record unless listed; its parameter names the list's owner before the list can tell it.
void Subscribe(LCHWNDMessages& list, LCHWNDMessage& record, const void* owner)
{
    // Detach reads this pointer back to find the list the record sits in, so a record must leave
    // its old owner before it is subscribed to another.
    record.m_lParam = reinterpret_cast<LPARAM>(owner);
    if (FindRecord(list, &record) == 0xFFFFFFFF)
        list.AddElem(&record);
}
}  // namespace

SCDevicePTPIPDlg::SCDevicePTPIPDlg(UINT templateId) : SCDeviceDlg(templateId) { m_Subscriptions.SetQuiet(true); }

// The subscriber lists point at records that are members of this dialog; one left behind would
// dangle once the dialog is freed.
SCDevicePTPIPDlg::~SCDevicePTPIPDlg()
{
    // The concrete dialog's commands are gone by now; only lists of longer-lived objects are left.
    if (m_pStateCommand)
        Remove(m_pStateCommand->GetSubscribers(), &m_StateSubscription);
    for (LCHWNDMessage* r : {&m_DeviceStateSub, &m_ChanelStateSub, &m_StatisticsSub})
        Detach(*r);
}

void SCDevicePTPIPDlg::AddCommand(LCPTPIPCommand& command, UINT message, CommandHandler handler, bool listed)
{
    // The record's address goes into several lists. A deque keeps it valid when later commands are
    // appended, where a vector could move its elements. The window does not exist yet, so
    // RunCommand fills in the handle.
    LCHWNDMessage& record = m_Records.emplace_back(nullptr, message, 0);
    if (listed) {
        // The two lists run in parallel: IsIdle takes command i and record i as a pair, so add and
        // delete in both together.
        m_Commands.AddElem(&command);
        m_Subscriptions.AddElem(&record);
    }
    m_CommandRows.push_back(CommandRow{&command, &record, std::move(handler), listed});
}

SCDevParamRow* SCDevicePTPIPDlg::FindParameter(UINT id) const
{
    for (const auto& row : m_Params)
        if (row->GetId() == id)
            return row.get();
    return nullptr;
}

// The first row with the message wins, so two commands of one dialog need different message
// numbers.
const SCDevicePTPIPDlg::CommandRow* SCDevicePTPIPDlg::FindCommandRow(UINT message) const
{
    for (const CommandRow& row : m_CommandRows)
        if (row.record->m_nMsg == message)
            return &row;
    return nullptr;
}

void SCDevicePTPIPDlg::Detach(LCHWNDMessage& record)
{
    auto* owner = reinterpret_cast<void*>(record.m_lParam);
    if (!owner)
        return;
    // The owner is stored without its type; which record it is decides the cast. The statistics
    // record belongs to a device, the other two to a channel.
    if (&record == &m_StatisticsSub)
        Remove(static_cast<LCPTPIPDevice*>(owner)->GetSubscribers(), &record);
    else
        Remove(static_cast<LCPTPIPDeviceChanel*>(owner)->GetSubscribers(), &record);
    // Zero marks the record as free and turns a second Detach into a no-op.
    record.m_lParam = 0;
}

BOOL SCDevicePTPIPDlg::OnInitDialog()
{
    m_ChanelList.SubclassDlgItem(IdChanel, this);
    for (LCHWNDMessage* r : {&m_DeviceStateSub, &m_ChanelStateSub, &m_StatisticsSub}) {
        r->m_hWnd = m_hWnd;
        r->m_lParam = 0;
    }
    return SCDeviceDlg::OnInitDialog();
}

// A queued command that only this dialog listens to is asked to stop and makes the answer false.
// From any other command the dialog just withdraws its record, so one shared with another listener
// runs on for that listener.
bool SCDevicePTPIPDlg::IsIdle()
{
    bool idle = true;
    for (DWORD i = 0; i < m_Commands.GetCount();) {
        LCPTPIPCommand* command = m_Commands.GetCommand(i);
        LCHWNDMessage* record = m_Subscriptions.GetRecord(i);
        LCHWNDMessages& subscribers = command->GetSubscribers();
        // The state poll is the device's own and runs for the frame too: it is never stopped here.
        if (command != m_pStateCommand && SCDevIsQueued(*command) &&
            subscribers.GetCount() == 1 && subscribers.GetRecord(0) == record) {
            // The record stays subscribed here, because the dequeue notice has to arrive for a
            // pending refresh or close to go on.
            command->RequestAbort();
            idle = false;
            ++i;
            continue;
        }
        Remove(subscribers, record);
        if (command == m_pStateCommand) {
            // The deletion moves the next pair down to index i, so i is not advanced; stepping on
            // would skip a command.
            m_Commands.DelElem(i, 1);
            m_Subscriptions.DelElem(i, 1);
            // With the pointer cleared, SubscribeDeviceState takes the poll command of whatever
            // device the record names next.
            m_pStateCommand = nullptr;
            m_StateSubscription = LCHWNDMessage();
            continue;
        }
        ++i;
    }
    return idle;
}

// Goes by the command table and not by subscribers, so unlisted commands and those with other
// listeners are stopped as well. Meant to be called repeatedly: the first call releases the state
// poll, later ones only ask again and report.
bool SCDevicePTPIPDlg::AbortCommands()
{
    bool done = true;
    for (const CommandRow& row : m_CommandRows) {
        if (!SCDevIsQueued(*row.command))
            continue;
        row.command->RequestAbort();
        done = false;
    }
    if (m_pStateCommand) {
        Remove(m_pStateCommand->GetSubscribers(), &m_StateSubscription);
        const DWORD i = m_Commands.FindPtr(m_pStateCommand);
        if (i < m_Commands.GetCount()) {
            m_Commands.DelElem(i, 1);
            m_Subscriptions.DelElem(i, 1);
        }
        m_pStateCommand = nullptr;
        m_StateSubscription = LCHWNDMessage();
    }
    return done;
}

void SCDevicePTPIPDlg::Refresh()
{
    if (RefreshBound())
        StartCommands();
}

bool SCDevicePTPIPDlg::RefreshBound()
{
    // Also a deferred refresh starts no write of the old channel's values.
    DropAllPending();
    SCDeviceDlg::Refresh();
    // The refresh was put off; OnCommandMessage calls Refresh again when a command leaves the
    // queue.
    if (m_dwPending == PendingRefresh)
        return false;
    LCPTPIPDevice* device = m_Record.device;
    if (!device)
        return false;
    // A record bound to the device itself or to an output is turned to the first input, as the
    // dialog works on inputs only.
    if (m_Record.kind != LCPTPIPDevice::KindInput) {
        m_Record.kind = LCPTPIPDevice::KindInput;
        m_Record.index = -1;
        SelectChannel(0);
    }
    SetItemText(IdSegmentName, m_Record.source.c_str());
    SetItemText(IdDeviceNumber, FormatSerial(device->GetSerial()).c_str());
    const DWORD inputs = device->GetChanelCount(LCPTPIPDevice::KindInput);
    if (m_ChanelList.GetSafeHwnd()) {
        m_ChanelList.ResetContent();
        // Names go in by channel index from 0, so a list position is a channel index. The second
        // bound guards against an override offering more than exists: 8 offered of 4 inputs adds 4
        // names.
        for (DWORD i = 0, offered = OfferedInputs(inputs); i < offered && i < inputs; ++i)
            m_ChanelList.AddString(device->GetChanel(LCPTPIPDevice::KindInput, i)->GetName().c_str());
        m_ChanelList.SetCurSel(m_Record.index);
    }
    for (LCHWNDMessage* r : {&m_DeviceStateSub, &m_ChanelStateSub, &m_StatisticsSub}) {
        // Has to come before Subscribe, which overwrites the owner pointer and would lose the way
        // to the old list.
        Detach(*r);
        r->m_hWnd = m_hWnd;
    }
    // The channel lists announce nothing: the current names are written here.
    if (device->GetChanelCount(LCPTPIPDevice::KindDevice) > 0) {
        LCPTPIPDeviceChanel* state = device->GetChanel(LCPTPIPDevice::KindDevice, 0);
        Subscribe(state->GetSubscribers(), m_DeviceStateSub, state);
        SetItemText(IdDeviceState, state->GetState().c_str());
    } else {
        SetItemText(IdDeviceState, "");
    }
    // An index of -1 or past the last input still leaves device state and statistics live, but the
    // channel state is blank, no poll is queued and the caller starts no commands.
    const bool valid = m_Record.index >= 0 && static_cast<DWORD>(m_Record.index) < inputs;
    if (valid) {
        LCPTPIPDeviceChanel* chanel = device->GetChanel(LCPTPIPDevice::KindInput, static_cast<DWORD>(m_Record.index));
        Subscribe(chanel->GetSubscribers(), m_ChanelStateSub, chanel);
        SetItemText(IdChanelState, chanel->GetState().c_str());
    } else {
        SetItemText(IdChanelState, "");
    }
    Subscribe(device->GetSubscribers(), m_StatisticsSub, device);
    SetItemText(IdAction, "Нет действий");
    SetItemText(IdActionState, "");
    if (!valid)
        return false;
    SubscribeDeviceState();
    return true;
}

std::string SCDevicePTPIPDlg::FormatSerial(DWORD serial) const
{
    // Eight upper-case hex digits with leading zeros: 0x1A2B gives 00001A2B. The cast matches the
    // argument to the format's long.
    return StrFormat("%08lX", static_cast<unsigned long>(serial));
}

// The state poll and the commands' own records stay subscribed; IsIdle withdraws those.
void SCDevicePTPIPDlg::Unbind()
{
    DropAllPending();
    for (LCHWNDMessage* r : {&m_DeviceStateSub, &m_ChanelStateSub, &m_StatisticsSub})
        Detach(*r);
}

void SCDevicePTPIPDlg::OnClose()
{
    // A close that has to wait starts no further write.
    DropAllPending();
    // Commands outside the idle test are stopped with the others; the close waits for them too.
    bool waiting = false;
    for (const CommandRow& row : m_CommandRows)
        if (!row.listed && SCDevIsQueued(*row.command)) {
            row.command->RequestAbort();
            waiting = true;
        }
    if (waiting) {
        // Called for its effect, not its answer: it stops the listed commands now, so that they
        // end alongside the unlisted ones.
        IsIdle();
        m_dwPending = PendingClose;
        return;
    }
    SCDeviceDlg::OnClose();
}

// True when the poll is queued, by this call or already before it. False without a device or bus,
// or when the queue refuses; in the last two cases the subscription remains.
bool SCDevicePTPIPDlg::SubscribeDeviceState()
{
    LCPTPIPDevice* device = m_Record.device;
    if (!device)
        return false;
    if (!m_pStateCommand) {
        m_pStateCommand = &device->GetStdCommand();
        if (m_Commands.FindPtr(m_pStateCommand) >= m_Commands.GetCount()) {
            m_Commands.AddElem(m_pStateCommand);
            m_Subscriptions.AddElem(&m_StateSubscription);
        }
    }
    // Only the contents are replaced. The address stays the same, so a record already listed is
    // still found and not added twice.
    m_StateSubscription = LCHWNDMessage(m_hWnd, MsgStatePoll, 0);
    if (FindRecord(m_pStateCommand->GetSubscribers(), &m_StateSubscription) == 0xFFFFFFFF)
        m_pStateCommand->GetSubscribers().AddElem(&m_StateSubscription);
    // The device's own poll command is bound to it for good; one queued or in flight is left
    // alone, since binding rewrites the frames the port threads are sending.
    if (SCDevIsQueued(*m_pStateCommand))
        return true;
    device->AddCommand(m_pStateCommand);
    LCPTPIP* bus = device->GetBus();
    return bus && bus->QueueCommand(device->GetPort(), m_pStateCommand, PriorityPoll);
}

bool SCDevicePTPIPDlg::RunCommand(LCPTPIPCommand& command, LONG priority, bool quiet)
{
    // A queued command is refused before anything is touched, since binding it again would rewrite
    // frames that may be on their way out.
    LCPTPIPDevice* device = m_Record.device;
    if (!device || SCDevIsQueued(command))
        return false;
    if (!quiet)
        SetItemText(IdAction, command.GetName().c_str());
    // Finds the record that carries the result back. A command missing from the table still runs,
    // but this dialog hears nothing of it.
    for (const CommandRow& row : m_CommandRows) {
        if (row.command != &command)
            continue;
        row.record->m_hWnd = m_hWnd;
        row.record->m_lParam = 0;
        // The record may still be listed from an earlier run.
        if (FindRecord(command.GetSubscribers(), row.record) == 0xFFFFFFFF)
            command.GetSubscribers().AddElem(row.record);
        break;
    }
    device->AddCommand(&command);
    LCPTPIP* bus = device->GetBus();
    const bool queued = bus && bus->QueueCommand(device->GetPort(), &command, priority);
    if (queued && !quiet)
        SetItemText(IdActionState, "Выполняется");
    return queued;
}

bool SCDevicePTPIPDlg::MayChangeDevice() { return m_pHost && m_pHost->CheckRight(SCDeviceDlgHost::kDeviceRight); }

bool SCDevicePTPIPDlg::RunDeviceChange(LCPTPIPCommand& command, LONG priority)
{
    return MayChangeDevice() && RunCommand(command, priority);
}

// Ends in one of three ways: retried later while the previous write is queued, dropped when the
// operator lacks the right, or filled and queued.
void SCDevicePTPIPDlg::StartWrite(SCDevParamRow& row)
{
    if (!row.m_Write.command || !row.m_Write.fill)
        return;
    // A queued command is not touched: the change stays pending and is tried again.
    if (row.IsWriteQueued()) {
        row.RetryLater(1);
        return;
    }
    if (!MayChangeDevice()) {
        // Keeping the change pending would ask for the right again at the next attempt.
        row.DropPending();
        return;
    }
    // Puts value and channel into the command, which is allowed only because the test above found
    // it out of the queue. RunCommand is called directly, as RunDeviceChange would check the right
    // a second time.
    row.m_Write.fill(row.WantedRaw(), GetChanel());
    RunCommand(*row.m_Write.command, PriorityCommand);
}

void SCDevicePTPIPDlg::OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        // Without a written function the wanted value counts as accepted. This precedes the log
        // text, which is made from the row's device value.
        row.SetDeviceRaw(row.m_Write.written ? row.m_Write.written() : row.WantedRaw());
        if (row.m_Write.logText)
            LogAction(row.m_Write.logText(row.DeviceInt()).c_str());
    } else if (code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && IsDeviceLost(command)) {
        // A failure on a live link keeps the last known value; only a lost device makes it
        // unknown.
        row.SetUndefined();
    }
    ShowCommandResult(code, command);
    // Comes last because it may start a refresh, which should find this row already settled.
    OnCommandMessage(code, command);
}

// A read that arrives while a write is waiting may carry the value from before the write and would
// overwrite the operator's change.
void SCDevicePTPIPDlg::TakeReadValue(SCDevParamRow& row, int raw)
{
    if (!row.IsWriteQueued())
        row.SetDeviceRaw(raw);
}

void SCDevicePTPIPDlg::SetAllUndefined()
{
    for (const auto& row : m_Params)
        row->SetUndefined();
}

void SCDevicePTPIPDlg::DropAllPending()
{
    for (const auto& row : m_Params)
        row->DropPending();
}

// A missing command or device counts as lost, so callers may pass null.
bool SCDevicePTPIPDlg::IsDeviceLost(LCPTPIPCommand* command) const
{
    return !command || !command->GetDevice() || command->GetDevice()->IsLinkDown();
}

// The result number follows in brackets where the text alone does not tell the cause: aborted with
// result 7 reads "Прервано (7)". A send error with result 0 has its own text, as have the checksum
// and timeout results of a receive error.
std::string SCDevicePTPIPDlg::CommandResultText(WPARAM code, DWORD result)
{
    const auto withResult = [result](const char* text) {
        return StrFormat("%s (%lu)", text, static_cast<unsigned long>(result));
    };
    switch (code) {
    case LCPTPIPCommand::CodeDone: return "Выполнено";
    case LCPTPIPCommand::CodeAborted: return withResult("Прервано");
    case LCPTPIPCommand::CodeSendError: return result ? withResult("Ошибка при передаче") : "Ошибка записи в порт";
    case LCPTPIPCommand::CodeReceiveError:
        if (result == LCPTPIPCommand::ResultCheckSum)
            return "Ошибка контроля данных";
        if (result == LCPTPIPCommand::ResultTimeout)
            return "Отсутствие приёма";
        return withResult("Ошибка при приёме");
    case LCPTPIPCommand::CodeUndefined: return "Неопределено";
    default: return {};
    }
}

void SCDevicePTPIPDlg::ShowCommandResult(WPARAM code, LCPTPIPCommand* command)
{
    // Queue notices have no text of their own; letting them through would blank the outcome shown
    // just before the command left the queue.
    if (!command || code == LCPTPIPCommand::CodeQueued || code == LCPTPIPCommand::CodeDequeued)
        return;
    SetItemText(IdAction, command->GetName().c_str());
    SetItemText(IdActionState, CommandResultText(code, command->GetResult()).c_str());
}

void SCDevicePTPIPDlg::OnCommandMessage(WPARAM code, LCPTPIPCommand* /*command*/)
{
    if (code != LCPTPIPCommand::CodeDequeued)
        return;
    // The close is posted, not run here, so the window is not closed from inside its own message
    // handler.
    if (m_dwPending == PendingRefresh)
        Refresh();
    else if (m_dwPending == PendingClose && m_bCreated)
        PostCloseRequest();
}

void SCDevicePTPIPDlg::OnDeviceStateMessage(WPARAM code, LCPTPIPCommand* command)
{
    // A message from a poll command that is no longer bound, say of the previous device, must not
    // reach the state hooks; it still counts as a queue notice below.
    const bool bound = command && command == m_pStateCommand;
    if (code == LCPTPIPCommand::CodeDone && bound)
        OnDeviceStateOK(command);
    else if (code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && bound &&
             IsDeviceLost(command))
        OnDeviceStateLost(command);
    OnCommandMessage(code, command);
}

void SCDevicePTPIPDlg::OnDeviceStateChanged(WPARAM code, LPARAM chanel)
{
    if (!(code & 2) && chanel)
        SetItemText(IdDeviceState, reinterpret_cast<LCPTPIPDeviceChanel*>(chanel)->GetState().c_str());
}

void SCDevicePTPIPDlg::OnChannelStateChanged(WPARAM code, LPARAM chanel)
{
    if (!(code & 2) && chanel)
        SetItemText(IdChanelState, reinterpret_cast<LCPTPIPDeviceChanel*>(chanel)->GetState().c_str());
}

void SCDevicePTPIPDlg::OnDeviceStatistics(WPARAM code, LPARAM object)
{
    if ((code & 2) || !object)
        return;
    const auto* device = reinterpret_cast<const LCPTPIPDevice*>(object);
    SetItemText(IdCommandsPerSec, StrFormat("%u", static_cast<unsigned>(device->m_dwCommandsLast.load())).c_str());
    // Checksum and other errors are shown as one sum: 2 and 1 give 3. The counters are loaded one
    // by one, not as a single snapshot.
    SetItemText(IdErrorsPerSec, StrFormat("%u", static_cast<unsigned>(device->m_dwCheckSumErrorsLast.load() +
                                                                      device->m_dwOtherErrorsLast.load()))
                                    .c_str());
}

void SCDevicePTPIPDlg::OnChannelSelChange()
{
    // The position serves directly as the channel index, as RefreshBound fills the list in index
    // order; it is negative when nothing is selected.
    const int sel = m_ChanelList.GetCurSel();
    if (sel < 0)
        return;
    if (SelectChannel(sel))
        Refresh();
}

LRESULT SCDevicePTPIPDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MsgDeviceState: OnDeviceStateChanged(wParam, lParam); return 0;
    case MsgChanelState: OnChannelStateChanged(wParam, lParam); return 0;
    case MsgStatistics: OnDeviceStatistics(wParam, lParam); return 0;
    case MsgStatePoll: OnDeviceStateMessage(wParam, reinterpret_cast<LCPTPIPCommand*>(lParam)); return 0;
    case WM_TIMER:
        for (const auto& row : m_Params)
            if (row->OnApplyTimer(wParam))
                StartWrite(*row);
        // The timer goes on to the base class even if a row has used it.
        break;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (id == IdChanel) {
            if (code == CBN_SELCHANGE)
                OnChannelSelChange();
            return 0;
        }
        // Rows are asked in the order they were added and the first to take the notice ends the
        // search; one that none takes goes to the base class.
        for (const auto& row : m_Params)
            if (row->RouteCommand(id, code))
                return 0;
        break;
    }
    case WM_HSCROLL:
        // Each row gets the scroll code and the bar's handle, and none can end the loop.
        for (const auto& row : m_Params)
            row->OnHScroll(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    default:
        // Completion messages must lie from 0x2404 up to, but not including, WM_APP; a command
        // registered outside that range would never reach its handler.
        if (message >= MsgFirstCommand && message < WM_APP) {
            if (const CommandRow* row = FindCommandRow(message)) {
                auto* command = reinterpret_cast<LCPTPIPCommand*>(lParam);
                // A handler replaces both default calls. It has to call OnCommandMessage itself,
                // as OnWriteResult does, or a waiting refresh or close is not resumed by this
                // command.
                if (row->handler) {
                    row->handler(wParam, command);
                } else {
                    ShowCommandResult(wParam, command);
                    OnCommandMessage(wParam, command);
                }
                return 0;
            }
        }
        break;
    }
    return SCDeviceDlg::WindowProc(message, wParam, lParam);
}
