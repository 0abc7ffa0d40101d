// The document side of the frame: a document, its views in child frames of the main frame's
// multiple-document area, and the template that makes the three together from a resource id
// (its menu is the menu the main frame shows while a document is open).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/CMenu.h"
#include "ui/CWndWidget.h"

class CDocument;
class CMDIChildWnd;
class CMDIFrameWnd;
struct CREATESTRUCT;
class CMultiDocTemplate;
class CView;

class CDocument {
public:
    virtual ~CDocument();
    // A new, empty document; TRUE by default.
    virtual BOOL OnNewDocument() { return TRUE; }
    // The document of the path; the default reads nothing and succeeds.
    virtual BOOL OnOpenDocument(const char* path);
    // Command handlers of the document; FALSE when it has none for the id.
    virtual BOOL OnCommand(UINT) { return FALSE; }

    const std::string& GetPathName() const { return m_strPathName; }
    // Records the path; the title becomes its file name (through SetTitle).
    void SetPathName(const char* path);
    virtual void SetTitle(const char* title) { m_strTitle = title ? title : ""; }
    const std::string& GetTitle() const { return m_strTitle; }
    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const std::vector<CView*>& GetViews() const { return m_views; }

private:
    friend class CMultiDocTemplate;
    friend class CView;
    std::string m_strPathName;
    std::string m_strTitle;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
};

// A view: the client of a child frame.
class CView : public CWndWidget {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // Makes the view's widget inside the child frame's widget; called by the child frame.
    virtual BOOL Create(QWidget* parent, CDocument* document);
    // Called once the view is in its frame.
    virtual void OnInitialUpdate() {}
    virtual BOOL OnCommand(UINT) { return FALSE; }

protected:
    // The widget of the view; the default is a plain widget.
    virtual QWidget* CreateViewWidget(QWidget* parent);

private:
    CDocument* m_pDocument = nullptr;
};

// A child frame of the multiple-document area.
class CMDIChildWnd : public CWndWidget {
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    ~CMDIChildWnd() override;
    // Makes the child window in the frame's area with a view of the document; owns the view.
    // The window's style is prepared by PreCreateWindow (default: child, visible, overlapped window,
    // shown maximized without a frame of its own); a caption style gives the window its title bar.
    virtual BOOL Create(CMDIFrameWnd* frame, CDocument* document, std::unique_ptr<CView> view);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    CView* GetActiveView() const { return m_pView.get(); }
    CDocument* GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }
    CMDIFrameWnd* GetMDIFrame() const { return m_pFrame; }
    virtual BOOL OnCommand(UINT) { return FALSE; }
    BOOL DestroyWindow() override;

private:
    CMDIFrameWnd* m_pFrame = nullptr;
    std::unique_ptr<CView> m_pView;
};

class CMultiDocTemplate {
public:
    using DocFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<std::unique_ptr<CMDIChildWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<CView>()>;

    // The resource id names the template's string and its menu.
    CMultiDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
    ~CMultiDocTemplate();

    UINT GetResourceId() const { return m_nResourceId; }
    const CMenu& GetMenu() const { return m_menu; }
    // The n-th part of the template string (parts separated by line feeds).
    std::string GetDocString(int index) const;

    // A document of the path (null: a new one) with one view in a new child frame of the frame; the
    // frame shows the template's menu. Null when the document refuses to open or the child cannot
    // be made.
    CDocument* OpenDocumentFile(const char* path, CMDIFrameWnd* frame);
    // Deletes every document (their child frames first).
    void CloseAllDocuments();
    const std::vector<std::unique_ptr<CDocument>>& GetDocuments() const { return m_docs; }

private:
    UINT m_nResourceId;
    DocFactory m_docFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
    CMenu m_menu;
    std::vector<std::unique_ptr<CDocument>> m_docs;
    std::vector<std::unique_ptr<CMDIChildWnd>> m_frames;
};
