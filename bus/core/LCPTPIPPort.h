// One RS-485 line behind one USB-HID converter: the converter handle, a writer and a reader thread,
// four priority chains of commands and a holding chain, one lock, and the subscribers told when
// the converter is opened or lost.
//
// Commands are queued on the user-interface thread; the workers then run frame after frame while
// commands are ready and post port events (message number << 8 | event) to the notify window,
// where the completion pass (ProcessCompletion) tells the commands' subscribers, repeats failed
// frames, re-queues cyclic commands and restarts an idle port. Converter notices raised on the
// workers are posted the same way (events 0xA0, 0xB0, 0xB1) and sent to the subscribers there.
// The write of the frame that follows a reply is done by the reader itself (the writer is not woken
// for it); the writer takes the writes handed over by the other threads.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCSyncCommand.h"
#include "foundation/LCChain.h"
#include "foundation/LCHWNDMessages.h"

struct hid_device_;

// One priority chain of a port and the command of it last made current.
class LCPTPIPThread : public LCChain {
public:
    // The first ready command walking on from the last-taken one (from the first when none was
    // taken), visiting each command once and never the last-taken one itself.
    LCPTPIPCommand* FindReady() const;
    // Position of the command in the chain, 0xFFFFFFFF when it is not in it.
    DWORD IndexOf(const LCPTPIPCommand* command) const;

    LCPTPIPCommand* m_pLastTaken = nullptr;
};

class LCPTPIPPort {
public:
    enum : DWORD {
        FlagBusy = 0x1,
        FlagAutonomous = 0x2,
        FlagCycle = 0x4,
        FlagStop = 0x8,
        FlagFair1 = 0x10000,
        FlagFair2 = 0x20000
    };
    // Port events (low byte of wParam).
    enum : DWORD {
        EventContinue = 1,   // still busy, nothing further ready: run a pass and hand the chains back
        EventIdle = 2,       // went idle (or stopped because it was not autonomous)
        EventWriteFailed = 3,
        EventNoWriter = 4,
        EventNoReader = 5,
        EventOpened = 0xA0,     // converter notices, delivered by ProcessCompletion
        EventWriteLost = 0xB0,
        EventReadLost = 0xB1
    };
    // Converter notices (wParam of the subscribers' messages; lParam the port text).
    enum : DWORD { NoticeOpened = 0xA00, NoticeWriteLost = 0xB00, NoticeReadLost = 0xB01 };

    static constexpr unsigned short kVendorId = 0xFFF8;
    static constexpr unsigned short kProductId = 0x0001;

    LCPTPIPPort(DWORD number, HWND notifyWindow, UINT notifyMessage);
    // The bus stops the threads before it deletes a port; a port deleted with running threads
    // stops them first.
    virtual ~LCPTPIPPort();
    LCPTPIPPort(const LCPTPIPPort&) = delete;
    LCPTPIPPort& operator=(const LCPTPIPPort&) = delete;

    // Opens the converter quietly when present and starts the reader and the writer: 0, or -1.
    int StartThreads();
    // Waits for the workers' jobs and ends them, then closes the converter. User-interface
    // thread, never from inside a completion pass (the workers would wait for its lock).
    void StopThreads();
    // One permitted attempt to open the converter; notice 0xA00 unless quiet.
    void Open(bool quiet);
    // Closes the converter when it is open; the notice (0 for none) is posted.
    void Close(DWORD notice);

    // The completion pass for one posted event (user-interface thread): 1 for event 1, the event
    // for 2 and 3, -4, -5 or -1 otherwise; 0 for a converter notice or a pass deferred because
    // one is already running on this port.
    int ProcessCompletion(DWORD event);

    // Worker threads, under the lock, after each job.
    virtual void OnWriteDone(DWORD result);
    virtual void OnReadDone(DWORD result);

    // Step 5 of LCPTPIPCommand::Start: link the command (or park it in the holding chain) and
    // start an idle port. False when the first transfer could not be handed to the writer.
    // Queued from inside another port's completion pass (which holds that port's lock), the command
    // waits until the outermost pass is over and is linked then, so that no thread ever holds two
    // port locks; a refusal then is told to the subscribers as the command leaving again.
    bool LinkStarted(LCPTPIPCommand* command);
    // The command waits, queued from a completion pass, to be linked into a port.
    static bool IsAwaitingLink(const LCPTPIPCommand* command);

    DWORD GetNumber() const { return m_dwNumber; }
    const std::string& GetPortText() const { return m_sPortText; }
    const std::wstring& GetConverterSerial() const { return m_wsSerial; }
    LCHWNDMessages& GetSubscribers() { return m_Subscribers; }
    void SetNotify(HWND window, UINT message);

    DWORD GetFlags() const { return m_dwFlags.load(); }
    bool IsStopRequested() const { return (m_dwFlags.load() & FlagStop) != 0; }
    // Shutdown: asks a port with a cycle running to let its commands leave; false when idle.
    bool RequestStop();
    bool HasThreads() const;
    bool IsOpen() const { return m_bOpen.load(); }

    BYTE GetLineByte() const { return m_btLineByte.load(); }
    void SetLineByte(BYTE lineByte) { m_btLineByte.store(lineByte); }
    DWORD GetSpeed() const { return m_dwSpeed; }
    void SetSpeed(DWORD speed) { m_dwSpeed = speed; }
    LONG GetReplyTimeout() const { return m_nReplyTimeout.load(); }
    void SetReplyTimeout(LONG ms) { m_nReplyTimeout.store(ms); }
    DWORD GetTransferSpeed() const { return m_dwTransferSpeed.load(); }

    // One open attempt is allowed while the permission is 1; the attempt clears it.
    void GrantOpen() { m_btOpenPermission.store(1); }
    BYTE GetOpenPermission() const { return m_btOpenPermission.load(); }

    // Sent in byte 24 of every output report while its high nibble is nonzero.
    void SetControlByte(BYTE control) { m_btControl.store(control); }
    BYTE GetControlByte() const { return m_btControl.load(); }

    // Replies processed and failed frames; read and reset once a second.
    std::atomic<DWORD> m_dwFrames{0};
    std::atomic<DWORD> m_dwErrors{0};

    // State of the chains, for the bus and for tests (take the lock).
    DWORD GetChainCount(LONG priority);
    DWORD GetHoldingCount();
    LCPTPIPCommand* GetCurrentCommand();

protected:
    enum class Transfer { Idle, Started, Failed };

    // Under the lock. A job handed to a worker here is woken when the lock is left (PortLock in
    // the workers, in LinkStarted and in the completion pass).
    LCPTPIPCommand* SelectNextCommand();
    Transfer StartNextTransfer();
    void TakeNextCommand();
    bool StartRead();
    void PostEvent(DWORD event);
    void PostNotice(DWORD event);

private:
    void WriterThreadProc();
    void ReaderThreadProc();
    // The write job, taken by the calling worker: the report written, the job done, OnWriteDone.
    void RunWrite();
    void WriteReport();
    DWORD ReadReport();
    void CloseLocked(DWORD notice);
    void DrainInput(int waitMs, int maxReports, int maxTotalMs);
    void TakeControlAck(const BYTE* report, int length);

    bool IsReady(const LCPTPIPCommand* command) const;
    bool IsInFlight(const LCPTPIPCommand* command) const;
    LCPTPIPCommand* FirstReadyOf(LONG priority);
    void FairOrder(std::vector<LONG>& order) const;
    int RunPass(DWORD event);
    // Completion rules for one command; true when it left the port.
    bool CompleteCommand(LCPTPIPCommand* command);
    void AbortCommand(LCPTPIPCommand* command);
    bool Requeue(LCPTPIPCommand* command, bool again);
    void Dequeue(LCPTPIPCommand* command);
    void SetFlag(DWORD bits) { m_dwFlags.fetch_or(bits); }
    void ClearFlag(DWORD bits) { m_dwFlags.fetch_and(~bits); }
    void RecordFairness(LONG priority);

    LCSyncCommand m_ReaderJob;
    LCSyncCommand m_WriterJob;
    mutable std::recursive_mutex m_Lock;
    LCHWNDMessages m_Subscribers;
    DWORD m_dwNumber;
    std::wstring m_wsSerial;
    std::string m_sPortText;
    LCPTPIPThread m_Chains[4];
    std::atomic<HWND> m_hNotify;
    std::atomic<UINT> m_uNotifyMessage;
    std::atomic<BYTE> m_btLineByte{0xFF};
    std::atomic<DWORD> m_dwFlags{0};
    DWORD m_dwSpeed = 38400;
    std::atomic<DWORD> m_dwTransferSpeed{4800};
    LCChain m_Holding;
    LCPTPIPCommand* m_pCurrent = nullptr;
    LCPTPIPCommand* m_pNext = nullptr;

    // The transfer in flight, copied under the lock and handed to the workers with their job.
    DWORD m_dwReplyLength = 0;
    DWORD m_dwRequestLength = 0;
    BYTE m_abRequest[20] = {};
    BYTE m_abReply[62] = {};
    DWORD m_dwReplyCopied = 0;

    std::mutex m_HidLock;  // the converter handle; the workers use it one after the other
    hid_device_* m_pDevice = nullptr;
    bool m_bLateReplyPossible = true;  // under m_HidLock: the last read ended without its reply
    std::atomic<bool> m_bOpen{false};
    std::atomic<BYTE> m_btOpenPermission{1};
    std::atomic<BYTE> m_btControl{0};
    std::atomic<BYTE> m_btControlSent{0};
    std::atomic<LONG> m_nReplyTimeout{100};

    // No further jobs for the workers; written under the lock, read without it as well (a queueing
    // thread may hold another port's lock, and the reader looks at it between its waits).
    std::atomic<bool> m_bStopping{false};
    bool m_bInCompletion = false;    // user-interface thread only
    // Links the commands queued during the passes once the outermost pass is over.
    static void LinkAwaiting();
    std::vector<DWORD> m_Deferred;   // events that arrived during a pass
};
