/*
 * Checks rights and shows the dialogs that go with them. Login, access-denied and password dialogs
 * are modeless: Show creates each on first use, keeps it in a unique_ptr and brings the same
 * window back later. CheckRight passes a refusal to ShowRefusal, which builds the text and puts it
 * into the access-denied dialog. The dialogs hold this object as their host, so it must outlive
 * them.
 */
#include "rightsdlg/PCRightsDialogs.h"

#include <QWidget>

#include "rights/SCRAS.h"
#include "rights/SCRASRightRec.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "rightsdlg/PCChangePasswordDlg.h"
#include "rightsdlg/PCLoginDlg.h"
#include "rightsdlg/PCRASUsersDlg.h"
#include "rightsdlg/PCRightsDlgTemplates.h"

PCRightsDialogs::PCRightsDialogs(SCRAS& ras) : m_RAS(ras)
{
    PCRegisterRightsDlgTemplates();
}

PCRightsDialogs::~PCRightsDialogs()
{
    // Each dialog's window goes before the objects the others may still point at.
    for (PCCountdownDlg* d : {static_cast<PCCountdownDlg*>(m_pChangePasswordDlg.get()),
                              static_cast<PCCountdownDlg*>(m_pAccessDeniedDlg.get()),
                              static_cast<PCCountdownDlg*>(m_pLoginDlg.get())})
        if (d && d->GetSafeHwnd())
            d->DestroyWindow();
    m_pChangePasswordDlg.reset();
    m_pAccessDeniedDlg.reset();
    m_pLoginDlg.reset();
}

template <class D>
D* PCRightsDialogs::Show(std::unique_ptr<D>& dlg)
{
    // If Create fails, the object is kept and the next call tries again with it. Callers must be
    // ready for a null result.
    if (!dlg)
        dlg = std::make_unique<D>(*this);
    if (!dlg->GetSafeHwnd()) {
        // Modeless, without an owner dialog or parent window; closing only hides it.
        if (!dlg->Create(dlg->m_nDlgTemplate, nullptr))
            return nullptr;
        // Without layering the first fade-in has not shown it.
        if (!dlg->IsWindowVisible())
            dlg->StartFadeIn();
        return dlg.get();
    }
    // The main window is activated first so that the dialog, raised afterwards, ends up in front
    // of it.
    if (m_ActivateMainWindow)
        m_ActivateMainWindow();
    dlg->StartFadeIn();
    if (QWidget* w = dlg->GetWidget()) {
        w->raise();
        w->activateWindow();
    }
    return dlg.get();
}

PCLoginDlg* PCRightsDialogs::ShowLoginDlg() { return Show(m_pLoginDlg); }
PCAccessDeniedDlg* PCRightsDialogs::ShowAccessDeniedDlg() { return Show(m_pAccessDeniedDlg); }
PCChangePasswordDlg* PCRightsDialogs::ShowChangePasswordDlg() { return Show(m_pChangePasswordDlg); }

std::string PCRightsDialogs::AccessDeniedText(int right) const
{
    std::string name;
    LCDBTable& rights = m_RAS.m_CurrentGroup.m_Rights;
    // The sign is tested before the cast, because -1 would turn into 18446744073709551615. If the
    // right is not positive or not in the current group's table, the name stays empty and the text
    // shows «».
    const DWORD row = right > 0 ? rights.GetField(SCRAS_RIGHT_ID).FindValueAsU64(static_cast<ULONGLONG>(right))
                                : LCDB_NOT_FOUND;
    if (row != LCDB_NOT_FOUND) {
        SCRASRightRec rec;
        rec.Read(rights, row);
        name = rec.m_strName;
    }
    return "Отсутствует разрешение на выполнение действия:\n«" + name +
           "».\n\nНажмите кнопку «Сменить пользователя», чтобы зарегистрироваться в системе от имени "
           "пользователя, имеющего данное разрешение, и повторите попытку выполнения действия или отмените его "
           "кнопкой «Отмена».";
}

bool PCRightsDialogs::CheckRight(int right)
{
    // Zero and negative numbers are refused without asking the rights object.
    if (right > 0 && m_RAS.HasRight(static_cast<ULONGLONG>(right)))
        return true;
    ShowRefusal(right);
    return false;
}

// Returns the text even when the dialog could not be created, so the caller still has the reason.
std::string PCRightsDialogs::ShowRefusal(int right)
{
    std::string text = AccessDeniedText(right);
    if (PCAccessDeniedDlg* dlg = ShowAccessDeniedDlg()) {
        dlg->SetMessage(text.c_str());
        // The dialog object is reused, so a login left from an earlier refusal is cleared.
        dlg->m_strLogin.clear();
    }
    return text;
}

// Unlike the others, the editor lives on the stack for one modal run and is built afresh each
// time.
INT_PTR PCRightsDialogs::RunRASUsersDlg(CWndWidget* parent)
{
    PCRASUsersDlg dlg(*this, parent);
    return dlg.DoModal();
}
