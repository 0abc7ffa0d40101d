/*
 * Carries a command from binding to result: SetDevice writes the address into request byte 0,
 * Start adds the line byte and checksum and hands the command to the port, and the frame steps
 * walk the list from the current frame. The On... hooks tell subscribers through Notify, while
 * AccountResult counts the outcome on the device. Bind the device before Start, or the requests
 * carry no address from it.
 */
#include "bus/core/LCPTPIPCommand.h"

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPort.h"

// ---------------------------------------------------------------- LCPTPIPCommand

LCPTPIPCommand::LCPTPIPCommand(DWORD frames) : LCPPtr(1)
{
    if (frames)
        SetCapacity(frames);
    m_Subscribers.SetQuiet(true);
}

LCPTPIPCommand::~LCPTPIPCommand() = default;

std::string LCPTPIPCommand::GetName() const { return std::string(); }

void LCPTPIPCommand::OnFrameSent() {}

// Every result counts as one command and a failed one also as one error: 23 raises the checksum
// errors, 258 the other errors.
DWORD LCPTPIPCommand::AccountResult()
{
    const DWORD result = GetResult();
    // A command queued without a device has nothing to count on.
    if (m_pDevice) {
        ++m_pDevice->m_dwCommands;
        if (result == ResultCheckSum)
            ++m_pDevice->m_dwCheckSumErrors;
        else if (result != ResultOk)
            ++m_pDevice->m_dwOtherErrors;
    }
    return result;
}

void LCPTPIPCommand::OnReplyReceived() {}

bool LCPTPIPCommand::Notify(DWORD code)
{
    return m_Subscribers.NotifyCommand(code, reinterpret_cast<LPARAM>(this));
}

bool LCPTPIPCommand::OnUndefined() { return Notify(CodeUndefined); }

// The subscribers' answer is dropped here, unlike in the abort and error hooks, which return it.
bool LCPTPIPCommand::OnReply()
{
    Notify(CodeDone);
    return false;
}

bool LCPTPIPCommand::OnAbort() { return Notify(CodeAborted); }
bool LCPTPIPCommand::OnSendError() { return Notify(CodeSendError); }
bool LCPTPIPCommand::OnReceiveError() { return Notify(CodeReceiveError); }
void LCPTPIPCommand::OnQueued() { Notify(CodeQueued); }
void LCPTPIPCommand::OnDequeued() { Notify(CodeDequeued); }

void LCPTPIPCommand::SetDevice(LCPTPIPDevice* device)
{
    m_pDevice = device;
    const BYTE address = device ? device->GetAddress() : 0;
    for (DWORD i = 0; i < GetFrameCount(); ++i) {
        if (LCPTPIPFrame* frame = GetFrame(i)) {
            frame->GetRequestPacket()[0] = address;
            frame->SetDevice(device);
        }
    }
}

// With no current frame the walk starts at frame 0; after the last frame, or when the current one
// is not listed, the result is null. Writing i + 1 < n keeps an empty list from wrapping the
// unsigned count.
LCPTPIPFrame* LCPTPIPCommand::GetNextFrame() const
{
    const DWORD n = GetFrameCount();
    if (!m_pCurrentFrame)
        return n ? GetFrame(0) : nullptr;
    for (DWORD i = 0; i + 1 < n; ++i)
        if (GetFrame(i) == m_pCurrentFrame)
            return GetFrame(i + 1);
    return nullptr;
}

LCPTPIPFrame* LCPTPIPCommand::GetPrevFrame() const
{
    const DWORD n = GetFrameCount();
    if (!m_pCurrentFrame)
        return n ? GetFrame(n - 1) : nullptr;
    for (DWORD i = 1; i < n; ++i)
        if (GetFrame(i) == m_pCurrentFrame)
            return GetFrame(i - 1);
    return nullptr;
}

bool LCPTPIPCommand::HasNextFrame() const
{
    return TestFlags(FlagQueued) && GetNextFrame() != nullptr;
}

// A port without threads is the one refusal told as a send error; the early refusals below it
// return false silently, so the caller must check the result.
bool LCPTPIPCommand::Start(LCPTPIPPort* port, LONG priority)
{
    if (!port->HasThreads()) {
        OnSendError();
        return false;
    }
    // A command still linked or awaiting its link is refused before its flags, result and frames
    // are touched.
    if (IsLinked() || LCPTPIPPort::IsAwaitingLink(this))
        return false;
    // An abort asked for during an earlier run must not end this one.
    ClearFlags(FlagAbort);
    m_btStop.store(0);
    if (port->IsStopRequested() || priority < 0 || priority >= 4)
        return false;
    for (DWORD i = 0; i < GetFrameCount(); ++i) {
        LCPTPIPFrame* frame = GetFrame(i);
        if (!frame)
            continue;
        frame->GetRequestPacket()[1] = port->GetLineByte();
        frame->SetCheckSum();
        if (!frame->Reset(&priority))
            return false;
    }
    if (priority == 3)
        SetFlags(FlagCyclic);
    // Null makes GetNextFrame begin with the first frame again when a command is reused.
    m_pCurrentFrame = nullptr;
    SetResult(0);
    ClearFlags(FlagInFlight);
    m_dwPort = port->GetNumber();
    m_nPriority = priority;
    // This comes before the link because an override may still fill the frames, as
    // LCPTPIPCommandStd does with the device's identity.
    OnQueued();
    SetFlags(FlagQueued);
    if (!port->LinkStarted(this)) {
        // Undo the queued notice: subscribers and queue counts see the command leave again.
        ClearFlags(FlagQueued);
        OnDequeued();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- LCPTPIPCommands

LCPTPIPCommands::~LCPTPIPCommands()
{
    // The element hooks delete nothing; empty the list before the base destructor runs.
    DelAll();
}

// ---------------------------------------------------------------- LCPTPIPCommandStd

LCPTPIPCommandStd::LCPTPIPCommandStd(BYTE address, DWORD serial) : LCPTPIPCommand(1), m_Frame(address, serial)
{
    AddFrame(&m_Frame);
}

LCPTPIPCommandStd::~LCPTPIPCommandStd() = default;

// The address can change after construction through SetAddress, so it is read afresh at each
// queuing; without a device the frame keeps the identity it had.
void LCPTPIPCommandStd::OnQueued()
{
    if (LCPTPIPDevice* device = GetDevice())
        m_Frame.SetIdentity(device->GetAddress(), device->GetSerial());
    LCPTPIPCommand::OnQueued();
}
