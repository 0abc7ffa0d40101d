// A child process that writes batches is killed (SIGKILL) again and again, in the middle of its
// batches; the database then passes the integrity check and holds whole batches only.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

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

// Reads lines until the n-th one; false when the child ended first.
bool ReadLines(int fd, int n)
{
    char c;
    while (n > 0) {
        if (read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            --n;
    }
    return true;
}

}  // namespace

TEST_F(ArchCrash, KilledWriterLeavesWholeBatchesOnly)
{
    RawDB(m_db).Fill(0);
    int hotJournals = 0;
    for (int round = 0; round < 16; ++round) {
        int fd = -1;
        const pid_t pid = StartChild(m_db, round * 1000, fd);
        ASSERT_GT(pid, 0);
        // Killed at varied points after a batch was woken: before, during or after its transaction.
        const bool read = ReadLines(fd, 1 + round % 2);
        std::this_thread::sleep_for(std::chrono::microseconds(700 * (round % 8)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fd);
        ASSERT_TRUE(read) << "the child ended by itself, status " << status;
        if (std::filesystem::exists(m_db + "-journal"))
            ++hotJournals;
    }
    std::printf("kills that interrupted a transaction: %d of 16\n", hotJournals);
    EXPECT_GT(hotJournals, 0);  // the kills did land inside transactions

    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check;"), "ok");
    const long long rows = raw.Int("SELECT COUNT(*) FROM Arch;");
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows % kBatch, 0);
    EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), rows);  // numbered without gaps
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.get(),
                                 "SELECT segment, COUNT(*), COUNT(DISTINCT message), MIN(CAST(message AS INTEGER)),"
                                 " MAX(CAST(message AS INTEGER)), MAX(id) - MIN(id) FROM Arch GROUP BY segment;",
                                 -1, &st, nullptr),
              SQLITE_OK);
    int batches = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string segment = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        EXPECT_EQ(sqlite3_column_int(st, 1), kBatch) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 2), kBatch) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 3), 0) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 4), kBatch - 1) << segment;
        EXPECT_EQ(sqlite3_column_int(st, 5), kBatch - 1) << segment;  // one run of ids
        ++batches;
    }
    sqlite3_finalize(st);
    EXPECT_EQ(batches * kBatch, rows);
}
