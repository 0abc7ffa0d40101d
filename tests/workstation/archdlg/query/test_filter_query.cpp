// The filter's statement, MATCHMESS and the query worker.
#include <sqlite3.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <map>
#include <set>

#include "tests/common/MsgBoxRecorder.h"
#include "tests/workstation/archdlg/ArchRows.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCFilterQuery.h"
#include "workstation/archdlg/PCFilterTab2Dlg.h"
#include "workstation/archdlg/PCFilterTab3Dlg.h"
#include "workstation/archdlg/PCMatchMess.h"

using archdlgtest::FillRows;
using archtest::WaitFor;

namespace {
// The query's tables and pages need no window; the context starts empty.
class FilterQuery : public archtest::ArchFolder {
protected:
    void SetUp() override
    {
        archtest::ArchFolder::SetUp();
        // The context is one object shared by the whole process, so whatever an earlier test put
        // into it would reach this one without the reset.
        PCGetArchContext() = PCArchContext();
    }
};



// The digit in a name equals the record's index, so ticking 0, 1 and 2 must give "S0", "S1" and
// "S2".
std::vector<PCFilterSegment> TenSegments()
{
    std::vector<PCFilterSegment> s;
    for (int i = 0; i < 10; ++i)
        s.push_back({'S' + std::to_string(i), "Ombrex", "", static_cast<DWORD>(100 + i), 1});
    return s;
}

// Records the progress notices it gets.
class ProgressWindow : public CWnd {
public:
    ProgressWindow() { CreateHandle(); }
    ~ProgressWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == PC_FILTER_MSG_PROGRESS)
            notices.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Looks at the last notice only, so a window that has already seen one query end reports true
    // at once for the next. A query that is to be waited for needs a fresh window.
    bool Done() const { return !notices.empty() && notices.back() == PC_FILTER_DONE; }
    std::vector<WPARAM> notices;
};

// Interrupts of any connection so far: the progress handler below waits for one.
std::mutex g_interruptLock;
std::condition_variable g_interrupted;
// Guarded by g_interruptLock. A count rather than a flag, so that each holder compares it with its
// own starting value and interrupts from earlier tests release nobody.
unsigned g_interrupts = 0;

// Holds the statements of a connection in SQLite's progress handler until the connection is
// interrupted (or a minute has passed): a query that runs until it is stopped, whatever its data.
class HeldInStep {
public:
    // Call it before the query starts. The base count is taken before the handler is installed, so
    // an interrupt that arrives at any time afterwards differs from it. SQLite keeps the pointer
    // to this object, which must therefore outlive the statements run on the connection.
    void On(SCArch& arch)
    {
        {
            std::lock_guard<std::mutex> lock(g_interruptLock);
            m_base = g_interrupts;
        }
        SCArchConnection conn = arch.LockConnection();
        sqlite3_progress_handler(conn.Handle(), 100, &HeldInStep::Handler, this);
    }
    bool Entered() const { return m_entered; }
    bool TimedOut() const { return m_timedOut; }

private:
    // Runs on the thread that steps the statement, roughly every 100 virtual machine instructions.
    // After the interrupt has been counted, further calls return at once, because the count stays
    // different from the base.
    static int Handler(void* self)
    {
        auto& held = *static_cast<HeldInStep*>(self);
        // Set before the wait: the test thread takes it as the sign that the worker is inside a
        // step and can be interrupted there.
        held.m_entered = true;
        std::unique_lock<std::mutex> lock(g_interruptLock);
        // The predicate is checked before sleeping and after each wake-up, so an interrupt that
        // came first is not missed and a spurious wake-up does not end the hold. The result is
        // false only if the minute ran out.
        if (!g_interrupted.wait_for(lock, std::chrono::minutes(1), [&] { return g_interrupts != held.m_base; }))
            held.m_timedOut = true;
        return held.m_timedOut ? 1 : 0;  // the interrupt itself ends the statement
    }

    unsigned m_base = 0;
    // Written by the thread that steps the statement and read by the test thread, hence atomic.
    std::atomic<bool> m_entered{false}, m_timedOut{false};
};

// Runs the request through the worker and gives the messages of the rows found.
std::vector<std::string> RunQuery(SCArch& arch, PCFilterQuery& q, const PCFilterRequest& r, ProgressWindow* progress = nullptr)
{
    ProgressWindow own;
    ProgressWindow& wnd = progress ? *progress : own;
    EXPECT_TRUE(q.Start(&arch, r, wnd.m_hWnd));
    // The result is taken only after the final notice, when the worker has finished with it.
    EXPECT_TRUE(WaitFor([&] { return wnd.Done(); }));
    SCArchDBT result;
    EXPECT_TRUE(q.TakeResult(result));
    std::vector<std::string> messages;
    // The message is cell 4 of the result table although it is the fourth column, index 3, of the
    // statement: the table's layout is not that of the SELECT.
    for (DWORD i = 0; i < result.m_nRecords; ++i)
        messages.push_back(result[i][4u].GetValueAsSZ());
    return messages;
}

// The bounds span the whole unsigned 32-bit range, so the period excludes none of the rows these
// tests write; a test narrows the other fields itself.
PCFilterRequest Period() { PCFilterRequest r; r.from = 0; r.to = 0xFFFFFFFF; return r; }
}  // namespace

// Every sqlite3_interrupt of this binary passes here on its way to SQLite's own, so that a test sees it.
extern "C" void sqlite3_interrupt(sqlite3* db)
{
    using Interrupt = void (*)(sqlite3*);
    // RTLD_NEXT finds the definition that follows this one in the search order; a call by name
    // would recurse into this function. It relies on SQLite being a shared library.
    static const auto real = reinterpret_cast<Interrupt>(::dlsym(RTLD_NEXT, "sqlite3_interrupt"));
    // SQLite's own interrupt comes first, so its flag is already set when the count wakes the held
    // handler. In the other order the handler could return 0 and let the statement run on for a
    // while.
    real(db);
    {
        std::lock_guard<std::mutex> lock(g_interruptLock);
        ++g_interrupts;
    }
    g_interrupted.notify_all();
}

// Of ten segments, 3 ticked are named with IN, while 7 ticked name the 3 others with NOT IN. A tie
// of 5 and 5 goes to NOT IN, and all ten ticked need no condition.
TEST_F(FilterQuery, SegmentConditionNamesTheSmallerSideAsBoundParameters)
{
    struct Case {
        std::vector<int> ticked;
        PCFilterRequest::Segments mode;
        std::vector<std::string> names;
        const char* condition;
    } cases[] = {
        {{0, 1, 2}, PCFilterRequest::Segments::In, {"S0", "S1", "S2"}, " AND segment IN (?, ?, ?)"},
        {{0, 1, 2, 3, 4, 5, 6}, PCFilterRequest::Segments::NotIn, {"S7", "S8", "S9"}, " AND segment NOT IN (?, ?, ?)"},
        {{0, 1, 2, 3, 4}, PCFilterRequest::Segments::NotIn, {"S5", "S6", "S7", "S8", "S9"},
         " AND segment NOT IN (?, ?, ?, ?, ?)"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, PCFilterRequest::Segments::All, {}, ""},
    };
    for (const Case& c : cases) {
        PCFilterTab3Dlg page;
        page.BuildSegments(TenSegments());
        page.SelectAll(false);
        for (int i : c.ticked)
            page.m_Segments[static_cast<DWORD>(i)][0u].SetValueAsBOOL(TRUE);
        PCFilterRequest r;
        ASSERT_TRUE(page.GetSegmentClause(r));
        EXPECT_EQ(r.segments, c.mode) << c.ticked.size();
        EXPECT_EQ(r.names, c.names);
        // The names never enter the text: only the number of question marks follows them, and the
        // values travel in r.names.
        EXPECT_EQ(PCFilterStatement(r), std::string("SELECT id, datetime, segment, message FROM Arch WHERE datetime "
                                                    "BETWEEN ? AND ?") + c.condition + " ORDER BY id LIMIT 10000;");
    }
    PCFilterTab3Dlg none;
    none.BuildSegments(TenSegments());
    none.SelectAll(false);
    PCFilterRequest r;
    // With nothing ticked the page gives false instead of a request that could find no rows.
    EXPECT_FALSE(none.GetSegmentClause(r));
}

TEST_F(FilterQuery, QuotedSegmentNamesAreMatchedExactly)
{
    archtest::RawDB db(m_db);
    const char* segments[] = {"Ворота 'Север'", "Ворота Север", "x' OR '1'='1", "Ворота 'Север' 2"};
    // The message of each row is its number, so the results below tell which of the four names
    // matched.
    FillRows(db, 4, 1000, [&](int i) { return std::make_pair(std::string(segments[i - 1]), std::to_string(i)); });
    SCArch arch(m_db);
    PCFilterQuery q;
    PCFilterRequest r = Period();
    r.segments = PCFilterRequest::Segments::In;
    r.names = {"Ворота 'Север'"};
    EXPECT_EQ(RunQuery(arch, q, r), std::vector<std::string>{"1"});
    // Pasted into the text, this name would close the literal and make the condition true for
    // every row; as a bound value it matches row 3 alone.
    r.names = {"x' OR '1'='1"};
    EXPECT_EQ(RunQuery(arch, q, r), std::vector<std::string>{"3"});
    r.segments = PCFilterRequest::Segments::NotIn;
    r.names = {"Ворота 'Север'", "x' OR '1'='1"};
    EXPECT_EQ(RunQuery(arch, q, r), (std::vector<std::string>{"2", "4"}));
}

TEST_F(FilterQuery, OutputControlTypeMatchesOnlySwitchedMessages)
{
    archtest::RawDB db(m_db);
    const char* messages[] = {"включен", "выключен (вручную)", "Включен", "не включен", "тревога", "включенный",
                              "выключе"};
    FillRows(db, 7, 1000, [&](int i) { return std::make_pair(std::string("S"), std::string(messages[i - 1])); });
    db.Exec("INSERT INTO Arch (datetime, segment, message) VALUES (2000, NULL, NULL);");
    SCArch arch(m_db);

    PCFilterTab2Dlg page;
    page.SelectAll(false);
    // The type for outputs is taken as the last record; the next check pins that position by its
    // title.
    const DWORD outputs = page.m_Types.m_nRecords - 1;
    EXPECT_STREQ(page.m_Types[outputs][1u].GetValueAsSZ(), "Управление выходами");
    page.m_Types[outputs][0u].SetValueAsBOOL(TRUE);
    std::vector<std::string> patterns;
    ASSERT_EQ(page.GetPatternList(patterns), PCFilterChoice::Some);
    EXPECT_EQ(patterns, (std::vector<std::string>{"выключен", "включен"}));

    PCFilterQuery q;
    q.GetPatterns()->Set(patterns);
    PCFilterRequest r = Period();
    r.byType = true;
    // Patterns match from the start of the message and by exact case. "Включен" differs in case,
    // "не включен" starts with another word and "выключе" is shorter than its pattern, while
    // "включенный" passes because it begins with "включен".
    EXPECT_EQ(RunQuery(arch, q, r), (std::vector<std::string>{"включен", "выключен (вручную)", "включенный"}));
    // The same registration serves the next query with a new list.
    q.GetPatterns()->Set({"тревога"});
    EXPECT_EQ(RunQuery(arch, q, r), std::vector<std::string>{"тревога"});

    // All types: no condition; none: refused; NULL columns read as empty texts.
    page.SelectAll(true);
    EXPECT_EQ(page.GetPatternList(patterns), PCFilterChoice::All);
    EXPECT_TRUE(patterns.empty());
    page.SelectAll(false);
    EXPECT_EQ(page.GetPatternList(patterns), PCFilterChoice::None);
    r.byType = false;
    const std::vector<std::string> all = RunQuery(arch, q, r);
    // The seven messages and the NULL row. The pattern list still holds "тревога", but without
    // byType it is not consulted. Rows come by id, so the NULL row is last.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.back(), "");
}

namespace {
// The state names of the sample's state files, in file order (device, input, output states).
std::vector<std::string> SampleStateNames()
{
    const std::string dir = std::string(VESK_SAMPLE_DIR) + "/Data/Devices/States/";
    const auto lines = [](const std::string& path) {
        std::vector<std::string> out;
        std::ifstream f(path, std::ios::binary);
        for (std::string line; std::getline(f, line);) {
            // The files are read as bytes, so a CRLF line end leaves its CR on the line; left
            // there, it would spoil the file names and state names.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                out.push_back(line);
        }
        return out;
    };
    std::vector<std::string> names;
    for (const char* list : {"DevStates.ini", "InStates.ini", "OutStates.ini"})
        for (const std::string& file : lines(dir + list)) {
            // Each line of a list file names a state file in the same folder, and the first
            // non-empty line of that file is the state's name.
            const std::vector<std::string> state = lines(dir + file);
            EXPECT_FALSE(state.empty()) << file;
            if (!state.empty())
                names.push_back(state.front());
        }
    return names;
}
}  // namespace

TEST_F(FilterQuery, EveryEventTypeFindsTheSampleStatesOfItsKind)
{
    // The archive's events are the segments' state names; an adjustment is logged as "регулировка ...".
    std::vector<std::string> events = SampleStateNames();
    // A state file that cannot be read is skipped above, so the exact count also guards against
    // testing fewer events than the sample has.
    ASSERT_EQ(events.size(), 19u);
    events.push_back("регулировка (b=42)");
    archtest::RawDB db(m_db);
    FillRows(db, static_cast<int>(events.size()), 1000,
             [&](int i) { return std::make_pair(std::string("S"), events[static_cast<size_t>(i - 1)]); });
    SCArch arch(m_db);
    PCFilterQuery q;
    PCFilterRequest r = Period();
    r.byType = true;

    PCFilterTab2Dlg page;
    std::map<std::string, std::set<DWORD>> typesOf;  // event -> the types that found it
    for (DWORD t = 0; t < page.m_Types.m_nRecords; ++t) {
        page.SelectAll(false);
        page.m_Types[t][0u].SetValueAsBOOL(TRUE);
        const std::string type = page.m_Types[t][1u].GetValueAsSZ();
        std::vector<std::string> patterns;
        ASSERT_EQ(page.GetPatternList(patterns), PCFilterChoice::Some) << type;
        q.GetPatterns()->Set(patterns);
        const std::vector<std::string> found = RunQuery(arch, q, r);
        EXPECT_FALSE(found.empty()) << type;
        for (const std::string& m : found) {
            typesOf[m].insert(t);
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            EXPECT_TRUE(std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return m.rfind(p, 0) == 0; }))
                << type << ": " << m;
        }
    }
    // Every event is found, and by one type only.
    for (const std::string& e : events)
        EXPECT_EQ(typesOf[e].size(), 1u) << e;
}

TEST_F(FilterQuery, MatchMessArgumentsOtherThanOneTextGiveZero)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto patterns = std::make_shared<PCMatchPatterns>();
    patterns->Set({"ab"});
    ASSERT_TRUE(PCRegisterMatchMess(db, patterns));
    auto eval = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        // Stays -1 when the statement does not compile or gives no row, which keeps an SQL error
        // apart from a result of 0.
        int v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        // An unfinalized statement would make sqlite3_close fail and keep the registration alive,
        // and the last use count below would be wrong.
        sqlite3_finalize(st);
        return v;
    };
    EXPECT_EQ(eval("SELECT MATCHMESS('abc');"), 1);
    EXPECT_EQ(eval("SELECT MATCHMESS('a');"), 0);
    EXPECT_EQ(eval("SELECT MATCHMESS('ABc');"), 0);
    EXPECT_EQ(eval("SELECT MATCHMESS(NULL);"), 0);
    EXPECT_EQ(eval("SELECT MATCHMESS('abc', 1);"), -1);  // one argument only
    // Registering again replaces the list.
    auto other = std::make_shared<PCMatchPatterns>();
    other->Set({"x"});
    ASSERT_TRUE(PCRegisterMatchMess(db, other));
    EXPECT_EQ(eval("SELECT MATCHMESS('abc');"), 0);
    // Only the local pointer is left: replacing the function released the reference held by the
    // first registration. Closing the database does the same for the second.
    EXPECT_EQ(patterns.use_count(), 1);
    sqlite3_close(db);
    EXPECT_EQ(other.use_count(), 1);
}

TEST_F(FilterQuery, ProgressEveryTenRowsStaysBelowTheTopUntilTheEnd)
{
    archtest::RawDB db(m_db);
    FillRows(db, 250, 1000, [](int i) { return std::make_pair(std::string("S"), std::to_string(i)); });
    SCArch arch(m_db);
    PCFilterQuery q;
    ProgressWindow wnd;
    EXPECT_EQ(RunQuery(arch, q, Period(), &wnd).size(), 250u);
    std::vector<WPARAM> expected;
    // The value is the percentage of the 10000-row limit, not of the rows found: 10 to 90 rows
    // give 0, 100 to 190 give 1, 200 to 250 give 2. That makes 25 notices before the final one.
    for (int rows = 10; rows <= 250; rows += 10)
        expected.push_back(static_cast<WPARAM>(rows / 100));
    expected.push_back(PC_FILTER_DONE);
    EXPECT_EQ(wnd.notices, expected);

    // 10000 rows (the limit) keep the bar at 99 until the end.
    archtest::RawDB big(m_dir + "/big.db");
    // 50 rows more than the limit, so the result is cut at 10000. There 10000 / 100 would be 100,
    // and the notice is held at 99.
    FillRows(big, 10050, 1000, [](int) { return std::make_pair(std::string("S"), std::string("m")); });
    SCArch bigArch(m_dir + "/big.db");
    ProgressWindow bigWnd;
    EXPECT_EQ(RunQuery(bigArch, q, Period(), &bigWnd).size(), 10000u);
    ASSERT_GE(bigWnd.notices.size(), 2u);
    EXPECT_EQ(bigWnd.notices[bigWnd.notices.size() - 2], 99u);

    // The period bounds are inclusive.
    PCFilterRequest r;
    // Row i has the time 1000 + 60 * (i - 1), so 1060 and 1180 are exactly the times of rows 2 and
    // 4.
    r.from = 1060;
    r.to = 1180;
    EXPECT_EQ(RunQuery(arch, q, r), (std::vector<std::string>{"2", "3", "4"}));
}

TEST_F(FilterQuery, StopInterruptsAndJoinsBeforeTheArchiveCloses)
{
    archtest::RawDB db(m_db);
    FillRows(db, 200, 1000, [](int i) { return std::make_pair(std::string("S"), std::to_string(i)); });
    SCArch arch(m_db);
    ProgressWindow wnd;
    HeldInStep held;
    held.On(arch);
    {
        PCFilterQuery q;
        q.GetPatterns()->Set({"nothing"});
        PCFilterRequest r = Period();
        r.byType = true;
        ASSERT_TRUE(q.Start(&arch, r, wnd.m_hWnd));
        // Without this wait Stop could come before the statement runs, and the test would not show
        // that a running step is interrupted.
        ASSERT_TRUE(WaitFor([&] { return held.Entered(); }));
        EXPECT_FALSE(q.Start(&arch, r, wnd.m_hWnd));  // one query at a time
        q.Stop();
        EXPECT_FALSE(q.IsRunning());
    }
    EXPECT_FALSE(held.TimedOut());  // the statement ended by the interrupt, not by the limit
    arch.Shutdown();
    // A stopped query sends the final notice too, so a window waiting for the end is not left
    // hanging.
    EXPECT_TRUE(WaitFor([&] { return wnd.Done(); }));
}

TEST_F(FilterQuery, DamagedPageEndsTheResultWithOneWarning)
{
    archtest::WriteArchiveWithDamagedPage(m_db);
    MsgBoxRecorder boxes;
    SCArch arch(m_db);
    ASSERT_TRUE(arch.IsOpen());
    PCFilterQuery q;
    // The second round reads the same damage again: the rows before it come back both times, but
    // the warning must not be repeated.
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::string> messages = RunQuery(arch, q, Period());
        EXPECT_EQ(messages, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    }
    EXPECT_TRUE(arch.HasWarned());
    arch.Shutdown();
    // Delivers what is still queued before the boxes are counted, so a late second warning would
    // be seen.
    PumpPostedMessages();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Не удалось прочитать архив событий"), std::string::npos);
}
