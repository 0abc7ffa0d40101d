/*
 * Runs the modal editor in which one list shows the active profile's groups and the other a
 * working copy of one group's rights, m_PrimaryGroup. List events and notices from the rights
 * object both arrive as messages in WindowProc. A group selection leads through ShowGroupRights,
 * which reloads the copy and marks the rows where other selected groups differ. A tick passes a
 * "changing" handler that may refuse it, then a "changed" handler that stores it through m_pRAS.
 * OnInitDialog sets m_pRAS, so the handlers that use it need that step first. The profile changing
 * and changed notices work as a pair: the first saves the selection by ID, the second restores it.
 */
#include "rightsdlg/PCRASUsersDlg.h"

#include <cstdio>

#include "platform/MessageBox.h"
#include "rights/SCRAS.h"
#include "rightsdlg/PCChangePasswordDlg.h"
#include "rightsdlg/PCRightsDlgTemplates.h"

namespace {

constexpr DWORD kBorderSelect = 0x8000;  // LVS_EX_BORDERSELECT
constexpr DWORD kListStyles = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | kBorderSelect;
constexpr int kUnticked = 1;
// List view check boxes use one-based state image indexes, 1 for an empty box and 2 for a ticked
// one. The handlers compare newState with this value to tell ticking from unticking.
constexpr int kTicked = 2;

const char kCaption[] = "Система прав доступа";
const char kBadTable[] = "Недопустимый класс таблицы.";
const char kGroupHint[] =
    "Установите или снимите «галочку», чтобы задействовать или отключить соответствующего пользователя. "
    "Чтобы прочитать описание пользователя - выберите соответствующую строку в данном списке.";
const char kGroupMany[] = "Чтобы прочитать описание пользователя - выберите только одну строку в данном списке.";
const char kRightMany[] = "Чтобы прочитать описание действия - выберите только одну строку в данном списке.";
const char kRightHintMany[] =
    "Установите или снимите «галочку», чтобы разрешить или запретить соответствующее действие для выбранных "
    "пользователей. Чтобы прочитать описание действия - выберите соответствующую строку в данном списке. "
    "Подсвеченные действия разрешены не для всех выбранных групп.";
const char kRightHintOne[] =
    "Установите или снимите «галочку», чтобы разрешить или запретить соответствующее действие для выбранного "
    "пользователя. Чтобы прочитать описание действия - выберите соответствующую строку в данном списке.";
const char kUntilExit[] =
    "Изменения действуют до завершения работы программы: файл базы данных системы прав доступа открыт только "
    "для чтения.";

// The caller's pieces bring their own spaces: "Группа ", a name X and " запрещено" give "Группа
// «X» запрещено". Neither literal may be null.
std::string Quoted(const char* before, const std::string& name, const char* after)
{
    return std::string(before) + "«" + name + "»" + after;
}

// The selected rows in list order.
std::vector<int> SelectedRows(const LCListCtrl& list)
{
    std::vector<int> rows;
    int cursor = -1;
    // Each search starts one row after the last hit, so with rows 2 and 5 selected it yields 2,
    // then 5, and a negative result ends the loop.
    for (int i = list.GetNextSelectedItem(0, cursor); i >= 0; i = list.GetNextSelectedItem(i + 1, cursor))
        rows.push_back(i);
    return rows;
}

// Both lists: check boxes on Enable, delayed selection notices, the check-box notices.
void SetCheckNotices(LCDBTableCtrl& l, UINT selMsg, UINT changingMsg, UINT changedMsg)
{
    l.SetStateField("Enable");
    l.m_nSelMsg = selMsg;
    l.SetSelNotifyDelay();
    l.m_nStateChangingMsg = changingMsg;
    l.m_nStateChangedMsg = changedMsg;
}

// Gives a row number or LCDB_NOT_FOUND, since a group's table may lack a right; the result has to
// be tested before it is used as an index.
DWORD FindRight(LCDBTable& rights, ULONGLONG rightID)
{
    return rights.GetField(SCRAS_RIGHT_ID).FindValueAsU64(rightID);
}

}  // namespace

// IDs are kept because a row number may stand for another group once the table is reloaded. Both
// outputs are cleared first, so a list with no table or one of another class leaves an empty
// selection and focus 0.
void SaveListSelection(LCAU64& ids, LCDBTableCtrl& list, ULONGLONG& focusedID)
{
    if (ids.GetCount())
        ids.DelElem(0, ids.GetCount());
    focusedID = 0;
    LCDBTable* table = list.GetData();
    if (!table || !table->IsDerivedFrom("SCRASDBT"))
        return;
    const int focused = list.GetFocusedItem();
    // Rows at or past the record count are skipped here and below, so a list that still shows more
    // rows than its table holds cannot cause a read outside the table.
    if (focused >= 0 && static_cast<DWORD>(focused) < table->m_nRecords)
        focusedID = (*table)[static_cast<DWORD>(focused)][SCRAS_GRP_ID].GetValueAsU64();
    for (int row : SelectedRows(list))
        if (static_cast<DWORD>(row) < table->m_nRecords)
            ids.AddElem((*table)[static_cast<DWORD>(row)][SCRAS_GRP_ID].GetValueAsU64());
}

// Selection notices are held back while rows are deselected and selected one by one, so the owner
// does not react to each intermediate state. IDs that are no longer in the table are passed over.
void RestoreListSelection(const LCAU64& ids, LCDBTableCtrl& list, ULONGLONG focusedID)
{
    // Remembers who suppressed the notices. When the caller had already done so, as
    // OnProfileChanged may have, the flag and any pending notice are left for the caller to
    // settle.
    const bool suspendedHere = !list.m_bSuppressed;
    list.m_bSuppressed = true;
    list.SuspendRedraw();
    list.SelectAllItems(false);
    LCDBTable* table = list.GetData();
    if (table && table->IsDerivedFrom("SCRASDBT")) {
        LCDBField idField = table->GetField(SCRAS_GRP_ID);
        for (DWORD i = 0; i < ids.GetCount(); ++i) {
            const DWORD row = idField.FindValueAsU64(ids[i]);
            if (row != LCDB_NOT_FOUND)
                list.SelectItem(static_cast<int>(row), true);
        }
        // A saved ID of 0 means that no row had the focus. In that case, or when the record is
        // gone or not yet in the list, the focus mark is taken off whichever row has it now.
        const DWORD focusRow = focusedID ? idField.FindValueAsU64(focusedID) : LCDB_NOT_FOUND;
        if (focusRow != LCDB_NOT_FOUND && static_cast<int>(focusRow) < list.GetItemCount())
            list.SetItemState(static_cast<int>(focusRow), LVIS_FOCUSED, LVIS_FOCUSED);
        else if (const int focused = list.GetFocusedItem(); focused >= 0)
            list.SetItemState(focused, 0, LVIS_FOCUSED);
    }
    list.ResumeRedraw();
    if (suspendedHere) {
        list.m_bSuppressed = false;
        // Suppression is lifted before this point so that the one notice standing for all
        // held-back changes can go out.
        if (list.m_bPending) {
            list.m_bPending = false;
            list.NotifySelChange();
        }
    }
}

// The templates are registered here because the dialog's template must be known by the time
// DoModal creates the window.
PCRASUsersDlg::PCRASUsersDlg(PCRightsDlgHost& host, CWndWidget* parent)
    : LCDialog(IDD_RAS_USERS, parent), m_Host(host)
{
    PCRegisterRightsDlgTemplates();
}

// Covers an object that goes away without DestroyWindow having run. After a normal close this is
// the second pass, so Unsubscribe has to accept repeated calls.
PCRASUsersDlg::~PCRASUsersDlg()
{
    for (PCRightsSubscription& s : m_Subs)
        s.Unsubscribe();
}

BOOL PCRASUsersDlg::DestroyWindow()
{
    // Subscriptions end first so that no notice from the rights object reaches controls that are
    // being taken down. The lists then let go of their tables, the child windows follow, and the
    // dialog's own window goes last.
    for (PCRightsSubscription& s : m_Subs)
        s.Unsubscribe();
    m_lcGroups.UnSetData();
    m_lcRights.UnSetData();
    for (CWndWidget* c : {static_cast<CWndWidget*>(&m_lcGroups), static_cast<CWndWidget*>(&m_lcRights), &m_stGroupDesc,
                          &m_stRightDesc, &m_stRightsCaption, &m_btnActivate, &m_btnPassword, &m_stNote})
        c->DestroyWindow();
    return LCDialog::DestroyWindow();
}

BOOL PCRASUsersDlg::OnInitDialog()
{
    PCApplyTemplateStyles(*this);
    m_lcGroups.SubclassDlgItem(IDC_RAS_GROUPS, this);
    m_lcRights.SubclassDlgItem(IDC_RAS_RIGHTS, this);
    SubclassDlgItem(IDC_RAS_GROUP_DESC, &m_stGroupDesc);
    SubclassDlgItem(IDC_RAS_RIGHT_DESC, &m_stRightDesc);
    SubclassDlgItem(IDC_RAS_RIGHTS_CAPTION, &m_stRightsCaption);
    SubclassDlgItem(IDC_RAS_LOGIN, &m_btnActivate);
    SubclassDlgItem(IDC_RAS_USERS_PASSWORD, &m_btnPassword);
    SubclassDlgItem(IDC_RAS_NOTE, &m_stNote);
    LCDialog::OnInitDialog();
    m_pRAS = &m_Host.GetRAS();
    if (m_pRAS->m_bReadOnly)
        m_stNote.SetWindowText(kUntilExit);
    // The rights list is prepared before the groups list, because the selection notice that ends
    // SetupGroupsList leads to ShowGroupRights, which fills the rights list.
    SetupRightsList();
    SetupGroupsList();
    const HWND h = GetSafeHwnd();
    // Pairs each observer list with the window message it raises. The array size, the loop bound
    // and the size of m_Subs must stay equal, and a new message also needs a case in WindowProc.
    const struct {
        DWORD list;
        UINT msg;
    } subs[6] = {{SCRAS_LIST_PROFILE_CHANGING, kProfileChangingMsg}, {SCRAS_LIST_PROFILE_CHANGED, kProfileChangedMsg},
                 {SCRAS_LIST_DATA_CHANGING, kDataChangingMsg},       {SCRAS_LIST_DATA_CHANGED, kDataChangedMsg},
                 {SCRAS_LIST_USER_CHANGED, kUserChangedMsg},         {SCRAS_LIST_AFTER_APPLY, kAfterApplyMsg}};
    for (int i = 0; i < 6; ++i)
        m_Subs[i].Subscribe(m_pRAS->m_Observers[subs[i].list], h, subs[i].msg);
    UpdateActivateButton();
    UpdatePasswordButton();
    return TRUE;
}

void PCRASUsersDlg::SetupGroupsList()
{
    LCDBTableCtrl& l = m_lcGroups;
    l.SetExtendedStyle(kListStyles);
    // The list is bound to the profile's own table, not to a copy. A tick therefore lands in the
    // profile itself, and OnGroupChanged has only to commit it.
    l.SetData(&m_pRAS->m_ActiveProfile.m_UserGroups);
    l.InsCol(LCDBCTRL_SRC_NUMBER);
    l.AddCol("Пользователь", 0, SCRAS_GRP_NAME, LVCFMT_LEFT, 10, false);
    l.AddCol(nullptr, 1, SCRAS_GRP_PASSW, LVCFMT_LEFT, 10, false);
    // The text of the password column is supplied by OnCellText through this message instead of
    // being taken straight from the group record.
    l.m_nTextMsg = kCellTextMsg;
    SetCheckNotices(l, kGroupSelMsg, kGroupChangingMsg, kGroupChangedMsg);
    l.SuspendRedraw();
    l.Refresh(true);
    l.AutoSizeColumns();
    l.ResumeRedraw();
    // Focus moves matter as well as selection: with several groups selected, the focused one
    // decides whose rights are shown.
    l.SetFocusNotifyMsg();
    l.NotifySelChange();
}

void PCRASUsersDlg::SetupRightsList()
{
    LCDBTableCtrl& l = m_lcRights;
    l.SetExtendedStyle(kListStyles);
    // The bound table is a member of m_PrimaryGroup and keeps its address, so ShowGroupRights only
    // refills it and refreshes the list without binding again.
    l.SetData(&m_PrimaryGroup.m_Rights);
    l.InsCol(LCDBCTRL_SRC_NUMBER);
    l.AddCol(nullptr, 1, SCRAS_RIGHT_NAME, LVCFMT_LEFT, 10, false);
    l.m_nCustomDrawMsg = kRightsDrawMsg;
    SetCheckNotices(l, kRightSelMsg, kRightChangingMsg, kRightChangedMsg);
    l.Refresh(true);
    l.AutoSizeColumns();
    l.NotifySelChange();
}

// The SCRAS_GRP_ columns are meaningful only in a table of this class, so callers check this
// before they read group fields.
bool PCRASUsersDlg::IsGroupsTableBound() const
{
    const LCDBTable* t = m_lcGroups.GetData();
    return t && t->IsDerivedFrom("SCRASUserGroupsDBT");
}

ULONGLONG PCRASUsersDlg::UserOfGroup(ULONGLONG groupID) const
{
    SCRASUsersDBT& users = m_pRAS->m_ActiveProfile.m_Users;
    const DWORD row = users.GetField(SCRAS_USER_GROUPID).FindValueAsU64(groupID);
    return row == LCDB_NOT_FOUND ? 0 : users[row][SCRAS_USER_ID].GetValueAsU64();
}

// With several groups selected the focused row wins if it is itself selected, otherwise the first
// selected row is taken. With rows 1, 3 and 4 selected, focus on 3 gives 3, while focus on
// unselected row 6 gives 1.
int PCRASUsersDlg::GetPrimaryRow() const
{
    const int count = m_lcGroups.GetSelectedCount();
    if (count <= 0)
        return -1;
    const int first = m_lcGroups.GetFirstSelectedItem();
    if (count == 1)
        return first;
    const int focused = m_lcGroups.GetFocusedItem();
    if (focused >= 0 && (m_lcGroups.GetItemState(focused, LVIS_SELECTED) & LVIS_SELECTED))
        return focused;
    return first;
}

// Leaves exactly count flags, all false. With 0 the array is empty and RightDiffers answers false
// for every row.
void PCRASUsersDlg::ResetDiffers(DWORD count)
{
    if (m_Differs.GetCount())
        m_Differs.DelElem(0, m_Differs.GetCount());
    if (count)
        m_Differs.AddElem(false, count);
}

// Switching off removes both the boxes and the "Enable" binding, so the placeholder row has
// nothing to tick. Switching on must restore both.
void PCRASUsersDlg::SetRightsCheckBoxes(bool on)
{
    if (on) {
        m_lcRights.SetExtendedStyle(kListStyles);
        m_lcRights.SetStateField("Enable");
    } else {
        m_lcRights.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
        m_lcRights.SetStateField(nullptr);
    }
}

void PCRASUsersDlg::ShowGroupRights()
{
    m_lcRights.SuspendRedraw();
    // The old marks go first, since they belong to the rows of the group shown before.
    ResetDiffers(0);
    const int primary = GetPrimaryRow();
    // Without a usable group the table gets a single placeholder row instead of rights.
    // m_bPlaceholder then makes the tick handlers ignore that row.
    if (primary < 0 || !IsGroupsTableBound()) {
        m_lcRights.SelectAllItems(false);
        m_PrimaryGroup.m_Rights.SetPlaceholderRow();
        m_bPlaceholder = true;
        SetRightsCheckBoxes(false);
        m_lcRights.Refresh(false);
        m_lcRights.AutoSizeColumns();
        m_lcRights.ResumeRedraw();
        // Called directly so that the description and the activate button are renewed even if the
        // list's own selection did not change.
        OnRightSelChanged();
        m_stRightsCaption.SetWindowText("Разрешения:");
        return;
    }
    LCDBTable& groups = *m_lcGroups.GetData();
    const std::vector<int> selected = SelectedRows(m_lcGroups);
    m_PrimaryGroup.Read(groups, static_cast<DWORD>(primary));
    m_stRightsCaption.SetWindowText(Quoted("Разрешения для пользователя ", m_PrimaryGroup.m_strName,
                                           selected.size() > 1 ? " и других выбранных:" : ":")
                                        .c_str());
    // A selection made on the placeholder row does not refer to any right, so it is dropped before
    // real rights appear. Between two real groups the selected rows are kept.
    if (m_bPlaceholder)
        m_lcRights.SelectAllItems(false);
    m_bPlaceholder = false;

    // Other groups are compared right by right through the right's ID, whatever their row order.
    SCRASUserGroupRightsDBT& rights = m_PrimaryGroup.m_Rights;
    ResetDiffers(rights.m_nRecords);
    DWORD marked = 0;
    // A right missing from another group counts as off. If the primary group has rights 1 on, 2
    // off and 3 on, and the other has 1 on, 2 on and no 3, then rows 1 and 2, counted from zero,
    // are marked. Once every row is marked the remaining groups are not unpacked.
    for (int row : selected) {
        if (row == primary || marked == rights.m_nRecords)
            continue;
        SCRASUserGroupRightsDBT other;
        groups[static_cast<DWORD>(row)][SCRAS_GRP_RIGHTS].PackLoadTableFromBIN(other);
        for (DWORD i = 0; i < rights.m_nRecords; ++i) {
            // One differing group is enough. Skipping marked rows also keeps marked equal to the
            // number of flagged rows, which the early stop above relies on.
            if (m_Differs[i])
                continue;
            const DWORD j = FindRight(other, rights[i][SCRAS_RIGHT_ID].GetValueAsU64());
            const bool otherOn = j != LCDB_NOT_FOUND && other[j][SCRAS_RIGHT_ENABLE].GetValueAsBOOL();
            if (otherOn != rights[i][SCRAS_RIGHT_ENABLE].GetValueAsBOOL()) {
                m_Differs[i] = true;
                ++marked;
            }
        }
    }
    SetRightsCheckBoxes(true);
    m_lcRights.Refresh(true);
    m_lcRights.AutoSizeColumns();
    m_lcRights.ResumeRedraw();
    OnRightSelChanged();
}

// Sets the group description by the number of selected rows, then rebuilds the rights list in
// every case. With nothing selected, that rebuild puts up the placeholder.
void PCRASUsersDlg::OnGroupSelChanged()
{
    const int count = m_lcGroups.GetSelectedCount();
    if (!IsGroupsTableBound())
        m_stGroupDesc.SetWindowText(kBadTable);
    else if (count == 0)
        m_stGroupDesc.SetWindowText(kGroupHint);
    else if (count == 1)
        m_stGroupDesc.SetWindowText(
            (*m_lcGroups.GetData())[static_cast<DWORD>(m_lcGroups.GetFirstSelectedItem())][SCRAS_GRP_DESC]
                .GetValueAsSZ());
    else
        m_stGroupDesc.SetWindowText(kGroupMany);
    ShowGroupRights();
}

void PCRASUsersDlg::OnRightSelChanged()
{
    // Both paths of ShowGroupRights end in this method, so updating the button here also covers a
    // change of the selected group.
    UpdateActivateButton();
    LCDBTable* t = m_lcRights.GetData();
    if (!t || !t->IsDerivedFrom("SCRASUserGroupRightsDBT")) {
        m_stRightDesc.SetWindowText(kBadTable);
        return;
    }
    // One valid row shows its own description and several show a hint. With nothing selected while
    // the placeholder is up, the description comes from row 0, the placeholder itself.
    const int count = m_lcRights.GetSelectedCount();
    const int first = m_lcRights.GetFirstSelectedItem();
    if (count == 1 && first >= 0 && static_cast<DWORD>(first) < t->m_nRecords)
        m_stRightDesc.SetWindowText((*t)[static_cast<DWORD>(first)][SCRAS_RIGHT_DESC].GetValueAsSZ());
    else if (count > 1)
        m_stRightDesc.SetWindowText(kRightMany);
    else if (!m_bPlaceholder &&
             static_cast<DWORD>(m_lcRights.GetItemCount()) == m_pRAS->m_CurrentGroup.m_Rights.m_nRecords)
        m_stRightDesc.SetWindowText(m_lcGroups.GetSelectedCount() > 1 ? kRightHintMany : kRightHintOne);
    else if (t->m_nRecords > 0)
        m_stRightDesc.SetWindowText((*t)[0][SCRAS_RIGHT_DESC].GetValueAsSZ());
}

// Returning 0 leaves the text of other columns to the list; 1 means that cell->text holds the
// answer, even if it is empty.
LRESULT PCRASUsersDlg::OnCellText(LCDBTableCtrlCellText* cell)
{
    if (!cell || m_lcGroups.GetColSource(static_cast<DWORD>(cell->column)) != SCRAS_GRP_PASSW)
        return 0;
    // A stored password, of a user or of a group, is never shown: only the user's password state.
    cell->text.clear();
    LCDBTable* groups = m_lcGroups.GetData();
    if (!groups || cell->record < 0 || static_cast<DWORD>(cell->record) >= groups->m_nRecords)
        return 1;
    const ULONGLONG groupID = (*groups)[static_cast<DWORD>(cell->record)][SCRAS_GRP_ID].GetValueAsU64();
    SCRASUsersDBT& users = m_pRAS->m_ActiveProfile.m_Users;
    // The text is taken from the user linked to the group, not from the group's own password
    // field. A group without a user gets a blank cell.
    const DWORD userRow = users.GetField(SCRAS_USER_GROUPID).FindValueAsU64(groupID);
    if (userRow != LCDB_NOT_FOUND)
        users.ViewCellAsText(userRow, SCRAS_USER_PASSW, cell->text);
    return 1;
}

LRESULT PCRASUsersDlg::OnRightsDraw(NMLVCUSTOMDRAW* cd)
{
    // dwItemSpec is the row number and indexes m_Differs directly, so the marks are valid only
    // while the list rows follow the order of m_PrimaryGroup.m_Rights.
    if (!cd || cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT || !RightDiffers(static_cast<DWORD>(cd->nmcd.dwItemSpec)))
        return CDRF_DODEFAULT;
    cd->clrText = RGB(64, 64, 64);
    cd->clrTextBk = RGB(192, 208, 255);
    // Tells the list view that the drawing attributes were altered, so that it uses the new
    // colours.
    return CDRF_NEWFONT;
}

// Puts the old state back into the notice and returns 1, which the "changing" handlers pass on as
// their refusal. The notice must not be null here, and the callers have already checked it.
LRESULT PCRASUsersDlg::Refuse(const std::string& text, LCDBTableCtrlStateChange* c)
{
    MessageBoxA(GetSafeHwnd(), text.c_str(), kCaption, MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
    c->newState = c->oldState;
    return 1;
}

LRESULT PCRASUsersDlg::OnGroupChanging(LCDBTableCtrlStateChange* c)
{
    LCDBTable* groups = m_lcGroups.GetData();
    // Ticking a group is let through without checks; the rules below only restrict unticking.
    // Returning 0 lets the change go ahead.
    if (!c || c->newState == c->oldState || c->newState == kTicked || !groups || c->record < 0 ||
        static_cast<DWORD>(c->record) >= groups->m_nRecords)
        return 0;
    const DWORD row = static_cast<DWORD>(c->record);
    const ULONGLONG id = (*groups)[row][SCRAS_GRP_ID].GetValueAsU64();
    const std::string name = (*groups)[row][SCRAS_GRP_NAME].GetValueAsSZ();
    SCRASProfileRec& profile = m_pRAS->m_ActiveProfile;
    // The default user's group has to stay enabled because that user becomes current when no
    // registered user is active.
    if (id == profile.GetDefaultUserGroupID())
        return Refuse(Quoted("Группа ", name,
                             " не может быть отключена ни в одном профиле, так как это приведёт к блокировке учётной "
                             "записи «Пользователя по умолчанию», которая автоматически активируется, когда ни один из "
                             "зарегистрированных пользователей не является активным."),
                      c);
    if (profile.IsMainAdminGroup(id))
        return Refuse(Quoted("Группа ", name,
                             " не может быть отключена ни в одном профиле, так как это приведёт к блокировке всех "
                             "учётных записей «администраторов». Если это сделать, то разрешение «Администрирование» "
                             "будет делегировано любому пользователю, включая «Пользователя по умолчанию»."),
                      c);
    // Bit 0x1 forbids disabling the group: flags of 5 refuse here, flags of 4 do not. Bit 0x4 is a
    // separate lock on the group's rights, tested in OnRightChanging.
    if ((*groups)[row][SCRAS_GRP_FLAGS].GetValueAsU32() & 0x1)
        return Refuse(Quoted("В данном профиле отключение группы ", name, " запрещено."), c);
    return 0;
}

// The tick is already in the table by now. If the commit fails, the list is reread from the table
// so that its boxes match what the table holds.
void PCRASUsersDlg::OnGroupChanged()
{
    if (!m_pRAS->CommitProfile(true)) {
        m_lcGroups.SuspendRedraw();
        m_lcGroups.Refresh(true);
        m_lcGroups.ResumeRedraw();
    }
}

// Judges the change for the primary group only; OnRightChanged applies matching rules to the other
// selected groups.
LRESULT PCRASUsersDlg::OnRightChanging(LCDBTableCtrlStateChange* c)
{
    SCRASUserGroupRightsDBT& rights = m_PrimaryGroup.m_Rights;
    if (!c || c->newState == c->oldState || m_bPlaceholder || c->record < 0 ||
        static_cast<DWORD>(c->record) >= rights.m_nRecords)
        return 0;
    const bool ticking = c->newState == kTicked;
    const std::string& group = m_PrimaryGroup.m_strName;
    const bool locked = (m_PrimaryGroup.m_dwFlags & 0x4) != 0;
    const std::string lockedText = Quoted("В данном профиле изменение прав доступа для группы ", group, " запрещено.");
    // The main administrators' group must keep every right, so unticking is refused even when its
    // rights are not locked. Ticking is still allowed unless bit 0x4 is set.
    if (m_pRAS->m_ActiveProfile.IsMainAdminGroup(m_PrimaryGroup.m_ID)) {
        if (!ticking)
            return Refuse(Quoted("Для пользователя ", group, " должны быть разрешены все действия."), c);
        return locked ? Refuse(lockedText, c) : 0;
    }
    const DWORD row = static_cast<DWORD>(c->record);
    // The administration right cannot be given to any other group. This comes before the lock
    // test, so a locked group gets the more specific message.
    if (ticking && rights[row][SCRAS_RIGHT_ID].GetValueAsU64() == SCRAS_RIGHT_ADMIN)
        return Refuse(Quoted("Действие ", rights[row][SCRAS_RIGHT_NAME].GetValueAsSZ(),
                             Quoted(" не может быть разрешено для пользователя ", group, ".").c_str()),
                      c);
    return locked ? Refuse(lockedText, c) : 0;
}

void PCRASUsersDlg::OnRightChanged(LCDBTableCtrlStateChange* c)
{
    SCRASUserGroupRightsDBT& rights = m_PrimaryGroup.m_Rights;
    if (!c || m_bPlaceholder || c->record < 0 || static_cast<DWORD>(c->record) >= rights.m_nRecords)
        return;
    const std::vector<int> selected = SelectedRows(m_lcGroups);
    // With one group the new tick is already in m_PrimaryGroup.m_Rights, so storing that copy is
    // enough. If storing fails, ShowGroupRights reloads the copy from the profile and the tick is
    // undone on screen.
    if (selected.size() <= 1) {
        if (!m_pRAS->StoreGroup(m_PrimaryGroup))
            ShowGroupRights();
        return;
    }
    // Every selected group gets the change on its own row of the same right, where it is allowed.
    const ULONGLONG rightID = rights[static_cast<DWORD>(c->record)][SCRAS_RIGHT_ID].GetValueAsU64();
    const bool enable = c->newState == kTicked;
    LCDBTable& groups = *m_lcGroups.GetData();
    SCRASProfileRec& profile = m_pRAS->m_ActiveProfile;
    bool changed = false;
    // The primary group goes through this loop too, because the tick has so far changed only its
    // working copy and not the packed rights in the profile's table.
    for (int r : selected) {
        const DWORD row = static_cast<DWORD>(r);
        const ULONGLONG id = groups[row][SCRAS_GRP_ID].GetValueAsU64();
        // Groups that may not take the change are skipped without a message. If the primary is the
        // main administrators' group and its administration right is ticked, that group takes it,
        // while the other selected groups are passed over.
        if ((groups[row][SCRAS_GRP_FLAGS].GetValueAsU32() & 0x4) || (profile.IsMainAdminGroup(id) && !enable) ||
            (id != m_PrimaryGroup.m_ID && enable && rightID == SCRAS_RIGHT_ADMIN))
            continue;
        SCRASUserGroupRightsDBT other;
        groups[row][SCRAS_GRP_RIGHTS].PackLoadTableFromBIN(other);
        const DWORD j = FindRight(other, rightID);
        // A group that lacks the right or already has the wanted state is not rewritten. If that
        // holds for all of them, changed stays false and nothing is committed.
        if (j == LCDB_NOT_FOUND || other[j][SCRAS_RIGHT_ENABLE].GetValueAsBOOL() == enable)
            continue;
        other[j][SCRAS_RIGHT_ENABLE].SetValueAsBOOL(enable);
        groups[row][SCRAS_GRP_RIGHTS].PackSaveTableToBIN(other);
        changed = true;
    }
    // All groups are saved with one commit, so the profile notices are not raised once per group.
    if (changed && !m_pRAS->CommitProfile(true))
        ShowGroupRights();
}

void PCRASUsersDlg::OnProfileChanging()
{
    // m_bSuppressedHere is set only if this call turned the notices off, so OnProfileChanged does
    // not lift a suppression that someone else began.
    if (!m_lcGroups.m_bSuppressed) {
        m_lcGroups.m_bSuppressed = true;
        m_bSuppressedHere = true;
    }
    // This suspension stays open until OnProfileChanged, and m_bProfileChanging records that it is
    // owed a matching ResumeRedraw.
    m_lcGroups.SuspendRedraw();
    m_bProfileChanging = true;
    // The selection has to be saved before the next step clears it.
    SaveListSelection(m_SavedSel, m_lcGroups, m_SavedFocusID);
    m_lcGroups.SelectAllItems(false);
}

void PCRASUsersDlg::OnProfileChanged()
{
    m_lcGroups.SuspendRedraw();
    m_lcGroups.Refresh(false);
    m_lcGroups.AutoSizeColumns();
    m_lcGroups.ResumeRedraw();
    // Runs after the refresh, since the IDs can only be matched to rows of the new table. It finds
    // notices already suppressed and leaves that state alone.
    RestoreListSelection(m_SavedSel, m_lcGroups, m_SavedFocusID);
    // Closes the suspension opened by OnProfileChanging. The pair above is balanced on its own, so
    // this second call is needed to let the list draw again.
    if (m_bProfileChanging) {
        m_lcGroups.ResumeRedraw();
        m_bProfileChanging = false;
    }
    if (m_bSuppressedHere) {
        m_lcGroups.m_bSuppressed = false;
        // The pending mark is dropped because the NotifySelChange below reports the final
        // selection anyway; keeping it could bring a second notice later.
        m_lcGroups.m_bPending = false;
        m_bSuppressedHere = false;
    }
    m_lcGroups.NotifySelChange();
}

void PCRASUsersDlg::UpdateActivateButton()
{
    bool enable = false;
    if (m_lcGroups.GetSelectedCount() == 1 && IsGroupsTableBound()) {
        LCDBTable& groups = *m_lcGroups.GetData();
        const int row = m_lcGroups.GetFirstSelectedItem();
        if (row >= 0 && static_cast<DWORD>(row) < groups.m_nRecords) {
            const ULONGLONG user = UserOfGroup(groups[static_cast<DWORD>(row)][SCRAS_GRP_ID].GetValueAsU64());
            // The selected group needs a linked user who is not already current and whom the
            // active profile accepts. UserOfGroup gives 0 for a group without a user, which keeps
            // the button off.
            enable = user && user != m_pRAS->m_CurrentUser.m_ID && m_pRAS->m_ActiveProfile.IsUserIDUsable(user);
        }
    }
    if (m_btnActivate.GetSafeHwnd())
        m_btnActivate.EnableWindow(enable);
}

void PCRASUsersDlg::UpdatePasswordButton()
{
    if (!m_btnPassword.GetSafeHwnd())
        return;
    const std::string& login = m_pRAS->m_CurrentUser.m_strLogin;
    // Without a login there is no account whose password could be changed, so the button goes back
    // to its plain caption and is disabled.
    if (login.empty()) {
        m_btnPassword.SetWindowText("Сменить пароль");
        m_btnPassword.EnableWindow(FALSE);
        return;
    }
    m_btnPassword.SetWindowText(("Сменить пароль для: \"" + login + "\"").c_str());
    m_btnPassword.EnableWindow(TRUE);
}

void PCRASUsersDlg::Activate()
{
    // The conditions are tested again instead of relying on the button state, since the selection
    // or the table may have changed since it was last updated.
    if (m_lcGroups.GetSelectedCount() != 1 || !IsGroupsTableBound())
        return;
    LCDBTable& groups = *m_lcGroups.GetData();
    const int row = m_lcGroups.GetFirstSelectedItem();
    if (row < 0 || static_cast<DWORD>(row) >= groups.m_nRecords)
        return;
    const ULONGLONG user = UserOfGroup(groups[static_cast<DWORD>(row)][SCRAS_GRP_ID].GetValueAsU64());
    if (!user)
        return;
    m_pRAS->SetCurrentUser(user, false);
    UpdateActivateButton();
    UpdatePasswordButton();
    // The editor is for holders of right 1 only: asked quietly, the delegation notices are not for here.
    const BYTE messages = m_pRAS->m_bShowMessages;
    m_pRAS->m_bShowMessages = 0;
    const bool admin = m_pRAS->HasRight(SCRAS_RIGHT_ADMIN);
    m_pRAS->m_bShowMessages = messages;
    if (!admin)
        EndDialog(IDOK);
}

void PCRASUsersDlg::ChangePassword()
{
    // Login and ID are copied before the other dialog is shown, so both still describe the same
    // user if m_CurrentUser changes meanwhile.
    const std::string login = m_pRAS->m_CurrentUser.m_strLogin;
    const ULONGLONG id = m_pRAS->m_CurrentUser.m_ID;
    if (PCChangePasswordDlg* dlg = m_Host.ShowChangePasswordDlg())
        dlg->SetTarget(login.c_str(), id);
    // The modal editor ends here, and the modeless password dialog carries on without it.
    EndDialog(IDOK);
}

BOOL PCRASUsersDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RAS_LOGIN) {
        Activate();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RAS_USERS_PASSWORD) {
        ChangePassword();
        return TRUE;
    }
    return LCDialog::OnCommand(wParam, lParam);
}

// Notices from the rights object count only when wParam is LCHWNDMSGS_NOTIFY; other values are
// swallowed with 0. Several list messages carry a pointer to the sender's structure in wParam, and
// handlers may write their answer into it, so it must stay valid during the call.
LRESULT PCRASUsersDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kProfileChangingMsg:
        if (wParam == LCHWNDMSGS_NOTIFY)
            OnProfileChanging();
        return 0;
    case kProfileChangedMsg:
        if (wParam == LCHWNDMSGS_NOTIFY)
            OnProfileChanged();
        return 0;
    case kDataChangingMsg:
    case kDataChangedMsg: return 0;
    case kUserChangedMsg:
        if (wParam == LCHWNDMSGS_NOTIFY) {
            UpdateActivateButton();
            UpdatePasswordButton();
        }
        return 0;
    case kAfterApplyMsg:
        // With no group selected the placeholder stays as it is. Otherwise the applied profile may
        // hold other rights than the working copy, so the copy is read again.
        if (wParam == LCHWNDMSGS_NOTIFY && m_lcGroups.GetSelectedCount() > 0)
            ShowGroupRights();
        return 0;
    case kCellTextMsg: return OnCellText(reinterpret_cast<LCDBTableCtrlCellText*>(wParam));
    case kRightsDrawMsg: return OnRightsDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(wParam));
    case kGroupSelMsg: OnGroupSelChanged(); return 0;
    case kGroupFocusMsg: {
        const auto* n = reinterpret_cast<const LCListFocusNotice*>(wParam);
        // Only a row gaining the focus matters, as it may become the primary group. The matching
        // loss of focus is ignored, which avoids a second rebuild.
        if (n && n->item >= 0 && n->focused && m_lcGroups.GetSelectedCount() > 0)
            ShowGroupRights();
        return 0;
    }
    case kRightSelMsg: OnRightSelChanged(); return 0;
    case kGroupChangingMsg: return OnGroupChanging(reinterpret_cast<LCDBTableCtrlStateChange*>(wParam));
    case kGroupChangedMsg: OnGroupChanged(); return 0;
    case kRightChangingMsg: return OnRightChanging(reinterpret_cast<LCDBTableCtrlStateChange*>(wParam));
    case kRightChangedMsg: OnRightChanged(reinterpret_cast<LCDBTableCtrlStateChange*>(wParam)); return 0;
    default: return LCDialog::WindowProc(message, wParam, lParam);
    }
}
