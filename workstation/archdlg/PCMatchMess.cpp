/*
 * Ties a pattern list to an SQL function: registration hands SQLite a heap copy of the shared
 * pointer, MatchMess reads the list through it on each call, and Release deletes the copy.
 */
#include "workstation/archdlg/PCMatchMess.h"

#include <sqlite3.h>

#include <cstring>

namespace {

void MatchMess(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const unsigned char* text = sqlite3_value_text(argv[0]);
    if (!text) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto* patterns = static_cast<std::shared_ptr<PCMatchPatterns>*>(sqlite3_user_data(ctx));
    // Asked for after the text, since sqlite3_value_text may convert the value and change its byte
    // length.
    const size_t length = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    sqlite3_result_int(ctx, (*patterns)->Match(text, length) ? 1 : 0);
}

void Release(void* data) { delete static_cast<std::shared_ptr<PCMatchPatterns>*>(data); }

}  // namespace

bool PCMatchPatterns::Match(const unsigned char* text, size_t length) const
{
    // An empty list matches nothing; an empty pattern matches every text. The length test keeps
    // memcmp inside the text.
    for (const std::string& p : m_Patterns)
        if (p.size() <= length && std::memcmp(text, p.data(), p.size()) == 0)
            return true;
    return false;
}

bool PCRegisterMatchMess(sqlite3* db, const std::shared_ptr<PCMatchPatterns>& patterns)
{
    if (!db || !patterns)
        return false;
    auto* data = new std::shared_ptr<PCMatchPatterns>(patterns);
    // SQLite calls Release on the data even when the registration fails.
    return sqlite3_create_function_v2(db, "MATCHMESS", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, MatchMess,
                                      nullptr, nullptr, Release) == SQLITE_OK;
}
