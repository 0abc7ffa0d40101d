/*
 * Turns a component description into a folder path or registry key, and moves a memory block or a
 * packed table between memory and that place, optionally through a compressor. The table
 * operations pack into a block and hand it to the memory operations, which resolve the location,
 * build the full name and then go to a file or a binary registry value. Saving also creates the
 * missing folders or keys and records them for the component. The public operations share
 * m_dwLastError and m_strLastError: the code is reset at the start of an operation, but the text
 * is not cleared on success, so it means something only after a failure. Outer operations append "
 * > name" to an inner failure's text, which then reads as a call chain.
 */
#include "foundation/LCAppData.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/LCCompressor.h"
#include "foundation/LCErrMsg.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCFileName.h"
#include "foundation/LCMem.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCPackerMem.h"
#include "foundation/LCRegistry.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/SysInfo.h"

namespace {

// Gives one spelling to a path from the caller. Slashes are converted first so that a closing "/"
// is also seen as a backslash and dropped: "a/b/" becomes "a\b\" and then "a\b" before Normalize
// runs. Only one closing backslash is removed here.
std::string PreparePath(const std::string& in)
{
    std::string path(in);
    LCFileName::ToBackslashes(path);
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    LCFileName::Normalize(path);
    return path;
}

bool IsNullGuid(const GUID& g) { return IsEqualGUID(g, GUID_NULL); }

}  // namespace

LCAppData::LCAppData() = default;

std::string LCAppData::SysMessage(DWORD code)
{
    std::string out;
    LCErrMsg(code).Format(nullptr, out);
    return out;
}

// Puts the exception's own text on a new line below the description; a null exception or an empty
// text leaves the description alone. The exception is not deleted here, so the handler that caught
// it still has to call Delete after taking the text.
std::string LCAppData::ExceptionText(const char* description, CException* e)
{
    std::string text(description);
    const std::string own = e ? e->GetErrorText() : std::string();
    if (!own.empty())
        text += "\n" + own;
    return text;
}

// Builds the common message for a component failure. It changes no state: the caller assigns the
// result to m_strLastError and sets the code itself.
std::string LCAppData::ComponentText(const char* operation, const LCAppDataCom& com, const std::string& location,
                                     const std::string& description) const
{
    return StrFormat("%s:\n\tИмя компонента: \"%s\"\n\tРасширение имени: \"%s\"\n\tМестоположение: \"%s\"\n\t"
                     "Описание ошибки: %s",
                     operation, com.m_strName.c_str(), com.m_strExt.c_str(), ShownLocation(com, location).c_str(),
                     description.c_str());
}

std::string LCAppData::ShownLocation(const LCAppDataCom& com, const std::string& location)
{
    // A registry key keeps its backslashes; a folder is shown as the system writes paths.
    return com.IsRegistryMode() ? location : LCFileName::ForDisplay(location);
}

// Succeeds only when at least one of the three names is set, otherwise the result would be the
// bare system folder shared by all programs. The names follow the folder in a fixed order:
// organization, product, application.
bool LCAppData::GetAppSpecialFolderPath(int csidl, std::string& path)
{
    m_dwLastError = 0;
    path.clear();
    if (m_strOrganization.empty() && m_strProduct.empty() && m_strApplication.empty()) {
        m_strLastError = "LCAppData::GetAppSpecialFolderPath():\n\nНе задано ни одно из названий: организации, "
                         "продукта или приложения.";
        return false;
    }
    // The shell function writes up to MAX_PATH characters and takes no buffer length, so the
    // buffer must have that size. The last argument FALSE means that a missing system folder is
    // not created.
    char buf[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, buf, csidl, FALSE)) {
        m_dwLastError = GetLastError();
        m_strLastError =
            "LCAppData::GetAppSpecialFolderPath():\n\nОшибка завершения функции SHGetSpecialFolderPath() из ShFolder.dll.";
        return false;
    }
    path = buf;
    LCFileName::AppendPath(path, m_strOrganization);
    LCFileName::AppendPath(path, m_strProduct);
    LCFileName::AppendPath(path, m_strApplication);
    return true;
}

bool LCAppData::GetExePath(const std::string& relative, std::string& path)
{
    m_dwLastError = 0;
    path.clear();
    std::string folder;
    if (!LGFGetAppPath(folder)) {
        m_strLastError = "LCAppData::GetExePath():\n\nОшибка завершения функции LGFGetAppPath().";
        return false;
    }
    path = folder;
    LCFileName::AppendPath(path, relative);
    return true;
}

// Maps the save mode to a base path, appends the component's relative part and closes the result
// with a backslash. Nothing is created or checked for existence, so loading can use it without
// side effects. On every failure the location comes back empty, and callers tell "nothing to save"
// from a real error by looking at the mode itself.
bool LCAppData::GetComponentLocation(const LCAppDataCom& com, std::string& location)
{
    m_dwLastError = 0;
    location.clear();
    // The description may be a reference to m_strLastError itself, when an inner call has just
    // failed. This works because StrFormat builds the whole new string before the assignment
    // replaces the old one. The system code set by the inner call is left as it is.
    auto fail = [&](const std::string& description) {
        m_strLastError = StrFormat("%s:\n\tИмя компонента:\t\"%s\"\n\tОписание ошибки: %s",
                                   "LCAppData::GetComponentLocation()", com.m_strName.c_str(), description.c_str());
        location.clear();
        return false;
    };
    std::string path;
    switch (com.m_dwSaveMode) {
    case LCAPPDATA_MODE_NONE:
        return fail("Компонент не нуждается в сохранении.");
    case LCAPPDATA_MODE_USER_FOLDER:
    case LCAPPDATA_MODE_COMMON_FOLDER:
        if (!GetAppSpecialFolderPath(
                com.m_dwSaveMode == LCAPPDATA_MODE_USER_FOLDER ? CSIDL_APPDATA : CSIDL_COMMON_APPDATA, path))
            return fail(m_strLastError);
        break;
    case LCAPPDATA_MODE_USER_KEY:
    case LCAPPDATA_MODE_MACHINE_KEY:
        // Registry locations are kept as text beginning with the long root name, so they pass
        // through the same path functions as folders. They are split into a root handle and a sub
        // key only just before the registry is accessed.
        path = com.m_dwSaveMode == LCAPPDATA_MODE_USER_KEY ? "HKEY_CURRENT_USER\\Software"
                                                          : "HKEY_LOCAL_MACHINE\\Software";
        LCFileName::AppendPath(path, m_strOrganization);
        LCFileName::AppendPath(path, m_strProduct);
        LCFileName::AppendPath(path, m_strApplication);
        break;
    case LCAPPDATA_MODE_EXE_FOLDER:
        if (!GetExePath(com.m_strAppFolderPrefix, path))
            return fail(m_strLastError);
        break;
    case LCAPPDATA_MODE_GIVEN_FOLDER:
        path = com.m_strFolder;
        break;
    case LCAPPDATA_MODE_GIVEN_KEY:
        path = com.m_strRegKey;
        break;
    default:
        return fail("Для компонента выбран недопустимый режим сохранения.");
    }
    LCFileName::AppendPath(path, com.m_strRelativeSubPath);
    // An empty path must stay empty here: adding a backslash would turn it into "\" and the check
    // below would accept it as a location.
    if (!path.empty()) {
        LCFileName::AddBackslash(path);
        LCFileName::Normalize(path);
    }
    if (path.empty())
        return fail("Недопустимое местоположение компонента.");
    location = path;
    return true;
}

// Joins location and name without adding a separator, so the location must already end with a
// backslash, as GetComponentLocation leaves it. Only files get an extension: "C:\D\" with name "N"
// and extension "dat" gives "C:\D\N.dat", while a registry value stays plain "N".
bool LCAppData::GetFullName(const LCAppDataCom& com, const std::string& location, std::string& fullName)
{
    fullName.clear();
    if (location.empty() || com.m_strName.empty())
        return false;
    fullName = location + com.m_strName;
    if (com.IsFileMode())
        fullName += "." + com.m_strExt;
    return true;
}

// Splits "root\sub key" into the handle of the root and the rest. The sub key is empty when only
// the root is named. The output parameters are reset first, so an unknown or missing root leaves
// the invalid root value, and the message shows both the given and the normalized name.
bool LCAppData::GetRegistryLocationParamsFromFullKeyName(const std::string& fullName, HKEY& root, std::string& subKey)
{
    m_dwLastError = 0;
    root = LCRegistryKey::InvalidRootKey();
    subKey.clear();
    const std::string normal = PreparePath(fullName);
    size_t start = 0, length = 0;
    std::string rootName;
    const char* description = nullptr;
    if (!LCFileName::GetLevel(normal, 0, start, length, rootName) || rootName.empty()) {
        description = "Имя корневого ключа реестра не указано.";
    } else {
        // The text from start + length on is taken as the sub key, so the length of level 0 has to
        // cover the separator behind the root name.
        subKey = normal.substr(start + length);
        if (!subKey.empty() && subKey.back() == '\\')
            subKey.pop_back();
        root = LCRegistryKey::GetRootKeyByName(rootName.c_str());
        if (root == LCRegistryKey::InvalidRootKey())
            description = "Недопустимое имя корневого ключа реестра.";
    }
    if (!description)
        return true;
    m_strLastError = StrFormat(
        "%s:\n\tПолное имя ключа:\t\t\"%s\"\n\tОптимизированное имя ключа:\t\"%s\"\n\tИмя корневого ключа:\t\t\"%s\"\n\t"
        "Имя подраздела:\t\t\t\"%s\"\n\tОписание ошибки:\t\t\t%s",
        "LCAppData::GetRegistryLocationParamsFromFullKeyName()", fullName.c_str(), normal.c_str(), rootName.c_str(),
        subKey.c_str(), description);
    return false;
}

// Works like the split of a key name, but the last level is the value name and only the levels
// between it and the root form the sub key.
bool LCAppData::GetRegistryLocationParamsFromFullParName(const std::string& fullName, HKEY& root,
                                                         std::string& subKey, std::string& valueName)
{
    m_dwLastError = 0;
    root = LCRegistryKey::InvalidRootKey();
    subKey.clear();
    valueName.clear();
    const std::string normal = PreparePath(fullName);
    size_t start = 0, length = 0;
    std::string rootName;
    const char* description = nullptr;
    if (!LCFileName::GetLevel(normal, 0, start, length, rootName) || rootName.empty()) {
        description = "Имя корневого ключа реестра не указано.";
    } else {
        const size_t nameAt = LCFileName::GetFileName(normal);
        valueName = normal.substr(nameAt);
        const size_t dot = valueName.find_last_of('.');
        if (dot != std::string::npos)
            valueName.resize(dot);
        // For "HKEY_CURRENT_USER\Software\A\Val" the sub key begins at 18, behind the root and its
        // separator, and the value name at 29. The 11 characters between them are "Software\A\",
        // and dropping the closing backslash gives "Software\A". When nothing lies between root
        // and name, the comparison keeps the unsigned subtraction from wrapping and the sub key is
        // empty.
        const size_t subAt = start + length;
        subKey = nameAt > subAt ? normal.substr(subAt, nameAt - subAt) : std::string();
        if (!subKey.empty() && subKey.back() == '\\')
            subKey.pop_back();
        root = LCRegistryKey::GetRootKeyByName(rootName.c_str());
        if (root == LCRegistryKey::InvalidRootKey())
            description = "Недопустимое имя корневого ключа реестра.";
    }
    if (!description)
        return true;
    m_strLastError = StrFormat(
        "%s:\n\tПолное имя параметра:\t\t\"%s\"\n\tОптимизированное имя параметра:\t\"%s\"\n\tИмя корневого ключа:\t\t"
        "\"%s\"\n\tИмя подраздела:\t\t\t\"%s\"\n\tИмя параметра:\t\t\t\"%s\"\n\tОписание ошибки:\t\t\t%s",
        "LCAppData::GetRegistryLocationParamsFromFullParName()", fullName.c_str(), normal.c_str(), rootName.c_str(),
        subKey.c_str(), valueName.c_str(), description);
    return false;
}

// Fails in two ways that the caller tells apart by m_dwLastError: a name that cannot be split
// leaves 0 and a full description, while a failed registry call leaves its system code and no new
// text.
bool LCAppData::MakeRegistryLocationFromFullKeyName(const std::string& fullName, LCASTR& created)
{
    HKEY root;
    std::string subKey;
    if (!GetRegistryLocationParamsFromFullKeyName(fullName, root, subKey))
        return false;
    // The keys that do not exist yet, deepest first, up to the first one that exists.
    std::vector<std::string> missing;
    // The check has to run before the key is created, because afterwards every level exists and
    // the new ones could not be told from the old. With only "Software" present, "Software\A\B"
    // records "Software\A\B" and then "Software\A", and stops at "Software". Each pass cuts one
    // level, so the loop ends at the latest with an empty string.
    std::string probe = subKey;
    while (!probe.empty()) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(root, probe.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
            RegCloseKey(h);
            break;
        }
        missing.push_back(std::string(LCRegistryKey::GetRootKeyName(root)) + "\\" + probe);
        const size_t sep = probe.find_last_of('\\');
        probe = sep == std::string::npos ? std::string() : probe.substr(0, sep);
    }
    // One call is enough for the whole chain, since RegCreateKeyEx also creates the missing levels
    // above the key. An existing key is simply opened.
    HKEY h = nullptr;
    const LONG rc =
        RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    // Registry functions return their error instead of setting the thread's last error. It is
    // stored there as well because MakeComponentLocation reads GetLastError for folders and keys
    // alike.
    SetLastError(static_cast<DWORD>(rc));
    m_dwLastError = static_cast<DWORD>(rc);
    if (rc != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    // The list is filled only after the creation succeeded, so a failed call leaves the caller's
    // array unchanged. Inserting at the index equal to the count appends.
    for (const auto& key : missing)
        created.InsStr(created.GetCount(), key.c_str(), 1);
    return true;
}

// Resolves the location, creates what is missing and passes the newly created folders or keys on
// to the component's record. When everything exists already, the list stays empty and the record
// is not touched, so repeated calls for the same component do no harm.
bool LCAppData::MakeComponentLocation(const LCAppDataCom& com, std::string& location)
{
    if (!GetComponentLocation(com, location)) {
        m_strLastError += " > LCAppData::MakeComponentLocation()";
        return false;
    }
    LCASTR created;
    bool ok = true;
    if (com.IsFileMode()) {
        if (!LCFileName::IsFolder(location)) {
            // CreateFolderChain reports the levels it handled as a half-open range: first = 2 and
            // next = 4 stand for levels 2 and 3. Equal values mean that there is nothing to
            // record.
            DWORD first = 0, next = 0;
            ok = LCFileName::CreateFolderChain(location, first, next);
            // The code is taken at once and put back after the loop, because the path and array
            // calls between may change the thread's last error, which the failure branch below
            // reads.
            const DWORD code = GetLastError();
            for (DWORD level = first; level < next; ++level) {
                std::string folder;
                if (LCFileName::GetLeftLevels(folder, location, level)) {
                    // Drops the closing character of the path prefix, so the folder is recorded
                    // without a backslash at its end, like the registry keys.
                    folder.pop_back();
                    created.InsStr(created.GetCount(), folder.c_str(), 1);
                }
            }
            SetLastError(code);
        }
    } else {
        ok = MakeRegistryLocationFromFullKeyName(location, created);
        // A zero code means the key name could not be split and m_strLastError already describes
        // that, so only the call chain is extended. With a system code there is no text yet and
        // the branch below composes it.
        if (!ok && m_dwLastError == 0) {
            m_strLastError += " > LCAppData::MakeComponentLocation()";
            return false;
        }
    }
    if (!ok) {
        m_dwLastError = GetLastError();
        m_strLastError = StrFormat("%s:\n\tИмя компонента:\t\"%s\"\n\tМестоположение:\t\"%s\"\n\tОписание ошибки: %s",
                                   "LCAppData::MakeComponentLocation()", com.m_strName.c_str(),
                                   ShownLocation(com, location).c_str(),
                                   "Ошибка создания пути к местоположению компонента.") +
                         "\n" + SysMessage(m_dwLastError);
        return false;
    }
    MergeCreatedLocations(com, created);
    return true;
}

// Sets code and text together and always returns false, so that a step can fail with one return
// statement. The code is a parameter because the thread's last error may have changed by the time
// the text is built; 0 marks a failure without a system error. The step text is joined on, not
// used as a format, so a percent sign in it is harmless.
bool LCAppData::FileFailure(const char* operation, const std::string& path, const std::string& stepText, DWORD code)
{
    m_dwLastError = code;
    m_strLastError = StrFormat("%s:", operation) + "\n\n" + stepText + StrFormat("\n\nИмя файла:\n\t\"%s\"", LCFileName::ForDisplay(path).c_str());
    return false;
}

// Reads the whole file into the block. The block is emptied at the start, and the failures from
// opening to closing that go through sysFail empty it again, so partly read content is not left
// for the caller.
bool LCAppData::LoadMemFromFile(const std::string& pathIn, LCMem& block)
{
    static const char* const op = "LCAppData::LoadMemFromFile()";
    m_dwLastError = 0;
    const std::string path = PreparePath(pathIn);
    block.SetSize(0);
    auto sysFail = [&](const char* fmt) {
        // The error code must be read before the block is resized, since that may call the system
        // and replace it.
        const DWORD code = GetLastError();
        block.SetSize(0);
        return FileFailure(op, path, StrFormat(fmt, SysMessage(code).c_str()), code);
    };
    LCFileIOWin file(path, LCFILEIO_READ);
    if (!file.Open())
        return sysFail("Ошибка при открытии файла.\n\n%s");
    UINT64 size = 0;
    if (!file.GetSize(size))
        return sysFail("Ошибка при получении размера файла.\n\n%s");
    // The comparison is made in 64 bits, before the size is narrowed to a DWORD. Without it a file
    // of 5000000000 bytes would become 705032704 after the cast and only its beginning would be
    // read.
    if (size > LCAPPDATA_MAX_FILE) {
        return FileFailure(op, path,
                           StrFormat("Размер файла больше максимально допустимого.\n\tРазмер файла:\t\t%" PRIu64
                                     "\n\tМаксимальный размер:\t%" PRIu64,
                                     uint64_t{size}, uint64_t{LCAPPDATA_MAX_FILE}),
                           0);
    }
    const DWORD n = static_cast<DWORD>(size);
    // Running out of memory can show as a false result or as an exception. Both end in the same
    // failure with ERROR_NOT_ENOUGH_MEMORY, so this method does not pass the exception on to its
    // caller.
    bool sized = false;
    try {
        sized = block.SetSize(n);
    } catch (CException* e) {
        e->Delete();
    }
    if (!sized)
        return FileFailure(op, path, StrFormat("Ошибка при выделении блока памяти.\n\tТребуемый размер блока:\t%u", n),
                           ERROR_NOT_ENOUGH_MEMORY);
    if (!file.SetPosition(0))
        return sysFail("Ошибка при установке указателя позиции в начало файла.\n\n%s");
    DWORD done = 0;
    if (!file.Read(block.GetBuffer(), n, done))
        return sysFail("Ошибка при чтении файла.\n\n%s");
    // A short read is not an error for the system, so it has to be found by comparing the counts.
    // It is reported with code 0, which LoadMemCompress does not take for "not found".
    if (done != n) {
        block.SetSize(0);
        return FileFailure(op, path,
                           StrFormat("Количество прочитанных байт не равно количеству байт, которое требовалось "
                                     "прочитать.\n\tПрочитано байт:\t\t\t%u\n\tТребовалось прочитать:\t\t%u",
                                     done, n),
                           0);
    }
    if (!file.Close())
        return sysFail("Ошибка при закрытии файла.\n\n%s");
    return true;
}

bool LCAppData::SaveMemToFile(const std::string& pathIn, const LCMem& block)
{
    static const char* const op = "LCAppData::SaveMemToFile()";
    m_dwLastError = 0;
    const std::string path = PreparePath(pathIn);
    const DWORD n = block.GetSize();
    if (n > LCAPPDATA_MAX_FILE) {
        return FileFailure(op, path,
                           StrFormat("Размер сохраняемых данных больше максимально допустимого.\n\tРазмер данных:\t\t%"
                                     PRIu64 "\n\tМаксимальный размер:\t%" PRIu64,
                                     uint64_t{n}, uint64_t{LCAPPDATA_MAX_FILE}),
                           0);
    }
    // The file object writes a new version beside the old file and puts it in place only on Close;
    // every failure before that discards it and leaves the old file whole.
    LCFileIOWin file(path, LCFILEIO_WRITE | LCFILEIO_OPENALWAYS);
    // The code is saved before Discard, which works on the file and may change the thread's last
    // error.
    auto sysFail = [&](const char* fmt) {
        const DWORD code = GetLastError();
        file.Discard();
        return FileFailure(op, path, StrFormat(fmt, SysMessage(code).c_str()), code);
    };
    if (!file.Open())
        return sysFail("Ошибка при открытии файла.\n\n%s");
    // The size is set before any data is written, so a lack of disk space can show up here, ahead
    // of the write.
    if (!file.SetSize(n))
        return sysFail("Ошибка при изменении размера файла.\n\n%s");
    if (!file.SetPosition(0))
        return sysFail("Ошибка при установке указателя позиции в начало файла.\n\n%s");
    DWORD done = 0;
    if (!file.Write(block.GetBuffer(), n, done))
        return sysFail("Ошибка при записи файла.\n\n%s");
    if (done != n) {
        file.Discard();
        return FileFailure(op, path,
                           StrFormat("Количество записанных байт не равно количеству байт, которое требовалось "
                                     "записать.\n\tЗаписано байт:\t\t\t%u\n\tТребовалось записать:\t\t%u",
                                     done, n),
                           0);
    }
    // Close can fail like any other step, and the save counts as done only after it: this is where
    // the new version takes the place of the old file.
    if (!file.Close())
        return sysFail("Ошибка при закрытии файла.\n\n%s");
    return true;
}

// Gets the stored bytes, recognizes a compressor by the first 16 of them, checks the identity
// against the one demanded and leaves the unpacked content in the block. Exceptions of the
// foundation classes are turned into a result code and text here.
int LCAppData::LoadMemCompress(const GUID& expected, GUID* found, LCMem& block, const LCAppDataCom& com)
{
    static const char* const op = "LCAppData::LoadMemCompress()";
    m_dwLastError = 0;
    std::string location, fullName;
    if (!GetComponentLocation(com, location)) {
        m_strLastError += " > LCAppData::LoadMemCompress()";
        // A component whose mode is "none" has no stored form, so it is reported as not found and
        // not as an error. Callers can then go on with defaults.
        return com.m_dwSaveMode == LCAPPDATA_MODE_NONE ? LCAPPDATA_NOT_FOUND : LCAPPDATA_ERROR;
    }
    if (!GetFullName(com, location, fullName)) {
        m_strLastError = ComponentText(op, com, location, "Недопустимое полное имя компонента.");
        return LCAPPDATA_ERROR;
    }
    try {
        if (com.IsRegistryMode()) {
            HKEY root;
            std::string subKey, valueName;
            if (!GetRegistryLocationParamsFromFullParName(fullName, root, subKey, valueName)) {
                m_strLastError += " > LCAppData::LoadMemCompress()";
                return LCAPPDATA_ERROR;
            }
            LCRegistryBINARY value(subKey.c_str(), valueName.c_str(), root);
            if (!value.Read()) {
                m_dwLastError = GetLastError();
                m_strLastError =
                    ComponentText(op, com, location, "Ошибка загрузки компонента.\n" + SysMessage(m_dwLastError));
                return m_dwLastError == ERROR_FILE_NOT_FOUND ? LCAPPDATA_NOT_FOUND : LCAPPDATA_ERROR;
            }
            // An empty value is accepted whatever its validity says and gives an empty block; only
            // a value that holds data must be valid.
            if (value.GetData().GetSize() != 0 && !value.IsValid()) {
                m_strLastError = ComponentText(op, com, location, "Ошибка загрузки компонента.");
                return LCAPPDATA_ERROR;
            }
            const DWORD size = value.GetData().GetSize();
            if (!block.SetSize(size))
                LCThrowUserException();
            if (size)
                std::memcpy(block.GetBuffer(), value.GetData().GetBuffer(), size);
        } else {
            if (!LoadMemFromFile(fullName, block)) {
                m_strLastError += " > LCAppData::LoadMemCompress()";
                // Loading creates no folders, so on a first run either the file or its folder may
                // be missing. Both codes mean that nothing has been saved yet.
                return (m_dwLastError == ERROR_FILE_NOT_FOUND || m_dwLastError == ERROR_PATH_NOT_FOUND)
                           ? LCAPPDATA_NOT_FOUND
                           : LCAPPDATA_ERROR;
            }
        }

        GUID id = GUID_NULL;
        std::unique_ptr<LCCompressor> compressor;
        // The identity needs 16 bytes, so a shorter block is raw data and its bytes are not looked
        // at. Longer data that matches no known compressor is raw too, and id stays null. A block
        // of 10 bytes therefore passes when raw data is allowed and fails when a compressor is
        // demanded.
        if (block.GetSize() >= 16) {
            const GUID head = GuidFromBytes(block.GetBuffer());
            compressor.reset(LCCompressor::CreateByClassID(head));
            if (compressor)
                id = head;
        }
        // The check is skipped in one case only: a null expected identity with found given. A null
        // identity without found compares null with id, so compressed data is refused; any other
        // identity refuses raw data and data of another compressor.
        if ((!IsNullGuid(expected) || !found) && !IsEqualGUID(id, expected))
            LCThrowUserException();
        if (compressor) {
            // Decompress reads from the block, so the result goes to a separate block first and is
            // copied back only when complete. The compressor gets the data together with its
            // leading 16 bytes.
            LCMemBlock unpacked(FALSE, TRUE);
            compressor->Decompress(unpacked, block.GetBuffer(), block.GetSize());
            const DWORD size = unpacked.GetSize();
            if (!block.SetSize(size))
                LCThrowUserException();
            if (size)
                std::memcpy(block.GetBuffer(), unpacked.GetBuffer(), size);
        }
        // Written only after unpacking has succeeded, so on failure the caller's identity keeps
        // its former value.
        if (found)
            *found = id;
        return LCAPPDATA_OK;
    } catch (CException* e) {
        if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
            m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
        m_strLastError = ComponentText(op, com, location, ExceptionText("Ошибка загрузки компонента.", e));
        e->Delete();
    }
    // Reached only after an exception: the block may hold packed or half-copied bytes, and the
    // caller must not take them for content.
    block.SetSize(0);
    return LCAPPDATA_ERROR;
}

// Creates the location, compresses into a temporary block when an identity is given, and only then
// writes. A compressor that is unknown or fails therefore leaves the stored component untouched.
int LCAppData::SaveMemCompress(const GUID& id, const LCMem& block, const LCAppDataCom& com)
{
    static const char* const op = "LCAppData::SaveMemCompress()";
    m_dwLastError = 0;
    std::string location, fullName;
    if (!MakeComponentLocation(com, location)) {
        m_strLastError += " > LCAppData::SaveMemCompress()";
        return com.m_dwSaveMode == LCAPPDATA_MODE_NONE ? LCAPPDATA_NOT_FOUND : LCAPPDATA_ERROR;
    }
    if (!GetFullName(com, location, fullName)) {
        m_strLastError = ComponentText(op, com, location, "Недопустимое полное имя компонента.");
        return LCAPPDATA_ERROR;
    }
    try {
        // data points at the caller's block or at the packed copy, so one write path serves both.
        // The packed block is declared outside the branch because it must live until the write is
        // done.
        const LCMem* data = &block;
        LCMemBlock packed(FALSE, TRUE);
        if (!IsNullGuid(id)) {
            std::unique_ptr<LCCompressor> compressor(LCCompressor::CreateByClassID(id));
            if (!compressor)
                LCThrowUserException();
            // No identity is added here, so the compressor has to put its own 16 bytes in front:
            // LoadMemCompress finds the right compressor by them.
            compressor->Compress(packed, block.GetBuffer(), block.GetSize());
            data = &packed;
        }
        if (com.IsRegistryMode()) {
            HKEY root;
            std::string subKey, valueName;
            if (!GetRegistryLocationParamsFromFullParName(fullName, root, subKey, valueName)) {
                m_strLastError += " > LCAppData::SaveMemCompress()";
                return LCAPPDATA_ERROR;
            }
            LCRegistryBINARY value(subKey.c_str(), valueName.c_str(), root);
            if (!value.SetData(data->GetBuffer(), data->GetSize()) || !value.Write()) {
                m_dwLastError = GetLastError();
                m_strLastError =
                    ComponentText(op, com, location, "Ошибка сохранения компонента.\n" + SysMessage(m_dwLastError));
                return LCAPPDATA_ERROR;
            }
        } else if (!SaveMemToFile(fullName, *data)) {
            m_strLastError += " > LCAppData::SaveMemCompress()";
            return LCAPPDATA_ERROR;
        }
        return LCAPPDATA_OK;
    } catch (CException* e) {
        if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
            m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
        m_strLastError = ComponentText(op, com, location, ExceptionText("Ошибка сохранения компонента.", e));
        e->Delete();
    }
    return LCAPPDATA_ERROR;
}

// Does nothing when no folder or key was created or when the component is not in the table of
// components, so a component that is not registered can still be saved.
void LCAppData::MergeCreatedLocations(const LCAppDataCom& com, const LCASTR& created)
{
    if (created.GetCount() && m_components.GetComponentIndex(com) != LCDB_NOT_FOUND)
        m_components.WriteComponentCreatedLocations(created, com);
}

// Loads the packed form through LoadMemCompress and lets the table unpack itself from it. The
// location is resolved here as well because the messages for a failed unpacking show it.
int LCAppData::LoadDBTableCompress(LCDBTable& table, const LCAppDataCom& com, const GUID& expected, GUID* found)
{
    static const char* const op = "LCAppData::LoadDBTableCompress()";
    m_dwLastError = 0;
    std::string location;
    if (!GetComponentLocation(com, location)) {
        m_strLastError += " > LCAppData::LoadDBTableCompress()";
        return com.m_dwSaveMode == LCAPPDATA_MODE_NONE ? LCAPPDATA_NOT_FOUND : LCAPPDATA_ERROR;
    }
    LCMemBlock block(FALSE, TRUE);
    const int rc = LoadMemCompress(expected, found, block, com);
    if (rc != LCAPPDATA_OK) {
        m_strLastError += " > LCAppData::LoadDBTableCompress()";
        return rc;
    }
    // Any failure of the foundation while unpacking (not only the packer's) is a damaged component.
    try {
        LCPackerMem packer(&block);
        table.PackLoad(packer);
        // Complete stays inside the try block so that a failure at the end of the packed data
        // counts as a failed load too.
        packer.Complete();
        return LCAPPDATA_OK;
    } catch (LCPackerException* e) {
        m_dwLastError = e->m_dwSysCode;
        m_strLastError = ComponentText(op, com, location, ExceptionText("Ошибка загрузки компонента.", e));
        e->Delete();
    } catch (CException* e) {
        if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
            m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
        m_strLastError = ComponentText(op, com, location, ExceptionText("Ошибка загрузки компонента.", e));
        e->Delete();
    }
    return LCAPPDATA_ERROR;
}

// The location is created before the table is packed, so an unusable place is reported without
// that work. SaveMemCompress asks for it again, finds it present and so records nothing a second
// time.
int LCAppData::SaveDBTableCompress(LCDBTable& table, const LCAppDataCom& com, const GUID& id)
{
    static const char* const op = "LCAppData::SaveDBTableCompress()";
    m_dwLastError = 0;
    std::string location;
    if (!MakeComponentLocation(com, location)) {
        m_strLastError += " > LCAppData::SaveDBTableCompress()";
        return com.m_dwSaveMode == LCAPPDATA_MODE_NONE ? LCAPPDATA_NOT_FOUND : LCAPPDATA_ERROR;
    }
    // The whole table is packed in memory before anything is stored, so a packer failure returns
    // while the old component is still in place.
    LCMemBlock block(FALSE, TRUE);
    try {
        LCPackerMem packer(&block);
        table.PackSave(packer);
        packer.Complete();
    } catch (LCPackerException* e) {
        m_dwLastError = e->m_dwSysCode;
        m_strLastError = ComponentText(op, com, location, ExceptionText("Ошибка сохранения компонента.", e));
        e->Delete();
        return LCAPPDATA_ERROR;
    }
    const int rc = SaveMemCompress(id, block, com);
    if (rc != LCAPPDATA_OK)
        m_strLastError += " > LCAppData::SaveDBTableCompress()";
    return rc;
}
