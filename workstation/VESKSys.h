// The workstation's application object: one workstation per machine, the rights model, the fonts
// and appearance presets of the operator dialogs, the document template and its menu, the main frame
// and the commands of the "Работа" menu. It offers every part the program's folder and the rights
// check.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "ui/CFont.h"
#include "ui/CWinApp.h"

class CVESKSysView;
class PCArchDlg;
class PCRightsDialogs;
class SCRAS;

class CVESKSysApp : public CWinApp {
public:
    CVESKSysApp();
    ~CVESKSysApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnCommand(UINT id) override;

    // A stop signal: the workstation ends as a confirmed close does, without the right or the question.
    void CloseOnStopSignal();
    // How often a stop waits for an open modal box or dialog to return.
    static constexpr int kStopRetryMs = 50;

    // The program's folder with its trailing backslash; empty without one.
    void GetAppFolder(std::string& folder) const;
    CVESKSysView* GetActiveSysView() const;
    // The one rights check: a refusal shows the access-denied text and gives false.
    bool CheckRight(int right);
    // The same answer without the refusal's dialog.
    bool HasRight(int right) { return QueryRight(right); }

    bool OpenRAS();
    void CreateAppFont();
    void InitDialogProfiles();

    void ShowArchDlg();
    void ShowLoginDlg();
    void ShowAccessDeniedDlg();
    void ShowChangePasswordDlg();
    void ShowAdjustDlg();
    void ShowRASUsersDlg();

    SCRAS* GetRAS() const { return m_pRAS.get(); }
    // The login, access-denied and change-password dialogs and the users-and-rights editor (null
    // until the rights object is open).
    PCRightsDialogs* GetRightsDialogs() const { return m_pRightsDlgs.get(); }
    // Set when the rights file was missing at start-up (the default database is in use).
    bool IsRightsFileMissing() const { return m_bRightsFileMissing; }
    const CFont& GetAppFont() const { return m_AppFont; }
    const CFont& GetDlgFont(int i) const { return m_DlgFonts[i]; }
    // The text the access-denied dialog was last given.
    const std::string& GetAccessDeniedText() const { return m_strAccessDenied; }

protected:
    // The rights object's answer for the current user.
    virtual bool QueryRight(int right);

    std::unique_ptr<SCRAS> m_pRAS;
    // The archive viewer, made on the first archive command.
    std::unique_ptr<PCArchDlg> m_pArchDlg;
    // Goes before the rights object it points at.
    std::unique_ptr<PCRightsDialogs> m_pRightsDlgs;

private:
    HANDLE m_hMutex = nullptr;
    CFont m_AppFont;
    std::array<CFont, 4> m_DlgFonts;
    bool m_bRightsFileMissing = false;
    // The archive dialogs' context: the frame's archive and segments, the rights.
    void FillArchContext();
    std::string m_strAccessDenied;
};

CVESKSysApp* GetVESKSysApp();
// The four operator-dialog fonts in the order 21, 18, 22, 16 (null before start-up made them).
extern const CFont* g_pDlgFont21;
extern const CFont* g_pDlgFont18;
extern const CFont* g_pDlgFont22;
extern const CFont* g_pDlgFont16;
