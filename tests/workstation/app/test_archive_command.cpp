// The "Архив ..." command: the viewer under right 6, made once and shown again, and gone in order
// when the workstation closes.
#include <gtest/gtest.h>

#include "tests/workstation/app/AppTestKit.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchDlg.h"
#include "workstation/archdlg/PCArchTemplates.h"

using namespace apptest;

namespace {

using ArchiveCommandTest = WorkstationTest;

class ArchApp : public TestApp {
public:
    PCArchDlg* Viewer() const { return m_pArchDlg.get(); }
};

}  // namespace

TEST_F(ArchiveCommandTest, ShowsOneViewerUnderRightSix)
{
    ArchApp app;
    bool mayView = false;
    app.SetRights([&](int right) { return right != 6 || mayView; });
    ASSERT_TRUE(app.InitInstance());

    app.OnCommand(ID_VIEW_ARCHIVE);
    EXPECT_EQ(app.Viewer(), nullptr);
    EXPECT_NE(app.GetAccessDeniedText().find("Отсутствует разрешение на выполнение действия"), std::string::npos);

    mayView = true;
    app.OnCommand(ID_VIEW_ARCHIVE);
    PCArchDlg* viewer = app.Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->IsWindowVisible());
    EXPECT_EQ(PCGetArchContext().pArch, app.Frame()->GetArchive());
    EXPECT_EQ(PCGetArchContext().segments.size(), app.Frame()->GetBus().GetSegments().GetCount());
    const HWND hwnd = viewer->GetSafeHwnd();
    EXPECT_NE(viewer->GetDlgItem(IDC_ARCH_PAGES)->GetWindowText(), "");

    // Closed, then the command again: the same window comes back. The fade is stepped by hand, so
    // that the viewer is never painted here (the threaded tests run this binary).
    ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 10 && viewer->m_nTimer; ++i)
        ::SendMessage(hwnd, WM_TIMER, viewer->m_nTimer, 0);
    EXPECT_FALSE(viewer->IsWindowVisible());
    app.OnCommand(ID_VIEW_ARCHIVE);
    EXPECT_EQ(app.Viewer(), viewer);
    EXPECT_EQ(viewer->GetSafeHwnd(), hwnd);
    EXPECT_TRUE(viewer->IsWindowVisible());
    viewer->ShowWindow(SW_HIDE);

    // The frame lets the viewer go of its archive before the archive closes.
    EXPECT_TRUE(CloseWorkstation(app));
    EXPECT_EQ(PCGetArchContext().pArch, nullptr);
    app.ExitInstance();
    EXPECT_EQ(app.Viewer(), nullptr);
}
