/*
 * Runs the editor window in which a user with the administration right changes the lines and pen
 * groups of the view's scheme. One list has a row per scheme object, the other a row per line of
 * the first selected object, so row numbers double as scheme indexes. Button clicks arrive through
 * OnCommand, keys through the event filter, PreTranslateMessage and OnKey, and both lead to the
 * same editing methods. These change the scheme first, then rewrite the affected rows from it and
 * mark the view for redrawing. Open comes first: it creates the window and sets the ready and
 * editing flags.
 */
#include "workstation/PCSchemeDlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

#include "platform/Format.h"
#include "ui/CCtlCommon.h"
#include "ui/DlgTemplate.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"
#include "workstation/VESKSysView.h"
#include "workstation/scheme/PCSchemeEdit.h"

// Object number remembered by F5 for F6, or -1 for none. Being static, it outlives the window and
// is shared by all instances, so CopyLines checks it against the current scheme.
int PCSchemeDlg::s_nCopySource = -1;

namespace {
// Selection messages of the two lists, handed to them in OnInitDialog and answered in WindowProc.
// The two values must differ, as only the number tells which list changed.
constexpr UINT kObjectsSelMsg = WM_USER + 1;
constexpr UINT kLinesSelMsg = WM_USER + 2;
constexpr int kAdministration = 1;

// A direction button and its unit move. Y grows downwards, so "up" is dy = -1; Step multiplies the
// move by the step size.
struct StepButton {
    UINT id;
    int dx, dy;
};
const StepButton kStepButtons[] = {
    {IDC_SCHEME_LU, -1, -1}, {IDC_SCHEME_U, 0, -1}, {IDC_SCHEME_RU, 1, -1}, {IDC_SCHEME_L, -1, 0},
    {IDC_SCHEME_R, 1, 0},    {IDC_SCHEME_LD, -1, 1}, {IDC_SCHEME_D, 0, 1},  {IDC_SCHEME_RD, 1, 1},
};

// The row number in this list is passed to PCSchemeStepLines as the mode, and OnKey selects rows
// by the PCSCHEME_STEP constants, so the order here must match those constants.
const char* const kStepModes[] = {"Только начало", "Только конец", "Соседние вершины", "Все"};

// Keys go to the editor before its controls see them.
class SchemeDlgKeyFilter : public QObject {
public:
    SchemeDlgKeyFilter(PCSchemeDlg* dlg, QObject* parent) : QObject(parent), m_dlg(dlg) {}
    // Translates a Qt key press into the virtual key that OnKey understands and returns true,
    // which stops the event, only when the editor used the key. Keys left at 0, and those OnKey
    // refuses, go on to the control. The top-row digits, plus and minus therefore still reach the
    // edit boxes, while their keypad twins act as commands.
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool keypad = ke->modifiers() & Qt::KeypadModifier;
        int vk = 0;
        switch (ke->key()) {
        case Qt::Key_Left: vk = VK_LEFT; break;
        case Qt::Key_Up: vk = keypad ? VK_NUMPAD8 : VK_UP; break;
        case Qt::Key_Right: vk = VK_RIGHT; break;
        case Qt::Key_Down: vk = keypad ? VK_NUMPAD2 : VK_DOWN; break;
        // With Num Lock off the keypad's 7, 1, 8 and 2 arrive as Home, End, Up and Down with the
        // keypad modifier; with it on they arrive as digits. Both forms map to the same virtual
        // key.
        case Qt::Key_Home: vk = keypad ? VK_NUMPAD7 : 0; break;
        case Qt::Key_End: vk = keypad ? VK_NUMPAD1 : 0; break;
        case Qt::Key_7: vk = keypad ? VK_NUMPAD7 : 0; break;
        case Qt::Key_1: vk = keypad ? VK_NUMPAD1 : 0; break;
        case Qt::Key_4: vk = keypad ? VK_NUMPAD4 : 0; break;
        case Qt::Key_8: vk = keypad ? VK_NUMPAD8 : 0; break;
        case Qt::Key_2: vk = keypad ? VK_NUMPAD2 : 0; break;
        case Qt::Key_Plus: vk = keypad ? VK_ADD : 0; break;
        case Qt::Key_Minus: vk = keypad ? VK_SUBTRACT : 0; break;
        case Qt::Key_F5: vk = VK_F5; break;
        case Qt::Key_F6: vk = VK_F6; break;
        case Qt::Key_F7: vk = VK_F7; break;
        default: break;
        }
        if (vk == 0)
            return false;
        CWndWidget* wnd = CWndWidget::FromWidget(qobject_cast<QWidget*>(obj));
        MSG msg{wnd ? wnd->GetSafeHwnd() : m_dlg->GetSafeHwnd(), WM_KEYDOWN, static_cast<WPARAM>(vk), 0, 0, POINT{0, 0}};
        return m_dlg->PreTranslateMessage(&msg) != FALSE;
    }

private:
    PCSchemeDlg* m_dlg;
};
}  // namespace

// The view is borrowed, not owned: the destructor leaves it alone, and it has to outlive the
// window that reads the scheme through it.
PCSchemeDlg::PCSchemeDlg(CVESKSysView* view) : LCDialog(IDD_SCHEME_EDITOR, nullptr), m_pView(view) {}

PCSchemeDlg::~PCSchemeDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// Returns false without opening anything when the right, the view or its scheme is missing. An
// existing window is only shown again: OnInitDialog does not run a second time for it, so its
// lists keep their rows.
bool PCSchemeDlg::Open()
{
    CVESKSysApp* app = GetVESKSysApp();
    if (!app || !app->CheckRight(kAdministration) || !m_pView || !Scheme())
        return false;
    if (!GetSafeHwnd()) {
        if (!FindDlgTemplate(IDD_SCHEME_EDITOR))
            PCRegisterSchemeDlgTemplate();
        if (!Create(IDD_SCHEME_EDITOR, m_pView))
            return false;
    }
    m_bReady = true;
    m_bEditing = true;
    ShowWindow(SW_SHOW);
    return true;
}

// The flags fall before the window goes, so RefreshLineRow ignores calls made during the teardown.
// The key filter is a child of the dialog's widget and Qt deletes it with that widget; only the
// pointer is dropped here.
BOOL PCSchemeDlg::DestroyWindow()
{
    m_bReady = false;
    m_bEditing = false;
    m_pKeyFilter = nullptr;
    return GetSafeHwnd() ? LCDialog::DestroyWindow() : FALSE;
}

// Asked afresh on each use instead of being stored, so that a scheme replaced in the view is
// picked up. It may be null, and callers have to test for that.
PCSchemeBase* PCSchemeDlg::Scheme() const
{
    return m_pView ? m_pView->m_pScheme : nullptr;
}

void PCSchemeDlg::InitLayout()
{
    static const struct {
        UINT id;
        DWORD mode;
    } kAnchors[] = {
        {IDC_SCHEME_OBJECTS_LABEL, 0}, {IDC_SCHEME_OBJECTS, 10}, {IDC_SCHEME_LINES_LABEL, 4}, {IDC_SCHEME_LINES, 6},
        {IDC_SCHEME_ADD, 4}, {IDC_SCHEME_INS, 4}, {IDC_SCHEME_DEL, 4}, {IDC_SCHEME_LENGTH_LABEL, 5},
        {IDC_SCHEME_LENGTH, 5}, {IDC_SCHEME_LENGTH_SPIN, 5}, {IDC_SCHEME_PEN_LABEL, 5}, {IDC_SCHEME_PEN_GROUP, 5},
        {IDC_SCHEME_TUNING_LABEL, 4}, {IDC_SCHEME_STEP_MODE, 4}, {IDC_SCHEME_STEP, 4}, {IDC_SCHEME_STEP_SPIN, 4},
        {IDC_SCHEME_LU, 4}, {IDC_SCHEME_U, 4}, {IDC_SCHEME_RU, 4}, {IDC_SCHEME_L, 4}, {IDC_SCHEME_R, 4},
        {IDC_SCHEME_LD, 4}, {IDC_SCHEME_D, 4}, {IDC_SCHEME_RD, 4}, {IDC_SCHEME_SAVE, 6},
    };
    for (const auto& a : kAnchors)
        if (CWndWidget* c = GetDlgItem(a.id))
            AddControl(a.mode, c->GetSafeHwnd());
    LCDialog::InitLayout();
}

// Prepares the window in dependent steps: the controls are attached first, the columns are added
// before any row is filled, and the key filter is installed last, when the child widgets exist.
BOOL PCSchemeDlg::OnInitDialog()
{
    m_lcObjects.SubclassDlgItem(IDC_SCHEME_OBJECTS, this);
    m_lcLines.SubclassDlgItem(IDC_SCHEME_LINES, this);
    m_lbStepMode.SubclassDlgItem(IDC_SCHEME_STEP_MODE, this);
    m_cbPenGroup.SubclassDlgItem(IDC_SCHEME_PEN_GROUP, this);
    m_edLength.SubclassDlgItem(IDC_SCHEME_LENGTH, this);
    m_edStep.SubclassDlgItem(IDC_SCHEME_STEP, this);
    m_spLength.SubclassDlgItem(IDC_SCHEME_LENGTH_SPIN, this);
    m_spStep.SubclassDlgItem(IDC_SCHEME_STEP_SPIN, this);
    LCDialog::OnInitDialog();

    for (LCListCtrl* l : {&m_lcObjects, &m_lcLines})
        l->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_lcObjects.InsertColumn(0, "N", LVCFMT_RIGHT, 30);
    m_lcObjects.InsertColumn(1, "Название участка", LVCFMT_LEFT, 180);
    m_lcObjects.InsertColumn(2, "Lines", LVCFMT_CENTER, 38);
    m_lcObjects.InsertColumn(3, "Pen", LVCFMT_CENTER, 32);
    m_lcLines.InsertColumn(0, "N", LVCFMT_RIGHT, 30);
    static const int kWidths[4] = {63, 62, 63, 62};
    static const char* const kNames[4] = {"X1", "Y1", "X2", "Y2"};
    for (int i = 0; i < 4; ++i)
        m_lcLines.InsertColumn(i + 1, kNames[i], LVCFMT_RIGHT, kWidths[i]);
    m_lcLines.InsertColumn(5, "Status", LVCFMT_CENTER, 0);
    m_lcObjects.m_nSelMsg = kObjectsSelMsg;
    m_lcLines.m_nSelMsg = kLinesSelMsg;

    if (PCSchemeBase* scheme = Scheme()) {
        // Rows are inserted in object order, which makes row i stand for object i. SelectedObject,
        // FillObjectRow and ChoosePenGroup all depend on this, so the list must not be reordered
        // on its own.
        for (DWORD i = 0; i < scheme->GetObjectCount(); ++i) {
            m_lcObjects.InsertItem(static_cast<int>(i), "");
            FillObjectRow(static_cast<int>(i));
        }
        // The entries follow the order of the scheme's pen groups, so the box's selection index
        // can be used directly as a group number. The bracket holds the width of the group's first
        // pen, or 0 for a group without pens.
        for (DWORD g = 0; g < scheme->m_PenGroups.GetCount(); ++g) {
            const LCPenGroup* group = scheme->GetPenGroup(g);
            const unsigned width = group->GetCount() ? static_cast<unsigned>(group->GetPen(0)->m_dwWidth) : 0;
            m_cbPenGroup.AddString(StrFormat("%s[%u]", group->GetName(), width).c_str());
        }
    }
    // Five characters are enough for the largest length, 32000, as three are for the largest step,
    // 800. ReadValues clamps to the same ranges, because typed text can still leave them.
    m_edLength.SetLimitText(5);
    m_spLength.SetBuddy(&m_edLength);
    m_spLength.SetRange32(0, 32000);
    m_spLength.SetPos32(m_nLength);
    m_edLength.SetWindowText(StrFormat("%ld", static_cast<long>(m_nLength)).c_str());
    m_edStep.SetLimitText(3);
    m_spStep.SetBuddy(&m_edStep);
    m_spStep.SetRange32(1, 800);
    m_spStep.SetPos32(static_cast<int>(m_nStep));
    m_edStep.SetWindowText(StrFormat("%lu", static_cast<unsigned long>(m_nStep)).c_str());
    for (const char* mode : kStepModes)
        m_lbStepMode.AddString(mode);
    m_lbStepMode.CreateToolTip();

    m_pKeyFilter = new SchemeDlgKeyFilter(this, GetWidget());
    GetWidget()->installEventFilter(m_pKeyFilter);
    // The filter has to sit on each child too, as Qt delivers a key press to the focused widget
    // first. A child widget created after this loop would not be covered.
    for (QWidget* w : GetWidget()->findChildren<QWidget*>())
        w->installEventFilter(m_pKeyFilter);
    UpdateEnabling();
    return TRUE;
}

// Gives the first selected object, or -1 when none is selected or the list is not attached yet.
// With several selected, only ChoosePenGroup treats them all; the line operations work on this
// one.
int PCSchemeDlg::SelectedObject() const
{
    return m_lcObjects.GetSafeHwnd() ? m_lcObjects.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// The rows come in ascending order, because each search continues below the row found last.
// InsertLine and the keypad 8 and 2 keys rely on this when they take the first or last entry.
std::vector<DWORD> PCSchemeDlg::SelectedLines() const
{
    std::vector<DWORD> rows;
    if (!m_lcLines.GetSafeHwnd())
        return rows;
    for (int i = m_lcLines.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_lcLines.GetNextItem(i, LVNI_SELECTED))
        rows.push_back(static_cast<DWORD>(i));
    return rows;
}

// Brings the two edit boxes into m_nLength and m_nStep, clamped to 0..32000 and 1..800. Text that
// is not a number reads as 0, so an empty step box gives 1, and "999" gives 800. The boxes
// themselves are not rewritten.
void PCSchemeDlg::ReadValues()
{
    if (!m_edLength.GetSafeHwnd())
        return;
    m_nLength = std::clamp(std::atol(m_edLength.GetWindowText().c_str()), 0L, 32000L);
    m_nStep = static_cast<DWORD>(std::clamp(std::atol(m_edStep.GetWindowText().c_str()), 1L, 800L));
}

// Rewrites one row from the scheme; the row must already exist, so callers insert it first. The
// name comes from the main frame's message data for the segment of the same number and stays empty
// without that frame.
void PCSchemeDlg::FillObjectRow(int row)
{
    PCSchemeBase* scheme = Scheme();
    if (!scheme || row < 0 || static_cast<DWORD>(row) >= scheme->GetObjectCount() || row >= m_lcObjects.GetItemCount())
        return;
    std::string name;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
        PCAlarmMsgData rec;
        frame->FillSegmentMsgData(row, rec);
        name = rec.m_strSource;
    }
    const LCGDIObject* o = scheme->GetObject(static_cast<DWORD>(row));
    int position = -1;
    const int group = scheme->FindPen(o ? o->m_pPen : nullptr, &position);
    m_lcObjects.SetItemText(row, 0, StrFormat("%lu", static_cast<unsigned long>(row + 1)).c_str());
    m_lcObjects.SetItemText(row, 1, name.c_str());
    m_lcObjects.SetItemText(row, 2, StrFormat("%lu", static_cast<unsigned long>(PCSchemeLineCount(*scheme, static_cast<DWORD>(row)))).c_str());
    m_lcObjects.SetItemText(row, 3, StrFormat("%lu", static_cast<unsigned long>(static_cast<DWORD>(group))).c_str());
}

void PCSchemeDlg::FillLineRow(int row)
{
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    PCSchemeLine l;
    if (!scheme || object < 0 || row < 0 || row >= m_lcLines.GetItemCount() ||
        !PCSchemeGetLine(*scheme, static_cast<DWORD>(object), static_cast<DWORD>(row), l))
        return;
    const LCGDIVector* v = scheme->GetObject(static_cast<DWORD>(object))->GetVector(static_cast<DWORD>(row));
    // A line counts as dynamic when its vector is found in the scheme's m_Lines collection, and as
    // static otherwise.
    const bool dynamic = scheme->m_Lines.FindElem(v) != LCCOLL_NOT_FOUND;
    m_lcLines.SetItemText(row, 0, StrFormat("%lu", static_cast<unsigned long>(row + 1)).c_str());
    const LONG values[4] = {l.x1, l.y1, l.x2, l.y2};
    for (int i = 0; i < 4; ++i)
        m_lcLines.SetItemText(row, i + 1, StrFormat("%ld", static_cast<long>(values[i])).c_str());
    m_lcLines.SetItemText(row, 5, dynamic ? "Dynamic" : "Static");
}

// Fits the number of rows to the object and rewrites their text without recreating the rows that
// stay. With 5 rows and 3 lines, rows 4 and 3 are deleted and rows 0 to 2 rewritten. The selection
// thus survives a Step, and the same lines can be moved again at once.
void PCSchemeDlg::RefillLines()
{
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    const int count = scheme && object >= 0 ? static_cast<int>(PCSchemeLineCount(*scheme, static_cast<DWORD>(object))) : 0;
    while (m_lcLines.GetItemCount() > count)
        m_lcLines.DeleteItem(m_lcLines.GetItemCount() - 1);
    for (int i = 0; i < count; ++i) {
        if (i >= m_lcLines.GetItemCount())
            m_lcLines.InsertItem(i, "");
        FillLineRow(i);
    }
}

// Lets a change made to a line elsewhere show up in the list. It does nothing unless the window is
// ready and the object is the one whose lines are listed.
void PCSchemeDlg::RefreshLineRow(int object, int line)
{
    if (!m_bReady || !GetSafeHwnd() || object != SelectedObject() || line < 0)
        return;
    FillLineRow(line);
}

void PCSchemeDlg::OnObjectSelected()
{
    // All rows are removed, not reused as in RefillLines, so that line numbers selected for the
    // previous object do not stay selected for the new one.
    m_lcLines.DeleteAllItems();
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    if (scheme && object >= 0) {
        int position = -1;
        const LCGDIObject* o = scheme->GetObject(static_cast<DWORD>(object));
        m_cbPenGroup.SetCurSel(scheme->FindPen(o ? o->m_pPen : nullptr, &position));
        RefillLines();
    }
    UpdateEnabling();
}

// Adding needs an object; inserting, deleting and choosing a step mode need a selected line; the
// step controls need both a line and a mode. It has to be called after each change of a selection,
// as nothing here is tracked automatically.
void PCSchemeDlg::UpdateEnabling()
{
    if (!GetSafeHwnd())
        return;
    const bool object = SelectedObject() >= 0;
    const bool line = !SelectedLines().empty();
    const bool mode = m_lbStepMode.GetCurSel() >= 0;
    auto enable = [this](UINT id, bool on) {
        if (CWndWidget* c = GetDlgItem(id))
            c->EnableWindow(on);
    };
    enable(IDC_SCHEME_ADD, object);
    enable(IDC_SCHEME_INS, line);
    enable(IDC_SCHEME_DEL, line);
    enable(IDC_SCHEME_STEP_MODE, line);
    for (UINT id : {IDC_SCHEME_STEP, IDC_SCHEME_STEP_SPIN})
        enable(id, line && mode);
    for (const StepButton& b : kStepButtons)
        enable(b.id, line && mode);
}

// A row outside the list leaves nothing selected, and the buttons are brought up to date in either
// case.
void PCSchemeDlg::SelectOnlyLine(int row)
{
    m_lcLines.SelectAllItems(false);
    if (row >= 0 && row < m_lcLines.GetItemCount()) {
        m_lcLines.SelectItem(row, true);
        m_lcLines.EnsureVisible(row, FALSE);
    }
    UpdateEnabling();
}

void PCSchemeDlg::RedrawView()
{
    if (m_pView) {
        m_pView->m_bDirty = true;
        m_pView->Invalidate(FALSE);
    }
}

// Appends a line to the selected object. The first line of an object starts from a fixed place in
// the visible part of the view; later ones are built from the object's last line. The keys held at
// that moment shape the result too.
void PCSchemeDlg::AddLine()
{
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    if (!scheme || object < 0)
        return;
    ReadValues();
    // The high bit of GetKeyState means the key is down. Left and right keys are gathered into
    // separate masks, so left Ctrl with right Shift gives the Ctrl bit in one and the Shift bit in
    // the other.
    const int left = ((GetKeyState(VK_LCONTROL) & 0x8000) ? PCSCHEME_MOD_CTRL : 0) | ((GetKeyState(VK_LSHIFT) & 0x8000) ? PCSCHEME_MOD_SHIFT : 0);
    const int right = ((GetKeyState(VK_RCONTROL) & 0x8000) ? PCSCHEME_MOD_CTRL : 0) | ((GetKeyState(VK_RSHIFT) & 0x8000) ? PCSCHEME_MOD_SHIFT : 0);
    const DWORD count = PCSchemeLineCount(*scheme, static_cast<DWORD>(object));
    PCSchemeLine line;
    if (count == 0) {
        // The view's (30, 30) in picture coordinates.
        const RECT& pic = m_pView->GetPictureRect();
        line = PCSchemeNewLine(nullptr, POINT{30, 30}, m_nLength, left, right);
        // View coordinates become picture coordinates by adding the scroll offset and subtracting
        // the picture's corner. With a scroll of 200 and a picture left edge of 10, dx is 190 and
        // an x of 30 becomes 220.
        const LONG dx = m_pView->GetScrollX() - pic.left;
        const LONG dy = m_pView->GetScrollY() - pic.top;
        line = PCSchemeLine{line.x1 + dx, line.y1 + dy, line.x2 + dx, line.y2 + dy};
    } else {
        PCSchemeLine last;
        PCSchemeGetLine(*scheme, static_cast<DWORD>(object), count - 1, last);
        line = PCSchemeNewLine(&last, POINT{0, 0}, m_nLength, left, right);
    }
    // The scheme is extended before the list, because FillLineRow reads the line back from the
    // scheme. Both grow at the end, so the new row and the new line share one index.
    scheme->AppendLine(static_cast<DWORD>(object), line.x1, line.y1, line.x2, line.y2);
    const int row = m_lcLines.InsertItem(m_lcLines.GetItemCount(), "");
    FillObjectRow(object);
    FillLineRow(row);
    SelectOnlyLine(row);
    RedrawView();
}

void PCSchemeDlg::InsertLine()
{
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    const std::vector<DWORD> lines = SelectedLines();
    PCSchemeLine at;
    if (!scheme || object < 0 || lines.empty() || !PCSchemeGetLine(*scheme, static_cast<DWORD>(object), lines[0], at))
        return;
    // The new line is horizontal, 50 units long, and ends where the first selected line begins: a
    // line starting at (200, 80) gets one from (150, 80) to (200, 80) before it. The length box
    // plays no part here.
    scheme->InsertLine(static_cast<DWORD>(object), lines[0], at.x1 - 50, at.y1, at.x1, at.y1);
    FillObjectRow(object);
    RefillLines();
    SelectOnlyLine(static_cast<int>(lines[0]));
    RedrawView();
}

void PCSchemeDlg::DeleteLines()
{
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    if (!scheme || object < 0)
        return;
    PCSchemeDeleteLines(*scheme, static_cast<DWORD>(object), SelectedLines());
    m_lcLines.SelectAllItems(false);
    FillObjectRow(object);
    RefillLines();
    UpdateEnabling();
    RedrawView();
}

// Moves the selected lines by the step size in the given direction: with a step of 5, the left-up
// button passes -5 and -5. Without a scheme, an object or a mode it only refreshes the stored box
// values.
void PCSchemeDlg::Step(int dx, int dy)
{
    PCSchemeBase* scheme = Scheme();
    const int object = SelectedObject();
    ReadValues();
    int mode = -1;
    // The first row marked as selected decides the mode; the list's current row is used only when
    // no row is marked.
    for (int i = 0; i < m_lbStepMode.GetCount(); ++i)
        if (m_lbStepMode.GetSel(i) > 0) {
            mode = i;
            break;
        }
    if (mode < 0)
        mode = m_lbStepMode.GetCurSel();
    if (!scheme || object < 0 || mode < 0)
        return;
    const LONG step = static_cast<LONG>(m_nStep);
    PCSchemeStepLines(*scheme, static_cast<DWORD>(object), SelectedLines(), mode, dx * step, dy * step);
    RefillLines();
    RedrawView();
}

void PCSchemeDlg::SaveScheme()
{
    CVESKSysApp* app = GetVESKSysApp();
    // The right is asked for again here, since Open tested it only when the window was opened and
    // it may have changed while editing went on. A missing scheme is reported like a failed save.
    if (!app || !app->CheckRight(kAdministration))
        return;
    PCSchemeBase* scheme = Scheme();
    const bool saved = scheme && scheme->SaveSchemeTable();
    MessageBoxA(GetSafeHwnd(), saved ? "Схема сохранена." : "Ошибка при сохранении схемы.\nСхема не сохранена.",
                "Сохранение схемы", saved ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void PCSchemeDlg::RememberCopySource()
{
    // Only the object's number is kept, not its lines, so a later F6 copies whatever lines that
    // object has by then.
    s_nCopySource = SelectedObject();
}

// Adds the remembered object's lines to the selected one, keeping those already there. The result
// tells OnKey whether the key was used: false when there is no source or target or they are the
// same, true even when the remembered number no longer fits the scheme and nothing is copied.
bool PCSchemeDlg::CopyLines()
{
    PCSchemeBase* scheme = Scheme();
    const int target = SelectedObject();
    if (!scheme || target < 0 || s_nCopySource < 0 || s_nCopySource == target)
        return false;
    if (static_cast<DWORD>(s_nCopySource) >= scheme->GetObjectCount())
        return true;
    // The count is taken before copying because it is the row of the first new line. With 4 lines
    // present and 3 copied, rows 4 to 6 are added and row 6 is selected.
    const DWORD first = PCSchemeLineCount(*scheme, static_cast<DWORD>(target));
    const DWORD copied = PCSchemeCopyLines(*scheme, static_cast<DWORD>(s_nCopySource), static_cast<DWORD>(target));
    for (DWORD k = 0; k < copied; ++k) {
        const int row = static_cast<int>(first + k);
        m_lcLines.InsertItem(row, "");
        FillLineRow(row);
    }
    FillObjectRow(target);
    if (copied)
        SelectOnlyLine(static_cast<int>(first + copied - 1));
    RedrawView();
    return true;
}

void PCSchemeDlg::ChoosePenGroup(int group)
{
    PCSchemeBase* scheme = Scheme();
    if (!scheme || group < 0)
        return;
    // Unlike the line operations, this goes through all selected objects, so one choice in the box
    // can change the pen group of several.
    for (int i = m_lcObjects.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_lcObjects.GetNextItem(i, LVNI_SELECTED)) {
        PCSchemeSetPenGroup(*scheme, static_cast<DWORD>(i), static_cast<DWORD>(group));
        FillObjectRow(i);
    }
    RedrawView();
}

// Takes the default role and the focus from a clicked button, so that a following Enter or Space
// does not press it again.
void PCSchemeDlg::ReleaseButton(UINT id)
{
    if (CWndWidget* c = GetDlgItem(id))
        if (auto* b = qobject_cast<QPushButton*>(c->GetWidget())) {
            b->setDefault(false);
            b->setAutoDefault(false);
            b->clearFocus();
        }
}

// Handles the two selection changes first, then plain clicks. A click on a button that is neither
// named in the switch nor listed in kStepButtons goes to the base class, as do all other
// notifications.
BOOL PCSchemeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const WORD code = HIWORD(static_cast<DWORD>(wParam));
    if (id == IDC_SCHEME_PEN_GROUP && code == CBN_SELCHANGE) {
        ChoosePenGroup(m_cbPenGroup.GetCurSel());
        return TRUE;
    }
    if (id == IDC_SCHEME_STEP_MODE && code == LBN_SELCHANGE) {
        UpdateEnabling();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return LCDialog::OnCommand(wParam, lParam);
    bool handled = true;
    switch (id) {
    case IDC_SCHEME_ADD: AddLine(); break;
    case IDC_SCHEME_INS: InsertLine(); break;
    case IDC_SCHEME_DEL: DeleteLines(); break;
    case IDC_SCHEME_SAVE: SaveScheme(); break;
    default: {
        const auto* b = std::find_if(std::begin(kStepButtons), std::end(kStepButtons), [id](const StepButton& s) { return s.id == id; });
        if (b == std::end(kStepButtons))
            handled = false;
        else
            Step(b->dx, b->dy);
    }
    }
    if (!handled)
        return LCDialog::OnCommand(wParam, lParam);
    ReleaseButton(id);
    return TRUE;
}

LRESULT PCSchemeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kObjectsSelMsg: OnObjectSelected(); return 0;
    case kLinesSelMsg: UpdateEnabling(); return 0;
    // Closing ends the editing state, but the message still goes to the base class, and m_bReady
    // stays set until the window is really destroyed.
    case WM_CLOSE: m_bEditing = false; break;
    // Repeats what DestroyWindow does, for a window that is destroyed by another path, such as
    // together with its parent.
    case WM_DESTROY:
        m_bReady = false;
        m_bEditing = false;
        break;
    default: break;
    }
    return LCDialog::WindowProc(message, wParam, lParam);
}

// Runs the command of a virtual key. True means the key is used up and its control never sees it,
// which holds for the arrows even when Step finds nothing to move; false lets the key continue to
// the control.
bool PCSchemeDlg::OnKey(int vk)
{
    const int object = SelectedObject();
    const std::vector<DWORD> lines = SelectedLines();
    auto selectMode = [this](int mode) {
        // The old choice is cleared first, because Step takes the first selected row and would
        // otherwise keep using an earlier mode.
        m_lbStepMode.SetCurSel(-1);
        m_lbStepMode.SelectItem(mode);
        UpdateEnabling();
    };
    switch (vk) {
    case VK_LEFT: Step(-1, 0); return true;
    case VK_UP: Step(0, -1); return true;
    case VK_RIGHT: Step(1, 0); return true;
    case VK_DOWN: Step(0, 1); return true;
    case VK_NUMPAD7: selectMode(PCSCHEME_STEP_BEGIN); return true;
    case VK_NUMPAD1: selectMode(PCSCHEME_STEP_END); return true;
    case VK_NUMPAD4: selectMode(PCSCHEME_STEP_WHOLE); return true;
    // Prepares moving the whole object: all its lines are selected and the mode is set, so the
    // arrow keys can follow directly.
    case VK_F7:
        m_lcLines.SetFocus();
        m_lcLines.SelectAllItems(true);
        selectMode(PCSCHEME_STEP_WHOLE);
        return true;
    // Keypad 8 goes to the line above the first selected one and keypad 2 to the line below the
    // last. With rows 2, 3 and 5 of 8 selected, they lead to rows 1 and 6. At either end of the
    // list the key is left to the control.
    case VK_NUMPAD8:
        if (lines.empty() || lines.front() == 0)
            return false;
        SelectOnlyLine(static_cast<int>(lines.front()) - 1);
        return true;
    case VK_NUMPAD2:
        if (lines.empty() || static_cast<int>(lines.back()) + 1 >= m_lcLines.GetItemCount())
            return false;
        SelectOnlyLine(static_cast<int>(lines.back()) + 1);
        return true;
    case VK_ADD: AddLine(); return true;
    case VK_SUBTRACT: DeleteLines(); return true;
    case VK_F5:
        if (object < 0)
            return false;
        RememberCopySource();
        return true;
    case VK_F6: return CopyLines();
    default: return false;
    }
}

// For key presses OnKey alone decides and the base class is not asked; other messages take the
// usual way. The filter calls this with a message it builds itself, of which only the type and the
// key code are read here.
BOOL PCSchemeDlg::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN)
        return OnKey(static_cast<int>(msg->wParam)) ? TRUE : FALSE;
    return LCDialog::PreTranslateMessage(msg);
}
