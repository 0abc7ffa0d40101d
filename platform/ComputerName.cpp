/*
 * Asks the system for the host name, then shortens it: the domain part goes first, the length
 * limit applies to what remains.
 */
#include "platform/ComputerName.h"

#include <cerrno>
#include <unistd.h>

#include "platform/LastError.h"

BOOL GetComputerNameA(std::string& name)
{
    name.clear();
    // The last byte is never offered to gethostname, so a cut name still ends in a zero.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    name = host;
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    return TRUE;
}
