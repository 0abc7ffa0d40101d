#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCExceptions.h"
#include "platform/Cp1251.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/UiTestParent.h"
#include "ui/LCEditEx.h"

namespace {
using AppFirst = UiTestApp;

// Key events need Qt's primary keyboard, which Qt makes on first use as a child of the application
// object; that child would be destroyed at exit after the device registry it leaves. Kept apart
// from the application (and reachable from here), it lives to the end.
const QInputDevice* TestKeyboard()
{
    static const QInputDevice* const device = [] {
        auto* k = const_cast<QInputDevice*>(QInputDevice::primaryKeyboard());
        k->setParent(nullptr);
        return k;
    }();
    return device;
}

// Types CP1251 text into the edit, one key event per character.
void Type(CEdit& edit, const std::string& text)
{
    for (char c : text) {
        const QString t = QString::fromUtf8(Cp1251ToUtf8(std::string(1, c)).c_str());
        const int key = c == '\b' ? Qt::Key_Backspace : c == '\t' ? Qt::Key_Tab : c == '\r' ? Qt::Key_Return : 0;
        QKeyEvent e(QEvent::KeyPress, key ? key : Qt::Key_unknown, Qt::NoModifier, 0, 0, 0, t, false, 1,
                    TestKeyboard());
        QCoreApplication::sendEvent(edit.GetWidget(), &e);
    }
}

class EditParent : public CWndWidget {
public:
    EditParent()
    {
        auto* w = new QWidget;
        w->resize(200, 100);
        Attach(w, 0, true);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DROPFILES) {
            drops.push_back(wParam);
            from = reinterpret_cast<CWnd*>(lParam);
        }
        return CWndWidget::WindowProc(message, wParam, lParam);
    }
    std::vector<WPARAM> drops;
    CWnd* from = nullptr;
};

class EditTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(edit.Create(WS_CHILD, RECT{0, 0, 100, 20}, &parent, 1553)); }
    std::string Text() const { return edit.GetWindowText(); }
    AppFirst app;
    EditParent parent;
    LCEditEx edit;
};

TEST_F(EditTest, FilterSetsAndReplacements)
{
    struct Case {
        const char* allowed;
        const char* extra;
        const char* forbidden;
        const char* replaced;
        const char* replacements;
        std::string typed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // No sets: everything arrives.
        {nullptr, nullptr, nullptr, nullptr, nullptr, "a1,Я", "a1,Я"},
        // Digits and a point; a comma to become a point is swallowed, not being allowed.
        {"0123456789.", nullptr, nullptr, ",", ".", "1,5", "15"},
        // With the comma allowed it arrives as a point.
        {"0123456789.,", nullptr, nullptr, ",", ".", "1,5", "1.5"},
        // Extra allowed characters join the allowed set.
        {"0123456789", "-", nullptr, nullptr, nullptr, "-12a", "-12"},
        // Forbidden beats allowed.
        {nullptr, nullptr, "-", nullptr, nullptr, "-5-", "5"},
        // A replacement text too short leaves the character as it is.
        {nullptr, nullptr, nullptr, ",;", ".", "1;2,3", "1;2.3"},
        // CP1251 letters are filtered and replaced as bytes.
        {"абв", nullptr, nullptr, "б", "в", "абгв", "авв"},
        // An empty allowed set takes nothing but control characters.
        {"", nullptr, nullptr, nullptr, nullptr, "12", ""},
    };
    for (const Case& c : cases) {
        edit.SetWindowText("");
        edit.SetAllowedChars(c.allowed);
        edit.SetExtraAllowedChars(c.extra);
        edit.SetForbiddenChars(c.forbidden);
        edit.SetReplacedChars(c.replaced, c.replacements);
        Type(edit, c.typed);
        EXPECT_EQ(Text(), c.expected) << c.typed;
    }
}

TEST_F(EditTest, ControlCharactersPassTheAllowedSet)
{
    edit.SetAllowedChars("0123456789");
    Type(edit, "123\b");
    EXPECT_EQ(Text(), "12");
    // Tab, CR and LF reach the edit's own handling rather than being swallowed.
    std::vector<UINT> seen;
    for (char c : {'\t', '\r', '\n', '\b'}) {
        MSG m{edit.m_hWnd, WM_CHAR, static_cast<BYTE>(c), 0, 0, POINT{0, 0}};
        EXPECT_FALSE(edit.PreTranslateMessage(&m)) << static_cast<int>(c);
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(static_cast<BYTE>(c)));
    }
    // Other messages are not filtered.
    MSG key{edit.m_hWnd, WM_KEYDOWN, 'A', 0, 0, POINT{0, 0}};
    EXPECT_FALSE(edit.PreTranslateMessage(&key));
}

TEST_F(EditTest, LimitAndSelection)
{
    edit.SetLimitText(3);
    Type(edit, "12345");
    EXPECT_EQ(Text(), "123");
    edit.SetSel(0, 1);
    int s = -1, e = -1;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 1);
    edit.ReplaceSel("9");
    EXPECT_EQ(Text(), "923");
}

TEST_F(EditTest, DroppedFilesGoToTheParent)
{
    ::SendMessage(edit.m_hWnd, WM_DROPFILES, 0x1234, 0);
    ASSERT_EQ(parent.drops.size(), 1u);
    EXPECT_EQ(parent.drops[0], 0x1234u);
    EXPECT_EQ(parent.from, static_cast<CWnd*>(&edit));
}

// A filter that fails: the key handler shows the error and the program goes on.
class ThrowingEdit : public LCEdit {
public:
    BOOL PreTranslateMessage(MSG*) override { LCThrowUserException("Сбой фильтра"); }
};

TEST(EditGuardTest, ExceptionInTheKeyHandlerIsShown)
{
    EnsureGdiTestApp();
    MsgBoxRecorder boxes;
    ThrowingEdit edit;
    ASSERT_TRUE(edit.Create(0, RECT{0, 0, 100, 20}, nullptr, 1));
    Type(edit, "x");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Сбой фильтра"), std::string::npos);
    EXPECT_EQ(edit.GetWindowText(), "");
}
}  // namespace
