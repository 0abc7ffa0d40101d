// Failures: a database that cannot be opened, a damaged file, a file that turns read-only or cannot
// be written. Each warns once, loses nothing else, and the archive runs on.
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "ArchTestUtil.h"
#include "tests/common/MsgBoxRecorder.h"
#include "workstation/archive/SCArchWarnWnd.h"

using namespace archtest;

namespace {

// A file-system layer over the system's one that the test can make refuse writes: opened read-only
// (as a file whose write permission was taken away) or failing every write.
struct FaultyVfs {
    // Static like the rest of the layer's state, because SQLite reaches these functions through
    // plain pointers with no object. Write reads it on each call, so 2 also hits files already
    // open; Open reads 1 just once per file, so that mode has to be set before the archive is
    // opened.
    static inline std::atomic<int> mode{0};  // 0 none, 1 read-only open, 2 writes fail
    // SQLite keeps the address it is registered with, so this must stay in place until it is
    // unregistered.
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_vfs* real = nullptr;
    // One table can serve every open file, since each forwarder finds the system's own methods
    // through the file it is given.
    static inline sqlite3_io_methods methods{};

    // SQLite hands out a bare sqlite3_file*, so base has to stay the first member for the cast
    // back to File to hold. The system's file object lies right behind this struct in the same
    // block.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Mode 2 refuses before anything reaches the disk, for the journal as well as for the
    // database, as the kind of file is not looked at. Reads and locks go on working, so a rollback
    // and later reads still can.
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off)
    {
        if (mode == 2)
            return SQLITE_IOERR_WRITE;
        return Real(f)->pMethods->xWrite(Real(f), p, n, off);
    }
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out)
    {
        File* file = reinterpret_cast<File*>(f);
        // The room behind the struct is there because szOsFile asks for both sizes; SQLite
        // allocates and frees the block as one.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // Only the main database is affected, a journal keeps its flags. For example 0x106 (main
        // database, read-write, create) becomes 0x101 (main database, read-only).
        if (mode == 1 && (flags & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        // The system's layer reports the flags it really used through out; that is how SQLite
        // learns that the database is read-only.
        const int rc = real->xOpen(real, name, file->real, flags, out);
        if (rc != SQLITE_OK || !file->real->pMethods) {
            // Null methods tell SQLite that this file was not opened, so it will not call xClose
            // on it.
            f->pMethods = nullptr;
            return rc;
        }
        // The twelve methods of version 1 are all replaced below. A system method left in place
        // would be given the outer File and take it for its own structure.
        methods = *file->real->pMethods;
        methods.xClose = [](sqlite3_file* x) { return Real(x)->pMethods->xClose(Real(x)); };
        methods.xRead = [](sqlite3_file* x, void* p, int n, sqlite3_int64 o) { return Real(x)->pMethods->xRead(Real(x), p, n, o); };
        methods.xWrite = Write;
        methods.xTruncate = [](sqlite3_file* x, sqlite3_int64 s) { return Real(x)->pMethods->xTruncate(Real(x), s); };
        methods.xSync = [](sqlite3_file* x, int fl) { return Real(x)->pMethods->xSync(Real(x), fl); };
        methods.xFileSize = [](sqlite3_file* x, sqlite3_int64* s) { return Real(x)->pMethods->xFileSize(Real(x), s); };
        methods.xLock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xLock(Real(x), l); };
        methods.xUnlock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xUnlock(Real(x), l); };
        methods.xCheckReservedLock = [](sqlite3_file* x, int* r) { return Real(x)->pMethods->xCheckReservedLock(Real(x), r); };
        methods.xFileControl = [](sqlite3_file* x, int op, void* a) { return Real(x)->pMethods->xFileControl(Real(x), op, a); };
        methods.xSectorSize = [](sqlite3_file* x) { return Real(x)->pMethods->xSectorSize(Real(x)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* x) { return Real(x)->pMethods->xDeviceCharacteristics(Real(x)); };
        // Hides the later entries copied from the system's table (shared memory, memory mapping),
        // which are not forwarded. It also keeps writes on the path through Write.
        methods.iVersion = 1;
        f->pMethods = &methods;
        return SQLITE_OK;
    }

    // Becomes the default file-system layer while it lives.
    FaultyVfs()
    {
        // Looked up before this layer is registered as the default; afterwards the lookup would
        // return the layer itself and Open would call itself without end.
        real = sqlite3_vfs_find(nullptr);
        // The copy supplies the calls that need no change, such as deleting a file or checking
        // that it exists, together with the data pointer they rely on.
        vfs = *real;
        vfs.iVersion = 1;
        vfs.zName = "vesk-faulty";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = Open;
        // The 1 makes it the default, so connections opened from here on go through it. One opened
        // earlier keeps the layer it started with.
        sqlite3_vfs_register(&vfs, 1);
        mode = 0;
    }
    ~FaultyVfs()
    {
        mode = 0;
        // Registering the system's layer again adds no second entry, it just becomes the default
        // once more. Connections opened through this layer must be closed by now; the tests see to
        // that by declaring the archive after it, so that it is destroyed first.
        sqlite3_vfs_register(real, 1);
        sqlite3_vfs_unregister(&vfs);
    }
};

class ArchFailures : public ArchFolder {};

// A file that cannot be opened reads as an empty string, so where absence matters the tests ask
// for existence separately.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST_F(ArchFailures, UnopenableDatabaseWarnsOnceAndDropsEvents)
{
    MsgBoxRecorder boxes;
    // The archive's folder lies below this name, so it cannot be created. The unnamed stream is
    // closed at the end of the statement, before the archive starts.
    std::ofstream(m_dir + "/Object") << "a file where the folder should be";
    SCArch arch(m_db);
    EXPECT_FALSE(arch.IsOpen());
    // No rows and no pages, as for an empty archive (the viewer shows "0/0").
    EXPECT_EQ(arch.GetRecordCount(), 0u);
    EXPECT_EQ(arch.GetPageCount(), 0u);
    EXPECT_EQ(arch.GetLastPage(), 0u);
    EXPECT_FALSE(arch.AddMsgData(Msg(1, "s", "m")));
    arch.Wake();
    LONGLONG first = 0, last = 0;
    arch.GetTimeRange(first, last);
    // Holds both when the call leaves the two zeros alone and when it sets them to one value: an
    // empty range either way.
    EXPECT_EQ(first, last);
    PageWindow wnd;
    SCArchDBT page;
    ASSERT_TRUE(LoadPage(arch, wnd, 0, page));  // the viewer still gets its notice
    EXPECT_EQ(page.m_nRecords, 0u);
    // Pumped before counting, so that a box brought up by a posted message is counted too, an
    // unwanted second one included.
    PumpPostedMessages();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, SCARCH_WARN_CAPTION);
    EXPECT_NE(boxes.Last().text.find("Не удалось открыть архив событий"), std::string::npos);
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
    arch.Shutdown();
}

// A file that is not the archive's is set aside once, kept byte for byte with its journal, and a
// fresh archive takes its place; the operator is told both paths once, the next start is clean, and
// a later damage keeps the earlier copy.
TEST_F(ArchFailures, DamagedFileIsSetAsideOnceAndAFreshArchiveWrites)
{
    // Two pages of 4096 bytes running 3, 10, 17 and so on, which is not the text an SQLite file
    // begins with. The step is odd, so each 256 bytes hold every byte value, zeros and line ends
    // too, and a copy made as text would show.
    std::string junk(8192, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>(i * 7 + 3);
    const auto sqlFile = [](const char* sql) {
        // Captures the pointer alone, which is enough for the string literals passed in. The
        // failed assertion inside leaves this lambda, not the test.
        return [sql](const std::string& path) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
            sqlite3_close(db);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string journal;  // bytes of a journal beside it (one left not hot), or none
    };
    // The length is given because a plain literal would end at its leading zero and give an empty
    // string. SQLite takes a journal whose first byte is zero as finished and does not play it
    // back.
    const std::string coldJournal("\0journal", 8);
    const Case cases[] = {
        {"not a database", [&](const std::string& path) { std::ofstream(path, std::ios::binary) << junk; }, ""},
        {"not a database, with a journal",
         [&](const std::string& path) { std::ofstream(path, std::ios::binary) << junk; }, coldJournal},
        {"other columns", sqlFile("CREATE TABLE Arch (a, b); INSERT INTO Arch VALUES (1, 2);"), ""},
        {"id not the integer key", sqlFile("CREATE TABLE Arch (id TEXT, datetime INTEGER, segment TEXT, message TEXT);"), ""},
        {"a column more",
         sqlFile("CREATE TABLE Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT, x);"), ""},
        {"an index of the name", sqlFile("CREATE TABLE t (a); CREATE INDEX Arch ON t (a);"), ""},
        // Shorter than a database header: SQLite takes one byte for an empty file.
        {"one byte", [](const std::string& path) { std::ofstream(path, std::ios::binary) << 'S'; }, ""},
        {"one byte, with a journal", [](const std::string& path) { std::ofstream(path, std::ios::binary) << '\0'; },
         coldJournal},
        {"an archive cut inside its header", [&](const std::string& path) {
             sqlFile("CREATE TABLE Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);")(path);
             // One byte short of SQLite's 100-byte header: the text at its start is intact, so
             // looking at that alone would not tell the damage.
             std::filesystem::resize_file(path, 99);
         }, ""},
    };
    // The makers write straight to the path and create no folders, unlike RawDB.
    std::filesystem::create_directories(std::filesystem::path(m_db).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. A .bad left from the case before would push the next copy to
        // .bad2 and fail the checks on the name; removing a file that is absent is no error.
        for (const char* suffix : {"", ".bad", ".bad2", ".bad-journal", ".bad2-journal", "-journal"})
            std::filesystem::remove(m_db + suffix);
        c.make(m_db);
        if (!c.journal.empty())
            std::ofstream(m_db + "-journal", std::ios::binary) << c.journal;
        // Read before the first start, since the archive moves the file away.
        const std::string damaged = ReadAll(m_db);
        // One whole run of the archive: open, queue one event, shut down. There is no Wake, so the
        // event is stored by the time Shutdown is done. The recorder is new for each run and
        // counts from zero; the text of its last box is returned, or an empty string.
        const auto start = [&](const char* event, size_t boxesExpected) {
            MsgBoxRecorder boxes;
            {
                SCArch arch(m_db);
                EXPECT_TRUE(arch.IsOpen());
                EXPECT_TRUE(arch.AddMsgData(Msg(1, "s", event)));
                arch.Shutdown();
            }
            PumpPostedMessages();
            EXPECT_EQ(boxes.Count(), boxesExpected);
            return boxes.Count() ? boxes.Last().text : std::string();
        };
        const std::string text = start("first", 1);
        EXPECT_NE(text.find("Архив событий повреждён"), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + m_db + ".bad\""), std::string::npos) << text;
        EXPECT_NE(text.find("новый архив \"" + m_db + "\""), std::string::npos) << text;
        EXPECT_EQ(ReadAll(m_db + ".bad"), damaged);
        EXPECT_EQ(std::filesystem::exists(m_db + ".bad-journal"), !c.journal.empty());
        if (!c.journal.empty()) {
            EXPECT_EQ(ReadAll(m_db + ".bad-journal"), c.journal);
        }
        // A journal left under the old name could be taken by SQLite for one of the fresh archive.
        EXPECT_FALSE(std::filesystem::exists(m_db + "-journal"));

        // The second start finds the fresh archive sound, so it neither warns nor sets it aside.
        EXPECT_EQ(start("second", 0), "");
        EXPECT_FALSE(std::filesystem::exists(m_db + ".bad2"));
        {
            // The block closes this connection before the file is overwritten below.
            RawDB raw(m_db);
            // The inner query fixes the order, which group_concat alone does not promise.
            EXPECT_EQ(raw.Text("SELECT group_concat(message, ',') FROM (SELECT message FROM Arch ORDER BY id);"),
                      "first,second");
        }
        // Damaged again: the earlier copy stays, the new one goes beside it.
        std::ofstream(m_db, std::ios::binary | std::ios::trunc) << junk;
        EXPECT_NE(start("third", 1).find("\"" + m_db + ".bad2\""), std::string::npos);
        EXPECT_EQ(ReadAll(m_db + ".bad"), damaged);
        EXPECT_EQ(ReadAll(m_db + ".bad2"), junk);
        RawDB raw(m_db);
        // The file that held the first two events was overwritten by the junk, so the new archive
        // starts with the third alone.
        EXPECT_EQ(raw.Text("SELECT group_concat(message, ',') FROM Arch;"), "third");
    }
}

// An empty file is SQLite's own new database: it holds nothing to keep, and becomes the archive
// without a word.
TEST_F(ArchFailures, AnEmptyFileBecomesTheArchiveUnnamed)
{
    std::filesystem::create_directories(std::filesystem::path(m_db).parent_path());
    std::ofstream(m_db, std::ios::binary);
    MsgBoxRecorder boxes;
    {
        SCArch arch(m_db);
        EXPECT_TRUE(arch.IsOpen());
        EXPECT_TRUE(arch.AddMsgData(Msg(1, "s", "first")));
        arch.Shutdown();
    }
    PumpPostedMessages();
    EXPECT_EQ(boxes.Count(), 0u);
    // Zero bytes are the boundary: a file of one byte, as in the cases above, is set aside.
    EXPECT_FALSE(std::filesystem::exists(m_db + ".bad"));
    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("SELECT group_concat(message, ',') FROM Arch;"), "first");
}

TEST_F(ArchFailures, ReadOnlyDatabaseIsReadWarnsOnceAndKeepsItsRows)
{
    // Filled through the system's layer, and closed at the end of the statement, before the faulty
    // one takes over.
    RawDB(m_db).Fill(10);
    FaultyVfs faulty;
    MsgBoxRecorder boxes;
    FaultyVfs::mode = 1;
    SCArch arch(m_db);
    ASSERT_TRUE(arch.IsOpen());
    EXPECT_EQ(arch.GetRecordCount(), 10u);
    for (int round = 0; round < 3; ++round) {
        arch.AddMsgData(Msg(1, "lost", std::to_string(round)));
        arch.Wake();
        // Waits for the first failure only, as the flag stays set. What the later rounds queue is
        // settled by Shutdown, and the count of boxes is taken after that.
        ASSERT_TRUE(WaitFor([&] { return arch.HasWarned(); }));
    }
    PageWindow wnd;
    SCArchDBT page;
    ASSERT_TRUE(LoadPage(arch, wnd, 0, page));
    EXPECT_EQ(page.m_nRecords, 10u);
    arch.Shutdown();
    EXPECT_EQ(arch.GetRecordCount(), 10u);
    PumpPostedMessages();
    EXPECT_EQ(boxes.Count(), 1u);
    // The layer is still the default here, so without this the connection below would be opened
    // read-only as well.
    FaultyVfs::mode = 0;
    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 10);
}

// Ids with gaps in a file that cannot be written stay as they are: the pages are counted off by
// position, the last one holding the newest 100 rows.
TEST_F(ArchFailures, ReadOnlyFileWithGapsInItsIdsShowsItsPagesByPosition)
{
    {
        RawDB raw(m_db);
        // One transaction for the 250 inserts; otherwise each would be committed and synced by
        // itself.
        raw.Exec("BEGIN;");
        for (int i = 1; i <= 250; ++i)
            raw.Exec("INSERT INTO Arch VALUES (" + std::to_string(i * 5) + ", " + std::to_string(1000 + i) + ", 's', '"
                     + std::to_string(i) + "');");
        raw.Exec("COMMIT;");
    }
    FaultyVfs faulty;
    FaultyVfs::mode = 1;
    SCArch arch(m_db);
    ASSERT_TRUE(arch.IsOpen());
    EXPECT_EQ(arch.GetRecordCount(), 250u);
    PageWindow wnd;
    SCArchDBT page;
    // Row n has the id 5n. Page 0 is rows 1..100 (ids 5..500), page 1 rows 101..200 (505..1000),
    // and page 2 rows 151..250 (755..1250), so it repeats 50 rows of page 1. Picking ids 1..100
    // for page 0 would find just 20 rows.
    for (const auto& [index, first, last] : {std::tuple{0u, 5u, 500u}, {1u, 505u, 1000u}, {2u, 755u, 1250u}}) {
        ASSERT_TRUE(LoadPage(arch, wnd, index, page));
        // Stops here on a short page, before record 99 is read.
        ASSERT_EQ(page.m_nRecords, 100u) << index;
        EXPECT_EQ(page[0][0u].GetValueAsU32(), first) << index;
        EXPECT_EQ(page[99][0u].GetValueAsU32(), last) << index;
    }
    arch.Shutdown();
    FaultyVfs::mode = 0;
    RawDB raw(m_db);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 250);
    // 250 * 5: the ids were not renumbered to 1..250.
    EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), 1250);
}

TEST_F(ArchFailures, FailingWritesWarnOnceKeepTheRowsAndTheArchiveRunsOn)
{
    RawDB(m_db).Fill(10);
    FaultyVfs faulty;
    MsgBoxRecorder boxes;
    SCArch arch(m_db);
    ASSERT_TRUE(arch.IsOpen());
    // Set after the archive has opened the file for writing, so this is a failure in mid-run and
    // not at the start.
    FaultyVfs::mode = 2;
    arch.AddMsgData(Msg(1, "lost", "0"));
    arch.Wake();
    // The failure must have happened before the mode goes back to 0, or the event could still be
    // stored.
    ASSERT_TRUE(WaitFor([&] { return arch.HasWarned(); }));
    EXPECT_EQ(arch.GetRecordCount(), 10u);  // only committed rows count
    FaultyVfs::mode = 0;
    arch.AddMsgData(Msg(2, "kept", "after"));
    arch.Wake();
    // 10 + 1: the refused event is dropped and not tried again with the next one, which would make
    // 12.
    ASSERT_TRUE(WaitFor([&] { return arch.GetRecordCount() == 11; }));
    // A second failure is not warned about again.
    FaultyVfs::mode = 2;
    arch.AddMsgData(Msg(1, "lost", "1"));
    // Stores what is queued while writes still fail; the mode may be reset only after it returns.
    arch.Shutdown();
    FaultyVfs::mode = 0;
    PumpPostedMessages();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Не удалось записать события в архив"), std::string::npos);

    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch WHERE segment = 'fill';"), 10);
    // The next number after the ten rows, so the refused event used up no id.
    EXPECT_EQ(raw.Int("SELECT id FROM Arch WHERE segment = 'kept';"), 11);
}

TEST_F(ArchFailures, DamagedPageWarnsOnceAndShowsTheRowsBeforeIt)
{
    WriteArchiveWithDamagedPage(m_db);
    MsgBoxRecorder boxes;
    SCArch arch(m_db);
    ASSERT_TRUE(arch.IsOpen());
    // One more than the pages will show, as the damage comes to light only when row 6 is read.
    EXPECT_EQ(arch.GetRecordCount(), 6u);
    PageWindow wnd;
    for (int round = 0; round < 3; ++round) {
        // New for each round, so the five rows cannot be left over from the round before.
        SCArchDBT page;
        ASSERT_TRUE(LoadPage(arch, wnd, 0, page));
        ASSERT_EQ(page.m_nRecords, 5u);
        // Record 4 is the fifth row, the last one before the damage; it must not be lost together
        // with row 6.
        EXPECT_EQ(Cell(page, 4, 4), "5");
    }
    EXPECT_TRUE(arch.HasWarned());
    arch.Shutdown();
    PumpPostedMessages();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, SCARCH_WARN_CAPTION);
    EXPECT_NE(boxes.Last().text.find("Не удалось прочитать архив событий"), std::string::npos);
    EXPECT_NE(boxes.Last().text.find(m_db), std::string::npos);
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
}

TEST_F(ArchFailures, SoundPagesDoNotWarn)
{
    RawDB(m_db).Fill(250);
    MsgBoxRecorder boxes;
    SCArch arch(m_db);
    PageWindow wnd;
    // The last page is full too: of 250 rows it takes 151..250, not the 50 left after two pages.
    for (DWORD p = 0; p < 3; ++p) {
        SCArchDBT page;
        ASSERT_TRUE(LoadPage(arch, wnd, p, page));
        EXPECT_EQ(page.m_nRecords, 100u);
    }
    arch.Shutdown();
    PumpPostedMessages();
    // The flag is checked besides the boxes, so a warning noted but not shown would fail the test
    // as well.
    EXPECT_FALSE(arch.HasWarned());
    EXPECT_EQ(boxes.Count(), 0u);
}
