// Shared pieces of the side panels' tests: a client area to put the panels in, a host that records
// what the panels ask of the frame, recorders of the sounds and the display calls, timers on a
// manual clock, and alarm records.
#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus/core/LCPTPIPDevice.h"
#include "platform/DisplayAwake.h"
#include "platform/Sound.h"
#include "platform/WindowTimer.h"
#include "resources/VeskResources.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/PCCommonDlg.h"
#include "workstation/alarms/PCAlarmMsgData.h"
#include "workstation/panels/PCPanelHost.h"
#include "workstation/panels/PCPanelTemplates.h"

namespace paneltest {

class RecordingHost : public PCPanelHost {
public:
    std::string GetPanelAppFolder() override { return folder; }
    bool CheckPanelRight(int right) override
    {
        rightsAsked.push_back(right);
        return granted;
    }
    void ShowSchemeObject(const PCAlarmMsgData& rec, int mode) override { shown.emplace_back(rec.m_strSource, mode); }
    void UpdatePortPanes() override { ++portPanes; }
    PCSchemeBase* GetActiveScheme() override { return scheme; }
    void ActivateMainWindow() override { ++activations; }
    const QFont* GetPanelFont() override { return nullptr; }

    std::string folder = "/nonexistent/vesk/Bin/";
    bool granted = true;
    std::vector<int> rightsAsked;
    std::vector<std::pair<std::string, int>> shown;
    int portPanes = 0;
    PCSchemeBase* scheme = nullptr;
    int activations = 0;
};

// The frame's client area: a plain widget with a window object, the panels' parent.
class ClientArea : public CWndWidget {
public:
    ClientArea()
    {
        m_widget.resize(1280, 720);
        Attach(&m_widget);
        m_widget.show();
    }
    ~ClientArea() override { Detach(); }
    QWidget m_widget;
};

// The application exists before the fixture's widgets.
struct PanelApp {
    PanelApp() { EnsureGdiTestApp(); }
};

class PanelTest : public ::testing::Test, private PanelApp {
protected:
    PanelTest()
    {
        CWndWidget::SetLayeringAvailable(false);
        PCSetAppDlgPresets();
        PCRegisterPanelTemplates();
        LoadVeskResources();
        UseManualTimerClock(true);
        m_prevSound = SetSoundService(&sounds);
        m_prevDisplay = SetDisplayAwakeService(&display);
    }
    ~PanelTest() override
    {
        SetDisplayAwakeService(m_prevDisplay);
        SetSoundService(m_prevSound);
        UseManualTimerClock(false);
        CWndWidget::SetLayeringAvailable(true);
    }

    // A record of a detector's input (device by serial, 0 none).
    PCAlarmMsgData Alarm(const char* segment, const char* state, LONG kind = 1, LONG chanel = 0, LONG stateIndex = 3,
                         DWORD serial = 0x0001A001)
    {
        PCAlarmMsgData rec(nullptr, Device(serial), kind, chanel);
        rec.m_nState = stateIndex;
        rec.m_Time = 1714554300;  // 2024-05-01 09:05 UTC
        rec.m_strSource = segment;
        rec.m_strMessage = state;
        return rec;
    }
    LCPTPIPDevice* Device(DWORD serial)
    {
        if (serial == 0)
            return nullptr;
        for (auto& d : devices)
            if (d->GetSerial() == serial)
                return d.get();
        devices.push_back(std::make_unique<LCPTPIPDevice>(nullptr, 1, 1, serial, 38400, "Тесморин-М QX21"));
        return devices.back().get();
    }

    ClientArea client;
    RecordingHost host;
    SoundRecorder sounds;
    DisplayAwakeRecorder display;
    MsgBoxRecorder boxes;
    std::vector<std::unique_ptr<LCPTPIPDevice>> devices;

private:
    SoundService* m_prevSound = nullptr;
    DisplayAwakeService* m_prevDisplay = nullptr;
};

inline QRect Geometry(const CWndWidget& w) { return w.GetWidget() ? w.GetWidget()->geometry() : QRect(); }

inline void SaveScreenshot(const QImage& image, const char* name)
{
    QDir().mkpath(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(VESK_SCREENSHOT_DIR) + "/" + name, "PNG")) << name;
}

}  // namespace paneltest
