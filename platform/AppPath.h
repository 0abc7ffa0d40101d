// The program's own location (the module path). Inside the system paths use backslashes; the file
// layer turns them into '/' at the file-system call (PlatformNativePath).
#pragma once

#include <string>

// The full path of the running executable as the system gives it ("/opt/vesk/Bin/vesksys"); false
// when it cannot be determined.
bool AppGetModulePath(std::string& path);

// The executable's folder in the backslash form, cut after its last backslash ("\opt\vesk\Bin\");
// emptied when the module path holds no separator. False (and emptied) when there is no module path.
bool AppGetModuleFolder(std::string& folder);

// Tests: a module path to use in place of the system's. A null pointer restores the system's; an
// empty text makes the module path unavailable.
void AppSetModulePathOverride(const char* path);
