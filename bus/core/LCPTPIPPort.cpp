/*
 * Runs the frames of queued commands over one HID converter with a writer thread, a reader thread
 * and a completion pass. StartNextTransfer picks a frame and hands the writer its job, the
 * finished write hands the reader its own, and the finished read judges the reply and, while the
 * port is autonomous, starts the next frame. Events posted to the notify window are worked off by
 * ProcessCompletion, whose pass delivers results, rearms or removes commands and links those held
 * aside. m_Lock guards chains, flags and the current command, m_HidLock the converter; the workers
 * take them one after the other.
 */
#include "bus/core/LCPTPIPPort.h"

#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "bus/core/LCHidApi.h"
#include "bus/core/LCPTPIPBaudCode.h"
#include "bus/core/LCPTPIPDevice.h"
#include "platform/Format.h"
#include "platform/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOpenDrainWaitMs = 10;      // a converter is drained until this stays quiet
constexpr int kOpenDrainMaxMs = 200;      // ... but never for longer than this
constexpr int kOpenDrainMaxReports = 64;
constexpr int kWriteDrainMaxReports = 16;
constexpr int kNoConverterMs = 33;        // a frame without a converter ends as a time-out after this

// The completion passes running on this thread (the innermost last), and the commands queued on
// other ports meanwhile, linked when the outermost pass is over.
thread_local std::vector<LCPTPIPPort*> t_passes;
thread_local std::vector<std::pair<LCPTPIPPort*, LCPTPIPCommand*>> t_awaiting;

// While a reply is awaited, a stop is looked at this often.
constexpr LONG kReadSliceMs = 50;

BYTE LengthCode(DWORD length, BYTE code8, BYTE code16)
{
    return length == 8 ? code8 : length == 16 ? code16 : 0;
}

// The port's lock around a step that may hand the workers their next jobs: a worker is woken only
// once the lock is left, so that it does not wake up only to wait for the lock.
class PortLock {
public:
    PortLock(std::recursive_mutex& lock, LCSyncCommand& writer, LCSyncCommand& reader)
        : m_lock(lock), m_writer(writer), m_reader(reader)
    {
        m_lock.lock();
    }
    ~PortLock()
    {
        // The mutex is recursive: a nested PortLock gives back one level only, and the outermost
        // one frees it.
        m_lock.unlock();
        m_writer.WakeOwed();
        m_reader.WakeOwed();
    }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

private:
    std::recursive_mutex& m_lock;
    LCSyncCommand& m_writer;
    LCSyncCommand& m_reader;
};

}  // namespace

// ---------------------------------------------------------------- LCPTPIPThread

LCPTPIPCommand* LCPTPIPThread::FindReady() const
{
    const DWORD n = GetCount();
    if (n == 0)
        return nullptr;
    // The search starts behind the last taken command, so commands of one priority take turns. The
    // count bounds the walk whether or not GetNext leads round to the first unit. The last taken
    // one is passed over because SelectNextCommand and FirstReadyOf test it themselves before they
    // call this.
    LCChainUnit* unit = m_pLastTaken ? m_pLastTaken->GetNext() : GetFirst();
    for (DWORD i = 0; i < n && unit; ++i, unit = unit->GetNext()) {
        auto* command = static_cast<LCPTPIPCommand*>(unit);
        if (command == m_pLastTaken)
            continue;
        if (command->HasNextFrame() && !command->TestFlags(LCPTPIPCommand::FlagAbort))
            return command;
    }
    return nullptr;
}

DWORD LCPTPIPThread::IndexOf(const LCPTPIPCommand* command) const
{
    const LCChainUnit* unit = GetFirst();
    for (DWORD i = 0; i < GetCount() && unit; ++i, unit = unit->GetNext())
        if (unit == static_cast<const LCChainUnit*>(command))
            return i;
    // Not found compares greater than every real index.
    return 0xFFFFFFFF;
}

// ---------------------------------------------------------------- construction, threads

LCPTPIPPort::LCPTPIPPort(DWORD number, HWND notifyWindow, UINT notifyMessage)
    : m_dwNumber(number), m_hNotify(notifyWindow), m_uNotifyMessage(notifyMessage)
{
    // The converter is found by its serial, the port number in four digits: port 7 looks for
    // "0007", and numbers above 9999 look for "9999".
    m_sPortText = StrFormat("%04u", number > 9999 ? 9999u : number);
    m_wsSerial.assign(m_sPortText.begin(), m_sPortText.end());
    m_Subscribers.SetQuiet(true);
}

LCPTPIPPort::~LCPTPIPPort()
{
    // A running worker uses the members of this object, so it has to be joined before they go.
    if (m_ReaderJob.HasThread() || m_WriterJob.HasThread())
        StopThreads();
    else
        Close(0);
}

void LCPTPIPPort::SetNotify(HWND window, UINT message)
{
    m_hNotify.store(window);
    m_uNotifyMessage.store(message);
}

bool LCPTPIPPort::HasThreads() const
{
    // Without the lock: the caller may hold another port's.
    return !m_bStopping.load() && m_ReaderJob.HasThread() && m_WriterJob.HasThread();
}

int LCPTPIPPort::StartThreads()
{
    if (IsOpen())
        return 0;
    LCHidApi::Init();
    // A converter that is not there is no failure: the workers start all the same, and WriteReport
    // tries to open it again before each write.
    Open(true);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_bStopping = false;
    }
    // If either worker cannot start, StopThreads takes back what was started, so that the port
    // never stays with one of them.
    if (!m_ReaderJob.HasThread() && !m_ReaderJob.StartThread([this] { ReaderThreadProc(); })) {
        StopThreads();
        return -1;
    }
    if (!m_WriterJob.HasThread() && !m_WriterJob.StartThread([this] { WriterThreadProc(); })) {
        StopThreads();
        return -1;
    }
    return 0;
}

void LCPTPIPPort::StopThreads()
{
    {
        // Under the lock, because StartNextTransfer and StartRead test the flag under it and hand
        // out no job afterwards. The lock is left before the waits below: a worker needs it in
        // OnWriteDone or OnReadDone, and waiting for that worker with the lock held would never
        // end.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_bStopping = true;
    }
    for (LCSyncCommand* job : {&m_ReaderJob, &m_WriterJob}) {
        if (!job->HasThread()) {
            job->JoinThread();
            continue;
        }
        // The job under way is waited for first, then the stop is given; the worker marks the stop
        // done and leaves its loop, which lets the join return.
        job->SetPatient();
        job->WaitDone();
        job->Give(LCSyncCommand::JobStop);
        job->WaitDone();
        job->JoinThread();
        job->Clear();
    }
    Close(0);
}

// ---------------------------------------------------------------- converter

void LCPTPIPPort::DrainInput(int waitMs, int maxReports, int maxTotalMs)
{
    // The caller holds m_HidLock and has a converter open. Silence and a read error both end the
    // drain, and an error does not close the converter here.
    BYTE report[64];
    const auto deadline = Clock::now() + std::chrono::milliseconds(maxTotalMs);
    for (int i = 0; i < maxReports; ++i) {
        const int n = hid_read_timeout(m_pDevice, report, sizeof report, waitMs);
        if (n <= 0)
            return;
        // A dropped report may still carry the acknowledgement of the control byte.
        TakeControlAck(report, n);
        // With the limits of Open, a converter that sends a report every 9 ms is left after 23 of
        // them, at about 207 ms, long before the limit of 64 reports.
        if (Clock::now() >= deadline)
            return;
    }
}

void LCPTPIPPort::Open(bool quiet)
{
    {
        std::lock_guard<std::mutex> hid(m_HidLock);
        if (m_pDevice)
            return;
        // A permission is good for one attempt, whether it succeeds or not. It is tested after
        // m_pDevice, so that a converter already open does not use it up.
        if (m_btOpenPermission.exchange(0) == 0)
            return;
        m_pDevice = LCHidApi::Open(kVendorId, kProductId, m_wsSerial);
        if (!m_pDevice)
            return;
        // Stale reports of an earlier session are dropped, for a bounded time only.
        DrainInput(kOpenDrainWaitMs, kOpenDrainMaxReports, kOpenDrainMaxMs);
        m_bLateReplyPossible = false;
        m_bOpen.store(true);
    }
    // Reached only when this call opened the converter; the notice is posted after m_HidLock is
    // left.
    if (!quiet)
        PostNotice(EventOpened);
}

void LCPTPIPPort::CloseLocked(DWORD notice)
{
    // The caller holds m_HidLock. A second loss finds no converter and posts nothing, so each loss
    // is told once; a notice of 0 closes silently.
    if (!m_pDevice)
        return;
    LCHidApi::Close(m_pDevice);
    m_pDevice = nullptr;
    m_bOpen.store(false);
    if (notice == NoticeWriteLost)
        PostNotice(EventWriteLost);
    else if (notice == NoticeReadLost)
        PostNotice(EventReadLost);
}

void LCPTPIPPort::Close(DWORD notice)
{
    std::lock_guard<std::mutex> hid(m_HidLock);
    CloseLocked(notice);
}

void LCPTPIPPort::TakeControlAck(const BYTE* report, int length)
{
    // A report without byte 24, or with an empty high half in it, acknowledges nothing.
    if (length <= 24 || !(report[24] >> 4))
        return;
    // Only the byte that was sent is acknowledged: a newer one stays to be sent.
    BYTE sent = m_btControlSent.load();
    // If 0x13 was sent and is still in m_btControl, it becomes 0x03, whose empty high half keeps
    // WriteReport from sending it again; a 0x25 stored meanwhile stays.
    if (sent >> 4)
        m_btControl.compare_exchange_strong(sent, static_cast<BYTE>(sent & 0x0F));
}

void LCPTPIPPort::WriteReport()
{
    // Open takes m_HidLock itself, and that mutex is not recursive, so this has to come before the
    // lock below.
    Open(false);
    std::lock_guard<std::mutex> hid(m_HidLock);
    // Without a converter nothing is sent, and the read that follows ends the frame as a time-out.
    if (!m_pDevice)
        return;
    // A late reply to an earlier request must not pass for the reply to this one. Only a read that
    // ended without its reply leaves one possible: after a good reply no read is spent on it.
    if (m_bLateReplyPossible) {
        DrainInput(0, kWriteDrainMaxReports, kOpenDrainMaxMs);
        m_bLateReplyPossible = false;
        if (!m_pDevice)
            return;
    }

    // hidapi takes the report number in byte 0, here 0, so 65 bytes carry 64 of content.
    BYTE report[65] = {};
    report[1] = 1;
    report[2] = LCPTPIPBaudCode(m_dwTransferSpeed.load());
    // The low half tells the request length and the high half the reply length: 8 bytes out and 16
    // back give 0x21. Any other length leaves its half 0.
    report[3] = static_cast<BYTE>(LengthCode(m_dwRequestLength, 0x01, 0x02) | LengthCode(m_dwReplyLength, 0x10, 0x20));
    std::memcpy(report + 4, m_abRequest, std::min<DWORD>(m_dwRequestLength, sizeof m_abRequest));
    const BYTE control = m_btControl.load();
    if (control >> 4) {
        report[24] = control;
        // Remembered so that TakeControlAck can tell the acknowledged byte from a newer one.
        m_btControlSent.store(control);
    }
    const int written = hid_write(m_pDevice, report, sizeof report);
    // hid_write returns -1 on an error, so this covers a failed write as well as a short one.
    if (written < static_cast<int>(sizeof report))
        CloseLocked(NoticeWriteLost);
}

DWORD LCPTPIPPort::ReadReport()
{
    std::unique_lock<std::mutex> hid(m_HidLock);
    m_dwReplyCopied = 0;
    if (!m_pDevice) {
        // The lock is left before the sleep, so that nobody waits for the converter meanwhile. The
        // sleep keeps a port without one from racing through its frames.
        hid.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(kNoConverterMs));
        return LCPTPIPCommand::ResultTimeout;
    }
    BYTE report[64];
    // The time-out is waited in slices, so that a stop is seen soon whatever the time-out (a
    // negative one waits nothing rather than for ever).
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<LONG>(0, m_nReplyTimeout.load()));
    int n = 0;
    m_bLateReplyPossible = true;  // until the reply is taken below
    for (;;) {
        // A time-out of 120 ms is waited as 50, 50 and about 20 ms; a slice begun with 50 ms or
        // less left is the last.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int slice = static_cast<int>(std::clamp<long long>(left, 0, kReadSliceMs));
        n = hid_read_timeout(m_pDevice, report, sizeof report, slice);
        if (n != 0 || left <= kReadSliceMs || m_bStopping.load())
            break;
    }
    if (n == 0)
        return LCPTPIPCommand::ResultTimeout;  // no report in time: the converter stays open
    // A read error (-1) and a short report both count as a lost converter, though the command
    // itself only sees a time-out.
    if (n != static_cast<int>(sizeof report)) {
        CloseLocked(NoticeReadLost);
        return LCPTPIPCommand::ResultTimeout;
    }
    TakeControlAck(report, n);
    // The high half of byte 1 is empty when the report brings no reply. The converter stays open,
    // and m_bLateReplyPossible stays set, so the next write drains first.
    if (!(report[1] >> 4))
        return LCPTPIPCommand::ResultTimeout;
    // Bounded by the length asked for and by the buffer; OnReadDone bounds the copy into the frame
    // once more by this count.
    m_dwReplyCopied = std::min<DWORD>(m_dwReplyLength, sizeof m_abReply);
    std::memcpy(m_abReply, report + 2, m_dwReplyCopied);
    m_bLateReplyPossible = false;
    return LCPTPIPCommand::ResultOk;
}

// ---------------------------------------------------------------- worker threads

void LCPTPIPPort::WriterThreadProc()
{
    for (;;) {
        const DWORD job = m_WriterJob.Take();
        if (job == LCSyncCommand::JobStop) {
            // StopThreads waits for this mark before it joins.
            m_WriterJob.MarkDone();
            return;
        }
        if (job != LCSyncCommand::JobWrite) {
            m_WriterJob.MarkDone();
            continue;
        }
        RunWrite();
    }
}

void LCPTPIPPort::RunWrite()
{
    WriteReport();
    // Marked done before OnWriteDone, which may lead to the next jobs. WriteReport also runs
    // without m_Lock, so a slow write does not hold up callers who queue commands.
    m_WriterJob.MarkDone();
    PortLock lock(m_Lock, m_WriterJob, m_ReaderJob);
    // The outcome of the write is not passed on: a converter lost in it shows as the time-out of
    // the read.
    OnWriteDone(0);
}

void LCPTPIPPort::ReaderThreadProc()
{
    for (;;) {
        const DWORD job = m_ReaderJob.Take();
        if (job == LCSyncCommand::JobStop) {
            m_ReaderJob.MarkDone();
            return;
        }
        if (job != LCSyncCommand::JobRead) {
            m_ReaderJob.MarkDone();
            continue;
        }
        const DWORD result = ReadReport();
        // The reader's job has to be done before the next one is handed over, and RunWrite below
        // may hand it over from this very thread.
        m_ReaderJob.MarkDone();
        {
            // A plain guard instead of a PortLock, which would wake the writer on leaving; here
            // the wake is put off until it is known whether this thread takes the write itself.
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            OnReadDone(result);
        }
        // The next frame's write, handed over just now, is done on this thread: a cycle of frames
        // then wakes no thread but the reader in its wait for the reply. The write wakes what it owes.
        if (m_WriterJob.TakeHanded(LCSyncCommand::JobWrite) == LCSyncCommand::JobWrite) {
            RunWrite();
        } else {
            m_WriterJob.WakeOwed();
            m_ReaderJob.WakeOwed();
        }
    }
}

void LCPTPIPPort::PostEvent(DWORD event)
{
    // From here the workers start no further frame by themselves until a pass sets the flag again.
    // Port 3 with event 2 is posted as 0x302.
    ClearFlag(FlagAutonomous);
    PostMessage(m_hNotify.load(), m_uNotifyMessage.load(), static_cast<WPARAM>(m_dwNumber) << 8 | event, 0);
}

void LCPTPIPPort::PostNotice(DWORD event)
{
    // Unlike PostEvent this leaves FlagAutonomous alone, so opening or losing the converter does
    // not interrupt the cycle of frames.
    PostMessage(m_hNotify.load(), m_uNotifyMessage.load(), static_cast<WPARAM>(m_dwNumber) << 8 | event, 0);
}

void LCPTPIPPort::OnWriteDone(DWORD result)
{
    LCPTPIPCommand* command = m_pCurrent;
    if (command) {
        // Marks the time between sending and reply. An error found with this flag still set is
        // taken by CompleteCommand for a send error.
        command->SetFlags(LCPTPIPCommand::FlagInFlight);
        command->SetResult(result);
        command->OnFrameSent();
    }
    if (result != 0) {
        ++m_dwErrors;
        if (command)
            command->ClearFlags(LCPTPIPCommand::FlagQueued);
        ClearFlag(FlagBusy | FlagAutonomous | FlagFair1 | FlagFair2);
        m_pCurrent = nullptr;
        PostEvent(EventWriteFailed);
        return;
    }
    if (!StartRead()) {
        ++m_dwErrors;
        PostEvent(EventNoReader);
    } else if (GetFlags() & FlagAutonomous) {
        // The next command is chosen while the reply is still awaited, so that the following frame
        // can start at once. With none to choose, a pass is asked for now, which can deliver and
        // rearm commands during the wait.
        m_pNext = SelectNextCommand();
        if (!m_pNext)
            PostEvent(EventContinue);
    }
}

void LCPTPIPPort::OnReadDone(DWORD result)
{
    if (LCPTPIPCommand* command = m_pCurrent) {
        ++m_dwFrames;
        command->ClearFlags(LCPTPIPCommand::FlagInFlight);
        LCPTPIPFrame* frame = command->GetCurrentFrame();
        DWORD r = result;
        if (frame) {
            if (r == 0) {
                LCPTPIPPacket& reply = frame->GetReplyPacket();
                // Bounded by the frame's packet and by the bytes received; after a short reply the
                // rest of the packet keeps what it held, and the checksum decides.
                std::memcpy(reply.GetBytes(), m_abReply, std::min(reply.GetLength(), m_dwReplyCopied));
                r = frame->IsReplyValid() ? LCPTPIPCommand::ResultOk : LCPTPIPCommand::ResultCheckSum;
            }
        } else if (r == 0) {
            // Without a frame there is nothing to check the reply against. This also ensures that
            // frame is not null where OnReplyOk is called below.
            r = LCPTPIPCommand::ResultCheckSum;
        }
        command->SetResult(r);
        command->AccountResult();
        if (r != 0) {
            ++m_dwErrors;
            command->ClearFlags(LCPTPIPCommand::FlagQueued);
        } else if (frame->OnReplyOk()) {
            // The command leaves the queue only after its last frame; with frames left it keeps
            // FlagQueued and can be selected again.
            if (!command->GetNextFrame()) {
                command->ClearFlags(LCPTPIPCommand::FlagQueued);
                if (command->TestFlags(LCPTPIPCommand::FlagStreaming))
                    command->OnReplyReceived();
            }
        } else {
            // The frame was answered but is not finished: the command goes out of the queue
            // without a current frame, and the completion pass settles what becomes of it.
            command->SetCurrentFrame(nullptr);
            command->SetResult(0);
            command->ClearFlags(LCPTPIPCommand::FlagInFlight | LCPTPIPCommand::FlagQueued);
        }
    }
    if (GetFlags() & FlagAutonomous) {
        switch (StartNextTransfer()) {
        case Transfer::Started:
            m_pNext = SelectNextCommand();
            if (!m_pNext)
                PostEvent(EventContinue);
            break;
        case Transfer::Idle:
            PostEvent(EventIdle);
            break;
        case Transfer::Failed:
            ClearFlag(FlagAutonomous);
            PostEvent(EventNoWriter);
            break;
        }
    } else {
        // An event is already on its way to the pass, or a pass took the port back: the port comes
        // to rest, and the pass for EventIdle starts the next transfer.
        ClearFlag(FlagBusy | FlagAutonomous | FlagFair1 | FlagFair2);
        m_pCurrent = nullptr;
        PostEvent(EventIdle);
    }
}

// ---------------------------------------------------------------- selection and transfers

bool LCPTPIPPort::IsReady(const LCPTPIPCommand* command) const
{
    // A command whose owner asked for its abort is not sent any more.
    return command && command->HasNextFrame() && !command->TestFlags(LCPTPIPCommand::FlagAbort);
}

bool LCPTPIPPort::IsInFlight(const LCPTPIPCommand* command) const
{
    return command == m_pCurrent && (GetFlags() & FlagBusy);
}

LCPTPIPCommand* LCPTPIPPort::FirstReadyOf(LONG priority)
{
    LCPTPIPThread& chain = m_Chains[priority];
    // A command with frames left goes on before another of its priority gets a turn.
    if (IsReady(chain.m_pLastTaken))
        return chain.m_pLastTaken;
    return chain.FindReady();
}

void LCPTPIPPort::FairOrder(std::vector<LONG>& order) const
{
    const DWORD flags = GetFlags();
    // The order is 1, 2, 3 with neither flag, 2, 3, 1 with FlagFair1, 1, 3, 2 with FlagFair2 and
    // 3, 2, 1 with both.
    const LONG a = (flags & FlagFair2) ? 3 : 2;
    const LONG b = (flags & FlagFair2) ? 2 : 3;
    if (flags & FlagFair1) {
        order.insert(order.end(), {a, b, 1});
    } else {
        order.insert(order.end(), {1, a, b});
    }
}

LCPTPIPCommand* LCPTPIPPort::SelectNextCommand()
{
    const LONG p = m_pCurrent ? m_pCurrent->GetPriority() : -1;
    LCPTPIPThread& chain0 = m_Chains[0];

    // Not done while a priority-0 command is current, so that a finished stream gives way to other
    // work before its next round. FlagNewData is left as it is: data not yet delivered still
    // reaches the pass.
    if (p != 0) {
        // Finished cyclic streaming commands of priority 0 are armed again.
        LCChainUnit* unit = chain0.GetFirst();
        for (DWORD i = 0; i < chain0.GetCount() && unit; ++i, unit = unit->GetNext()) {
            auto* c = static_cast<LCPTPIPCommand*>(unit);
            const DWORD f = c->GetFlags();
            if (!(f & LCPTPIPCommand::FlagQueued) && (f & LCPTPIPCommand::FlagStreaming) &&
                (f & LCPTPIPCommand::FlagCyclic) && !(f & LCPTPIPCommand::FlagAbort) && !IsStopRequested()) {
                c->SetCurrentFrame(nullptr);
                c->SetResult(0);
                c->ClearFlags(LCPTPIPCommand::FlagInFlight);
                c->SetFlags(LCPTPIPCommand::FlagQueued);
            }
        }
    }

    if (IsReady(chain0.m_pLastTaken))
        return chain0.m_pLastTaken;  // a priority-0 command with several frames is never interrupted
    if (LCPTPIPCommand* found = chain0.FindReady()) {
        // After a priority-0 command only one further down the chain is taken directly. With A, B,
        // C in the chain and C taken last, A has index 0, below 2, so the round is over and the
        // other priorities are asked first; A still gets its turn if they have nothing.
        if (p != 0 || !chain0.m_pLastTaken || chain0.IndexOf(found) >= chain0.IndexOf(chain0.m_pLastTaken))
            return found;
    } else if (p >= 1 && p <= 3 && IsReady(m_Chains[p].m_pLastTaken)) {
        return m_Chains[p].m_pLastTaken;  // continue between frames unless priority 0 has work
    }

    std::vector<LONG> order;
    order.reserve(4);
    // For 1 to 3 this point is reached only when priority 0 has nothing ready, so their orders
    // leave it out. The priority just served is asked last in every order.
    switch (p) {
    case 0:
        FairOrder(order);
        order.push_back(0);
        break;
    case 1:
        FairOrder(order);
        break;
    case 2:
        order = {1, 3, 2};
        break;
    case 3:
        order = {1, 2, 3};
        break;
    default:
        order = {0, 1, 2, 3};
        break;
    }
    for (LONG priority : order)
        if (LCPTPIPCommand* c = FirstReadyOf(priority))
            return c;
    return nullptr;
}

void LCPTPIPPort::TakeNextCommand()
{
    LCPTPIPCommand* command = m_pNext;
    // The caller has made sure that m_pNext is set and has a frame to send.
    command->SetCurrentFrame(command->GetNextFrame());
    command->ClearFlags(LCPTPIPCommand::FlagInFlight);
    command->SetResult(0);
    m_Chains[command->GetPriority()].m_pLastTaken = command;
    m_pCurrent = command;
    m_pNext = nullptr;
    // Called before StartNextTransfer copies the request, so what the frame changes here is still
    // sent.
    command->GetCurrentFrame()->PrepareRequest();
}

void LCPTPIPPort::RecordFairness(LONG priority)
{
    // With single-frame commands waiting at 1, 2 and 3 and none at 0, the turns run 1, 2, 1, 3 and
    // then over again. Priority 0 leaves the flags alone, so it does not disturb this order.
    switch (priority) {
    case 1:
        SetFlag(FlagFair1);
        break;
    case 2:
        ClearFlag(FlagFair1);
        SetFlag(FlagFair2);
        break;
    case 3:
        ClearFlag(FlagFair1 | FlagFair2);
        break;
    default:
        break;
    }
}

LCPTPIPPort::Transfer LCPTPIPPort::StartNextTransfer()
{
    // m_pNext may have been chosen while the last frame was in flight, and its command may have
    // been aborted or finished since.
    if (!IsReady(m_pNext))
        m_pNext = SelectNextCommand();
    if (!m_pNext) {
        ClearFlag(FlagBusy | FlagFair1 | FlagFair2);
        m_pCurrent = nullptr;
        return Transfer::Idle;
    }
    TakeNextCommand();
    LCPTPIPCommand* command = m_pCurrent;
    LCPTPIPFrame* frame = command->GetCurrentFrame();

    DWORD speed = 4800;
    // The device's own speed is used for byte-sum frames and for a device without the
    // default-speed setting; a CRC frame of a device with it, or a command without a device, goes
    // at 4800.
    if (const LCPTPIPDevice* device = command->GetDevice()) {
        if (frame->GetProtocol() == LCPTPIPFrame::ProtocolByteSum || !device->GetDefaultSpeed())
            speed = device->GetSpeed();
    }
    m_dwTransferSpeed.store(speed);

    // The writer works on these copies without m_Lock. FlagBusy keeps them from being filled again
    // until the frame is over.
    const LCPTPIPPacket& request = frame->GetRequestPacket();
    m_dwRequestLength = request.GetLength();
    std::memcpy(m_abRequest, request.GetBytes(), std::min<DWORD>(m_dwRequestLength, sizeof m_abRequest));
    m_dwReplyLength = frame->GetReplyPacket().GetLength();

    // The command has already been taken as current at this point; LinkStarted undoes the rest
    // when it gets this result.
    if (m_bStopping || !m_WriterJob.HasThread()) {
        ClearFlag(FlagBusy | FlagFair1 | FlagFair2);
        m_pCurrent = nullptr;
        return Transfer::Failed;
    }
    m_WriterJob.Hand(LCSyncCommand::JobWrite);  // woken when the lock is left
    SetFlag(FlagBusy | FlagAutonomous | FlagCycle);
    RecordFairness(command->GetPriority());
    return Transfer::Started;
}

bool LCPTPIPPort::StartRead()
{
    if (!m_pCurrent) {
        // Nothing to read is no failure: false is kept for a missing or stopping reader.
        ClearFlag(FlagBusy | FlagFair1 | FlagFair2);
        return true;
    }
    m_dwReplyLength = m_pCurrent->GetCurrentFrame() ? m_pCurrent->GetCurrentFrame()->GetReplyPacket().GetLength() : 0;
    if (m_bStopping || !m_ReaderJob.HasThread()) {
        ClearFlag(FlagBusy | FlagFair1 | FlagFair2);
        m_pCurrent = nullptr;
        return false;
    }
    m_ReaderJob.Hand(LCSyncCommand::JobRead);  // woken when the lock is left
    SetFlag(FlagBusy | FlagCycle);
    return true;
}

bool LCPTPIPPort::IsAwaitingLink(const LCPTPIPCommand* command)
{
    // The list belongs to the thread, so only commands queued from this thread's own passes are
    // found.
    for (const auto& [port, awaiting] : t_awaiting)
        if (awaiting == command)
            return true;
    return false;
}

void LCPTPIPPort::LinkAwaiting()
{
    while (t_passes.empty() && !t_awaiting.empty()) {
        const auto [port, command] = t_awaiting.front();
        // Taken off the list before it is linked, so that an entry is handled once even if linking
        // it changes the list.
        t_awaiting.erase(t_awaiting.begin());
        // The caller was already told that the command had started, so a failure now can reach it
        // only through OnDequeued.
        if (!port->LinkStarted(command)) {
            command->ClearFlags(LCPTPIPCommand::FlagQueued);
            command->OnDequeued();
        }
    }
}

bool LCPTPIPPort::LinkStarted(LCPTPIPCommand* command)
{
    // A pass holds its port's lock. Taking a second port's lock inside it could leave two threads
    // waiting for each other, each in a pass on the other's port. A port whose own pass runs on
    // this thread goes on below, its lock being recursive.
    if (!t_passes.empty() && std::find(t_passes.begin(), t_passes.end(), this) == t_passes.end()) {
        t_awaiting.emplace_back(this, command);
        return true;
    }
    PortLock lock(m_Lock, m_WriterJob, m_ReaderJob);
    // While the workers own the chains, or a pass walks them, new commands wait aside.
    if ((GetFlags() & (FlagAutonomous | FlagCycle)) || m_bInCompletion) {
        m_Holding.InsUnit(m_Holding.GetCount(), command);
        return true;
    }
    m_Chains[command->GetPriority()].InsUnit(0xFFFFFFFF, command);
    if (!(GetFlags() & FlagBusy) && StartNextTransfer() == Transfer::Failed) {
        LCPTPIPThread& chain = m_Chains[command->GetPriority()];
        // Cleared before the unit is unlinked, so that the chain does not keep pointing at a
        // command that has left it.
        if (chain.m_pLastTaken == command)
            chain.m_pLastTaken = nullptr;
        chain.DelUnit(command);
        return false;
    }
    return true;
}

bool LCPTPIPPort::RequestStop()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // A stop is accepted only during a cycle. RunPass clears FlagCycle and FlagStop together, so
    // no stop is left over for the next cycle.
    if (!(GetFlags() & FlagCycle))
        return false;
    SetFlag(FlagStop);
    return true;
}

// ---------------------------------------------------------------- completion pass

void LCPTPIPPort::AbortCommand(LCPTPIPCommand* command)
{
    // Data that a stream received but has not delivered yet is handed on before the abort is told.
    if (command->TestFlags(LCPTPIPCommand::FlagStreaming) && command->TestFlags(LCPTPIPCommand::FlagNewData))
        command->OnReply();
    command->OnAbort();
}

void LCPTPIPPort::Dequeue(LCPTPIPCommand* command)
{
    command->ClearFlags(LCPTPIPCommand::FlagQueued);
    LCChain* chain = command->GetChain();
    for (LCPTPIPThread& c : m_Chains) {
        // Done before the unit is unlinked, while its neighbour can still be asked for.
        // FirstReadyOf tests the last taken command first, so the turn passes to that neighbour.
        if (&c == chain && c.m_pLastTaken == command)
            c.m_pLastTaken = c.GetCount() > 1 ? static_cast<LCPTPIPCommand*>(command->GetNext()) : nullptr;
    }
    if (m_pNext == command)
        m_pNext = nullptr;
    if (chain)
        chain->DelUnit(command);
    command->ClearFlags(LCPTPIPCommand::FlagAbort);
    command->SetStopMark(0);
    if (LCPTPIPDevice* device = command->GetDevice())
        device->RemoveCommand(command);
    else
        command->SetDevice(nullptr);
    // Kept as the last step: the chain and m_pNext no longer name the command, and the callers do
    // not touch it after this.
    command->OnDequeued();
}

bool LCPTPIPPort::Requeue(LCPTPIPCommand* command, bool again)
{
    // Returns true when the command has left its chain and false when it was armed again. The
    // flags are read here, after the caller has run OnReply, so an abort set in that handler still
    // counts.
    const bool cyclic = command->TestFlags(LCPTPIPCommand::FlagCyclic) || again;
    if (!IsStopRequested() && !command->TestFlags(LCPTPIPCommand::FlagAbort) && cyclic) {
        command->SetCurrentFrame(nullptr);
        command->SetResult(0);
        command->ClearFlags(LCPTPIPCommand::FlagInFlight);
        command->SetFlags(LCPTPIPCommand::FlagQueued);
        return false;
    }
    Dequeue(command);
    return true;
}

bool LCPTPIPPort::CompleteCommand(LCPTPIPCommand* command)
{
    // A snapshot from before any handler runs; where a handler may have asked for an abort, the
    // code below tests the live flag instead. The result is true when the command has left its
    // chain.
    const DWORD flags = command->GetFlags();
    const bool streaming = flags & LCPTPIPCommand::FlagStreaming;
    const bool abort = flags & LCPTPIPCommand::FlagAbort;

    if (flags & LCPTPIPCommand::FlagQueued) {
        // A streaming command's data is taken even while its next frame is in flight: the pass and
        // the reader both hold the port's lock, and a stream whose passes always fall in a frame's
        // flight would otherwise never deliver.
        if (abort && !IsInFlight(command)) {
            // Aborted before its next frame went out: it is not sent.
            command->ClearFlags(LCPTPIPCommand::FlagQueued);
            AbortCommand(command);
            Dequeue(command);
            return true;
        }
        if (streaming) {
            if (flags & LCPTPIPCommand::FlagNewData)
                command->OnReply();
            else if (!command->GetDevice() || command->GetDevice()->IsLinkDown())
                command->OnUndefined();
        }
        return false;
    }

    const DWORD result = command->GetResult();
    if (result != 0) {
        if (!streaming) {
            LCPTPIPFrame* failed = command->GetCurrentFrame();
            // OnReadDone clears FlagInFlight before it takes a failed command out of the queue,
            // while a failed write leaves it set.
            const bool sendFailed = flags & LCPTPIPCommand::FlagInFlight;
            bool again = false;
            if (failed) {
                if (sendFailed)
                    again = failed->OnSendError(result);
                else if (result == LCPTPIPCommand::ResultCheckSum)
                    again = failed->OnCheckSumError();
                else if (result == LCPTPIPCommand::ResultTimeout)
                    again = failed->OnTimeout();
                else
                    again = failed->OnReceiveError(result);
            }
            // The frame is asked first, and the command only when the frame does not want to be
            // repeated.
            if (!again)
                again = sendFailed ? command->OnSendError() : command->OnReceiveError();
            if (again) {
                if (command->TestFlags(LCPTPIPCommand::FlagAbort)) {
                    AbortCommand(command);
                    return Requeue(command, false);
                }
                // One step back, so that the next frame taken is the failed one again and not the
                // one behind it.
                command->SetCurrentFrame(command->GetPrevFrame());
                command->ClearFlags(LCPTPIPCommand::FlagInFlight);
                command->SetResult(0);
                if (failed) {
                    command->SetFlags(LCPTPIPCommand::FlagQueued);
                    return false;
                }
                return Requeue(command, command->OnReply());
            }
        }
        // Streaming commands come here directly: they are not repeated frame by frame, and a
        // cyclic one is simply armed again from its start.
        if (command->TestFlags(LCPTPIPCommand::FlagAbort))
            AbortCommand(command);
        return Requeue(command, false);
    }

    // No error, yet frames are left or an abort was asked for: the command was broken off, so
    // OnReply is not called for its result.
    if (command->GetNextFrame() || abort) {
        AbortCommand(command);
        return Requeue(command, false);
    }
    return Requeue(command, command->OnReply());
}

int LCPTPIPPort::RunPass(DWORD event)
{
    PortLock lock(m_Lock, m_WriterJob, m_ReaderJob);
    ClearFlag(FlagAutonomous);
    for (LCPTPIPThread& chain : m_Chains) {
        DWORD i = 0;
        // Walked by index with the count read anew each time: when a command leaves the chain, the
        // next one moves to the same index, so i goes on only past those that stay.
        while (i < chain.GetCount()) {
            auto* command = static_cast<LCPTPIPCommand*>(chain.GetUnit(i));
            if (!CompleteCommand(command))
                ++i;
        }
    }
    // Linked only after the walk, so commands that handlers started during it are not completed in
    // the same pass; their order of arrival is kept.
    while (LCChainUnit* unit = m_Holding.GetFirst()) {
        auto* command = static_cast<LCPTPIPCommand*>(unit);
        m_Holding.DelUnit(unit);
        m_Chains[command->GetPriority()].InsUnit(0xFFFFFFFF, command);
    }
    switch (event) {
    case EventContinue:
        // The workers may go on by themselves again: the frame in flight will start the next one
        // when its reply is in.
        SetFlag(FlagAutonomous);
        return 1;
    case EventIdle:
    case EventWriteFailed: {
        // A handler may have restarted the port meanwhile; a busy port is left to its workers.
        const Transfer t = (GetFlags() & FlagBusy) ? Transfer::Started : StartNextTransfer();
        if (t == Transfer::Failed) {
            ClearFlag(FlagCycle | FlagStop);
            return -4;
        }
        if (t == Transfer::Idle)
            ClearFlag(FlagCycle | FlagStop);
        return static_cast<int>(event);
    }
    case EventNoWriter:
        ClearFlag(FlagCycle | FlagStop);
        return -4;
    case EventNoReader:
        ClearFlag(FlagCycle | FlagStop);
        return -5;
    default:
        ClearFlag(FlagCycle | FlagStop);
        return -1;
    }
}

int LCPTPIPPort::ProcessCompletion(DWORD event)
{
    switch (event) {
    case EventOpened:
        // The text is a member of the port, so the pointer holds during the call. These notices
        // need neither a pass nor the port's lock.
        m_Subscribers.NotifyCommand(NoticeOpened, reinterpret_cast<LPARAM>(m_sPortText.c_str()));
        return 0;
    case EventWriteLost:
        m_Subscribers.NotifyCommand(NoticeWriteLost, reinterpret_cast<LPARAM>(m_sPortText.c_str()));
        return 0;
    case EventReadLost:
        m_Subscribers.NotifyCommand(NoticeReadLost, reinterpret_cast<LPARAM>(m_sPortText.c_str()));
        return 0;
    default:
        break;
    }
    // A handler that runs a nested message loop must not start a second pass on this port: the
    // event waits until the running pass is over.
    if (m_bInCompletion) {
        m_Deferred.push_back(event);
        return 0;
    }
    m_bInCompletion = true;
    t_passes.push_back(this);
    struct Leave {
        LCPTPIPPort& port;
        ~Leave()
        {
            port.m_bInCompletion = false;
            t_passes.erase(std::find(t_passes.begin(), t_passes.end(), &port));
        }
    };
    int result = 0;
    try {
        // In a block of its own: the destructor takes the port off t_passes, even when a handler
        // throws, before LinkAwaiting runs, which does nothing while a pass is listed.
        Leave leave{*this};
        result = RunPass(event);
        // Passes put off by nested message loops run here in the order of their events; the result
        // returned is that of the last one.
        while (!m_Deferred.empty()) {
            const DWORD next = m_Deferred.front();
            m_Deferred.erase(m_Deferred.begin());
            result = RunPass(next);
        }
    } catch (...) {
        // Commands queued on other ports are linked after an exception too; otherwise they would
        // wait for some later pass on this thread.
        LinkAwaiting();
        throw;
    }
    LinkAwaiting();
    return result;
}

// ---------------------------------------------------------------- queries

DWORD LCPTPIPPort::GetChainCount(LONG priority)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return priority >= 0 && priority < 4 ? m_Chains[priority].GetCount() : 0;
}

DWORD LCPTPIPPort::GetHoldingCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_Holding.GetCount();
}

LCPTPIPCommand* LCPTPIPPort::GetCurrentCommand()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The lock is left on return, so a worker may already have moved on to another command when
    // the caller looks at this one.
    return m_pCurrent;
}
