// Shared pieces of the modem link tests: the link table writer, a frame that records what the
// links give it, and the simulated dial-up service installed for each test.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"
#include "tests/workstation/modem/ModemTableFile.h"
#include "platform/DialUpSim.h"
#include "platform/Window.h"
#include "platform/WindowTimer.h"
#include "tests/common/TempDir.h"
#include "workstation/modem/WSModemManager.h"

namespace modemtest {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

struct ArchivedEvent {
    int kind;
    time_t when;
    std::string source;
    std::string message;
};

// The main frame as the links see it: its window passes timer ticks and results to the manager.
class FakeFrame : public CWnd, public WSModemFrame {
public:
    FakeFrame() { CreateHandle(); }
    ~FakeFrame() override { DestroyWindow(); }

    CWnd* GetModemWnd() override { return this; }
    void PostArchiveEvent(int kind, time_t when, const std::string& source, const std::string& message) override
    {
        archived.push_back({kind, when, source, message});
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && manager)
            manager->OnTimer(wParam);
        if (message == WM_MODEM_RESULT) {
            results.push_back(lParam);
            if (manager)
                manager->OnResult(lParam);
        }
        return 0;
    }

    WSModemManager* manager = nullptr;
    std::vector<LPARAM> results;
    std::vector<ArchivedEvent> archived;
};

class ModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDialUpService(&sim);
        UseManualTimerClock(true);
        frame.manager = &manager;
    }
    void TearDown() override
    {
        sim.ReleaseDials();
        if (manager.GetCount())
            manager.DelElem(0, manager.GetCount());  // joins the workers while the service exists
        while (PumpPostedMessages()) {
        }
        UseManualTimerClock(false);
        SetDialUpService(nullptr);
    }
    // Loads the table of these links.
    void Load(const std::vector<LinkRec>& links, const char* nameDesc = nullptr, const char* passwordDesc = nullptr)
    {
        WriteModemTable(dir.Path("Modem.tbl"), links, nameDesc, passwordDesc);
        manager.Load(frame, dir.Path("Modem.tbl"));
    }
    // Waits for the link's worker and delivers what it posted.
    void Settle(DWORD index)
    {
        manager.GetLink(index)->JoinWorker();
        while (PumpPostedMessages()) {
        }
    }
    std::string Message(DWORD index) const { return manager.GetLink(index)->GetResult().m_strMessage; }

    TestTempDir dir;
    SimDialUpService sim;
    FakeFrame frame;
    WSModemManager manager;
};

}  // namespace modemtest
