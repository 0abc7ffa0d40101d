// The application object of the framework: the one instance per process, its main window, its
// document templates, the command line and the event loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/CDocument.h"

class CMDIFrameWnd;

struct CCommandLineInfo {
    enum Shell { FileNew, FileOpen, FileNothing };
    Shell m_nShellCommand = FileNew;
    std::string m_strFileName;
};

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return m_nExitCode; }
    // Runs the event loop until the main window has gone, then ExitInstance.
    virtual int Run();
    // The application's own command handlers; FALSE when it has none for the id. The default
    // handles ID_FILE_NEW with the first template.
    virtual BOOL OnCommand(UINT id);

    // The arguments after the program's name (CP1251).
    void SetCommandLine(const std::vector<std::string>& args) { m_args = args; }
    // The first argument that is not an option names the file to open.
    void ParseCommandLine(CCommandLineInfo& info) const;
    BOOL ProcessShellCommand(const CCommandLineInfo& info);

    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tpl);
    CMultiDocTemplate* GetFirstDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    // Opens a document of the first template in the main frame.
    CDocument* OpenDocumentFile(const char* path);

    // Called by the main frame when its window goes: the event loop ends.
    void OnMainWindowGone(CWnd* wnd);

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = 5;  // SW_SHOW
    int m_nExitCode = 0;

protected:
    std::vector<std::string> m_args;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
};

// The application object; null when none exists.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
