#include "workstation/VESKSys.h"

#include <QApplication>
#include <QPixmapCache>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "foundation/LCExceptions.h"
#include "foundation/LCFileCause.h"
#include "foundation/LCFileName.h"
#include "foundation/LCStringTable.h"
#include "platform/AppPath.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/PlatformFile.h"
#include "platform/SingleInstance.h"
#include "platform/SysErrorText.h"
#include "resources/VeskResources.h"
#include "rights/SCRAS.h"
#include "rightsdlg/PCRightsDialogs.h"
#include "ui/PCCommonDlg.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSysView.h"
#include "workstation/WSStartupError.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchDlg.h"
#include "workstation/archdlg/PCArchTemplates.h"
#include "workstation/archdlg/PCFilterDlg.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPSegment.h"

const CFont* g_pDlgFont21 = nullptr;
const CFont* g_pDlgFont18 = nullptr;
const CFont* g_pDlgFont22 = nullptr;
const CFont* g_pDlgFont16 = nullptr;

namespace {

constexpr UINT kStartBox = MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST;

void StartFailure(const std::string& text)
{
    MessageBoxA(nullptr, text.c_str(), LCLoadString(IDS_START_IMPOSSIBLE).c_str(), kStartBox);
}

}  // namespace

CVESKSysApp* GetVESKSysApp()
{
    return dynamic_cast<CVESKSysApp*>(AfxGetApp());
}

CVESKSysApp::CVESKSysApp() = default;

CVESKSysApp::~CVESKSysApp()
{
    if (m_hMutex)
        CloseMutexHandle(m_hMutex);
}

void CVESKSysApp::GetAppFolder(std::string& folder) const
{
    if (!AppGetModuleFolder(folder))
        folder.clear();
}

bool CVESKSysApp::OpenRAS()
{
    std::string folder;
    GetAppFolder(folder);
    LCFileName path;
    path.SetFromResource(folder, IDS_PATH_RIGHTS);
    path.Normalize();
    m_bRightsFileMissing = !PlatformPathExists(path.m_strPath);
    std::string error;
    m_pRAS = std::make_unique<SCRAS>(path.m_strPath, error);
    if (m_pRAS && error.empty()) {
        m_pRightsDlgs = std::make_unique<PCRightsDialogs>(*m_pRAS);
        // A rights dialog shown again comes up over the main window, which is activated first.
        m_pRightsDlgs->m_ActivateMainWindow = [this] {
            auto* frame = dynamic_cast<CWndWidget*>(m_pMainWnd);
            if (frame && IsWindow(frame->GetSafeHwnd()) && frame->GetWidget())
                frame->GetWidget()->activateWindow();
        };
        return true;
    }
    m_pRAS.reset();
    // A folder in the file's place is told as one; else the file is named in the system's form
    // after the cause.
    const std::string inPlace = LCFileCause::FolderLine(path.m_strPath);
    if (!inPlace.empty())
        error = "Файл базы данных системы прав доступа не загружен:\n\n" + inPlace + ".";
    const std::string shown = LCFileName::ForDisplay(path.m_strPath);
    if (error.find(shown) == std::string::npos)
        error += "\n\n\"" + shown + "\"";
    MessageBoxA(nullptr, error.c_str(), "Запуск системы невозможен", MB_ICONERROR);
    return false;
}

void CVESKSysApp::CreateAppFont()
{
    CreateApplicationFont(m_AppFont);
}

void CVESKSysApp::InitDialogProfiles()
{
    PCSetAppDlgPresets();
    static const int kHeights[4] = {21, 18, 22, 16};
    for (int i = 0; i < 4; ++i)
        m_DlgFonts[i].CreateFont(kHeights[i], 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    g_pDlgFont21 = &m_DlgFonts[0];
    g_pDlgFont18 = &m_DlgFonts[1];
    g_pDlgFont22 = &m_DlgFonts[2];
    g_pDlgFont16 = &m_DlgFonts[3];
}

BOOL CVESKSysApp::InitInstance()
{
    // 1: one workstation per machine.
    m_hMutex = CreateMutexA(nullptr, TRUE, "VESKSYS");
    if (!m_hMutex) {
        // Not another instance: whatever kept the lock from being taken is said as it is.
        const DWORD code = GetLastError();
        const std::string folder = GetInstanceLockFolder();
        const std::string text = StrFormat(
            "Невозможно проверить, не запущена ли программа: блокировка \"%s\" не создана.\n\nОшибка: %u - %s",
            folder.empty() ? "-" : (folder + "/VESKSYS.lock").c_str(), static_cast<unsigned>(code),
            SysErrorText(code).c_str());
        MessageBoxA(nullptr, text.c_str(), LCLoadString(IDS_START_IMPOSSIBLE).c_str(), MB_ICONERROR);
        return FALSE;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        MessageBoxA(nullptr, "Программа уже запущена.", LCLoadString(IDS_START_IMPOSSIBLE).c_str(), MB_ICONERROR);
        return FALSE;
    }
    const std::string lockNotice = TakeInstanceLockNotice();
    if (!lockNotice.empty())
        MessageBoxA(nullptr, lockNotice.c_str(), "Предупреждение", MB_OK | MB_ICONWARNING);
    // 2-4: the common controls, sockets and OLE have no start-up of their own here.
    if (!OpenRAS())
        return FALSE;
    CreateAppFont();
    // Qt 6.4's pixmap cache keeps the text key of every picture its style caches, and the key holds
    // the widget's palette: a window made again has new palettes, so each panel opened added keys
    // that were never let go (and the cache itself held 10 MB). The style draws without the cache.
    QPixmapCache::setCacheLimit(0);

    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        IDR_VESKSYSTYPE, [] { return std::make_unique<CVESKSysDoc>(); },
        [] { return std::make_unique<CChildFrame>(); }, [] { return std::make_unique<CVESKSysView>(); }));

    // 8: the frame loads the installation; whatever it raises ends start-up with one message, and
    // what it had built (the ports with their threads) is gone by then.
    CMainFrame* frame = nullptr;
    try {
        frame = new CMainFrame();
    } catch (int code) {
        m_pMainWnd = nullptr;
        StartFailure(code == 1 ? "Ошибка загрузки файла параметров модемных соединений."
                               : "Неизвестная ошибка при запуске системы.");
        return FALSE;
    } catch (const WSStartupError& e) {
        m_pMainWnd = nullptr;
        StartFailure(e.what());
        return FALSE;
    } catch (CException* e) {
        m_pMainWnd = nullptr;
        char buf[1024] = {};
        e->GetErrorMessage(buf, sizeof buf);
        const std::string text = buf;
        e->Delete();
        StartFailure("Ошибка загрузки файлов конфигурации системы.\n\n" + text);
        return FALSE;
    } catch (const std::exception& e) {
        m_pMainWnd = nullptr;
        StartFailure(std::string("Ошибка загрузки файлов конфигурации системы.\n\n") + e.what());
        return FALSE;
    }
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // The window is gone and the frame with it.
        m_pMainWnd = nullptr;
        return FALSE;
    }
    m_pMainWnd = frame;

    // 9: the installation document.
    CCommandLineInfo cmd;
    ParseCommandLine(cmd);
    if (cmd.m_nShellCommand == CCommandLineInfo::FileNew) {
        std::string folder;
        GetAppFolder(folder);
        if (!OpenDocumentFile((folder + LCLoadString(IDS_PATH_DOCUMENT)).c_str()))
            return FALSE;
    } else if (!ProcessShellCommand(cmd)) {
        return FALSE;
    }

    // 10: the menu keeps only the archive and the end of work.
    if (CMenu* popup = frame->GetMenu()->GetSubMenu(0)) {
        for (UINT id : {ID_VIEW_LOGIN, ID_VIEW_RAS_USERS, ID_VIEW_ADJUST}) {
            const int pos = popup->FindCommand(id);
            if (pos >= 0)
                popup->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
        }
        frame->DrawMenuBar();
    }

    InitDialogProfiles();
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();

    if (m_bRightsFileMissing) {
        const char* text =
            "Файл базы данных системы прав доступа не найден. Используется база данных по умолчанию; "
            "изменения прав доступа будут действовать до завершения работы программы.";
        frame->PostArchiveEvent(0, time(nullptr), "Система прав доступа", text);
        // Shown once the window is up, without holding up the start.
        const HWND owner = frame->GetSafeHwnd();
        const std::string copy = text;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, copy] {
                if (IsWindow(owner))
                    MessageBoxA(owner, copy.c_str(), "Система прав доступа", MB_OK | MB_ICONWARNING);
            },
            Qt::QueuedConnection);
    }
    return TRUE;
}

int CVESKSysApp::ExitInstance()
{
    // The archive dialogs, then the change-password, access-denied and login dialogs (in this
    // order) go before the rights object.
    PCDeleteFilterDlg();
    m_pArchDlg.reset();
    PCGetArchContext() = PCArchContext();
    m_pRightsDlgs.reset();
    m_pRAS.reset();
    if (m_hMutex) {
        CloseMutexHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    return CWinApp::ExitInstance();
}

void CVESKSysApp::CloseOnStopSignal()
{
    // The close runs from the main loop, never from inside a modal box or dialog: the open one is
    // closed as its Cancel or No would, and the close is tried again once its loop has returned.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !modal->isVisible())
        modal = nullptr;  // closed while it was being shown: Qt may still list it
    QWidget* popup = QApplication::activePopupWidget();
    if (modal || popup || QThread::currentThread()->loopLevel() > 1) {
        if (popup)
            popup->close();
        else if (modal)
            modal->close();
        QTimer::singleShot(kStopRetryMs, QCoreApplication::instance(), [] {
            if (CVESKSysApp* app = GetVESKSysApp())
                app->CloseOnStopSignal();
        });
        return;
    }
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
        frame->CloseOnStopSignal();
}

CVESKSysView* CVESKSysApp::GetActiveSysView() const
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    return frame && IsWindow(frame->GetSafeHwnd()) ? frame->GetActiveSysView() : nullptr;
}

bool CVESKSysApp::QueryRight(int right)
{
    return m_pRAS && m_pRAS->HasRight(static_cast<ULONGLONG>(right));
}

bool CVESKSysApp::CheckRight(int right)
{
    if (QueryRight(right))
        return true;
    // The access-denied dialog names the right from the current group's rights table.
    if (m_pRightsDlgs)
        m_strAccessDenied = m_pRightsDlgs->ShowRefusal(right);
    return false;
}

BOOL CVESKSysApp::OnCommand(UINT id)
{
    switch (id) {
    case ID_VIEW_ARCHIVE:
        if (CheckRight(6))
            ShowArchDlg();
        return TRUE;
    case ID_VIEW_LOGIN: ShowLoginDlg(); return TRUE;
    case ID_VIEW_ADJUST: ShowAdjustDlg(); return TRUE;
    case ID_VIEW_RAS_USERS:
        if (CheckRight(1))
            ShowRASUsersDlg();
        return TRUE;
    case ID_FILE_OPEN: return TRUE;
    default: return CWinApp::OnCommand(id);
    }
}

void CVESKSysApp::FillArchContext()
{
    PCArchContext& c = PCGetArchContext();
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    c.pArch = frame ? frame->GetArchive() : nullptr;
    c.pRights = m_pRAS.get();
    c.checkRight = [this](int right) { return CheckRight(right); };
    c.hasRight = [this](int right) { return QueryRight(right); };
    c.strTitle = LCLoadString(IDR_MAINFRAME);
    if (c.strTitle.empty())
        c.strTitle = "Тесморин-М КСБ";
    c.segments.clear();
    if (frame) {
        LCPTPIPSegments& segments = frame->GetBus().GetSegments();
        for (DWORD i = 0; i < segments.GetCount(); ++i) {
            const LCPTPIPSegment* s = segments.GetSegment(i);
            if (!s)
                continue;
            c.segments.push_back({s->GetName(), s->GetDeviceType(), s->GetRemoteStation(), s->GetSerial(),
                                  s->GetDevice() ? s->GetDevice()->GetPort() : 0});
        }
    }
}

// Made modeless on first use; later commands show it again and activate it.
void CVESKSysApp::ShowArchDlg()
{
    if (m_pArchDlg && m_pArchDlg->GetSafeHwnd()) {
        // The fade-in raises and activates it and gives its list the focus.
        m_pArchDlg->StartFadeIn();
        return;
    }
    FillArchContext();
    m_pArchDlg = std::make_unique<PCArchDlg>();
    if (!m_pArchDlg->Create(IDD_ARCH, nullptr))
        m_pArchDlg.reset();
}

// The frame's adjustment dialog exists with the frame's window; this only shows it.
void CVESKSysApp::ShowAdjustDlg()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (frame && frame->GetAdjustDlg())
        frame->GetAdjustDlg()->Show();
}

void CVESKSysApp::ShowLoginDlg()
{
    if (m_pRightsDlgs)
        m_pRightsDlgs->ShowLoginDlg();
}

void CVESKSysApp::ShowChangePasswordDlg()
{
    if (m_pRightsDlgs)
        m_pRightsDlgs->ShowChangePasswordDlg();
}

void CVESKSysApp::ShowRASUsersDlg()
{
    if (m_pRightsDlgs)
        m_pRightsDlgs->RunRASUsersDlg(dynamic_cast<CWndWidget*>(m_pMainWnd));
}

void CVESKSysApp::ShowAccessDeniedDlg()
{
    if (m_pRightsDlgs)
        m_pRightsDlgs->ShowAccessDeniedDlg();
}
