// The installation document and its child frame: the document opens without reading its file, the
// child frame fills the frame's client area around the scheme view.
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
