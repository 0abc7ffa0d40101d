// The users-and-rights editor: which groups of the active profile are enabled, which actions each
// may perform (several groups at once), which user is current, and the current user's password.
// Every tick is checked first (and may be refused), then stored at once.
#pragma once

#include "foundation/LCCollectCSE.h"
#include "rights/SCRASGroupRec.h"
#include "rightsdlg/PCRightsDlgHost.h"
#include "rightsdlg/PCRightsSubscription.h"
#include "ui/LCDBTableCtrl.h"
#include "ui/LCDialog.h"

class SCRAS;

// Selection by record ID, for lists bound to a rights table.
void SaveListSelection(LCAU64& ids, LCDBTableCtrl& list, ULONGLONG& focusedID);
void RestoreListSelection(const LCAU64& ids, LCDBTableCtrl& list, ULONGLONG focusedID);

class PCRASUsersDlg : public LCDialog {
public:
    PCRASUsersDlg(PCRightsDlgHost& host, CWndWidget* parent);
    ~PCRASUsersDlg() override;

    BOOL DestroyWindow() override;

    // Shows the rights of the primary selected group, marking rows other selected groups differ in.
    void ShowGroupRights();
    void UpdateActivateButton();
    void UpdatePasswordButton();
    // The row of the group whose rights are shown; -1 with no group selected.
    int GetPrimaryRow() const;
    bool RightDiffers(DWORD row) const { return row < m_Differs.GetCount() && m_Differs[row]; }

    // Owner messages of the two lists.
    enum : UINT {
        kCellTextMsg = 0x408,
        kRightsDrawMsg = 0x40A,
        kGroupSelMsg = 0x40B,
        kGroupFocusMsg = 0x40C,
        kRightSelMsg = 0x40D,
        kGroupChangingMsg = 0x40F,
        kGroupChangedMsg = 0x410,
        kRightChangingMsg = 0x411,
        kRightChangedMsg = 0x412,
    };
    // Subscriptions to the rights object.
    enum : UINT {
        kProfileChangingMsg = 0x401,
        kProfileChangedMsg = 0x402,
        kDataChangingMsg = 0x403,
        kDataChangedMsg = 0x404,
        kUserChangedMsg = 0x405,
        kAfterApplyMsg = 0x407,
    };

    PCRightsDlgHost& m_Host;
    SCRAS* m_pRAS = nullptr;
    LCDBTableCtrl m_lcGroups;
    CWndWidget m_stGroupDesc;
    SCRASGroupRec m_PrimaryGroup;
    LCAU64 m_SavedSel;
    ULONGLONG m_SavedFocusID = 0;
    LCDBTableCtrl m_lcRights;
    CWndWidget m_stRightDesc;
    CWndWidget m_stRightsCaption;
    // One flag per row of the rights list: another selected group has this right set otherwise.
    LCAbool m_Differs;
    CWndWidget m_btnActivate;
    CWndWidget m_btnPassword;
    CWndWidget m_stNote;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetupGroupsList();
    void SetupRightsList();
    void SetRightsCheckBoxes(bool on);
    void OnGroupSelChanged();
    void OnRightSelChanged();
    LRESULT OnCellText(LCDBTableCtrlCellText* cell);
    LRESULT OnRightsDraw(NMLVCUSTOMDRAW* cd);
    LRESULT OnGroupChanging(LCDBTableCtrlStateChange* c);
    void OnGroupChanged();
    LRESULT OnRightChanging(LCDBTableCtrlStateChange* c);
    void OnRightChanged(LCDBTableCtrlStateChange* c);
    void OnProfileChanging();
    void OnProfileChanged();
    void Activate();
    void ChangePassword();
    LRESULT Refuse(const std::string& text, LCDBTableCtrlStateChange* c);
    // The ID of the user whose GroupID is the group's; 0 when none.
    ULONGLONG UserOfGroup(ULONGLONG groupID) const;
    bool IsGroupsTableBound() const;
    bool IsPlaceholderShown() const;
    void ResetDiffers(DWORD count);

    PCRightsSubscription m_Subs[6];
    bool m_bSuppressedHere = false;
    bool m_bProfileChanging = false;
    bool m_bPlaceholder = false;
};
