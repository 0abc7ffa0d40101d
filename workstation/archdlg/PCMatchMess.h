// MATCHMESS(message): the event-type condition of the archive filter, an SQL function of the
// archive connection. 1 when the message begins with one of the pattern strings (byte-wise, case
// significant), else 0; 0 for NULL or another argument count.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

// The pattern strings the function reads. The filter changes them only while no query runs.
class PCMatchPatterns {
public:
    void Set(std::vector<std::string> patterns) { m_Patterns = std::move(patterns); }
    const std::vector<std::string>& Get() const { return m_Patterns; }
    bool Match(const unsigned char* text, size_t length) const;

private:
    std::vector<std::string> m_Patterns;
};

// Registers MATCHMESS (one argument, UTF-8, deterministic) on the connection with the pattern list
// as its data; the connection keeps the list alive until a new registration replaces it or the
// connection closes. Called with the connection held; false when SQLite refuses.
bool PCRegisterMatchMess(sqlite3* db, const std::shared_ptr<PCMatchPatterns>& patterns);
