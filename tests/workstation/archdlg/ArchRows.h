// Archive rows for the archive dialog tests, written straight into the database file.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "tests/workstation/archive/ArchTestUtil.h"

namespace archdlgtest {

// Rows id 1..n: datetime base + 60 * (i - 1), the segment and message of a row function.
inline void FillRows(archtest::RawDB& db, int n, LONGLONG base,
                     const std::function<std::pair<std::string, std::string>(int)>& row)
{
    db.Exec("BEGIN;");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.get(), "INSERT INTO Arch (datetime, segment, message) VALUES (?, ?, ?);", -1, &st, nullptr);
    for (int i = 1; i <= n; ++i) {
        const auto [segment, message] = row(i);
        sqlite3_bind_int64(st, 1, base + 60LL * (i - 1));
        sqlite3_bind_text(st, 2, segment.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, message.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.Exec("COMMIT;");
}

}  // namespace archdlgtest
