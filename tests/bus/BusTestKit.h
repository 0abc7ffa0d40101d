// Helpers of the bus tests: a Qt application for posted messages, a window that runs the port's
// completion passes, subscriber windows that record what they are told, and waits with deadlines.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPort.h"
#include "platform/Window.h"
#include "tests/sim/SimConverter.h"

namespace bustest {

constexpr UINT kPortMessage = 0x2400;
constexpr UINT kCommandMessage = 0x2401;
constexpr UINT kNoticeMessage = 0x2406;

// A protocol fault the simulated converter reports fails the running test.
inline void FailOnSimFaults()
{
    sim::Hub::Get().SetFaultHook([](const std::string& fault) { ADD_FAILURE() << fault; });
}
// Every test binary that includes this kit has the hook set before its first test (but those on
// the real hidapi, which have no simulator).
#ifndef VESK_REAL_HIDAPI
inline const bool kSimFaultsFail = (FailOnSimFaults(), true);
#endif

inline QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "bus_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// The limit of a wait for something that is bound to come: reached only by a fault, also on a
// loaded machine under the sanitizers.
constexpr int kWaitLimitMs = 30000;

// Runs the event loop until the condition holds or the deadline passes; a short wake-up timer
// makes sure the condition is looked at again even when nothing is posted.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kWaitLimitMs)
{
    App();
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        PumpPostedMessages();
    }
    return true;
}

// Waits, without delivering anything, until the condition holds or the deadline passes.
inline bool WaitQuietly(const std::function<bool()>& done, int timeoutMs = kWaitLimitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits, without delivering anything, until n posted messages are queued.
inline bool WaitPosted(size_t n, int timeoutMs = kWaitLimitMs)
{
    return WaitQuietly([n] { return PostedMessageCount() >= n; }, timeoutMs);
}

// Delivers whatever is posted now (and what that posts), without waiting.
inline void Drain()
{
    App();
    for (int i = 0; i < 100 && (QCoreApplication::processEvents(QEventLoop::AllEvents), PumpPostedMessages() > 0); ++i) {
    }
}

// The notify window of a port: runs the completion pass for every port event and records them.
class PortWnd : public CWnd {
public:
    PortWnd() { CreateHandle(); }
    ~PortWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kPortMessage || !port)
            return CWnd::WindowProc(message, wParam, lParam);
        const DWORD event = static_cast<DWORD>(wParam & 0xFF);
        events.push_back(event);
        results.push_back(port->ProcessCompletion(event));
        return 0;
    }
    LCPTPIPPort* port = nullptr;
    std::vector<DWORD> events;
    std::vector<int> results;
};

// A subscriber window: records (code, object) pairs and answers through an optional hook.
class SubWnd : public CWnd {
public:
    struct Note {
        WPARAM code;
        LPARAM object;
    };
    SubWnd() { CreateHandle(); }
    ~SubWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kCommandMessage && message != kNoticeMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        notes.push_back({wParam, lParam});
        return hook ? hook(message, wParam, lParam) : 0;
    }
    std::vector<WPARAM> Codes(const void* object = nullptr) const
    {
        std::vector<WPARAM> out;
        for (const Note& n : notes)
            if (!object || n.object == reinterpret_cast<LPARAM>(object))
                out.push_back(n.code);
        return out;
    }
    size_t Count(WPARAM code, const void* object = nullptr) const
    {
        size_t k = 0;
        for (const Note& n : notes)
            if (n.code == code && (!object || n.object == reinterpret_cast<LPARAM>(object)))
                ++k;
        return k;
    }
    std::vector<Note> notes;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> hook;
};

// Keeps subscription records alive for as long as the test runs.
class Subscriptions {
public:
    void Add(LCHWNDMessages& list, HWND window, UINT message)
    {
        m_records.push_back(std::make_unique<LCHWNDMessage>(window, message, 0));
        list.AddElem(m_records.back().get());
    }

private:
    std::vector<std::unique_ptr<LCHWNDMessage>> m_records;
};

// A command of n one-frame-each register reads (code 0x82, register in byte 3).
class TestCommand : public LCPTPIPCommand {
public:
    explicit TestCommand(DWORD frames, BYTE code = 0x82, DWORD replyLength = 8) : LCPTPIPCommand(frames)
    {
        for (DWORD i = 0; i < frames; ++i) {
            m_frames.push_back(std::make_unique<LCPTPIPFrameRepeat>(replyLength));
            m_frames.back()->SetRequest(0, code, i);
            AddFrame(m_frames.back().get());
        }
    }
    LCPTPIPFrameRepeat& Frame(DWORD i) { return *m_frames[i]; }

private:
    std::vector<std::unique_ptr<LCPTPIPFrameRepeat>> m_frames;
};

// A register read that every simulated device of the tests answers (reply code 0x92).
inline sim::Handler RegisterRead() { return sim::RegisterReadHandler(); }

}  // namespace bustest
