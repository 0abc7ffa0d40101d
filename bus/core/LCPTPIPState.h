// The names of a channel's states: one LCPTPIPState per state number, read from the channel's
// state-list file (a list of state files, each naming one state in its line 0).
#pragma once

#include <string>

#include "foundation/LCNameLimit.h"
#include "foundation/LCPPtr.h"
#include "platform/WinTypes.h"

class LCPTPIPState {
public:
    explicit LCPTPIPState(const std::string& name = std::string()) : m_strName(name) {}
    virtual ~LCPTPIPState();

    const std::string& GetName() const { return m_strName; }

    std::string m_strName;
};

// Owns its states; the state number of a channel indexes the list.
class LCPTPIPStates : public LCPPtr {
public:
    LCPTPIPStates() : LCPPtr(10) {}
    ~LCPTPIPStates() override;

    // Replaces the names with those of the state-list file. A list that cannot be read gives no
    // names; a state file that cannot be read, or holds no text, keeps its number with a placeholder
    // name. False when anything could not be read. Each file is named to the open load report; a
    // file that the list names and that cannot be read is named with the list's line, and a list
    // that cannot be read with the line `holderLine` (from 1) of `holder` (the channel file), when
    // given. A name longer than kMaxName bytes is cut there and its file named.
    bool Load(const std::string& stateListPath, const std::string& holder = std::string(), DWORD holderLine = 0);

    // The longest name taken from an installation file.
    static constexpr size_t kMaxName = LCNAME_MAX;

    LCPTPIPState* GetState(DWORD index) const { return static_cast<LCPTPIPState*>(GetElem(index)); }
    // The name of a state number; a number without a name gives the placeholder.
    std::string GetName(DWORD state) const;
    // "Состояние <n>": the name shown for a state number the state files do not name.
    static std::string PlaceholderName(DWORD state);

protected:
    void OnDelElem(void* p, DWORD index) override;

private:
    static void Problem(const std::string& path, const std::string& cause);
};
