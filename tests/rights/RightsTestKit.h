// Shared pieces of the rights tests: a temporary folder, a subscriber window that logs what it is
// sent, a clock the test sets, and a login list that keeps what it is given.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/LCFileName.h"
#include "platform/LocalClock.h"
#include "platform/Window.h"
#include "rights/SCRAS.h"
#include "rights/SCRASLoginList.h"
#include "rights/SCRASRightRec.h"
#include "tests/common/TempDir.h"

namespace rightstest {

namespace fs = std::filesystem;

class TempDir : public TestTempDir {
public:
    std::string Sys(const std::string& rel) const { return Path(rel); }
    // The backslash form the system's code uses.
    std::string Win(const std::string& rel) const
    {
        std::string p = Sys(rel);
        LCFileName::ToBackslashes(p);
        return p;
    }

};

inline std::string ReadBytes(const std::string& sysPath)
{
    std::ifstream in(sysPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& sysPath, const std::string& bytes)
{
    std::ofstream(sysPath, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

struct Sent {
    UINT message;
    WPARAM wParam;
};

// A window that logs every message it is sent.
class LogWnd : public CWnd {
public:
    LogWnd() { CreateHandle(); }
    ~LogWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message != WM_DESTROY)
            log.push_back({message, wParam});
        return 0;
    }
    // The messages sent with wParam 1 (notifications), in order.
    std::vector<UINT> Notified() const
    {
        std::vector<UINT> out;
        for (const Sent& s : log)
            if (s.wParam == 1)
                out.push_back(s.message);
        return out;
    }
    std::vector<Sent> log;
};

// A clock that stands still unless the test moves it; each sleep moves it on by the time slept when
// `advance` is set.
class FakeClock : public LocalClock {
public:
    FakeClock() { m_previous = SetLocalClock(this); }
    ~FakeClock() override { SetLocalClock(m_previous); }
    bool Now(SYSTEMTIME& st) override
    {
        ++reads;
        if (!readable)
            return false;
        st = now;
        return true;
    }
    void Sleep(DWORD ms) override
    {
        sleeps.push_back(ms);
        if (advance) {
            const DWORD total = now.wMilliseconds + ms;
            now.wMilliseconds = static_cast<WORD>(total % 1000);
            now.wSecond = static_cast<WORD>(now.wSecond + total / 1000);
        }
    }
    SYSTEMTIME now{2024, 4, 3, 3, 12, 5, 7, 250};
    bool readable = true;
    bool advance = true;
    int reads = 0;
    std::vector<DWORD> sleeps;

private:
    LocalClock* m_previous = nullptr;
};

class LoginList : public SCRASLoginList {
public:
    void ResetContent() override { items.clear(); ++resets; }
    void AddString(const char* login) override { items.emplace_back(login); }
    std::vector<std::string> items;
    int resets = 0;
};

}  // namespace rightstest
