/*
 * Words the reason why a path could not be read as a file, putting the folder case before any
 * other cause. Of, Or and FolderLine all ask IsFolder when they are called, so they describe the
 * path as it is then, not as it was at the failure.
 */
#include "foundation/LCFileCause.h"

#include "foundation/LCFileName.h"
#include "platform/Format.h"
#include "platform/PlatformFile.h"
#include "platform/SysErrorText.h"

namespace LCFileCause {

bool IsFolder(const std::string& path)
{
    bool folder = false;
    return !path.empty() && PlatformPathExists(path, nullptr, &folder) && folder;
}

std::string System(unsigned long code)
{
    std::string text = SysErrorText(static_cast<DWORD>(code));
    // System texts tend to end in a full stop and a line break, which would otherwise land before
    // the closing bracket.
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return StrFormat("ошибка %lu (%s)", code, text.c_str());
}

std::string Of(const std::string& path, unsigned long code)
{
    return IsFolder(path) ? std::string(kFolder) : System(code);
}

std::string Or(const std::string& path, const std::string& cause)
{
    return IsFolder(path) ? std::string(kFolder) : cause;
}

std::string FolderLine(const std::string& path)
{
    if (!IsFolder(path))
        return {};
    return StrFormat("\"%s\": %s", LCFileName::ForDisplay(path).c_str(), kFolder);
}

}  // namespace LCFileCause
