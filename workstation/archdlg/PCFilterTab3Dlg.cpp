/*
 * Lists the segments with their devices and turns the ticks into the query's segment condition.
 * OnInitDialog copies the segments from the archive context into m_Segments, all ticked, and binds
 * the list to that table. Texts for the device and interface columns are made on request: the list
 * sends PC_FILTER_MSG_CELLTEXT, and WindowProc passes it to CellText. The buttons change the Sel
 * flags, which GetSegmentClause reads on Apply.
 */
#include "workstation/archdlg/PCFilterTab3Dlg.h"

#include "platform/Format.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchDlgCtl.h"
#include "workstation/archdlg/PCArchTemplates.h"

IMPLEMENT_DYNAMIC(PCFilterTab3Dlg, PCFilterPage)

namespace {
// Field indexes in the order of the constructor's AddField calls; kSerial is the field named
// "InputChannelsList".
enum { kSel, kName, kType, kNet, kSerial, kPort };
// List columns: number, Name, Type, InputChannelsList, Net.
enum { kColNumber, kColName, kColType, kColDevice, kColNet };
const char* const kUsbConverterType = "Тесморин-М QX72";

// A cell without a value reads as an empty string here and as 0 in Number, so callers treat
// missing and empty alike.
const char* Text(LCDBCell cell) { return cell.IsValuePresent() ? cell.GetValueAsSZ() : ""; }
DWORD Number(LCDBCell cell) { return cell.IsValuePresent() ? cell.GetValueAsU32() : 0; }
}  // namespace

PCFilterTab3Dlg::PCFilterTab3Dlg() : PCFilterPage(IDD_FILTER_TAB3), m_Segments(16, FALSE, TRUE)
{
    m_Segments.InternalInit();
    m_Segments.AddField("Sel", LCDB_BOOL, "Выбор");
    m_Segments.AddField("Name", LCDB_SZ, "Название участка");
    m_Segments.AddField("Type", LCDB_SZ, "Тип устройства");
    m_Segments.AddField("Net", LCDB_SZ, "Сетевой адрес");
    m_Segments.AddField("InputChannelsList", LCDB_U32, "Номер устройства");
    m_Segments.AddField("Port", LCDB_U32, "Номер порта");
}

void PCFilterTab3Dlg::BuildSegments(const std::vector<PCFilterSegment>& segments)
{
    // Rebuilding discards earlier ticks, as each new row starts ticked.
    m_Segments.DelAllRecords();
    for (const PCFilterSegment& s : segments) {
        const DWORD r = m_Segments.AddRecord();
        m_Segments[r][kSel].SetValueAsBOOL(TRUE);
        m_Segments[r][kName].SetValueAsSZ(s.name.c_str());
        m_Segments[r][kType].SetValueAsSZ(s.deviceType.c_str());
        m_Segments[r][kNet].SetValueAsSZ(s.net.c_str());
        m_Segments[r][kSerial].SetValueAsU32(s.serial);
        m_Segments[r][kPort].SetValueAsU32(s.port);
    }
}

BOOL PCFilterTab3Dlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    BuildSegments(PCGetArchContext().segments);
    PCSubclassTableList(m_List, this, IDC_FILTER_SEGMENTS,
                        LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    m_List.SetData(&m_Segments);
    m_List.AddCol("№", 0, LCDBCTRL_SRC_NUMBER, LVCFMT_RIGHT, 10, false);
    m_List.AddCol("Name", 1);
    m_List.AddCol("Type", 1);
    m_List.AddCol("InputChannelsList", 1, "Номер устройства");
    m_List.AddCol("Net", 1, "Интерфейс");
    m_List.SetStateField("Sel");
    m_List.m_nTextMsg = PC_FILTER_MSG_CELLTEXT;
    // The rows first: the widths fit their texts.
    m_List.Refresh(false);
    m_List.SetColumnsWidth(nullptr, static_cast<int>(m_List.GetColCount()), -2);
    return TRUE;
}

bool PCFilterTab3Dlg::CellText(int record, int column, std::string& text)
{
    if (record < 0 || static_cast<DWORD>(record) >= m_Segments.m_nRecords)
        return false;
    LCDBRecord rec = m_Segments[static_cast<DWORD>(record)];
    const DWORD port = Number(rec[kPort]);
    // The number is shown with four digits, so only 1 to 9999 counts: port 12 gives "USB №0012",
    // while 0 and 10000 give no USB text.
    const bool usb = port >= 1 && port <= 9999;
    if (column == kColDevice) {
        // A converter is identified by its port instead of its serial number. A port outside the
        // range still returns true, with an empty text, so the serial number is not shown in its
        // place.
        if (std::string(Text(rec[kType])) == kUsbConverterType && rec[kPort].IsValuePresent()) {
            text = usb ? StrFormat("USB №%04u", port) : std::string();
            return true;
        }
        const DWORD serial = Number(rec[kSerial]);
        if (serial == 0)
            return false;
        // Eight hexadecimal digits: serial 6699 is shown as 00001A2B.
        text = StrFormat("%08X", serial);
        return true;
    }
    if (column == kColNet) {
        // A network address takes precedence; the USB port is shown only when there is none.
        const char* net = Text(rec[kNet]);
        if (*net) {
            text = StrFormat("TCP//%s", net);
            return true;
        }
        if (usb) {
            text = StrFormat("USB №%04u", port);
            return true;
        }
    }
    return false;
}

LRESULT PCFilterTab3Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The sender is compared too, so a request from another list goes on to the base class. wParam
    // points to the request, whose text CellText fills in place.
    if (message == PC_FILTER_MSG_CELLTEXT && reinterpret_cast<LCDBTableCtrl*>(lParam) == &m_List) {
        auto* req = reinterpret_cast<LCDBTableCtrlCellText*>(wParam);
        if (!req || !m_List.IsColBound(static_cast<DWORD>(req->column)))
            return 0;
        return CellText(req->record, req->column, req->text) ? 1 : 0;
    }
    return PCFilterPage::WindowProc(message, wParam, lParam);
}

bool PCFilterTab3Dlg::GetSegmentClause(PCFilterRequest& request)
{
    std::vector<std::string> selected, unselected;
    for (DWORD r = 0; r < m_Segments.m_nRecords; ++r)
        (LCDBTableCtrl::ReadFlag(m_Segments[r][kSel]) ? selected : unselected).emplace_back(Text(m_Segments[r][kName]));
    request.names.clear();
    // False makes OnApply refuse the request. An empty segment table ends here as well.
    if (selected.empty()) {
        request.segments = PCFilterRequest::Segments::All;
        return false;
    }
    // No condition is needed when all are ticked. Otherwise the choice keeps the name list short:
    // of 10 segments, 7 ticked gives NOT IN with the 3 others, and 3 ticked gives IN with those 3.
    // NOT IN and no condition also let through events whose segment is not in this list.
    if (unselected.empty()) {
        request.segments = PCFilterRequest::Segments::All;
    } else if (selected.size() >= m_Segments.m_nRecords / 2) {
        request.segments = PCFilterRequest::Segments::NotIn;
        request.names = std::move(unselected);
    } else {
        request.segments = PCFilterRequest::Segments::In;
        request.names = std::move(selected);
    }
    return true;
}

void PCFilterTab3Dlg::SelectAll(bool select)
{
    for (DWORD r = 0; r < m_Segments.m_nRecords; ++r)
        m_Segments[r][kSel].SetValueAsBOOL(select ? TRUE : FALSE);
    m_List.Refresh(false);
}

void PCFilterTab3Dlg::SelectDevice()
{
    // The focused row decides; the first selected row is used only when no row has the focus.
    int item = m_List.GetFocusedItem();
    if (item < 0)
        item = m_List.GetFirstSelectedItem();
    if (item < 0 || static_cast<DWORD>(item) >= m_Segments.m_nRecords)
        return;
    const DWORD serial = Number(m_Segments[static_cast<DWORD>(item)][kSerial]);
    // A serial of 0 means no device number. Going on would tick all segments that lack one as if
    // they shared a device.
    if (serial == 0)
        return;
    // Ticks are only added, so repeating this for several devices gathers their segments.
    for (DWORD r = 0; r < m_Segments.m_nRecords; ++r)
        if (Number(m_Segments[r][kSerial]) == serial)
            m_Segments[r][kSel].SetValueAsBOOL(TRUE);
    m_List.Refresh(false);
}

BOOL PCFilterTab3Dlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_FILTER_ALL: SelectAll(true); FocusApply(); return TRUE;
        case IDC_FILTER_NONE: SelectAll(false); FocusApply(); return TRUE;
        case IDC_FILTER_DEVICE: SelectDevice(); FocusApply(); return TRUE;
        default: break;
        }
    }
    return PCFilterPage::OnCommand(wParam, lParam);
}
