// Why a file of the installation could not be read, as the boxes and the archive tell it: a folder
// in the file's place as a folder, else the system's code and text.
#pragma once

#include <string>

namespace LCFileCause {

inline constexpr const char* kFolder = "это папка, а не файл";

// Whether a folder stands in the path's place.
bool IsFolder(const std::string& path);
// "ошибка N (text)".
std::string System(unsigned long code);
// "это папка, а не файл" for a folder in the path's place, else System(code).
std::string Of(const std::string& path, unsigned long code);
// "это папка, а не файл" for a folder in the path's place, else the reader's own cause.
std::string Or(const std::string& path, const std::string& cause);
// "\"<path>\": это папка, а не файл" (the path in the system's form) for a folder in the path's
// place, else empty.
std::string FolderLine(const std::string& path);

}  // namespace LCFileCause
