// Enabling of the shutdown privilege in the process token, before the computer is powered off.
#pragma once

#include "platform/WinTypes.h"

class LCARC {
public:
    // Opens the process token (adjust privileges and query), enables the privilege, closes the
    // token. Every failure shows a message box, keeps the system's last error and gives false.
    static bool EnableProcessTokenPrivilege(HANDLE process);
    // Enables "SeShutdownPrivilege" in the token; a privilege left unassigned is a failure.
    static bool EnableTokenPrivilege(HANDLE token);
};
