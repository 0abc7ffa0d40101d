/*
 * Keeps one process-wide map of texts by id behind a single mutex. A block of entries is stored
 * under one lock, so readers see it whole.
 */
#include "foundation/LCStringTable.h"

#include <mutex>
#include <unordered_map>

namespace {
std::mutex g_mutex;

std::unordered_map<UINT, std::string>& Table()
{
    static std::unordered_map<UINT, std::string> table;
    return table;
}
}  // namespace

void LCStringTableSet(UINT id, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Table()[id] = text;
}

void LCStringTableSet(const LCStringTableEntry* entries, size_t count)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null text is stored as an empty one and the id counts as present; for a repeated id the
    // last entry wins.
    for (size_t i = 0; i < count; ++i)
        Table()[entries[i].id] = entries[i].text ? entries[i].text : "";
}

void LCStringTableRemove(UINT id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Table().erase(id);
}

bool LCStringTableGet(UINT id, std::string& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = Table().find(id);
    if (it == Table().end()) {
        text.clear();
        return false;
    }
    // Copied under the lock, so later changes to the entry do not reach the caller.
    text = it->second;
    return true;
}

std::string LCLoadString(UINT id)
{
    std::string text;
    LCStringTableGet(id, text);
    return text;
}
