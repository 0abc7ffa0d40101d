// The first minutes of a shift on the sample, end to end with the program's own device dialogs and
// rights: a refused right, "Сменить пользователя" and a login, the archive viewer, the panels of two
// device types switched while the polls go on, an alarm accepted and the workstation closed.
#include <gtest/gtest.h>

#include "app/WSDeviceDlgTable.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "devicedlg/SCDeviceDlg.h"
#include "rights/SCRAS.h"
#include "tests/rightsdlg/RightsDlgTestKit.h"
#include "tests/sim/SimSirvel.h"
#include "tests/workstation/app/SegmentTestKit.h"
#include "workstation/archdlg/PCArchDlg.h"
#include "workstation/panels/PCPanelTemplates.h"

using namespace apptest;
using rightsdlgtest::Click;
using rightsdlgtest::Type;
using rightsdlgtest::Visible;

namespace {

constexpr const char* kZone = "Север: зона 1";  // a Тесморин-М QX21 on the first converter
constexpr const char* kSouth = "Юг: зона 1";    // a Сирвел-200 on the second
constexpr const char* kRefusal = "Отсутствует разрешение на выполнение действия";

class ShiftApp : public TestApp {
public:
    PCArchDlg* Viewer() const { return m_pArchDlg.get(); }
};

class OperatorSession : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        sim::InstallSirvel(*SampleDevices().at(0x04));  // the panel's parameter reads are answered
        WSRegisterDeviceDialogs();  // as the program does
    }
    void TearDown() override
    {
        for (const char* name : kDeviceDlgClasses)
            WSRegisterDeviceDlgFactory(name, nullptr);
        WorkstationTest::TearDown();
    }
    LCPTPIPSegment* Seg(const char* name)
    {
        LCPTPIPSegments& segs = frame->GetBus().GetSegments();
        return segs.GetSegment(static_cast<DWORD>(segs.FindSegment(name)));
    }
    DWORD StateOf(const char* name) { return Seg(name)->GetChanel()->m_dwState; }

    // Requests sent to both converters so far.
    static size_t Requests()
    {
        size_t n = 0;
        for (const wchar_t* serial : {L"0001", L"0002"})
            if (sim::Converter* c = sim::Hub::Get().Find(serial))
                n += c->Requests().size();
        return n;
    }
    // The one device dialog of the frame's table whose window is open; null for none or several
    // (the one before has not gone yet).
    SCDeviceDlg* OpenPanel() const
    {
        SCDeviceDlg* open = nullptr;
        for (size_t i = 0; i < kDeviceDlgCount; ++i)
            if (auto* adapter = dynamic_cast<WSDeviceDlgAdapter*>(frame->GetDeviceDlg(i)))
                if (adapter->GetDialog()->GetSafeHwnd()) {
                    if (open)
                        return nullptr;
                    open = adapter->GetDialog();
                }
        return open && open->IsWindowVisible() ? open : nullptr;
    }
    // As the scheme view does on a double click: the segment selected, its device's panel opened.
    SCDeviceDlg* OpenPanelOf(const char* segment)
    {
        frame->SelectSegment(frame->GetBus().GetSegments().FindSegment(segment), false);
        frame->OpenDevicePanel();
        SCDeviceDlg* panel = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            panel = OpenPanel();
            return panel && panel->GetRecord().source == segment;
        })) << segment;
        return panel;
    }

    ShiftApp app;
    CMainFrame* frame = nullptr;
};

}  // namespace

TEST_F(OperatorSession, TheFirstMinutesOfAShift)
{
    ASSERT_TRUE(app.InitInstance());
    frame = app.Frame();
    CVESKSysDoc* doc = DocumentWithPanels(frame);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return StateOf(kZone) == 2 && StateOf(kSouth) == 2; }));
    ClearStripAlarms(doc);

    // Nobody is logged in: the archive is refused, and the refusal offers to change the user.
    app.OnCommand(ID_VIEW_ARCHIVE);
    EXPECT_EQ(app.Viewer(), nullptr);
    PCRightsDialogs* rights = app.GetRightsDialogs();
    ASSERT_NE(rights, nullptr);
    PCAccessDeniedDlg* denied = rights->GetAccessDeniedDlg();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(Visible(*denied));
    EXPECT_NE(denied->GetMessage().find(kRefusal), std::string::npos);
    Click(*denied, IDOK);  // "Сменить пользователя"
    PCLoginDlg* login = rights->GetLoginDlg();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(Visible(*login));

    Type(login->IsListMode() ? static_cast<CWndWidget&>(login->m_cbLogins) : login->m_edLogin, "Оператор 1");
    Type(login->m_edPassword, "Смена1");
    Click(*login, IDC_RAS_LOGIN);
    EXPECT_EQ(app.GetRAS()->m_CurrentUser.m_strLogin, "Оператор 1");
    EXPECT_TRUE(PumpUntil([&] { return !Visible(*login); }));

    // Now the viewer opens; the operator closes it again.
    app.OnCommand(ID_VIEW_ARCHIVE);
    PCArchDlg* viewer = app.Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->IsWindowVisible());
    ::SendMessage(viewer->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 10 && viewer->m_nTimer; ++i)
        ::SendMessage(viewer->GetSafeHwnd(), WM_TIMER, viewer->m_nTimer, 0);
    EXPECT_FALSE(viewer->IsWindowVisible());

    // The panels of the two types, one after the other, each while further polls come in.
    for (int round = 0; round < 3; ++round)
        for (const char* segment : {kZone, kSouth}) {
            SCDeviceDlg* panel = OpenPanelOf(segment);
            ASSERT_NE(panel, nullptr) << segment;
            const size_t before = Requests();
            ASSERT_TRUE(PumpUntil([&] { return Requests() >= before + 4; })) << segment;
            EXPECT_EQ(OpenPanel(), panel) << segment;
        }
    ::PostMessage(OpenPanel()->GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return OpenPanel() == nullptr; }));

    // The detector reports an alarm; the operator accepts it on the strip.
    SampleDevices().at(0x01)->Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x01; });
    ASSERT_TRUE(PumpUntil([&] { return !StripAlarms(doc).empty(); }));
    EXPECT_EQ(StripAlarms(doc).front().m_strSource, kZone);
    boxes.SetAnswer(IDYES);
    Click(doc->m_AlarmMsgDlg, IDC_ALARM_ACCEPT);
    EXPECT_TRUE(PumpUntil([&] { return StripAlarms(doc).empty(); }));

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}
