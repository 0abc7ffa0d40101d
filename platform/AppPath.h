// The program's own location (the module path) and the form paths take at a file-system call.
// Inside the system paths use backslashes; the file-system calls get them with '/'.
#pragma once

#include <string>
#include <string_view>

// The full path of the running executable as the system gives it ("/opt/vesk/Bin/vesksys"); false
// when it cannot be determined.
bool AppGetModulePath(std::string& path);

// The executable's folder in the backslash form, cut after its last backslash ("\opt\vesk\Bin\");
// emptied when the module path holds no separator. False (and emptied) when there is no module path.
bool AppGetModuleFolder(std::string& folder);

// Tests: a module path to use in place of the system's. A null pointer restores the system's; an
// empty text makes the module path unavailable.
void AppSetModulePathOverride(const char* path);

// A path in the form the file-system calls take: every backslash becomes '/'.
std::string AppPathToSystem(std::string_view path);
