// The scheme editor over the running workstation's view: opened only under right 1, its lists and
// pen groups, "Add" at the view's scroll position, the keys, the save texts, and its look.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

#include "platform/PlatformFile.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/PCSchemeDlg.h"
#include "workstation/VESKSysView.h"
#include "workstation/scheme/PCSchemeEdit.h"

using namespace apptest;

namespace {

class SchemeEditorTest : public WorkstationTest {
protected:
    void Start(bool administrator)
    {
        admin = administrator;
        app.SetRights([this](int right) { return right != 1 || admin; });
        ASSERT_TRUE(app.InitInstance());
        frame = app.Frame();
        frame->m_bAutoDelete = false;
        view = frame->GetActiveSysView();
        ASSERT_NE(view, nullptr);
        editor = &view->GetEditor();
    }
    void Stop()
    {
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    int Segment(const char* name) { return frame->GetBus().GetSegments().FindSegment(name); }
    void SelectObject(int row)
    {
        editor->m_lcObjects.SelectAllItems(false);
        editor->m_lcObjects.SelectItem(row, true);
        PumpPostedMessages();
    }
    bool Key(int vk)
    {
        MSG msg{editor->GetSafeHwnd(), WM_KEYDOWN, static_cast<WPARAM>(vk), 0, 0, POINT{0, 0}};
        return editor->PreTranslateMessage(&msg) != FALSE;
    }
    void Press(UINT id) { ::SendMessage(editor->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }

    TestApp app;
    CMainFrame* frame = nullptr;
    CVESKSysView* view = nullptr;
    PCSchemeDlg* editor = nullptr;
    bool admin = false;
};

}  // namespace

TEST_F(SchemeEditorTest, OpensOnlyUnderTheAdministrationRight)
{
    Start(false);
    EXPECT_FALSE(editor->Open());
    EXPECT_FALSE(editor->GetSafeHwnd());
    EXPECT_FALSE(editor->IsEditing());
    Stop();
}

// Ctrl+F12 in the scheme view opens the editor, under right 1 only; F12 alone does nothing.
TEST_F(SchemeEditorTest, CtrlF12InTheViewOpensIt)
{
    for (const bool administrator : {false, true}) {
        Start(administrator);
        int asked = 0;
        app.SetRights([&](int right) {
            asked += right == 1;
            return right != 1 || administrator;
        });
        const auto press = [&](int sides) {
            SetKeySideOverride(sides);
            ::SendMessage(view->GetSafeHwnd(), WM_KEYDOWN, VK_F12, 0);
            SetKeySideOverride(-1);
            PumpPostedMessages();
        };
        press(0);
        EXPECT_FALSE(editor->GetSafeHwnd());
        EXPECT_EQ(asked, 0);
        press(1);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(editor->GetSafeHwnd() != nullptr, administrator);
        EXPECT_EQ(editor->IsEditing(), administrator);
        Stop();
    }
}

TEST_F(SchemeEditorTest, ListsAddsStepsCopiesAndSaves)
{
    Start(true);
    ASSERT_TRUE(editor->Open());
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_EQ(editor->GetWindowText(), "Редактор схемы объекта");
    PCSchemeBase* scheme = view->m_pScheme;
    ASSERT_EQ(editor->m_lcObjects.GetItemCount(), static_cast<int>(scheme->GetObjectCount()));
    const int zone = Segment("Север: зона 1");
    EXPECT_EQ(editor->m_lcObjects.GetItemText(zone, 0), std::to_string(zone + 1));
    EXPECT_EQ(editor->m_lcObjects.GetItemText(zone, 1), "Север: зона 1");
    EXPECT_EQ(editor->m_cbPenGroup.GetCount(), 2);
    EXPECT_EQ(editor->m_cbPenGroup.GetLBText(0), "IN[12]");
    EXPECT_EQ(editor->m_cbPenGroup.GetLBText(1), "DEV[14]");

    // A press on a segment starts no segment press while the editor edits.
    SelectObject(zone);
    EXPECT_EQ(editor->m_lcLines.GetItemCount(), static_cast<int>(PCSchemeLineCount(*scheme, static_cast<DWORD>(zone))));

    // An object without lines: "Add" starts at the view's (30, 30) in picture coordinates.
    int empty = -1;
    for (DWORD i = 0; i < scheme->GetObjectCount() && empty < 0; ++i)
        if (PCSchemeLineCount(*scheme, i) == 0)
            empty = static_cast<int>(i);
    if (empty < 0) {
        empty = static_cast<int>(scheme->GetObjectCount()) - 1;
        while (PCSchemeLineCount(*scheme, static_cast<DWORD>(empty)) > 0)
            scheme->DeleteLine(static_cast<DWORD>(empty), 0);
    }
    view->EnsureRectVisible(RECT{1200, 900, 1200, 900}, 0);
    const LONG sx = view->GetScrollX(), sy = view->GetScrollY();
    EXPECT_GT(sx, 0);
    EXPECT_GT(sy, 0);
    SelectObject(empty);
    SetKeySideOverride(0);
    Press(IDC_SCHEME_ADD);
    PCSchemeLine l;
    ASSERT_TRUE(PCSchemeGetLine(*scheme, static_cast<DWORD>(empty), 0, l));
    const RECT& pic = view->GetPictureRect();
    EXPECT_EQ(l, (PCSchemeLine{30 + sx - pic.left, 30 + sy - pic.top, 44 + sx - pic.left, 30 + sy - pic.top}));
    // Right Ctrl: a parallel at the length's distance below.
    SetKeySideOverride(4);
    EXPECT_TRUE(Key(VK_ADD));
    SetKeySideOverride(-1);
    ASSERT_TRUE(PCSchemeGetLine(*scheme, static_cast<DWORD>(empty), 1, l));
    EXPECT_EQ(l, (PCSchemeLine{30 + sx - pic.left, 44 + sy - pic.top, 44 + sx - pic.left, 44 + sy - pic.top}));
    EXPECT_EQ(editor->m_lcLines.GetItemCount(), 2);
    EXPECT_EQ(editor->m_lcObjects.GetItemText(empty, 2), "2");
    EXPECT_EQ(editor->m_lcLines.GetItemText(1, 5), "Dynamic");

    // Numpad 8 on the first line is passed on; Numpad 4 then the arrow move whole lines.
    editor->m_lcLines.SelectAllItems(false);
    editor->m_lcLines.SelectItem(0, true);
    EXPECT_FALSE(Key(VK_NUMPAD8));
    EXPECT_TRUE(Key(VK_NUMPAD4));
    EXPECT_TRUE(Key(VK_RIGHT));
    ASSERT_TRUE(PCSchemeGetLine(*scheme, static_cast<DWORD>(empty), 0, l));
    EXPECT_EQ(l.x1, 31 + sx - pic.left);
    EXPECT_EQ(editor->m_lcLines.GetItemText(0, 1), std::to_string(l.x1));

    // F5 on the zone, F6 on an object: copies 10 px to the right, the last row selected.
    SelectObject(zone);
    EXPECT_TRUE(Key(VK_F5));
    EXPECT_FALSE(Key(VK_F6));  // the source itself
    SelectObject(empty);
    const DWORD before = PCSchemeLineCount(*scheme, static_cast<DWORD>(empty));
    EXPECT_TRUE(Key(VK_F6));
    const DWORD copied = PCSchemeLineCount(*scheme, static_cast<DWORD>(zone));
    EXPECT_EQ(PCSchemeLineCount(*scheme, static_cast<DWORD>(empty)), before + copied);
    EXPECT_EQ(editor->m_lcLines.GetFirstSelectedItem(), static_cast<int>(before + copied - 1));

    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(editor->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/scheme_editor.png"));

    // Saved, then refused where the file cannot be written.
    boxes.Clear();
    Press(IDC_SCHEME_SAVE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Сохранение схемы");
    EXPECT_EQ(boxes.Last().text, "Схема сохранена.");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONINFORMATION);
    const std::string path = PlatformNativePath(scheme->GetFilePath());
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/blocked");
    Press(IDC_SCHEME_SAVE);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "Ошибка при сохранении схемы.\nСхема не сохранена.");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
    boxes.Clear();

    // Without the right (another operator logged in meanwhile) nothing is saved.
    std::filesystem::remove_all(path);
    admin = false;
    Press(IDC_SCHEME_SAVE);
    EXPECT_FALSE(std::filesystem::exists(path));
    for (const MessageBoxCall& box : boxes.Calls())
        EXPECT_NE(box.caption, "Сохранение схемы") << box.text;
    ::SendMessage(editor->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(editor->IsEditing());
    Stop();
}
