#include "bus/core/LCPTPIPDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bus/core/LCPTPIPBaudCode.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPPort.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCFileBuf.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStr.h"
#include "foundation/LCNameLimit.h"
#include "foundation/LCScan.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"
#include "platform/PlatformFile.h"
#include "platform/SysErrorText.h"

namespace {

constexpr UINT kWarnBox = MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING;
constexpr const char* kErrorCaption = "Сообщение об ошибке";

LCPTPIPDevices::ExitFn g_exit = nullptr;

// The system code of a file exception (the thread's last error when it carries none).
DWORD ErrorCode(CException* e)
{
    return static_cast<DWORD>(LCPTPIPLoadReport::FileErrorCode(e, GetLastError()));
}

void ShowFileError(const char* what, const std::string& path, DWORD code)
{
    const std::string shown = LCPTPIPLoadReport::Shown(LCFileName::ForDisplay(path));
    const std::string text = StrFormat("%s:\n\"%s\"\n\nОшибка: %u - %s", what, shown.c_str(), static_cast<unsigned>(code),
                                       SysErrorText(code).c_str());
    MessageBoxA(nullptr, text.c_str(), kErrorCaption, kWarnBox);
}

// A file of the installation that could not be read: into the open load report, else in a box.
void LoadProblem(const char* what, const std::string& path, DWORD code, const char* cause = nullptr)
{
    const std::string shown = LCPTPIPLoadReport::Shown(LCFileName::ForDisplay(path));
    const std::string text = StrFormat("%s:\n\"%s\"\n\nОшибка: %u - %s", what, shown.c_str(), static_cast<unsigned>(code),
                                       SysErrorText(code).c_str());
    LCPTPIPLoadReport::FileProblem(path, cause ? std::string(cause) : LCPTPIPLoadReport::FileCause(path, code), text);
}

using Scan = LCScan;

// A channel of each row, as a state list's cause tells it.
const char* const kKindOf[LCPTPIPDevice::RowCount] = {"канала устройства", "входа", "выхода"};

// The values of a device file as the loader reads them: the number (value 1) is written, not read;
// port "%u", serial "%x", address "%x" (written "%02Xh"), speed "%u" (38400 when it reads nothing,
// then `speedTaken` is set). Null when they read, else what does not. A value read only in part, or
// cut to its size, is taken as read and told in `notes`.
const char* DamagedValue(const LCFileStr& file, unsigned int& port, unsigned int& serial, unsigned int& address,
                         unsigned int& speed, bool& speedTaken, std::string& notes)
{
    if (!*file.GetStr(0) || !LCFileStr::IsText(file.GetStr(0)))
        return "название типа устройства не является текстом";
    // A value read only in part, or one past 32 bits, is named with what was taken.
    auto read = [&](DWORD value, int base, unsigned int& out, const char* what, bool feminine) {
        bool beyond = false;
        const Scan scan = LCScanValue(file.GetStr(value), base, false, out, &beyond);
        const std::string note = LCScanNote(what, LCPTPIPLoadReport::Shown(file.GetStr(value)), scan, beyond,
                                            base == 16 ? StrFormat("%08X", out) : StrFormat("%u", out), feminine);
        if (!note.empty())
            notes += (notes.empty() ? "" : "; ") + note;
        return scan;
    };
    if (read(2, 10, port, "номер порта", false) == Scan::None)
        return "номер порта не является числом";
    if (read(3, 16, serial, "серийный номер", false) == Scan::None)
        return "серийный номер не является шестнадцатеричным числом";
    // The address is a byte: more is cut to its low byte (a sign read keeps -128..-1 whole).
    bool beyond = false;
    const Scan addressRead = LCScanValue(file.GetStr(4), 16, true, address, &beyond);
    if (addressRead == Scan::None)
        return "адрес не является шестнадцатеричным числом";
    // Only a sign written keeps -128..-1 whole: FFFFFFFF is past a byte, not -1.
    const char* a = file.GetStr(4);
    while (*a == ' ' || *a == '\t')
        ++a;
    const int signedAddress = static_cast<int>(address);
    const bool cut = beyond || (address > 0xFF && (*a != '-' || signedAddress < -128));
    address &= 0xFFu;
    if (cut || addressRead == Scan::Partial)
        notes += StrFormat("%sадрес \"%s\" %s %02Xh", notes.empty() ? "" : "; ", LCPTPIPLoadReport::Shown(file.GetStr(4)).c_str(),
                           cut ? "больше FFh, принят" : "прочитан как", address);
    speed = 38400;
    speedTaken = false;
    if (read(5, 10, speed, "скорость", true) == Scan::None) {
        speed = 38400;
        speedTaken = true;
    }
    return nullptr;
}

// The largest file beside the type list that is read to find a type the list lacks.
constexpr uint64_t kTypeFileMax = 64 * 1024;

// Whether two type names are one as the equipment model keeps them (cut to LCNAME_MAX bytes).
bool SameTypeName(std::string_view a, std::string_view b)
{
    return a.substr(0, LCNAME_MAX) == b.substr(0, LCNAME_MAX);
}

// What a type file's name in the list tells of a type name: the model of each (its Latin letters
// and digits, in upper case: "QX72" of "QX72.ini" and of "Тесморин-М QX72") agrees when one ends the
// other; a name without them tells nothing.
enum class Tells { Nothing, Agrees, Disagrees };

Tells FileNameTells(const std::string& fileName, const std::string& typeName)
{
    const auto model = [](std::string_view text) {
        std::string m;
        for (const char c : text)
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                m += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return m;
    };
    const std::string_view stem = std::string_view(fileName).substr(0, fileName.find_last_of('.'));
    const std::string a = model(stem);
    const std::string b = model(typeName);
    if (a.empty() || b.empty())
        return Tells::Nothing;
    const std::string& longer = a.size() >= b.size() ? a : b;
    const std::string& shorter = a.size() >= b.size() ? b : a;
    return longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0 ? Tells::Agrees
                                                                                          : Tells::Disagrees;
}

bool OneByteApart(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += a[i] != b[i];
    return differ == 1;
}

// The device files by their names, the first few.
std::string DeviceFileNames(const std::vector<std::string>& paths)
{
    constexpr size_t kListed = 3;
    std::string names;
    for (size_t i = 0; i < paths.size() && i < kListed; ++i)
        names += (names.empty() ? "" : ", ") + LCPTPIPLoadReport::ShownName(paths[i].substr(LCFileName::GetFileName(paths[i])));
    if (paths.size() > kListed)
        names += StrFormat(" и ещё %u", static_cast<unsigned>(paths.size() - kListed));
    return names;
}

// A channel file named twice in a type file: two channels of one name, of which segments find the
// first only. Empty when every name is listed once.
std::string DoubledChanelFile(const LCFileStr& file, ULONGLONG names)
{
    std::unordered_map<std::string, DWORD> first;  // name, its line (from 1)
    for (DWORD l = 4; l < file.GetCount() && l < 4 + names; ++l) {
        if (!*file.GetStr(l))
            continue;
        const auto [at, added] = first.emplace(file.GetStr(l), l + 1);
        if (!added)
            return StrFormat("файл повреждён: строка %u повторяет файл канала \"%s\" строки %u, второй из этих каналов "
                             "не виден участкам",
                             static_cast<unsigned>(l + 1), LCPTPIPLoadReport::ShownName(file.GetStr(l)).c_str(),
                             static_cast<unsigned>(at->second));
    }
    return {};
}

DWORD ScanCount(const LCFileStr& file, DWORD line)
{
    unsigned long v = 0;
    if (line >= file.GetCount() || std::sscanf(file.GetStr(line), "%lu", &v) != 1)
        return 0;
    return v > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

// A type file of the type list: its line in the list, its path and the type name it holds (empty
// for one that cannot be read or holds no name that is text).
struct ListedType {
    std::string line;
    std::string path;
    std::string name;
};

// What tells which file holds the damage of a device type that no type file holds.
struct UnknownTypeClues {
    std::vector<std::pair<std::string, std::string>> unlisted;  // files beside the list it lacks: name, type
    std::vector<ListedType> listed;
    std::unordered_set<std::string> used;  // the types of the devices loaded
    std::string listPath;
    const std::vector<DWORD>& listLines;   // the line (from 1) of each name of the list
};

// How far a file name's model agrees with a type name's: the length of the shorter model when it
// ends the longer, 0 otherwise.
size_t Agreement(const std::string& fileName, const std::string& typeName)
{
    if (FileNameTells(fileName, typeName) != Tells::Agrees)
        return 0;
    size_t a = 0, b = 0;
    const std::string_view stem = std::string_view(fileName).substr(0, fileName.find_last_of('.'));
    for (const char c : stem)
        a += (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    for (const char c : typeName)
        b += (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return std::min(a, b);
}

// A type file is intact when the name it holds agrees with its line in the list at least as well
// as the unknown type does ("Омбрекс 24-40" in Ombrex2440.ini against "Толвек-40").
bool HoldsItsOwnType(const ListedType& l, const std::string& typeName)
{
    return !l.name.empty() && Agreement(l.line, l.name) >= Agreement(l.line, typeName);
}

// Each small file beside a list that the list does not name, read in the mode, with its name.
template <typename Take>
void ReadUnlistedFiles(const std::string& listPath, const std::unordered_set<std::string>& names, BYTE mode, Take take)
{
    const std::string folder = LCPTPIPDevices::Folder(listPath);
    for (const std::string& name : PlatformListFiles(folder)) {
        uint64_t size = 0;
        if (folder + name == listPath || names.count(name) || !PlatformPathExists(folder + name, &size) ||
            size > kTypeFileMax)
            continue;
        LCFileStr file(mode);
        try {
            file.Load(folder + name);
        } catch (CException* e) {
            e->Delete();
            continue;
        }
        take(name, file);
    }
}

// Type files beside the list that it does not name, with the type each holds.
std::vector<std::pair<std::string, std::string>> UnlistedTypeFiles(LCFileStrFiles& types)
{
    std::vector<std::pair<std::string, std::string>> unlisted;
    if (types.GetCount() == 0)
        return unlisted;  // a list not read, or refused, is named as such
    std::unordered_set<std::string> names;
    for (DWORD t = 0; t < types.GetCount(); ++t)
        names.insert(types.GetList().GetStr(t));
    ReadUnlistedFiles(types.GetList().GetPath(), names, LCFileStr::MODE_CRLF, [&](const std::string& name, const LCFileStr& file) {
        if (file.GetCount() > 0)
            unlisted.emplace_back(name, file.GetStr(0));
    });
    return unlisted;
}

std::vector<ListedType> ListedTypeFiles(LCFileStrFiles& types)
{
    std::vector<ListedType> listed;
    for (DWORD t = 0; t < types.GetCount(); ++t) {
        ListedType l{types.GetList().GetStr(t), {}, {}};
        try {
            l.path = types.GetFilePath(t);
            const LCFileStr& file = types.GetFile(t);
            if (file.GetCount() > 0 && LCFileStr::IsText(file.GetStr(0)))
                l.name = file.GetStr(0);
        } catch (CException* e) {
            e->Delete();
        }
        listed.push_back(std::move(l));
    }
    return listed;
}

std::unordered_set<std::string> TypesInUse(const LCPTPIPDevices& devices)
{
    std::unordered_set<std::string> used;
    for (DWORD i = 0; i < devices.GetCount(); ++i)
        if (devices.GetDevice(i))
            used.insert(devices.GetDevice(i)->GetTypeName());
    return used;
}

// The types in the order their devices name them, each with its device files.
std::vector<std::pair<std::string, std::vector<std::string>>> ByType(
    const std::vector<std::pair<std::string, std::string>>& unknown)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> types;
    std::unordered_map<std::string, size_t> typeAt;
    for (const auto& [typeName, devicePath] : unknown) {
        const auto [at, added] = typeAt.emplace(typeName, types.size());
        if (added)
            types.push_back({typeName, {}});
        types[at->second].second.push_back(devicePath);
    }
    return types;
}

void NameDeviceFiles(const std::vector<std::string>& devicePaths, const std::string& cause)
{
    for (const std::string& devicePath : devicePaths)
        LCPTPIPLoadReport::FileProblem(devicePath, cause);
}

// Names to the open load report the file that holds the damage of a type no type file holds, step
// by step from the strongest clue: a file beside the list that holds the type (the list lacks its
// line); the file the list gives for the type (unread, or holding another name); a file that cannot
// be read; a one-byte slip; else the device files themselves.
void NameUnknownType(const std::string& typeName, const std::vector<std::string>& devicePaths,
                     const UnknownTypeClues& clues)
{
    const std::string shownType = LCPTPIPLoadReport::ShownName(typeName);
    const auto found = std::find_if(clues.unlisted.begin(), clues.unlisted.end(),
                                    [&](const auto& f) { return SameTypeName(f.second, typeName); });
    if (found != clues.unlisted.end()) {
        LCPTPIPLoadReport::FileProblem(
            clues.listPath, StrFormat("файл \"%s\" типа устройства \"%s\" не указан в списке, устройства этого типа без каналов",
                                      LCPTPIPLoadReport::ShownName(found->first).c_str(), shownType.c_str()));
        return;
    }
    const std::string lost =
        StrFormat("устройства типа \"%s\" без каналов: %s", shownType.c_str(), DeviceFileNames(devicePaths).c_str());
    const auto meant = std::find_if(clues.listed.begin(), clues.listed.end(), [&](const ListedType& l) {
        return !l.path.empty() && FileNameTells(l.line, typeName) == Tells::Agrees && !HoldsItsOwnType(l, typeName);
    });
    if (meant != clues.listed.end()) {
        if (meant->name.empty())
            LCPTPIPLoadReport::FileProblem(meant->path, lost);
        else
            LCPTPIPLoadReport::FileProblem(
                meant->path,
                StrFormat("файл повреждён: название типа \"%s\" не соответствует строке %u \"%s\" списка типов, %s",
                          LCPTPIPLoadReport::ShownName(meant->name).c_str(),
                          static_cast<unsigned>(LCFileStr::LineOf(clues.listLines, static_cast<DWORD>(meant - clues.listed.begin()))),
                          LCPTPIPLoadReport::ShownName(meant->line).c_str(), lost.c_str()));
        return;
    }
    // A type file that cannot be read may hold the type, unless its line says it holds another.
    bool unread = false;
    for (const ListedType& l : clues.listed)
        if (!l.path.empty() && l.name.empty() && FileNameTells(l.line, typeName) == Tells::Nothing) {
            LCPTPIPLoadReport::FileProblem(l.path, "возможно, " + lost);
            unread = true;
        }
    if (unread)
        return;
    // A slip of one byte, never towards a type other devices use, which is theirs.
    const auto slip = std::find_if(clues.listed.begin(), clues.listed.end(), [&](const ListedType& l) {
        return !l.name.empty() && OneByteApart(l.name, typeName) && !clues.used.count(l.name);
    });
    if (slip == clues.listed.end()) {
        NameDeviceFiles(devicePaths,
                        StrFormat("тип устройства \"%s\" не найден в файлах типов, устройство без каналов", shownType.c_str()));
        return;
    }
    // A type file whose line agrees with its own name is intact: the device files hold the slip.
    const std::string shownSlip = LCPTPIPLoadReport::ShownName(slip->name);
    if (FileNameTells(slip->line, slip->name) == Tells::Agrees)
        NameDeviceFiles(devicePaths, StrFormat("файл устройства повреждён: тип \"%s\" отличается одним знаком от типа "
                                               "\"%s\", устройство без каналов",
                                               shownType.c_str(), shownSlip.c_str()));
    else
        LCPTPIPLoadReport::FileProblem(slip->path, StrFormat("файл повреждён: название типа \"%s\" отличается одним знаком "
                                                             "от \"%s\" в файлах устройств, %s",
                                                             shownSlip.c_str(), shownType.c_str(), lost.c_str()));
}

}  // namespace

LCPTPIPDevices::LCPTPIPDevices() : LCPPtr(10), m_TypeFiles(LCFileStr::MODE_CRLF) {}

LCPTPIPDevices::~LCPTPIPDevices()
{
    DelAll();
}

LCPTPIPDevices::ExitFn LCPTPIPDevices::SetExitFunction(ExitFn fn)
{
    ExitFn old = g_exit;
    g_exit = fn;
    return old;
}

void LCPTPIPDevices::EndProgram(int code)
{
    if (m_pPorts)
        for (DWORD i = 0; i < m_pPorts->GetCount(); ++i)
            if (LCPTPIPPort* port = GetPort(i))
                port->StopThreads();
    Exit(code);
}

void LCPTPIPDevices::Exit(int code)
{
    if (g_exit)
        g_exit(code);
    else
        std::exit(code);
}

std::string LCPTPIPDevices::Folder(const std::string& path)
{
    return path.substr(0, LCFileName::GetFileName(path));
}

// Folder, title and extension (with its dot) of a template path.
static void SplitTemplate(const std::string& t, std::string& folder, std::string& title, std::string& ext)
{
    const size_t name = LCFileName::GetFileName(t);
    size_t dot = t.find_last_of('.');
    if (dot == std::string::npos || dot < name)
        dot = t.size();
    folder = t.substr(0, name);
    title = t.substr(name, dot - name);
    ext = t.substr(dot);
}

std::string LCPTPIPDevices::IndexPath(const std::string& deviceTemplate)
{
    std::string folder, title, ext;
    SplitTemplate(deviceTemplate, folder, title, ext);
    return folder + title + "Itm" + ext;
}

std::string LCPTPIPDevices::DeviceFileName(const std::string& deviceTemplate, DWORD counter)
{
    std::string folder, title, ext;
    SplitTemplate(deviceTemplate, folder, title, ext);
    return StrFormat("%s%03u%s", title.c_str(), static_cast<unsigned>(counter), ext.c_str());
}

bool LCPTPIPDevices::Load(const std::string& typeListPath, LCPTPIP* bus, const std::string& deviceTemplate)
{
    m_pBus = bus;
    m_TypeFiles.DelAll();
    m_TypeLines.clear();
    m_TypeFiles.SetFolder(typeListPath);
    bool names = false;
    bool cut = false;
    bool read = true;
    try {
        m_TypeFiles.GetList().Load(typeListPath);
        m_TypeLines = m_TypeFiles.GetList().NonEmptyLines();
        names = m_TypeFiles.GetList().CheckNameList(cut);
    } catch (CException* e) {
        const DWORD code = ErrorCode(e);
        e->Delete();
        m_TypeFiles.DelAll();
        LoadProblem("Невозможно загрузить файл", typeListPath, code);
        read = false;
    }
    m_strTemplate = deviceTemplate;
    if (read)
        CheckTypeFiles(names, cut);
    return LoadFromFiles();
}

void LCPTPIPDevices::CheckTypeFiles(bool names, bool cut)
{
    if (!LCPTPIPLoadReport::Current())
        return;
    const std::string listPath = m_TypeFiles.GetList().GetPath();
    if (names && m_TypeFiles.GetCount() == 0) {
        LCPTPIPLoadReport::FileProblem(listPath, "файл пуст: типы устройств не загружены");
        return;
    }
    if (!names) {
        // Lines that are no file names: the list is damaged and names no type.
        LCPTPIPLoadReport::FileProblem(listPath, "файл повреждён: типы устройств не загружены");
        m_TypeFiles.DelAll();
        return;
    }
    if (cut)
        LCPTPIPLoadReport::FileProblem(
            listPath, StrFormat("файл прочитан не полностью, тип устройства \"%s\" и следующие могут быть не загружены",
                                m_TypeFiles.GetList().GetStr(m_TypeFiles.GetCount() - 1)));
    std::unordered_set<std::string> seen;
    for (DWORD i = 0; i < m_TypeFiles.GetCount(); ++i) {
        // A name listed again is the same type: the first line gives it.
        if (!seen.insert(m_TypeFiles.GetList().GetStr(i)).second) {
            LCPTPIPLoadReport::FileProblem(listPath, LCPTPIPLoadReport::DoubledCause(LCFileStr::LineOf(m_TypeLines, i),
                                                                                     m_TypeFiles.GetList().GetStr(i),
                                                                                     "тип устройства загружен один раз"));
            continue;
        }
        std::string path;
        try {
            path = m_TypeFiles.GetFilePath(i);
            const LCFileStr& file = m_TypeFiles.GetFile(i);
            // The type name, the three row counts and as many channel file names.
            const char* cause = nullptr;
            bool lastCut = false;
            const DWORD damaged = file.FindDamage(&lastCut);
            std::string line;
            if (file.GetCount() == 0 || (file.GetCount() == 1 && !*file.GetStr(0))) {
                cause = "файл пуст: устройства этого типа без каналов";
            } else if (!*file.GetStr(0) || !LCFileStr::IsText(file.GetStr(0)) ||
                       (damaged == 0 && !lastCut)) {
                cause = "файл повреждён: нет названия типа, устройства этого типа без каналов";
            } else if (std::strlen(file.GetStr(0)) > LCPTPIPStates::kMaxName) {
                line = StrFormat("файл повреждён: название типа длиной %zu байт сокращено до %zu",
                                 std::strlen(file.GetStr(0)), LCPTPIPStates::kMaxName);
                cause = line.c_str();
            } else if (damaged != LCFileStr::kWhole && !lastCut) {
                // A NUL or a byte that is no text: the line is not what was written.
                line = StrFormat("файл повреждён: строка %u не является текстом, каналы устройств этого типа могут "
                                 "быть не загружены",
                                 static_cast<unsigned>(damaged + 1));
                cause = line.c_str();
            } else {
                // Each count read as "%lu" reads it; the channel file names follow them, one
                // non-empty line each, and no other non-empty line follows.
                ULONGLONG names = 0;
                bool counts = file.GetCount() >= 4;
                for (DWORD row = 0; counts && row < LCPTPIPDevice::RowCount; ++row) {
                    unsigned int v = 0;
                    counts = LCScanValue(file.GetStr(1 + row), 10, false, v) == Scan::Whole;
                    names += v;
                }
                if (!counts) {
                    cause = "файл повреждён: число каналов не прочитано, каналы устройств этого типа могут быть не "
                            "загружены";
                } else {
                    DWORD filled = 0;
                    DWORD beyond = 0;
                    for (DWORD l = 4; l < file.GetCount(); ++l)
                        if (*file.GetStr(l))
                            (l < 4 + names ? filled : beyond) += 1;
                    if (filled < names && filled + beyond == names)
                        cause = "файл повреждён: пустая строка среди имён файлов каналов, каналы устройств этого "
                                "типа могут быть перепутаны";
                    else if (filled < names || beyond > 0) {
                        line = StrFormat("файл повреждён: строк с именами файлов каналов %u при числе каналов %llu, "
                                         "каналы устройств этого типа могут быть перепутаны",
                                         static_cast<unsigned>(filled + beyond), static_cast<unsigned long long>(names));
                        cause = line.c_str();
                    } else {
                        line = DoubledChanelFile(file, names);
                        cause = line.empty() ? nullptr : line.c_str();
                    }
                }
            }
            if (cause)
                LCPTPIPLoadReport::FileProblem(path, cause);
        } catch (CException* e) {
            const DWORD code = ErrorCode(e);
            e->Delete();
            if (path.empty())
                path = m_TypeFiles.GetList().GetStr(i);
            const std::string cause = LCPTPIPLoadReport::FileCause(path, code);
            LCPTPIPLoadReport::FileProblem(path, cause + ": устройства этого типа без каналов");
            // The name may be garbled in the list.
            LCPTPIPLoadReport::HolderProblem(listPath, LCFileStr::LineOf(m_TypeLines, i), "типа устройства",
                                             m_TypeFiles.GetList().GetStr(i), cause, "устройства этого типа без каналов");
        }
    }
}

std::optional<LCPTPIPDevices::UnlistedDevice> LCPTPIPDevices::FindUnlistedDevice(DWORD serial) const
{
    std::optional<UnlistedDevice> found;
    if (m_strTemplate.empty() || m_Listed.empty())
        return found;
    const std::string indexPath = IndexPath(m_strTemplate);
    ReadUnlistedFiles(indexPath, m_Listed, LCFileStr::MODE_NUL, [&](const std::string& name, const LCFileStr& file) {
        unsigned int port = 0, held = 0, address = 0, speed = 0;
        bool speedTaken = false;
        std::string notes;
        if (!found && file.GetCount() >= 6 && !DamagedValue(file, port, held, address, speed, speedTaken, notes) &&
            held == serial)
            found = UnlistedDevice{Folder(m_strTemplate) + name, file.GetStr(0)};
    });
    return found;
}

bool LCPTPIPDevices::LoadFromFiles()
{
    m_Unread.clear();
    m_Listed.clear();
    const std::string indexPath = IndexPath(m_strTemplate);
    const std::string folder = Folder(m_strTemplate);
    LCFileStr index(LCFileStr::MODE_CRLF);
    try {
        index.Load(indexPath);
    } catch (CException* e) {
        const DWORD code = ErrorCode(e);
        e->Delete();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            LoadProblem("Невозможно загрузить файл", indexPath, code);
            Unread(indexPath, LCPTPIPLoadReport::FileCause(indexPath, code) + ": устройства не загружены");
        } else {
            Unread(indexPath, "файл не найден: устройства не загружены");
            if (LCPTPIPLoadReport::Current())
                LCPTPIPLoadReport::FileProblem(indexPath, m_Unread.back().cause);
        }
        return false;
    }
    bool cut = false;
    const std::vector<DWORD> lines = index.NonEmptyLines();
    const bool names = index.CheckNameList(cut);
    if (names && index.GetCount() == 0) {
        Unread(indexPath, "файл пуст: устройства не загружены");
        if (LCPTPIPLoadReport::Current())
            LCPTPIPLoadReport::FileProblem(indexPath, m_Unread.back().cause);
        return false;
    }
    // An index with lines that are no file names is damaged: none of its names is trusted.
    if (!names) {
        Unread(indexPath, "файл повреждён: строки не являются именами файлов устройств, устройства не загружены");
        LoadProblem("Недопустимое имя файла устройства", indexPath, ERROR_INVALID_NAME, m_Unread.back().cause.c_str());
        return false;
    }
    // The last name of an index cut short may be cut too: it is tried, and the index is named.
    bool renumber = false;
    bool complete = !cut;
    std::vector<std::pair<std::string, std::string>> unknown;
    if (cut) {
        Unread(indexPath, StrFormat("файл прочитан не полностью, устройство \"%s\" и следующие могут быть не загружены",
                                    index.GetStr(index.GetCount() - 1)));
        LCPTPIPLoadReport::FileProblem(indexPath, m_Unread.back().cause);
    }
    bool keep = false;  // a file was named for what it holds: none is written in this run
    std::unordered_set<std::string> seen;
    std::vector<std::pair<DWORD, std::string>> ports;  // of each device loaded: its port and file
    for (DWORD i = 0; i < index.GetCount(); ++i) {
        const std::string name = index.GetStr(i);
        const std::string path = folder + name;
        m_Listed.insert(name);
        // A name listed again is the same device: it is loaded once, and the index is named.
        if (!seen.insert(name).second) {
            LCPTPIPLoadReport::FileProblem(
                indexPath, LCPTPIPLoadReport::DoubledCause(LCFileStr::LineOf(lines, i), name, "устройство загружено один раз"));
            complete = false;
            continue;
        }
        LCFileStr file(LCFileStr::MODE_NUL);
        try {
            file.Load(path);
        } catch (CException* e) {
            const DWORD code = ErrorCode(e);
            e->Delete();
            if (!cut || i + 1 != index.GetCount()) {  // a cut last name is told with the index
                Unread(path, LCPTPIPLoadReport::FileCause(path, code) + ", устройство не загружено");
                LoadProblem("Невозможно загрузить файл", path, code);
                // The name may be garbled in the index.
                LCPTPIPLoadReport::HolderProblem(indexPath, LCFileStr::LineOf(lines, i), "устройства", name,
                                                 LCPTPIPLoadReport::FileCause(path, code), "устройство не загружено");
            }
            complete = false;
            continue;
        }
        // A damaged file costs its own device only; nothing is renumbered or saved, so that the
        // file stays as it is.
        if (file.GetCount() < 6) {
            Unread(path, StrFormat("файл устройства повреждён: значений %u вместо 6, устройство не загружено",
                                   static_cast<unsigned>(file.GetCount())));
            LoadProblem("Файл устройства повреждён", path, ERROR_INVALID_DATA, m_Unread.back().cause.c_str());
            complete = false;
            continue;
        }
        unsigned int port = 0, address = 0, serial = 0, speed = 38400;
        bool speedTaken = false;
        std::string notes;
        if (const char* what = DamagedValue(file, port, serial, address, speed, speedTaken, notes)) {
            Unread(path, StrFormat("файл устройства повреждён: %s, устройство не загружено", what));
            LoadProblem("Файл устройства повреждён", path, ERROR_INVALID_DATA, m_Unread.back().cause.c_str());
            complete = false;
            continue;
        }
        // A file named for what it holds is not written again in this run.
        if (!notes.empty()) {
            LCPTPIPLoadReport::FileProblem(
                path, StrFormat("файл устройства повреждён: %s%s", notes.c_str(),
                                serial <= 4 ? ", устройство не загружено" : ", устройство опрашивается с этими значениями"));
            keep = true;
        }
        if (speedTaken) {
            LCPTPIPLoadReport::FileProblem(
                path, StrFormat("скорость \"%s\" не прочитана, принята скорость 38400",
                                LCPTPIPLoadReport::Shown(file.GetStr(5)).c_str()));
            keep = true;
        } else if (!LCPTPIPHasBaudCode(speed)) {
            // The converter has no code for it: the device is reached at 4800 baud, if at all.
            LCPTPIPLoadReport::FileProblem(
                path, StrFormat("скорость %u не поддерживается преобразователем, устройство опрашивается на скорости 4800",
                                speed));
            keep = true;
        }
        if (serial <= 4) {
            renumber = true;
            continue;
        }
        std::string type = file.GetStr(0);
        size_t typeLength = 0;
        if (LCCutName(type, &typeLength)) {
            LCPTPIPLoadReport::FileProblem(path, StrFormat("файл устройства повреждён: название типа длиной %zu байт "
                                                           "сокращено до %zu",
                                                           typeLength, LCNAME_MAX));
            keep = true;
        }
        if (FindTypeIndex(type) < 0)
            unknown.emplace_back(type, path);
        auto* device = new LCPTPIPDevice(m_pBus, port, static_cast<BYTE>(address), serial, speed, type);
        device->SetFile(path);
        AddElem(device);
        ports.emplace_back(port, path);
    }
    // A device on a port that the bus does not run is never polled; that port's line byte is not
    // known, so nothing is renumbered. With no port at all the port list or the port files are at
    // fault and named themselves: the devices are not listed one by one.
    if (m_pPorts)
        for (const auto& [number, path] : ports) {
            bool found = false;
            for (DWORD p = 0; p < m_pPorts->GetCount() && !found; ++p)
                found = GetPort(p) && GetPort(p)->GetNumber() == number;
            if (found)
                continue;
            keep = true;
            if (LCPTPIPLoadReport::Current() && m_pPorts->GetCount() > 0)
                LCPTPIPLoadReport::FileProblem(path, StrFormat("порт %04u не загружен, устройство не опрашивается",
                                                               static_cast<unsigned>(number)));
        }
    // A device file named for its type is kept as it is, as every file named for what it holds.
    if (LCPTPIPLoadReport::Current() && !unknown.empty()) {
        CheckUnknownTypes(unknown);
        keep = true;
    }
    // Saving after an incomplete load would drop the files that were not read.
    if (renumber && complete && !keep) {
        Renumber();
        SaveToFiles(m_strTemplate);
    }
    return complete;
}

std::string LCPTPIPDevices::TypeFilePath(const std::string& typeName)
{
    const int type = FindTypeIndex(typeName);
    if (type < 0)
        return {};
    try {
        return m_TypeFiles.GetFilePath(static_cast<DWORD>(type));
    } catch (CException* e) {
        e->Delete();
        return {};
    }
}

void LCPTPIPDevices::CheckUnknownTypes(const std::vector<std::pair<std::string, std::string>>& unknown)
{
    if (unknown.empty())
        return;
    const UnknownTypeClues clues{UnlistedTypeFiles(m_TypeFiles), ListedTypeFiles(m_TypeFiles), TypesInUse(*this),
                                 m_TypeFiles.GetList().GetPath(), m_TypeLines};
    for (const auto& [typeName, devicePaths] : ByType(unknown))
        NameUnknownType(typeName, devicePaths, clues);
}

bool LCPTPIPDevices::SaveToFiles(const std::string& deviceTemplate)
{
    const std::string indexPath = IndexPath(deviceTemplate);
    const std::string folder = Folder(deviceTemplate);

    LCFileStr oldIndex(LCFileStr::MODE_CRLF);
    bool haveOld = false;
    try {
        oldIndex.Load(indexPath);
        oldIndex.DelEmptyStrs();
        haveOld = true;
    } catch (CException* e) {
        e->Delete();
    }

    bool ok = true;
    LCFileStr newIndex(LCFileStr::MODE_CRLF);
    std::vector<std::string> written;
    DWORD counter = 0;
    for (DWORD i = 0; i < GetCount(); ++i) {
        const LCPTPIPDevice* device = GetDevice(i);
        if (!device)
            continue;
        const std::string name = DeviceFileName(deviceTemplate, counter++);
        const std::string path = folder + name;
        LCFileStr text(LCFileStr::MODE_NUL);
        text.AddStr(device->GetTypeName());
        text.AddStr(StrFormat("%u", static_cast<unsigned>(i + 1)));
        text.AddStr(StrFormat("%u", static_cast<unsigned>(device->GetPort())));
        text.AddStr(StrFormat("%08X", static_cast<unsigned>(device->GetSerial())));
        text.AddStr(StrFormat("%02Xh", static_cast<unsigned>(device->GetAddress())));
        text.AddStr(StrFormat("%u", static_cast<unsigned>(device->GetSpeed())));
        try {
            text.Save(path);
        } catch (CException* e) {
            const DWORD code = ErrorCode(e);
            e->Delete();
            ShowFileError("Невозможно сохранить файл", path, code);
            ok = false;
            continue;
        }
        newIndex.AddStr(name);
        written.push_back(name);
    }
    try {
        newIndex.Save(indexPath);
    } catch (CException* e) {
        const DWORD code = ErrorCode(e);
        e->Delete();
        ShowFileError("Невозможно сохранить файл", indexPath, code);
        return false;
    }
    // Files of the old index go only once everything new is on disk.
    if (!ok || !haveOld)
        return ok;
    for (DWORD i = 0; i < oldIndex.GetCount(); ++i) {
        const std::string name = oldIndex.GetStr(i);
        if (!LCFileName::IsPlainName(name))
            continue;
        bool kept = false;
        for (const std::string& w : written)
            kept = kept || w == name;
        if (kept)
            continue;
        const std::string path = folder + name;
        if (!LCFileBuf::Exists(path))
            continue;
        if (!PlatformRemoveFile(path)) {
            ShowFileError("Невозможно удалить файл", path, GetLastError());
            ok = false;
        }
    }
    return ok;
}

LCPTPIPPort* LCPTPIPDevices::GetPort(DWORD index) const
{
    return m_pPorts && index < m_pPorts->GetCount() ? static_cast<LCPTPIPPort*>(m_pPorts->GetElem(index)) : nullptr;
}

bool LCPTPIPDevices::IsLineByte(DWORD address) const
{
    if (m_pPorts)
        for (DWORD i = 0; i < m_pPorts->GetCount(); ++i)
            if (const LCPTPIPPort* port = GetPort(i))
                if (port->GetLineByte() == address)
                    return true;
    return false;
}

void LCPTPIPDevices::Renumber()
{
    if (GetCount() <= kSharedAddressLimit) {
        DWORD address = 0;
        for (DWORD i = 0; i < GetCount(); ++i) {
            LCPTPIPDevice* device = GetDevice(i);
            if (!device)
                continue;
            do
                ++address;
            while (address <= 255 && IsLineByte(address));
            if (address > 255)
                return;  // no address left: the rest keep theirs
            device->SetAddress(static_cast<BYTE>(address));
        }
        return;
    }
    DWORD next[4] = {0, 0, 0, 0};
    for (DWORD i = 0; i < GetCount(); ++i) {
        LCPTPIPDevice* device = GetDevice(i);
        if (!device)
            continue;
        for (DWORD p = 0; p < 4; ++p) {
            const LCPTPIPPort* port = GetPort(p);
            if (!port || port->GetNumber() != device->GetPort())
                continue;
            DWORD address = next[p];
            do
                ++address;
            while (address <= 255 && address == port->GetLineByte());
            if (address <= 255) {
                next[p] = address;
                device->SetAddress(static_cast<BYTE>(address));
            }
            break;
        }
    }
}

int LCPTPIPDevices::FindTypeIndex(const std::string& typeName)
{
    for (DWORD i = 0; i < m_TypeFiles.GetCount(); ++i) {
        try {
            const LCFileStr& file = m_TypeFiles.GetFile(i);
            if (file.GetCount() > 0 && SameTypeName(typeName, file.GetStr(0)))
                return static_cast<int>(i);
        } catch (CException* e) {
            e->Delete();  // an unreadable type file names no type
        }
    }
    return -1;
}

int LCPTPIPDevices::FindDevice(const char* typeName, DWORD serial) const
{
    for (DWORD i = 0; i < GetCount(); ++i) {
        const LCPTPIPDevice* device = GetDevice(i);
        if (device && device->GetSerial() == serial && (!typeName || device->GetTypeName() == typeName))
            return static_cast<int>(i);
    }
    return -1;
}

LCPTPIPDevice* LCPTPIPDevices::FindByStdCommand(const void* command) const
{
    for (DWORD i = 0; i < GetCount(); ++i) {
        LCPTPIPDevice* device = GetDevice(i);
        if (device && static_cast<const void*>(&device->GetStdCommand()) == command)
            return device;
    }
    return nullptr;
}

bool LCPTPIPDevices::LoadTypeChanels(DWORD row, const std::string& typeName, LCFileStrFiles& list,
                                     std::vector<DWORD>* lines)
{
    list.DelAll();
    if (lines)
        lines->clear();
    if (row >= LCPTPIPDevice::RowCount)
        return false;
    const int type = FindTypeIndex(typeName);
    if (type < 0)
        return false;
    const LCFileStr* file = nullptr;
    try {
        file = &m_TypeFiles.GetFile(static_cast<DWORD>(type));
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    list.SetFolder(m_TypeFiles.GetCurrentPath());
    // Lines 1..3 count the rows; the channel file names follow, row after row.
    ULONGLONG first = 4;
    for (DWORD r = 0; r < row; ++r)
        first += ScanCount(*file, 1 + r);
    const ULONGLONG end = first + ScanCount(*file, 1 + row);
    for (ULONGLONG line = first; line < end && line < file->GetCount(); ++line) {
        const char* name = file->GetStr(static_cast<DWORD>(line));
        if (*name) {
            list.GetList().AddStr(name);
            if (lines)
                lines->push_back(static_cast<DWORD>(line + 1));
        }
    }
    return true;
}

void LCPTPIPDevices::LoadChanels(LCPTPIPDevice* device)
{
    for (DWORD row = 0; row < LCPTPIPDevice::RowCount; ++row) {
        LCFileStrFiles list(LCFileStr::MODE_CRLF);
        std::vector<DWORD> lines;
        if (!LoadTypeChanels(row, device->GetTypeName(), list, &lines))
            return;  // a type that is not in the list has no channels
        for (DWORD i = 0; i < list.GetCount(); ++i) {
            LCPTPIPDeviceChanel* chanel = nullptr;
            try {
                chanel = new LCPTPIPDeviceChanel(list.GetFile(i));
            } catch (CException* e) {
                const DWORD code = ErrorCode(e);
                const bool fileError = dynamic_cast<CFileException*>(e) != nullptr;
                e->Delete();
                std::string path;
                try {
                    path = list.GetFilePath(i);
                } catch (CException* e2) {
                    e2->Delete();
                    path = list.GetList().GetStr(i);
                }
                LoadProblem("Невозможно загрузить файл", path, code,
                            fileError ? nullptr : "файл канала повреждён");
                // The name may be garbled in the type file that holds it: that file is named with
                // the line.
                const std::string typePath = fileError ? TypeFilePath(device->GetTypeName()) : std::string();
                if (!typePath.empty())
                    LCPTPIPLoadReport::FileProblem(
                        typePath, LCPTPIPLoadReport::HolderCause(i < lines.size() ? lines[i] : 0, "канала",
                                                                 list.GetList().GetStr(i),
                                                                 LCPTPIPLoadReport::FileCause(path, code),
                                                                 "устройства этого типа без этого канала"));
                chanel = new LCPTPIPDeviceChanel();  // keeps the positions of the channels after it
            }
            device->GetChanels(row).AddElem(chanel);
            // The rules of the row give several numbers their meaning: a list shorter than those
            // shifts or lacks names the operator reads. A list that gave no names is named already.
            // Like the state files themselves, told only to the open report.
            const DWORD states = chanel->GetStates().GetCount();
            LCPTPIPLoadReport* report = LCPTPIPLoadReport::Current();
            if (report && states > 0 && states < LCPTPIPDevice::StateCount(row))
                report->AddFile(
                    chanel->GetStatePath(),
                    StrFormat("файл повреждён: в списке %u состояний, а у %s их %u, названия состояний могут быть "
                              "сдвинуты или отсутствовать",
                              static_cast<unsigned>(states), kKindOf[row], static_cast<unsigned>(LCPTPIPDevice::StateCount(row))));
        }
    }
}

void LCPTPIPDevices::OnAddElem(void* p, DWORD)
{
    auto* device = static_cast<LCPTPIPDevice*>(p);
    if (!device)
        return;
    device->SetDevices(this);
    LoadChanels(device);
    if (!m_pSegments)
        return;
    // Segments waiting for this device take it; the operator was asked about them at load time,
    // so a segment of another type with the same serial is left alone instead of asking again.
    for (DWORD i = 0; i < m_pSegments->GetCount(); ++i) {
        LCPTPIPSegment* segment = m_pSegments->GetSegment(i);
        if (segment && !segment->GetDevice() && segment->GetSerial() != 0 &&
            segment->GetSerial() == device->GetSerial() && segment->GetDeviceType() == device->GetTypeName())
            segment->SetDevice(device);
    }
}

void LCPTPIPDevices::OnDelElem(void* p, DWORD)
{
    auto* device = static_cast<LCPTPIPDevice*>(p);
    if (!device)
        return;
    if (m_pSegments)
        for (DWORD i = 0; i < m_pSegments->GetCount(); ++i)
            if (LCPTPIPSegment* segment = m_pSegments->GetSegment(i); segment && segment->GetDevice() == device)
                segment->Unbind();
    delete device;
}
