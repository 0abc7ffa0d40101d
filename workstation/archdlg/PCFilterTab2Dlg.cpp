/*
 * Holds the choice of period and event types. Picker changes and the quick period buttons take the
 * same route: GetPeriod gathers the times and the allowed range, a PCFilterPeriod rule adjusts
 * them, and SetPeriod writes them back. The event types are rows of m_Types, built in the
 * constructor and ticked through the list's state field; GetPatternList turns the ticks into the
 * strings the query matches.
 */
#include "workstation/archdlg/PCFilterTab2Dlg.h"

#include <QLabel>

#include <cstring>

#include "foundation/LCASTR.h"

#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchDlgCtl.h"
#include "workstation/archdlg/PCArchTemplates.h"
#include "workstation/archive/SCArch.h"

IMPLEMENT_DYNAMIC(PCFilterTab2Dlg, PCFilterPage)

namespace {

const char* const kPickerFormat = "HH:mm  d MMMM yyyy";

struct EventType {
    const char* type;
    const char* patterns;  // zero-separated, ended by an empty string
};
// The written \0 ends the last string and the literal's own terminator forms the closing empty
// string. Without the written one, a reader looking for that empty string would run past the
// literal. The last row carries two strings under one type.
const EventType kTypes[] = {
    {"Неопределено", "неопределено\0"},
    {"Снятие с охраны", "снят с охраны\0"},
    {"Норма", "норма\0"},
    {"Тревога", "тревога\0"},
    {"Неисправность", "неисправность\0"},
    {"Вскрытие корпуса", "вскрытие корпуса\0"},
    {"Потеря связи", "потеря связи\0"},
    {"Регулировка", "регулировка\0"},
    {"Управление выходами", "выключен\0включен\0"},
};
// Field indexes of m_Types; they must follow the order of the AddField calls in the constructor.
enum { kSel, kType, kPattern };

// The strings of a string-list cell (a count, then the zero-terminated strings).
void AppendStrings(const BYTE* asz, std::vector<std::string>& out)
{
    if (!asz)
        return;
    DWORD n = 0;
    // Copied bytewise, since the cell's bytes need not be aligned for a DWORD. A count of 2
    // followed by "выключен" and "включен" appends two strings, each step skipping the text and
    // its zero.
    std::memcpy(&n, asz, sizeof n);
    const char* s = reinterpret_cast<const char*>(asz + sizeof n);
    for (DWORD i = 0; i < n; ++i) {
        out.emplace_back(s);
        s += std::strlen(s) + 1;
    }
}

}  // namespace

PCFilterTab2Dlg::PCFilterTab2Dlg() : PCFilterPage(IDD_FILTER_TAB2), m_Types(16, FALSE, TRUE)
{
    m_Types.InternalInit();
    m_Types.AddField("Sel", LCDB_BOOL, "Выбор");
    m_Types.AddField("Type", LCDB_SZ, "Тип события");
    m_Types.AddField("Pattern", LCDB_ASZ, "Искомые строки");
    BuildTypes();
}

void PCFilterTab2Dlg::BuildTypes()
{
    m_Types.DelAllRecords();
    for (const EventType& t : kTypes) {
        // Turns the zero-separated literal into the string-list data that the cell takes and
        // AppendStrings later reads.
        const LCASTR patterns(t.patterns);
        const DWORD r = m_Types.AddRecord();
        m_Types[r][kSel].SetValueAsBOOL(TRUE);
        m_Types[r][kType].SetValueAsSZ(t.type);
        m_Types[r][kPattern].SetValueAsASZ(patterns.GetData());
    }
}

BOOL PCFilterTab2Dlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_From.SubclassDlgItem(IDC_FILTER_FROM, this);
    m_To.SubclassDlgItem(IDC_FILTER_TO, this);
    m_From.SetFormat(kPickerFormat);
    m_To.SetFormat(kPickerFormat);
    // Without an archive both ends stay 0, and the pickers get that as their range and time.
    LONGLONG first = 0, last = 0;
    if (SCArch* arch = PCGetArchContext().pArch)
        arch->GetTimeRange(first, last);
    m_From.SetRange(first, last);
    m_To.SetRange(first, last);
    m_From.SetTime(first);
    m_To.SetTime(last);

    PCSubclassTableList(m_TypeList, this, IDC_FILTER_TYPES, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_TypeList.SetData(&m_Types);
    m_TypeList.AddCol("Type", 1);
    m_TypeList.SetStateField("Sel");
    m_TypeList.SetColumnsWidth(nullptr, static_cast<int>(m_TypeList.GetColCount()), -2);
    m_TypeList.Refresh(false);
    if (CWndWidget* info = GetDlgItem(IDC_FILTER_INFO))
        if (auto* label = qobject_cast<QLabel*>(info->GetWidget())) {
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    return TRUE;
}

PCFilterPeriod PCFilterTab2Dlg::GetPeriod() const
{
    PCFilterPeriod p{};
    // Both pickers are always given the same range, so asking one of them is enough.
    m_To.GetRange(p.first, p.last);
    p.from = m_From.GetTime();
    p.to = m_To.GetTime();
    return p;
}

void PCFilterTab2Dlg::SetPeriod(const PCFilterPeriod& period)
{
    m_From.SetTime(period.from);
    m_To.SetTime(period.to);
}

void PCFilterTab2Dlg::UpdateRange()
{
    LONGLONG first = 0, last = 0;
    if (SCArch* arch = PCGetArchContext().pArch)
        arch->GetTimeRange(first, last);
    // Only the limits are renewed here; this method sets no new start or end.
    m_From.SetRange(first, last);
    m_To.SetRange(first, last);
}

void PCFilterTab2Dlg::SelectAll(bool select)
{
    for (DWORD r = 0; r < m_Types.m_nRecords; ++r)
        m_Types[r][kSel].SetValueAsBOOL(select ? TRUE : FALSE);
    // The flags were changed in the table directly, so the list has to be told to show them.
    m_TypeList.Refresh(false);
}

PCFilterChoice PCFilterTab2Dlg::GetPatternList(std::vector<std::string>& patterns)
{
    patterns.clear();
    DWORD selected = 0;
    for (DWORD r = 0; r < m_Types.m_nRecords; ++r) {
        if (!LCDBTableCtrl::ReadFlag(m_Types[r][kSel]))
            continue;
        // Counts types, not strings: ticking "Норма" and "Управление выходами" counts 2 but
        // collects three strings.
        ++selected;
        AppendStrings(m_Types[r][kPattern].GetValueAsASZ(), patterns);
    }
    if (selected == 0)
        return PCFilterChoice::None;
    // With every type ticked the query gets no type condition at all, so events that match none of
    // the listed strings are found too.
    if (selected == m_Types.m_nRecords) {
        patterns.clear();
        return PCFilterChoice::All;
    }
    return PCFilterChoice::Some;
}

LRESULT PCFilterTab2Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->code == DTN_DATETIMECHANGE && (hdr->idFrom == IDC_FILTER_FROM || hdr->idFrom == IDC_FILTER_TO)) {
            PCFilterPeriod p = GetPeriod();
            // The end the operator moved is kept where possible and the other one gives way, so
            // the rule depends on which picker sent the notice.
            if (hdr->idFrom == IDC_FILTER_FROM)
                p.FromChanged();
            else
                p.ToChanged();
            SetPeriod(p);
            FocusApply();
            return 0;
        }
    }
    return PCFilterPage::WindowProc(message, wParam, lParam);
}

BOOL PCFilterTab2Dlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return PCFilterPage::OnCommand(wParam, lParam);
    // Read before the switch because the four quick periods need the allowed range. The two tick
    // buttons return without writing the period back.
    PCFilterPeriod p = GetPeriod();
    switch (LOWORD(wParam)) {
    case IDC_FILTER_WHOLE: p.Whole(); break;
    case IDC_FILTER_MONTH: p.LastMonth(); break;
    case IDC_FILTER_WEEK: p.LastWeek(); break;
    case IDC_FILTER_DAY: p.LastDay(); break;
    case IDC_FILTER_ALL: SelectAll(true); FocusApply(); return TRUE;
    case IDC_FILTER_NONE: SelectAll(false); FocusApply(); return TRUE;
    default: return PCFilterPage::OnCommand(wParam, lParam);
    }
    SetPeriod(p);
    FocusApply();
    return TRUE;
}
