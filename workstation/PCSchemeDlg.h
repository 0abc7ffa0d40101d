// The scheme editor: a modeless dialog over the scheme of its view. It lists the objects and the lines
// of the selected object, adds, inserts, deletes, steps and copies lines, changes objects' pen groups
// and saves the scheme file; every change is made on the model and shown at once.
#pragma once

#include <string>
#include <vector>

#include "ui/CComboBox.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCDialog.h"
#include "ui/LCListBox.h"
#include "ui/LCListCtrl.h"

class CVESKSysView;
class PCSchemeBase;
class QObject;

constexpr UINT IDD_SCHEME_EDITOR = 135;
constexpr UINT IDC_SCHEME_OBJECTS = 1092;
constexpr UINT IDC_SCHEME_LENGTH_LABEL = 1093;
constexpr UINT IDC_SCHEME_LENGTH = 1094;
constexpr UINT IDC_SCHEME_LENGTH_SPIN = 1095;
constexpr UINT IDC_SCHEME_PEN_GROUP = 1096;
constexpr UINT IDC_SCHEME_LINES = 1097;
constexpr UINT IDC_SCHEME_ADD = 1098;
constexpr UINT IDC_SCHEME_INS = 1099;
constexpr UINT IDC_SCHEME_DEL = 1100;
constexpr UINT IDC_SCHEME_SAVE = 1101;
constexpr UINT IDC_SCHEME_LU = 1102;
constexpr UINT IDC_SCHEME_STEP_MODE = 1103;
constexpr UINT IDC_SCHEME_STEP = 1104;
constexpr UINT IDC_SCHEME_U = 1105;
constexpr UINT IDC_SCHEME_RU = 1106;
constexpr UINT IDC_SCHEME_L = 1107;
constexpr UINT IDC_SCHEME_R = 1108;
constexpr UINT IDC_SCHEME_STEP_SPIN = 1109;
constexpr UINT IDC_SCHEME_LD = 1111;
constexpr UINT IDC_SCHEME_D = 1113;
constexpr UINT IDC_SCHEME_RD = 1115;
constexpr UINT IDC_SCHEME_TUNING_LABEL = 1163;
constexpr UINT IDC_SCHEME_LINES_LABEL = 1164;
constexpr UINT IDC_SCHEME_OBJECTS_LABEL = 1165;
constexpr UINT IDC_SCHEME_PEN_LABEL = 1166;

void PCRegisterSchemeDlgTemplate();

class PCSchemeDlg : public LCDialog {
public:
    explicit PCSchemeDlg(CVESKSysView* view);
    ~PCSchemeDlg() override;

    // Opens the window over the view's scheme with both flags raised; only under right 1
    // (administration). False when refused or it cannot be made.
    bool Open();
    BOOL DestroyWindow() override;
    bool IsEditing() const { return m_bEditing; }
    bool IsReady() const { return m_bReady; }

    // The view's line drag moved a line: its row follows.
    void RefreshLineRow(int object, int line);

    // The operations of the buttons and keys.
    void AddLine();
    void InsertLine();
    void DeleteLines();
    void Step(int dx, int dy);
    void SaveScheme();
    void RememberCopySource();
    bool CopyLines();
    void ChoosePenGroup(int group);

    BOOL PreTranslateMessage(MSG* msg) override;

    LCListCtrl m_lcObjects;
    LCListCtrl m_lcLines;
    LCListBox m_lbStepMode;
    CComboBox m_cbPenGroup;
    CEdit m_edLength;
    CEdit m_edStep;
    CSpinButtonCtrl m_spLength;
    CSpinButtonCtrl m_spStep;
    LONG m_nLength = 14;
    DWORD m_nStep = 1;
    // The object index F5 remembered for F6, shared by every editor.
    static int s_nCopySource;

protected:
    BOOL OnInitDialog() override;
    void InitLayout() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    PCSchemeBase* Scheme() const;
    int SelectedObject() const;
    std::vector<DWORD> SelectedLines() const;
    void ReadValues();
    void FillObjectRow(int row);
    void FillLineRow(int row);
    void RefillLines();
    void OnObjectSelected();
    void UpdateEnabling();
    void SelectOnlyLine(int row);
    void RedrawView();
    void ReleaseButton(UINT id);
    bool OnKey(int vk);

    bool m_bReady = false;
    bool m_bEditing = false;
    CVESKSysView* m_pView;
    QObject* m_pKeyFilter = nullptr;
};
