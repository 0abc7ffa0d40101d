/*
 * Keeps the application object that AfxGetApp returns, opens documents through its first template
 * and runs the Qt event loop. ParseCommandLine fills a CCommandLineInfo that ProcessShellCommand
 * carries out; opening needs a template and a CMDIFrameWnd in m_pMainWnd first.
 */
#include "ui/CWinApp.h"

#include <QCoreApplication>

#include "ui/CMDIFrameWnd.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

CWinApp::CWinApp()
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // Templates go while AfxGetApp still returns this object, so their destructors can reach it.
    m_templates.clear();
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::OnCommand(UINT id)
{
    if (id == ID_FILE_NEW && GetFirstDocTemplate()) {
        OpenDocumentFile(nullptr);
        return TRUE;
    }
    return FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const
{
    // Options are skipped: "-x a.txt b.txt" opens a.txt. With no file name, info stays as the
    // caller set it.
    for (const std::string& arg : m_args) {
        if (arg.empty() || arg[0] == '-' || arg[0] == '/')
            continue;
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = arg;
        return;
    }
}

BOOL CWinApp::ProcessShellCommand(const CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew: return OpenDocumentFile(nullptr) != nullptr;
    case CCommandLineInfo::FileOpen: return OpenDocumentFile(info.m_strFileName.c_str()) != nullptr;
    default: return TRUE;
    }
}

void CWinApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tpl)
{
    m_templates.push_back(std::move(tpl));
}

CDocument* CWinApp::OpenDocumentFile(const char* path)
{
    CMultiDocTemplate* tpl = GetFirstDocTemplate();
    auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
    return tpl && frame ? tpl->OpenDocumentFile(path, frame) : nullptr;
}

void CWinApp::OnMainWindowGone(CWnd* wnd)
{
    if (wnd != m_pMainWnd)
        return;
    m_pMainWnd = nullptr;
    if (QCoreApplication::instance())
        QCoreApplication::exit(m_nExitCode);
}

int CWinApp::Run()
{
    // The loop is entered only with a main window, since OnMainWindowGone is what ends it.
    if (m_pMainWnd && QCoreApplication::instance())
        QCoreApplication::exec();
    return ExitInstance();
}
