/*
 * Keeps one dialog window bound to a device channel and holds back refresh and close while the
 * derived dialog is busy. SetSegmentAndCreate stores the record and counts a new opening before it
 * creates the window. The system menu, WM_CLOSE and posted requests all end in OnClose, which asks
 * IsIdle and then either destroys the window or marks the close in m_dwPending, the field Refresh
 * also uses. SelectChannel and LogAction look up segments through the host by the record's device,
 * kind and index.
 */
#include "devicedlg/SCDeviceDlg.h"

#include <QFont>
#include <QWidget>
#include <cstring>

#include "bus/core/LCPTPIPDevice.h"
#include "platform/Format.h"
#include "ui/LCStaticGraph.h"

IMPLEMENT_DYNAMIC(SCDeviceDlg, CDialogEx)

SCDeviceDlg::SCDeviceDlg(UINT templateId) : CDialogEx(templateId) {}

SCDeviceDlg::~SCDeviceDlg() = default;

bool SCDeviceDlg::IsForDeviceType(const char* typeName) const
{
    // A null name on either side means no match, so strcmp gets two valid strings.
    const char* own = GetDeviceTypeName();
    return typeName && own && std::strcmp(own, typeName) == 0;
}

BOOL SCDeviceDlg::SetSegmentAndCreate(const SCDevSegmentRecord& record, CWndWidget* parent)
{
    if (&record != &m_Record)
        m_Record = record;
    // Counted even when the window exists: a close posted in opening 3 no longer matches once this
    // makes it 4.
    ++m_dwOpening;
    if (m_bCreated)
        return 1;
    // Set ahead of Create so code running during creation sees it; a failure takes it back and the
    // next call can try again.
    m_bCreated = true;
    const BOOL ok = Create(GetTemplateID(), parent);
    if (!ok)
        m_bCreated = false;
    return ok;
}

BOOL SCDeviceDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // The controls keep the template's font they were placed in; the graphs take this one.
    m_pFont = m_pHost ? m_pHost->GetDialogFont() : nullptr;
    // Runs after the font is fetched, because SetupAnalogGraph reads m_pFont.
    InitControls();
    return TRUE;
}

void SCDeviceDlg::OnDestroy()
{
    CDialogEx::OnDestroy();
    // The object can outlive its window, so the next opening must start unlocked and create again.
    // m_dwOpening keeps counting.
    m_bPositionLock = false;
    m_bCreated = false;
    m_dwPending = PendingNone;
}

void SCDeviceDlg::OnClose()
{
    if (IsIdle()) {
        // Unbind comes first, while the window still exists.
        Unbind();
        m_dwPending = PendingNone;
        DestroyWindow();
    } else {
        m_dwPending = PendingClose;
    }
}

void SCDeviceDlg::PostCloseRequest()
{
    if (m_hWnd)
        PostMessage(m_hWnd, MsgCloseRequest, m_dwOpening, 0);
}

void SCDeviceDlg::Refresh()
{
    if (IsIdle()) {
        m_dwPending = PendingNone;
        if (m_Record.device)
            SetWindowText(m_Record.device->GetTypeName().c_str());
    } else {
        m_dwPending = PendingRefresh;
    }
}

LRESULT SCDeviceDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself: 0xF063 masked gives 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            OnClose();
            return 0;
        }
        break;
    case WM_CLOSE:
        OnClose();
        return 0;
    case MsgCloseRequest:
        if (wParam == m_dwOpening)
            OnClose();
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // The base goes first so that it cannot overwrite the flags added below.
        const LRESULT r = CDialogEx::WindowProc(message, wParam, lParam);
        if (m_bPositionLock && lParam)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE | SWP_NOSIZE;
        return r;
    }
    default:
        break;
    }
    return CDialogEx::WindowProc(message, wParam, lParam);
}

bool SCDeviceDlg::SelectChannel(LONG index)
{
    LCPTPIPDevice* device = m_Record.device;
    const LONG kind = m_Record.kind;
    // Signs are checked before the casts, since -1 would become a huge DWORD. With 4 channels,
    // indexes 0 to 3 pass.
    if (device && kind >= 0 && kind <= 2 && index >= 0 &&
        static_cast<DWORD>(index) < device->GetChanelCount(static_cast<DWORD>(kind))) {
        if (index == m_Record.index)
            return false;
        if (!m_pHost)
            return false;
        m_Record.index = index;
        const std::vector<DWORD> segments = m_pHost->FindChannelSegments(device, kind, index);
        if (segments.empty())
            m_Record.source = kNoSegment;
        else
            m_pHost->FillSegmentRecord(segments.front(), m_Record);
        return true;
    }
    const std::string text = StrFormat("Невозможно выбрать канал типа %lu с номером %lu\nв устройствах типа %s",
                                       static_cast<unsigned long>(static_cast<DWORD>(kind)),
                                       static_cast<unsigned long>(static_cast<DWORD>(index)),
                                       device ? device->GetTypeName().c_str() : "");
    MessageBoxA(m_hWnd, text.c_str(), "Ошибка при выборе канала", MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
    return false;
}

void SCDeviceDlg::LogAction(const char* text)
{
    if (!m_pHost || !m_Record.device)
        return;
    // Each segment gets its own event from a fresh record, leaving m_Record untouched; no
    // segments, no event.
    for (DWORD segment : m_pHost->FindChannelSegments(m_Record.device, m_Record.kind, m_Record.index)) {
        SCDevSegmentRecord r;
        m_pHost->FillSegmentRecord(segment, r);
        r.time = m_pHost->Now();
        if (text)
            r.message = text;
        m_pHost->PostArchiveEvent(r, SCDeviceDlgHost::kAdjustmentEvent);
    }
}

void SCDeviceDlg::SetupAnalogGraph(LCStaticGraph& graph, int samplesPerSecond, int lower, int upper)
{
    if (m_pFont && graph.GetWidget())
        graph.GetWidget()->setFont(*m_pFont);
    // A rate of 0 becomes 1, so neither unit nor grid step is zero; at 50 samples per second a
    // major step spans one second.
    graph.m_nSamplesPerUnit = samplesPerSecond ? samplesPerSecond : 1;
    graph.m_nMin = lower;
    graph.m_nMax = upper;
    graph.Redraw();
    graph.m_nLeftMargin = -1;
    graph.m_nRightMargin = -1;
    graph.m_nXMajorStep = samplesPerSecond ? samplesPerSecond : 1;
    graph.m_nXSubdiv = 2;
    graph.m_nYMajor = 2;
    graph.m_nYSubdiv = 2;
    graph.m_strXName = "t,с";
    graph.m_strYName = 's';
    // Room below the X axis's arrow head for its name.
    graph.m_nBottomExtra = graph.m_nArrowHalfWidth + 1;
    graph.m_nLabelWidth = 8;
    graph.m_bNormalizeLabels = 1;
    graph.SetCapacity(1001);
    graph.ShowMouseHint();
}

void SCDeviceDlg::ResetAnalogGraph(const char* caption, LCStaticGraph& graph)
{
    graph.ClearValues();
    graph.SetWindowText(caption && *caption ? StrFormat("%s:", caption).c_str() : "");
    graph.m_bPaused = 0;
    graph.Redraw();
    if (graph.m_bHScrollShown)
        graph.OnHScroll(graph.m_dwView == LCGRAPH_SEQUENTIAL ? SB_RIGHT : SB_LEFT, 0, nullptr);
}

CWndWidget* SCDeviceDlg::FindItem(UINT id) const { return GetDlgItem(id); }

void SCDeviceDlg::SetItemText(UINT id, const char* text)
{
    // Unchanged text is not set again; null compares as empty.
    if (CWndWidget* w = FindItem(id))
        if (w->GetWindowText() != (text ? text : ""))
            w->SetWindowText(text);
}

std::string SCDeviceDlg::GetItemText(UINT id) const
{
    const CWndWidget* w = FindItem(id);
    return w ? w->GetWindowText() : std::string();
}
