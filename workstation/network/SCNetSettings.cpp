/*
 * Finds the identity block in a table's header lines and copies its name, priority, numbers and
 * mode letters into the settings.
 */
#include "workstation/network/SCNetSettings.h"

#include <algorithm>
#include <cstdio>

#include "foundation/LCExceptions.h"

DWORD ParseModeLetters(const char* text)
{
    DWORD flags = 0;
    if (!text || !text[0])
        return flags;
    if (text[0] == 'C')
        flags |= SCNET_MODE_OPERATE_REMOTE;
    // text[1] may be read because text[0] is not the terminator; "CE" gives 0x3, "MD" gives 0.
    if (text[1] == 'D')
        flags &= ~SCNET_MODE_EXECUTE_REMOTE;
    else if (text[1] == 'E')
        flags |= SCNET_MODE_EXECUTE_REMOTE;
    return flags;
}

namespace {

const LCFileTableCell& Required(const LCFileTable& table, DWORD line, DWORD column)
{
    const LCFileTableCell* cell = table.FindHeaderCell(line, column);
    if (!cell)
        LCThrowBoundException();
    return *cell;
}

void ScanU32(const std::string& text, DWORD& out)
{
    unsigned value = 0;
    // Text that does not scan as a number leaves the earlier value in place.
    if (std::sscanf(text.c_str(), "%u", &value) == 1)
        out = value;
}

}  // namespace

void LoadNetworkSettings(const LCFileTable& table, SCNetSettings& settings)
{
    // Header cells exist only on the text's lines, whatever header count the table announces.
    const DWORD lines = std::min(table.GetHeaderLineCount(), table.GetText().GetCount());
    if (lines < 4)
        return;
    DWORD start = 0;
    for (DWORD line = 4; line <= lines && start == 0; ++line)
        if (const LCFileTableCell* c = table.FindHeaderCell(line, 1); c && c->GetText() == kNetIdentityHeader)
            start = line;
    if (start == 0)
        return;
    // Each further line overwrites the name, priority and modes of the one before; the first empty
    // name ends the block.
    for (DWORD line = start + 1; line <= lines; ++line) {
        const LCFileTableCell* name = table.FindHeaderCell(line, 1);
        if (!name || name->GetText().empty())
            break;
        // All four cells are fetched before anything is stored, so a throw leaves this line
        // unused, though values from earlier lines stay.
        const LCFileTableCell& priority = Required(table, line, 2);
        const LCFileTableCell& reserved = Required(table, line, 3);
        const LCFileTableCell& hold = Required(table, line, 4);
        const LCFileTableCell& modes = Required(table, line, 5);
        settings.own.Set(name->GetText().c_str(), priority.GetText().c_str());
        ScanU32(reserved.GetText(), settings.reserved);
        ScanU32(hold.GetText(), settings.refusalHold);
        settings.modeFlags = ParseModeLetters(modes.GetText().c_str());
    }
}
