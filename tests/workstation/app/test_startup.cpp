// Start-up and shutdown of the workstation program on a copy of the sample installation: the single
// instance, the rights file, the frame's failures, the menu, the close and the power-off.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "platform/LastError.h"
#include "tests/workstation/app/AppTestKit.h"
#include "rights/SCRAS.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "rightsdlg/PCRightsDialogs.h"
#include "ui/QtText.h"
#include "workstation/WSStartupError.h"

using namespace apptest;

namespace {

using StartupTest = WorkstationTest;

// Flattens one menu level into strings, with "-" for a separator, so that a single comparison
// checks the items, their order and where the separators stand.
std::vector<std::string> MenuTexts(const CMenu& menu)
{
    std::vector<std::string> out;
    for (const MenuItem& item : menu.Items())
        out.push_back(item.separator ? "-" : item.text);
    return out;
}

}  // namespace

TEST_F(StartupTest, StartsOnTheSampleFullScreenWithTheTrimmedMenu)
{
    // The installation copy is in place before the app is made. The tests that alter a file of it
    // do so above this point, since InitInstance is what reads the files.
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(app.IsRightsFileMissing());
    ASSERT_NE(app.GetRAS(), nullptr);

    // Exactly the archive, a separator and the end of work.
    ASSERT_EQ(frame->GetMenu()->GetMenuItemCount(), 1);
    EXPECT_EQ(frame->GetMenu()->GetMenuString(0), "Работа");
    EXPECT_EQ(MenuTexts(*frame->GetMenu()->GetSubMenu(0)),
              (std::vector<std::string>{"Архив ...", "-", "Завершение работы"}));

    // Full screen (its frame, title bar included, fills the screen), locked in place, the status
    // bar's five panes.
    RECT r, after;
    // The rectangle is taken before the attempt to move the frame, as the reference for the
    // comparison after it.
    frame->GetWindowRect(&r);
    // frameGeometry() counts the window's decorations, which geometry() leaves out, so the title
    // bar must lie within the screen too.
    const QRect outer = frame->GetWidget()->window()->frameGeometry();
    EXPECT_EQ(outer, QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_TRUE(frame->IsPositionLocked());
    // With flags 0 the call asks for a move and a new size at once. The unchanged left edge and
    // width show that the lock turns down both.
    frame->SetWindowPos(nullptr, 10, 10, 100, 100, 0);
    frame->GetWindowRect(&after);
    EXPECT_EQ(after.left, r.left);
    EXPECT_EQ(RectWidth(after), RectWidth(r));
    CStatusBar& bar = frame->GetStatusBar();
    // Index 0 holds the ready text and the five panes are 1 to 5, hence a count of 6.
    ASSERT_EQ(bar.GetCount(), 6);
    EXPECT_EQ(bar.GetPaneText(0), "Готово");
    EXPECT_EQ(bar.GetPaneText(1), "Порт [Команд/Ошибок]");
    EXPECT_EQ(bar.GetPaneText(2), "0/0");
    EXPECT_EQ(bar.GetPaneText(5), "Управление не установлено");
    EXPECT_FALSE(frame->GetToolBar().IsWindowVisible());
    EXPECT_EQ(frame->GetMDIClient()->subWindowList().size(), 1);

    // Saving a picture does not create missing directories: without this the save would return
    // false on a clean build tree.
    std::filesystem::create_directories(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(frame->GetWidget()->grab().save(VESK_SCREENSHOT_DIR "/workstation_start.png"));
    // The shown menu is the trimmed one.
    QMenuBar* menuBar = frame->GetMainWindow()->menuBar();
    ASSERT_EQ(menuBar->actions().size(), 1);
    QMenu* work = menuBar->actions()[0]->menu();
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->actions().size(), 3);
    EXPECT_TRUE(work->actions()[1]->isSeparator());
    EXPECT_EQ(QtToCp1251(work->actions()[2]->text()), "Завершение работы");
    // popup() returns at once, where exec() would wait for a choice, so the open menu can be
    // grabbed. It is hidden again before the close.
    work->popup(QPoint(0, 20));
    EXPECT_TRUE(work->grab().save(VESK_SCREENSHOT_DIR "/workstation_menu.png"));
    work->hide();
    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(StartupTest, AMissingRightsFileStartsWithTheDefaultDatabaseAndAWarning)
{
    // Only the rights file goes. A file that is there but unreadable takes the other path, where
    // start-up ends (see ABrokenRightsFileEndsStartUpWithItsText).
    std::filesystem::remove(inst.Root() + "/Object/Data/Settings/RAS.dbc");
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.IsRightsFileMissing());
    // The default user of the default database holds every right but administration.
    EXPECT_TRUE(app.GetRAS()->HasRight(2));
    // The warning comes once the window is up and does not hold the start.
    EXPECT_EQ(boxes.Count(), 0u);
    // No box is there right after InitInstance, so the warning needs the message loop to run. The
    // assertion also guards the calls of Last() below, which need a recorded box.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > 0; }));
    EXPECT_EQ(boxes.Last().caption, "Система прав доступа");
    EXPECT_NE(boxes.Last().text.find("не найден"), std::string::npos);
    EXPECT_EQ(boxes.Last().owner, app.Frame()->GetSafeHwnd());
    // And the archive keeps it, once the writer's wake-up has come.
    SCArch* arch = app.Frame()->GetArchive();
    ASSERT_TRUE(arch && arch->IsOpen());
    // At least one record, not exactly one: the start may archive other events beside the warning.
    EXPECT_TRUE(PumpUntil([&] { return arch->GetRecordCount() >= 1; }));
    EXPECT_TRUE(CloseWorkstation(app));
    // Looked at after the close, so neither the start nor the shutdown may have written the
    // default database to the missing file's place.
    EXPECT_FALSE(std::filesystem::exists(inst.Root() + "/Object/Data/Settings/RAS.dbc"));
    EXPECT_TRUE(std::filesystem::exists(inst.Root() + "/Object/Data/Arch/Arch.db"));
    app.ExitInstance();
}

TEST_F(StartupTest, ASecondInstanceIsRefused)
{
    // The test itself plays the running instance by holding the mutex of the program's name.
    HANDLE first = CreateMutexA(nullptr, TRUE, "VESKSYS");
    ASSERT_NE(first, nullptr);
    // A handle alone proves nothing: CreateMutex also returns one for a mutex that exists and then
    // sets ERROR_ALREADY_EXISTS. Only ERROR_SUCCESS shows that this call made it.
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    {
        // The refused app lives in a scope of its own, so it is gone before the first handle is
        // closed. A handle it had kept would hold the mutex and fail the last check of the test.
        TestApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Программа уже запущена.");
        EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
        // Only the icon bits are compared; the buttons and the modality are left open here.
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
        // The refusal comes before a main window exists, so the box has no owner.
        EXPECT_EQ(boxes.Last().owner, nullptr);
        app.ExitInstance();
    }
    // Once the first holder lets go, the lock is free again.
    CloseMutexHandle(first);
    HANDLE again = CreateMutexA(nullptr, TRUE, "VESKSYS");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseMutexHandle(again);
}

// A lock that cannot be taken for another reason than a running instance says what is wrong.
TEST_F(StartupTest, ALockThatCannotBeTakenGivesTheRealCause)
{
    const std::string lock = inst.Root() + "/lock/VESKSYS.lock";
    struct Plant {
        // Puts an obstacle at the lock's path. The lambdas hold the test's locals by reference, so
        // they may run only inside this test.
        std::function<void()> plant;
        const char* error;  // the system's error line
    };
    // Two obstacles with different causes: a directory where the lock file belongs gives error 5,
    // a link to a target that does not exist gives error 1921.
    const Plant plants[] = {
        {[&] { std::filesystem::create_directory(lock); }, "\n\nОшибка: 5 - Отказано в доступе."},
        {[&] { std::filesystem::create_symlink(inst.Root() + "/nowhere", lock); },
         "\n\nОшибка: 1921 - Имя файла не может быть разрешено системой."},
    };
    for (const auto& [plant, error] : plants) {
        // Clears the obstacle of the pass before, or create_symlink would throw on the directory
        // still there. remove_all deletes a link itself, not its target, and accepts a path with
        // nothing at it, as in the first pass.
        std::filesystem::remove_all(lock);
        plant();
        boxes.Clear();
        TestApp app;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string& text = boxes.Last().text;
        // rfind with position 0 looks at the start of the text only, so this is a test for a
        // prefix. The system's error line comes later in the text and is searched for separately.
        EXPECT_EQ(text.rfind("Невозможно проверить, не запущена ли программа: блокировка \"" + lock + "\" не создана.", 0), 0u)
            << text;
        EXPECT_NE(text.find(error), std::string::npos) << text;
        EXPECT_EQ(text.find("уже запущена"), std::string::npos);
        EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
        app.ExitInstance();
    }
}

TEST_F(StartupTest, ABrokenRightsFileEndsStartUpWithItsText)
{
    // The file exists but is no database, so start-up must not fall back to the default one as it
    // does for a missing file.
    inst.Write("Object/Data/Settings/RAS.dbc", "not a rights database");
    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
    EXPECT_EQ(boxes.Last().text.rfind("Файл базы данных системы прав доступа имеет неправильный формат", 0), 0u);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    app.ExitInstance();
}

TEST_F(StartupTest, FrameFailuresEndStartUpWithOneMessageAndNoPortLeftRunning)
{
    struct Case {
        std::function<void(const std::string&)> loader;
        const char* text;
    };
    // The number 1 has a text of its own, another number such as 7 gets the general one, and a
    // WSStartupError brings its own text to the box.
    const Case cases[] = {
        {[](const std::string&) { throw 1; }, "Ошибка загрузки файла параметров модемных соединений."},
        {[](const std::string&) { throw 7; }, "Неизвестная ошибка при запуске системы."},
        {[](const std::string&) { throw WSStartupError("Текст"); }, "Текст"},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        // The loader is a static of the frame class, set before the app because the frame is
        // created inside InitInstance.
        CMainFrame::SetModemTableLoader(c.loader);
        TestApp app;
        EXPECT_FALSE(app.InitInstance());
        // Exactly one box: a failure inside the frame must not be reported a second time by the
        // start-up code around it. As each pass expects its own text, it also shows that the
        // failed start before it left no instance lock behind.
        ASSERT_EQ(boxes.Count(), 1u) << c.text;
        EXPECT_EQ(boxes.Last().text, c.text);
        EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
        EXPECT_EQ(boxes.Last().type, MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        app.ExitInstance();
    }
}

TEST_F(StartupTest, AMissingSegmentTableEndsStartUp)
{
    std::filesystem::remove(inst.Root() + "/Object/Data/Segments/Segments.table");
    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    // Other boxes may come before the final one, so only the last is examined.
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
    EXPECT_NE(boxes.Last().text.find("Segments.table"), std::string::npos);
    app.ExitInstance();
}

TEST_F(StartupTest, AnIdentityLineLackingAColumnEndsStartUp)
{
    const std::string path = inst.Root() + "/Object/Data/Segments/Segments.table";
    // Binary mode keeps the "\r\n" line ends, which the search below includes.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string line = "|ПОСТ-1|10|0|30|CE\r\n";
    const size_t at = text.find(line);
    // Stops the test if the sample's identity line has changed; replace() at npos would throw.
    ASSERT_NE(at, std::string::npos);
    // Drops the last of the five columns, "CE", and keeps the line end, so the row has four fields
    // and the rows after it stay as they were.
    text.replace(at, line.size(), "|ПОСТ-1|10|0|30\r\n");
    inst.Write("Object/Data/Segments/Segments.table", text);

    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Запуск системы невозможен");
    EXPECT_EQ(boxes.Last().text.rfind("Ошибка загрузки файлов конфигурации системы.", 0), 0u) << boxes.Last().text;
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    app.ExitInstance();
}

TEST_F(StartupTest, CloseNeedsRightTwoAndTheConfirmation)
{
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.Frame();
    const HWND hwnd = frame->GetSafeHwnd();

    // Grants every right except 2, so a refusal can only come from the close asking for that one.
    app.SetRights([](int right) { return right != 2; });
    boxes.Clear();
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    // The refusal shows in the access-denied dialog, naming the right.
    EXPECT_EQ(boxes.Count(), 0u);
    PCAccessDeniedDlg* denied = app.GetRightsDialogs()->GetAccessDeniedDlg();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(denied->IsWindowVisible());
    EXPECT_NE(denied->GetMessage().find("«Завершение работы»"), std::string::npos);
    EXPECT_EQ(denied->GetMessage(), app.GetAccessDeniedText());
    EXPECT_TRUE(IsWindow(hwnd));
    // The bus is not closing: the right is checked before any part of the shutdown begins, and the
    // station runs on. The same must hold after the answer "no" below.
    EXPECT_FALSE(frame->GetBus().IsClosing());

    app.SetRights(nullptr);
    boxes.Clear();
    // Set before the message is sent: SendMessage returns only when WM_CLOSE is handled, and the
    // question is answered within it.
    boxes.SetAnswer(IDNO);
    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Завершить работу системы ?");
    EXPECT_EQ(boxes.Last().caption, "Завершение работы");
    EXPECT_EQ(boxes.Last().type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(frame->GetBus().IsClosing());

    EXPECT_TRUE(CloseWorkstation(app));
    app.ExitInstance();
}

TEST_F(StartupTest, PowerOffOnlyOnTheWorkAccountAndOnlyWithTheSetting)
{
    struct Case {
        const char* user;
        const char* settings;  // null: none but the station address
        int powerOffs;
    };
    // The setting and the account must both agree. The fourth row differs from the first only in
    // the case of the name's first letter and gives 0, so the account name is compared with regard
    // to case.
    const Case cases[] = {
        {"Работа", "PowerOffOnExit=1\r\n", 1},
        {"Работа", nullptr, 1},  // on by default
        {"Работа", "PowerOffOnExit=false\r\n", 0},
        {"работа", "PowerOffOnExit=1\r\n", 0},
        {"operator", "PowerOffOnExit=1\r\n", 0},
    };
    for (const Case& c : cases) {
        inst.WriteSettings(c.settings ? c.settings : "");
        SetUserNameOverride(c.user);
        // A new recorder for each pass starts its count at zero. Declared before the app, it also
        // outlives it.
        RecordingPower power;
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_TRUE(CloseWorkstation(app));
        // Read before ExitInstance, so the power-off must have been asked for by the close itself.
        EXPECT_EQ(power.powerOffs, c.powerOffs) << c.user << " " << (c.settings ? c.settings : "-");
        app.ExitInstance();
    }
}

TEST_F(StartupTest, NoPortsOrNoDevicesWarnAndTheWorkstationStillRuns)
{
    struct Case {
        const char* removed;
        const char* warning;
        const char* why;  // after the path of the file removed, or null
    };
    const Case cases[] = {
        {"Object/Data/PTPIP/PTPIP.ini", "Не загружено ни одного порта: устройства опрашиваться не будут.", nullptr},
        // The device list is named in that box, before any segment asks of its device.
        {"Object/Data/Devices/DeviceItm.ini", "Не загружено ни одного устройства.",
         "\": файл не найден: устройства не загружены."},
    };
    for (const Case& c : cases) {
        // Each case gets an installation of its own, so the file removed in one is present in the
        // next. The expected path below is built from this root, not from the fixture's.
        Installation fresh;
        std::filesystem::remove(fresh.Root() + "/" + c.removed);
        boxes.Clear();
        TestApp app;
        ASSERT_TRUE(app.InitInstance()) << c.removed;
        // The first case expects the bare warning. The second adds an empty line and the quoted
        // path of DeviceItm.ini; its closing quote is the first character of `why`.
        const std::string text =
            std::string(c.warning) + (c.why ? "\n\n\"" + fresh.Root() + "/" + c.removed + c.why : std::string());
        // The whole list is searched because other boxes may come before or after the warning. It
        // is read without pumping messages, so this warning must be given during InitInstance,
        // unlike the one for the rights file.
        bool warned = false;
        for (const MessageBoxCall& call : boxes.Calls())
            warned = warned || (call.text == text && call.owner == app.Frame()->GetSafeHwnd());
        EXPECT_TRUE(warned) << c.removed;
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
}
