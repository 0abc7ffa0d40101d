// A child process that writes batches is killed (SIGKILL) again and again, in the middle of its
// batches, from an empty archive and from one at its row cap; the database then passes the
// integrity check, holds whole batches only and every batch the child saw stored.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "ArchTestUtil.h"

extern char** environ;

using namespace archtest;

namespace {

class ArchCrash : public ArchFolder {};

constexpr int kBatch = 1000;

// Starts the child on the file; its standard output comes through the returned descriptor.
pid_t StartChild(const std::string& db, int firstBatch, int& outFd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string size = std::to_string(kBatch), first = std::to_string(firstBatch);
    char* argv[] = {const_cast<char*>(ARCH_CHILD_EXE), const_cast<char*>(db.c_str()), const_cast<char*>(size.c_str()),
                    const_cast<char*>(first.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, ARCH_CHILD_EXE, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    outFd = fds[0];
    return pid;
}

// Reads the child's lines until it has queued n batches; false when it ended first. Every batch it
// reported stored goes into committed.
bool ReadQueued(int fd, int n, std::set<int>& committed)
{
    std::string line;
    char c;
    while (n > 0) {
        if (read(fd, &c, 1) != 1)
            return false;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("Q ", 0) == 0)
            --n;
        else if (line.rfind("C ", 0) == 0)
            committed.insert(std::atoi(line.c_str() + 2));
        line.clear();
    }
    return true;
}

// What a killed child wrote before it died: a batch reported stored then counts as well.
void ReadRest(int fd, std::set<int>& committed)
{
    std::string rest;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        rest.append(buf, static_cast<size_t>(n));
    for (size_t at = 0; (at = rest.find("C ", at)) != std::string::npos; at += 2)
        if (at == 0 || rest[at - 1] == '\n')
            if (rest.find('\n', at) != std::string::npos)  // a whole line
                committed.insert(std::atoi(rest.c_str() + at + 2));
}

// Starts and kills the child `rounds` times at varied points after a batch was woken: before,
// during or after its transaction. Returns how many kills left a hot journal.
int KillRounds(const std::string& db, int rounds, std::set<int>& committed)
{
    int hotJournals = 0;
    for (int round = 0; round < rounds; ++round) {
        int fd = -1;
        const pid_t pid = StartChild(db, round * 1000, fd);
        EXPECT_GT(pid, 0);
        if (pid <= 0)
            return hotJournals;
        const bool read = ReadQueued(fd, 1 + round % 2, committed);
        std::this_thread::sleep_for(std::chrono::microseconds(700 * (round % 8)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ReadRest(fd, committed);
        close(fd);
        EXPECT_TRUE(read) << "the child ended by itself, status " << status;
        if (std::filesystem::exists(db + "-journal"))
            ++hotJournals;
    }
    return hotJournals;
}

// Every batch of the archive is whole (kBatch rows, messages 0..kBatch-1, one run of ids), and every
// batch reported stored is there. Returns the number of batches.
int ExpectWholeBatches(RawDB& raw, const std::set<int>& committed)
{
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw.get(),
                                 "SELECT segment, COUNT(*), COUNT(DISTINCT message), MIN(CAST(message AS INTEGER)),"
                                 " MAX(CAST(message AS INTEGER)), MAX(id) - MIN(id) FROM Arch WHERE segment != 'fill'"
                                 " GROUP BY segment;",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::set<int> present;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string segment = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        EXPECT_EQ(sqlite3_column_int(st, 1), kBatch) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 2), kBatch) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 3), 0) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 4), kBatch - 1) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 5), kBatch - 1) << segment;  // one run of ids
        present.insert(std::atoi(segment.c_str() + 1));
    }
    sqlite3_finalize(st);
    EXPECT_FALSE(committed.empty());
    for (const int batch : committed)
        EXPECT_TRUE(present.count(batch)) << "batch " << batch << " was reported stored and is gone";
    return static_cast<int>(present.size());
}

}  // namespace

TEST_F(ArchCrash, KilledWriterLeavesWholeBatchesOnlyAndKeepsEveryStoredOne)
{
    RawDB(m_db).Fill(0);
    std::set<int> committed;
    const int hotJournals = KillRounds(m_db, 16, committed);
    std::printf("kills that interrupted a transaction: %d of 16\n", hotJournals);
    EXPECT_GT(hotJournals, 0);  // the kills did land inside transactions

    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check;"), "ok");
    const long long rows = raw.Int("SELECT COUNT(*) FROM Arch;");
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows % kBatch, 0);
    EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), rows);  // numbered without gaps
    EXPECT_EQ(ExpectWholeBatches(raw, committed) * kBatch, rows);
}

// At the cap a stored batch that takes the archive over it trims the oldest rows down to the lower
// mark and renumbers the rest 1..count in the same transaction: a kill leaves the count within its
// bounds, the numbering and the batches whole.
TEST_F(ArchCrash, KilledWriterAtTheCapTrimsAndRenumbersInTheSameTransaction)
{
    const int cap = static_cast<int>(SCARCH_MAX_RECORDS);
    RawDB(m_db).Fill(cap);
    std::set<int> committed;
    KillRounds(m_db, 6, committed);

    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check;"), "ok");
    const long long rows = raw.Int("SELECT COUNT(*) FROM Arch;");
    EXPECT_GE(rows, static_cast<long long>(SCARCH_TRIM_TO));
    EXPECT_LE(rows, cap);
    EXPECT_EQ(raw.Int("SELECT MIN(id) FROM Arch;"), 1);
    EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), rows);
    const int batches = ExpectWholeBatches(raw, committed);
    EXPECT_GT(batches, 0);
    // Only the oldest rows went, and what is left of them comes first.
    const long long fill = raw.Int("SELECT COUNT(*) FROM Arch WHERE segment = 'fill';");
    EXPECT_EQ(fill, rows - static_cast<long long>(batches) * kBatch);
    EXPECT_EQ(raw.Int("SELECT MIN(CAST(message AS INTEGER)) FROM Arch WHERE segment = 'fill';"), cap - fill + 1);
    EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch WHERE segment = 'fill';"), fill);
}
