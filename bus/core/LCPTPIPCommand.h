// A bus command: an ordered list of frames sent to one device, the priority it waits at, the
// result of its last frame, its flags and the windows told of its progress (codes 0..6).
// LCPTPIPCommands lists commands without owning them; LCPTPIPCommandStd is a device's state poll.
#pragma once

#include <atomic>
#include <string>

#include "bus/core/LCPTPIPFrame.h"
#include "foundation/LCChain.h"
#include "foundation/LCPPtr.h"
#include "foundation/LCHWNDMessages.h"

class LCPTPIPDevice;
class LCPTPIPPort;

class LCPTPIPCommand : public LCPPtr, public LCChainUnit {
public:
    // Flags.
    enum : DWORD {
        FlagCyclic = 0x1,
        FlagStreaming = 0x8,
        FlagQueued = 0x100,
        FlagInFlight = 0x200,
        FlagAbort = 0x400,
        FlagNewData = 0x800
    };
    // Notification codes (wParam of the subscribers' messages, lParam the command).
    enum : DWORD {
        CodeDone = 0,
        CodeAborted = 1,
        CodeSendError = 2,
        CodeReceiveError = 3,
        CodeUndefined = 4,
        CodeQueued = 5,
        CodeDequeued = 6
    };
    // Results.
    enum : DWORD { ResultOk = 0, ResultCheckSum = 23, ResultTimeout = 258 };

    explicit LCPTPIPCommand(DWORD frames);
    // Unlinks nothing: the owner must not destroy a linked command.
    ~LCPTPIPCommand() override;

    virtual std::string GetName() const;
    // Worker threads, under the port lock; they must not touch windows.
    virtual void OnFrameSent();
    virtual DWORD AccountResult();
    virtual void OnReplyReceived();
    // Completion pass, user-interface thread.
    virtual bool OnUndefined();
    virtual bool OnReply();
    virtual bool OnAbort();
    virtual bool OnSendError();
    virtual bool OnReceiveError();
    virtual void OnQueued();
    virtual void OnDequeued();

    // Stores the device, writes its address (0 for none) into byte 0 of every request and binds
    // every frame to it.
    void SetDevice(LCPTPIPDevice* device);
    // Queues the command on the port at priority 0..3 (user-interface thread).
    bool Start(LCPTPIPPort* port, LONG priority);

    bool HasNextFrame() const;
    LCPTPIPFrame* GetNextFrame() const;
    LCPTPIPFrame* GetPrevFrame() const;
    LCPTPIPFrame* GetFrame(DWORD index) const { return static_cast<LCPTPIPFrame*>(GetElem(index)); }
    DWORD GetFrameCount() const { return GetCount(); }
    void AddFrame(LCPTPIPFrame* frame) { AddElem(frame); }

    DWORD GetFlags() const { return m_dwFlags.load(); }
    bool TestFlags(DWORD bits) const { return (m_dwFlags.load() & bits) != 0; }
    void SetFlags(DWORD bits) { m_dwFlags.fetch_or(bits); }
    void ClearFlags(DWORD bits) { m_dwFlags.fetch_and(~bits); }
    // What an owner does to get rid of a queued command: abort at the next completion pass.
    void RequestAbort()
    {
        m_btStop.store(1);
        SetFlags(FlagAbort);
    }

    DWORD GetResult() const { return m_dwResult.load(); }
    void SetResult(DWORD result) { m_dwResult.store(result); }
    LCPTPIPFrame* GetCurrentFrame() const { return m_pCurrentFrame; }
    void SetCurrentFrame(LCPTPIPFrame* frame) { m_pCurrentFrame = frame; }
    LCPTPIPDevice* GetDevice() const { return m_pDevice; }
    DWORD GetPortNumber() const { return m_dwPort; }
    LONG GetPriority() const { return m_nPriority; }
    BYTE GetStopMark() const { return m_btStop.load(); }
    void SetStopMark(BYTE mark) { m_btStop.store(mark); }
    LCHWNDMessages& GetSubscribers() { return m_Subscribers; }

protected:
    // Sends the code to every subscriber; true when one answered nonzero.
    bool Notify(DWORD code);

private:
    friend class LCPTPIPPort;

    DWORD m_dwPort = 0;
    LONG m_nPriority = -1;
    LCHWNDMessages m_Subscribers;
    std::atomic<DWORD> m_dwResult{0};
    std::atomic<DWORD> m_dwFlags{0};
    LCPTPIPFrame* m_pCurrentFrame = nullptr;
    LCPTPIPDevice* m_pDevice = nullptr;  // not owned
    std::atomic<BYTE> m_btStop{0};       // set by a dialog with the abort flag
};

// A list of commands that owns none of them (a device's active commands).
class LCPTPIPCommands : public LCPPtr {
public:
    LCPTPIPCommands() : LCPPtr(10) {}
    ~LCPTPIPCommands() override;
    LCPTPIPCommand* GetCommand(DWORD index) const { return static_cast<LCPTPIPCommand*>(GetElem(index)); }
};

// The standard state poll of a device: one link-sequence frame.
class LCPTPIPCommandStd : public LCPTPIPCommand {
public:
    LCPTPIPCommandStd(BYTE address, DWORD serial);
    ~LCPTPIPCommandStd() override;

    // Takes the bound device's address and serial into the frame, then code 5.
    void OnQueued() override;

    LCPTPIPFrameStd& GetFrameStd() { return m_Frame; }

private:
    LCPTPIPFrameStd m_Frame;
};
