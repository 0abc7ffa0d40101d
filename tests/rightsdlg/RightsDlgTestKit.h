// Shared pieces of the rights dialog tests: the default rights database in memory (read-only, as the
// workstation opens it), the application's side of the dialogs over it, shown without fading, a
// message-box recorder, and the small acts of an operator: typing, clicking, the seconds passing.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/SystemMetrics.h"
#include "rights/SCRAS.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "rightsdlg/PCChangePasswordDlg.h"
#include "rightsdlg/PCLoginDlg.h"
#include "rightsdlg/PCRightsDialogs.h"
#include "rightsdlg/PCRightsDlgTemplates.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/common/TextFit.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/QtText.h"

namespace rightsdlgtest {

// The default database: "Администратор" (group 0), the default user (group 1), "Оператор 1" to
// "Оператор 3" (groups 2 to 4, disabled).
class RightsDlgTest : public ::testing::Test {
protected:
    RightsDlgTest()
    {
        EnsureGdiTestApp();
        CWndWidget::SetLayeringAvailable(false);
        PCSetAppDlgPresets();
        std::string error;
        m_ras = std::make_unique<SCRAS>("/nonexistent/vesk/RAS.dbc", error);
        EXPECT_TRUE(error.empty()) << error;
        m_dialogs = std::make_unique<PCRightsDialogs>(*m_ras);
    }
    ~RightsDlgTest() override
    {
        m_dialogs.reset();
        m_ras.reset();
        CWndWidget::SetLayeringAvailable(true);
    }

    SCRASUsersDBT& Users() { return m_ras->m_ActiveProfile.m_Users; }
    SCRASUserGroupsDBT& Groups() { return m_ras->m_ActiveProfile.m_UserGroups; }
    ULONGLONG UserID(const char* login)
    {
        const DWORD row = Users().GetField(SCRAS_USER_LOGIN).FindValueAsSZ(login);
        return row == LCDB_NOT_FOUND ? 0 : Users()[row][SCRAS_USER_ID].GetValueAsU64();
    }
    ULONGLONG GroupID(DWORD row) { return Groups()[row][SCRAS_GRP_ID].GetValueAsU64(); }
    void EnableGroup(DWORD row)
    {
        Groups()[row][SCRAS_GRP_ENABLE].SetValueAsBOOL(true);
        ASSERT_TRUE(m_ras->CommitProfile(true));
    }
    void SetPassword(const char* login, const char* password)
    {
        ASSERT_TRUE(m_ras->SetUserPassword(UserID(login), password));
    }
    void LogIn(const char* login) { m_ras->SetCurrentUser(UserID(login), false); }

    MsgBoxRecorder m_boxes;
    std::unique_ptr<SCRAS> m_ras;
    std::unique_ptr<PCRightsDialogs> m_dialogs;
};

inline std::string Text(const CWndWidget& w) { return w.GetWindowText(); }
inline bool Visible(const CWndWidget& w) { return w.GetSafeHwnd() && w.IsWindowVisible(); }

// Types into a line edit (or an editable combo's edit) as the operator would: the edit's notice follows.
inline void Type(CWndWidget& control, const QString& text)
{
    QLineEdit* e = qobject_cast<QLineEdit*>(control.GetWidget());
    if (!e)
        if (auto* c = qobject_cast<QComboBox*>(control.GetWidget()))
            e = c->lineEdit();
    ASSERT_NE(e, nullptr);
    e->setText(text);
    emit e->textEdited(text);
}
inline void Type(CWndWidget& control, const char* cp1251) { Type(control, QtFromCp1251(cp1251)); }

inline QLineEdit* LineEdit(CWndWidget& control)
{
    if (auto* c = qobject_cast<QComboBox*>(control.GetWidget()))
        return c->lineEdit();
    return qobject_cast<QLineEdit*>(control.GetWidget());
}

// Clicks a dialog button as the mouse would (the button's own click notice).
inline void Click(CDialogEx& dlg, UINT id)
{
    CWndWidget* b = dlg.GetDlgItem(id);
    QAbstractButton* button = qobject_cast<QAbstractButton*>(b ? b->GetWidget() : nullptr);
    if (!button)
        SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
    else
        button->click();
}
inline void Click(CWndWidget& button)
{
    auto* b = qobject_cast<QAbstractButton*>(button.GetWidget());
    ASSERT_NE(b, nullptr);
    b->click();
}

// The Enter key on the dialog.
inline void PressEnter(CWndWidget& dlg)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.GetWidget(), &key);
}

// One second of a dialog's countdown.
inline void Tick(CWndWidget& dlg) { SendMessage(dlg.GetSafeHwnd(), WM_TIMER, PCCountdownDlg::kCountdownTimer, 0); }

inline QWidget* Focused(CWndWidget& dlg) { return dlg.GetWidget() ? dlg.GetWidget()->focusWidget() : nullptr; }

// Saves an image of the dialog; every text of it fits its control.
inline void SaveScreenshot(CWndWidget& dlg, const char* name)
{
    EXPECT_THAT(textfit::CutTexts(dlg.GetWidget()), ::testing::IsEmpty()) << name;
    QDir().mkpath(VESK_SCREENSHOT_DIR);
    const QImage image = dlg.GetWidget()->grab().toImage();
    EXPECT_TRUE(image.save(QString(VESK_SCREENSHOT_DIR) + "/" + name, "PNG")) << name;
}

}  // namespace rightsdlgtest
