/*
 * Opens a document together with its view and child window. The template makes the document, then
 * a child frame whose Create makes the view, which enters itself in the document's list. The
 * template owns documents and child frames, a child frame owns its view, and a document holds
 * plain pointers to its views. A view leaves that list in its destructor, so the document has to
 * outlive it.
 */
#include "ui/CDocument.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

#include "foundation/LCStringTable.h"
#include "ui/CMDIFrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWndWidget)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CWndWidget)

CDocument::~CDocument() = default;

BOOL CDocument::OnOpenDocument(const char*)
{
    return TRUE;
}

// Either separator counts: "C:\data/a.txt" gives the title "a.txt". A path ending in a separator
// gives an empty title, and null clears both path and title.
void CDocument::SetPathName(const char* path)
{
    m_strPathName = path ? path : "";
    const size_t cut = m_strPathName.find_last_of("\\/");
    SetTitle((cut == std::string::npos ? m_strPathName : m_strPathName.substr(cut + 1)).c_str());
}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->m_views.erase(std::remove(m_pDocument->m_views.begin(), m_pDocument->m_views.end(), this),
                                   m_pDocument->m_views.end());
    if (GetSafeHwnd())
        CWndWidget::DestroyWindow();
}

QWidget* CView::CreateViewWidget(QWidget* parent)
{
    return new QWidget(parent);
}

BOOL CView::Create(QWidget* parent, CDocument* document)
{
    if (GetSafeHwnd())
        return FALSE;
    QWidget* w = CreateViewWidget(parent);
    if (!w || !Attach(w, 0xE900, true))
        return FALSE;
    // Linked only after the widget is attached, so a view that failed to be created never enters
    // the document's list.
    m_pDocument = document;
    if (document)
        document->m_views.push_back(this);
    return TRUE;
}

CMDIChildWnd::~CMDIChildWnd()
{
    if (GetSafeHwnd())
        CMDIChildWnd::DestroyWindow();
}

BOOL CMDIChildWnd::Create(CMDIFrameWnd* frame, CDocument* document, std::unique_ptr<CView> view)
{
    if (!frame || !frame->GetMDIClient() || GetSafeHwnd() || !view)
        return FALSE;
    CREATESTRUCT cs;
    cs.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;
    if (!PreCreateWindow(cs))
        return FALSE;
    // The default window fills the frame's area with no frame of its own; a window whose style is
    // not the overlapped one keeps its caption and only the boxes its style names.
    const bool overlapped = (cs.style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW;
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    // Clearing one bit of the default style is enough to get here: without WS_MAXIMIZEBOX the
    // window has a caption with close and minimize buttons and is not maximized. Without the full
    // caption style it stays frameless.
    if (!overlapped && (cs.style & WS_CAPTION) == WS_CAPTION) {
        flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (cs.style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (cs.style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (cs.style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    auto* sub = new QMdiSubWindow();
    sub->setWindowFlags(flags);
    if (!Attach(sub, 0, true)) {
        delete sub;
        return FALSE;
    }
    if (!view->Create(sub, document)) {
        CWndWidget::DestroyWindow();
        return FALSE;
    }
    sub->setWidget(view->GetWidget());
    m_pView = std::move(view);
    m_pFrame = frame;
    frame->GetMDIClient()->addSubWindow(sub);
    frame->AddChild(this);
    if (overlapped)
        sub->showMaximized();
    else if (cs.style & WS_VISIBLE)
        sub->show();
    // Comes last so that an override finds the document and both frames already linked.
    m_pView->OnInitialUpdate();
    return TRUE;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

// The view goes first because its widget lies inside this window. The CView object itself stays
// owned until the child frame is deleted or given another view.
BOOL CMDIChildWnd::DestroyWindow()
{
    if (!GetSafeHwnd())
        return FALSE;
    if (m_pView)
        m_pView->DestroyWindow();
    if (m_pFrame)
        m_pFrame->RemoveChild(this);
    m_pFrame = nullptr;
    return CWndWidget::DestroyWindow();
}

CMultiDocTemplate::CMultiDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : m_nResourceId(resourceId), m_docFactory(std::move(doc)), m_frameFactory(std::move(frame)),
      m_viewFactory(std::move(view))
{
    m_menu.LoadMenu(resourceId);
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    CloseAllDocuments();
}

std::string CMultiDocTemplate::GetDocString(int index) const
{
    // For "A\nB\nC" and index 1, start becomes 2 and the next line feed is at 3, so "B" is
    // returned. The last part has no line feed after it; the oversized count is then cut by
    // substr. An index past the last part gives an empty string.
    const std::string text = LCLoadString(m_nResourceId);
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    return text.substr(start, text.find('\n', start) - start);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, CMDIFrameWnd* frame)
{
    if (!frame || !m_docFactory || !m_frameFactory || !m_viewFactory)
        return nullptr;
    std::unique_ptr<CDocument> doc = m_docFactory();
    if (!doc)
        return nullptr;
    doc->m_pDocTemplate = this;
    if (path) {
        if (!doc->OnOpenDocument(path))
            return nullptr;
        doc->SetPathName(path);
    } else {
        if (!doc->OnNewDocument())
            return nullptr;
        doc->SetTitle(GetDocString(2).c_str());
    }
    // Declared after doc, so a failed return deletes the child and its view while their document
    // still exists.
    std::unique_ptr<CMDIChildWnd> child = m_frameFactory();
    if (!child || !child->Create(frame, doc.get(), m_viewFactory()))
        return nullptr;
    frame->SetMenu(m_menu);
    frame->UpdateTitle();
    m_frames.push_back(std::move(child));
    m_docs.push_back(std::move(doc));
    return m_docs.back().get();
}

// Deleting a child frame that still has its window calls RemoveChild on the main frame, which must
// therefore still exist, also when the destructor calls this.
void CMultiDocTemplate::CloseAllDocuments()
{
    // Child frames first: their views refer to the documents.
    m_frames.clear();
    m_docs.clear();
}
