// The installation document, its child frame and the scheme view, as far as the application's
// start-up needs them: the document opens without reading its file, the child frame fills the
// frame's client area and the view is the scheme's place.
#pragma once

#include "ui/CDocument.h"
#include "workstation/alarms/PCSchemeOwner.h"

class CVESKSysDoc : public CDocument {
public:
    // The document reads nothing from its file; opening it never fails.
    BOOL OnOpenDocument(const char*) override { return TRUE; }
};

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNAMIC(CChildFrame)
};

// The scheme view: its scheme shows the segments' states (set by the scheme view's owner).
class CVESKSysView : public CView, public PCSchemeOwner {
    DECLARE_DYNAMIC(CVESKSysView)
public:
    PCSchemeBase* GetOwnerScheme() const override { return m_pScheme; }
    PCSchemeBase* m_pScheme = nullptr;  // not owned

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
};
