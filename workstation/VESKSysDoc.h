// The installation document, its child frame and the scheme view, as far as the application's
// start-up needs them: the document opens without reading its file, the child frame fills the
// frame's client area and the view is the scheme's place.
#pragma once

#include "ui/CDocument.h"

class CVESKSysDoc : public CDocument {
public:
    // The document reads nothing from its file; opening it never fails.
    BOOL OnOpenDocument(const char*) override { return TRUE; }
};

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNAMIC(CChildFrame)
};

class CVESKSysView : public CView {
    DECLARE_DYNAMIC(CVESKSysView)
protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
};
