#include "bus/core/LCPTPIP.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "bus/core/LCPTPIPBaudCode.h"
#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPLoadReport.h"
#include "bus/core/LCPTPIPPort.h"
#include "foundation/LCASTR.h"
#include "foundation/LCFileCause.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStr.h"
#include "foundation/LCPackerFile.h"
#include "foundation/LCScan.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"
#include "platform/SysErrorText.h"
#include "platform/Window.h"

namespace {

constexpr UINT kWarnBox = MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING;
constexpr const char* kErrorCaption = "Сообщение об ошибке";
constexpr DWORD kDefaultLineByte = 0xFF;
constexpr LONG kDefaultReplyTimeout = 100;
// Message number of the relay commands' notices to the bus's own window.
constexpr UINT kRelayMessage = 0x2403;

constexpr const char* kNoNumberText =
    "Файл настроек порта \"%s\" не содержит номера порта или скорости.\n\nПорт не открыт.";

const std::string kTypeQX72 = "Тесморин-М QX72";

// The folder of a path, up to and with its last backslash; empty without one.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where a port file holds its line byte and time-out. The system writes them on lines 3 and 5
// around "false" on line 4; a file with "false" on another line or twice, with text after line 5,
// or with a number in place of "false" has its lines shifted: the line byte is then the line before
// the first "false" (none when that is the speed), the time-out the line after the last one; a
// number on line 4 with nothing but a blank line after it is the time-out that a lost "false" moved up.
struct PortLines {
    static constexpr DWORD kNone = 0xFFFFFFFF;
    DWORD lineByte = 2;
    DWORD timeout = 4;
    bool shifted = false;
    std::string shift;  // how, when shifted
};

PortLines FindPortLines(const LCFileStr& file, DWORD lines)
{
    PortLines at;
    DWORD first = PortLines::kNone, last = PortLines::kNone, extra = PortLines::kNone;
    for (DWORD l = 2; l < lines; ++l) {
        if (std::strcmp(file.GetStr(l), "false") == 0) {
            first = std::min(first, l);
            last = l;
        }
        if (l >= 5 && *file.GetStr(l) && extra == PortLines::kNone)
            extra = l;
    }
    // A number on line 4, whole or read in part ("250ms"), stands where "false" should.
    unsigned int v = 0;
    const bool number = lines > 3 && (LCScanValue(file.GetStr(3), 10, false, v) != LCScan::None ||
                                      LCScanValue(file.GetStr(3), 16, true, v) == LCScan::Whole);
    if (first != PortLines::kNone && first != 3)
        at.shift = StrFormat("\"false\" в строке %u, а не в строке 4", static_cast<unsigned>(first + 1));
    else if (first != last)
        at.shift = StrFormat("\"false\" в строках %u и %u", static_cast<unsigned>(first + 1), static_cast<unsigned>(last + 1));
    else if (extra != PortLines::kNone)
        at.shift = StrFormat("строка %u лишняя", static_cast<unsigned>(extra + 1));
    else if (first == PortLines::kNone && number)
        at.shift = "в строке 4 число вместо \"false\"";
    else
        return at;
    at.shifted = true;
    at.shift = "строки смещены: " + at.shift;
    if (first != PortLines::kNone) {
        at.lineByte = first >= 3 ? first - 1 : PortLines::kNone;
        at.timeout = last + 1;
    } else if (lines <= 4 || !*file.GetStr(4)) {
        // "false" lost: the time-out moved up to line 4 (a blank line after it holds nothing).
        at.timeout = 3;
    }
    return at;
}

// The string array of a table cell as names; empty for a cell that does not hold a valid one.
std::vector<std::string> ListNames(const LCDBCell& cell)
{
    std::vector<std::string> names;
    const BYTE* data = cell.GetValue();
    const DWORD size = cell.GetSize();
    DWORD count = 0;
    if (!data || !LCASTR::CheckBlock(data, size, &count))
        return names;
    DWORD pos = 4;
    for (DWORD i = 0; i < count; ++i) {
        const char* s = reinterpret_cast<const char*>(data + pos);
        const size_t len = std::strlen(s);
        names.emplace_back(s, len);
        pos += static_cast<DWORD>(len) + 1;
    }
    return names;
}

// The five fields, in this order and of these types: anything else is not an output-channel table.
bool HasOutChannelFields(LCDBTable& table)
{
    static const struct {
        const char* name;
        DWORD type;
    } kFields[] = {{"SegmentName", LCDB_SZ},
                   {"NormalClosedLogic", LCDB_BOOL},
                   {"ManualControl", LCDB_BOOL},
                   {"AutoOffTime", LCDB_U32},
                   {"InputChannelsList", LCDB_ASZ}};
    if (table.m_nFields != 5)
        return false;
    for (DWORD i = 0; i < 5; ++i) {
        const char* name = table.GetFieldName(i);
        if (!name || std::strcmp(name, kFields[i].name) != 0 || table.GetFieldType(i) != kFields[i].type)
            return false;
    }
    return true;
}

// The number of a port file's name as the system writes it ("Port%04u.ini"); none for another name.
std::optional<unsigned long> PortNumberOfName(const std::string& name)
{
    constexpr std::string_view head = "Port", tail = ".ini";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(digits);
}

}  // namespace

// Hears the relay commands' notices: a failure marks the command's outputs changed again.
class LCPTPIP::RelayWatch : public CWnd {
public:
    explicit RelayWatch(LCPTPIP& bus) : m_bus(bus) { CreateHandle(); }
    ~RelayWatch() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kRelayMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        if (wParam == LCPTPIPCommand::CodeAborted || wParam == LCPTPIPCommand::CodeSendError ||
            wParam == LCPTPIPCommand::CodeReceiveError)
            m_bus.OnRelayFailed(reinterpret_cast<LCPTPIPCommand*>(lParam));
        return 0;  // a failed relay frame is not repeated: the next update sends it again
    }
    LCHWNDMessage m_Record{nullptr, kRelayMessage, 0};

private:
    LCPTPIP& m_bus;
};

LCPTPIP::LCPTPIP() : LCPPtr(2), m_pWatch(std::make_unique<RelayWatch>(*this))
{
    m_pWatch->m_Record.m_hWnd = m_pWatch->GetSafeHwnd();
    m_Devices.SetPorts(this);
    m_Devices.SetSegments(&m_Segments);
    m_Devices.SetOutChannels(&m_OutChannels);
}

LCPTPIP::~LCPTPIP()
{
    DelAll();
    m_OutChannels.DelAllRecords();
    m_Segments.DelAll();
    m_Devices.DelAll();
    m_Carried.clear();
    m_Devices.SetPorts(nullptr);
}

void LCPTPIP::SetNotifyWindow(HWND window, UINT message)
{
    m_hNotify = window;
    m_uNotifyMessage = message;
    for (DWORD i = 0; i < GetCount(); ++i)
        if (LCPTPIPPort* port = GetPort(i))
            port->SetNotify(window, message);
}

void LCPTPIP::OnAddElem(void* p, DWORD)
{
    auto* port = static_cast<LCPTPIPPort*>(p);
    if (!port || port->StartThreads() == 0)
        return;
    DWORD code = GetLastError();
    if (code == 0)
        code = ERROR_NOT_ENOUGH_MEMORY;  // the threads could not be created
    const std::string text = StrFormat("Невозможно открыть порт \"%s\"\n\nОшибка: %u - %s", port->GetPortText().c_str(),
                                       static_cast<unsigned>(code), SysErrorText(code).c_str());
    MessageBoxA(nullptr, text.c_str(), kErrorCaption, kWarnBox);
}

void LCPTPIP::OnDelElem(void* p, DWORD)
{
    auto* port = static_cast<LCPTPIPPort*>(p);
    if (!port)
        return;
    port->StopThreads();
    delete port;
}

// ---------------------------------------------------------------- port settings

// What one port file gave: a port, or why none.
struct LCPTPIP::PortFile {
    enum Outcome {
        Unread,    // the file did not read (code)
        NoNumber,  // no port number or speed in its first two lines
        Whole,     // read as the system writes it, defaults standing for what it lacks
        Cut,       // cut short: the defaults of what it lacks, the file kept
        Partial,   // read only in part or shifted: taken as read, the file kept
    };
    Outcome outcome = Unread;
    DWORD code = 0;
    std::unique_ptr<LCPTPIPPort> port;
    std::string told;      // what the file is named with; empty: nothing
    bool replace = false;  // Whole: a default stands for a value, the settings are written again
    bool empty = false;    // NoNumber: the file has no byte
};

bool LCPTPIP::LoadPorts(const std::string& portListPath)
{
    DelAll();
    m_strPortListPath.clear();
    m_Files.clear();
    m_bListKept = false;

    LCFileStrCtrl list(LCFileStr::MODE_CRLF);
    bool created = false;
    if (!OpenPortList(portListPath, list, created))
        return false;
    m_strPortListPath = portListPath;
    if (PortListDamaged(list)) {
        m_bListKept = true;
        return true;
    }
    const std::string folder = FolderOf(portListPath);
    // The empty line after a closing CR LF is no line of the list; without it the list was cut.
    const bool listCut = list.GetCount() > 0 && *list.GetStr(list.GetCount() - 1);
    // A list that names a file twice is kept as it is: a missing file keeps its line too.
    bool doubled = false;
    std::unordered_set<std::string> seen;
    for (DWORD i = 0; i < list.GetCount() && !doubled; ++i)
        doubled = *list.GetStr(i) && !seen.insert(list.GetStr(i)).second;
    seen.clear();

    std::map<DWORD, std::pair<DWORD, std::string>> opened;  // port number: the list line and name that gave it
    std::vector<std::string> rewrite;  // files whose defaults stand for values: written again
    bool names = false;
    DWORD line = 0;
    while (line < list.GetCount()) {
        const std::string name = list.GetStr(line);
        if (name.empty()) {
            ++line;
            continue;
        }
        names = true;
        // A name listed again is the same converter port: it is opened once.
        if (!seen.insert(name).second) {
            LCPTPIPLoadReport::FileProblem(portListPath, LCPTPIPLoadReport::DoubledCause(line + 1, name, "порт загружен один раз"));
            ++line;
            continue;
        }
        const std::string path = folder + name;
        PortFile read = ReadPortFile(path);
        if (read.outcome == PortFile::Unread) {
            // The last name of a list cut short (no line end after it) names no file.
            const bool cutName = line + 1 == list.GetCount() && listCut;
            if (LeaveUnreadFileOut(list, line, name, path, read.code, cutName, doubled))
                continue;  // its line went: the next name took its place
        } else if (read.outcome == PortFile::NoNumber) {
            // A file without a number keeps its bytes and its line: an edit of the file brings the port back.
            KeepPortFile(name, path, read.empty ? "файл пуст" : "файл не содержит номера порта или скорости", true);
        } else if (const auto first = opened.find(read.port->GetNumber()); first != opened.end()) {
            // A second file of a converter would run a second port beside the first: each number is opened once.
            const std::string cause =
                StrFormat("номер порта %u уже открыт по строке %u списка портов (\"%s\"), порт открыт один раз, файл не изменён",
                          static_cast<unsigned>(read.port->GetNumber()), static_cast<unsigned>(first->second.first + 1),
                          LCPTPIPLoadReport::Shown(first->second.second).c_str());
            LCPTPIPLoadReport::FileProblem(path, read.told.empty() ? cause : read.told + "; " + cause);
            m_Files.push_back({name, 0, ListedFile::Out});
        } else {
            if (KeepPortSettings(name, path, read))
                rewrite.push_back(name);
            opened.emplace(read.port->GetNumber(), std::make_pair(line, name));
            AddElem(read.port.release());
        }
        ++line;
    }
    // A list that names no file gives no port: it is named itself, the devices are not to blame.
    if (!names)
        LCPTPIPLoadReport::FileProblem(portListPath, created ? "файл не найден и создан пустым, ни один порт не загружен"
                                                             : "список портов пуст, ни один порт не загружен");
    // Only the files marked are written, each with its own port's settings; the list holds what it held.
    for (const ListedFile& file : m_Files)
        if (std::find(rewrite.begin(), rewrite.end(), file.name) != rewrite.end())
            SavePortFile(file);
    return true;
}

bool LCPTPIP::OpenPortList(const std::string& path, LCFileStr& list, bool& created)
{
    try {
        created = list.LoadOrCreate(path, std::string());
    } catch (CException* e) {
        // A list that cannot be read is never written: the ports stay out until it is mended.
        LCPTPIPLoadReport::FileProblem(path, LCPTPIPLoadReport::FileCause(path, LCPTPIPLoadReport::FileErrorCode(e, GetLastError())));
        e->Delete();
        return false;
    }
    return true;
}

bool LCPTPIP::PortListDamaged(const LCFileStr& list) const
{
    // A list whose lines are no file names (a NUL or a byte that is no text included) is damaged:
    // its names are not trusted, nor is it saved.
    bool lastCut = false;
    DWORD damaged = list.FindDamage(&lastCut);
    if (lastCut)
        damaged = LCFileStr::kWhole;  // a last line without its line end is told with its name
    for (DWORD i = 0; i < list.GetCount() && damaged == LCFileStr::kWhole; ++i) {
        const std::string name = list.GetStr(i);
        if (!name.empty() && (!LCFileName::IsPlainName(name) || !LCFileStr::IsText(name)))
            damaged = i;
    }
    if (damaged == LCFileStr::kWhole)
        return false;
    LCPTPIPLoadReport::FileProblem(
        m_strPortListPath, StrFormat("файл повреждён: строка %u не является именем файла порта, порты не загружены",
                                     static_cast<unsigned>(damaged + 1)));
    return true;
}

bool LCPTPIP::LeaveUnreadFileOut(LCFileStr& list, DWORD line, const std::string& name, const std::string& path, DWORD code,
                                 bool cutName, bool doubled)
{
    const std::string& listPath = m_strPortListPath;
    // The list cut in the middle of its last name is at fault itself; a name the system could not
    // have written (a byte beyond ASCII) that names no file is taken for a damaged line. Either is
    // told with its line at every start, and the line stays.
    if (code == ERROR_FILE_NOT_FOUND && (cutName || !LCFileName::IsAsciiName(name))) {
        const char* form = cutName ? "файл обрезан: строка %u \"%s\" без конца строки не называет файла порта, порт не загружен"
                                   : "строка %u: файл \"%s\" не найден, имя может быть повреждено, строка сохранена";
        LCPTPIPLoadReport::FileProblem(
            listPath, StrFormat(form, static_cast<unsigned>(line + 1), LCPTPIPLoadReport::Shown(name).c_str()));
        LCPTPIPLoadReport::PortLeftOut(name);
        m_Files.push_back({name, 0, ListedFile::Out});
        return false;
    }
    // Only a port file that is gone loses its line; the next name takes its place.
    if (code == ERROR_FILE_NOT_FOUND && !doubled) {
        LCPTPIPLoadReport::FileProblem(path, "файл не найден, строка удалена из списка портов");
        LCPTPIPLoadReport::PortLeftOut(name);
        list.DelStr(line);
        try {
            list.Save();
        } catch (CException* e) {
            e->Delete();  // the list keeps the name on disk; the port is left out all the same
        }
        return true;
    }
    KeepPortFile(name, path, LCPTPIPLoadReport::FileCause(path, code), true);
    // The name may be garbled in the list (a cut last name is the list's being cut).
    if (!cutName)
        LCPTPIPLoadReport::HolderProblem(listPath, line + 1, "порта", name, LCPTPIPLoadReport::FileCause(path, code),
                                         "порт не опрашивается");
    return false;
}

bool LCPTPIP::KeepPortSettings(const std::string& name, const std::string& path, const PortFile& read)
{
    if (read.outcome == PortFile::Cut) {
        // Cut short: the port runs with the defaults of what is missing, the file keeps its bytes.
        KeepPortFile(name, path,
                     "файл прочитан не полностью, недостающие настройки по умолчанию" + (read.told.empty() ? "" : "; " + read.told),
                     false);
    } else if (read.outcome == PortFile::Partial) {
        // Read only in part: named, and kept as it is.
        KeepPortFile(name, path, "файл повреждён: " + read.told + ", файл не изменён", false);
    } else {
        if (!read.told.empty())
            LCPTPIPLoadReport::FileProblem(path, read.told + (read.replace ? ", файл записан заново" : ""));
        m_Files.push_back({name, read.port->GetNumber(), ListedFile::Runs});
        return read.replace;
    }
    m_Files.back().number = read.port->GetNumber();
    return false;
}

LCPTPIP::PortFile LCPTPIP::ReadPortFile(const std::string& path) const
{
    PortFile read;
    LCFileStr file(LCFileStr::MODE_CRLF);
    try {
        file.Load(path);
    } catch (CException* e) {
        read.code = static_cast<DWORD>(LCPTPIPLoadReport::FileErrorCode(e, GetLastError()));
        e->Delete();
        return read;
    }
    // The empty line after a closing CR LF is no line of the file; a file of fewer than five
    // lines without it was cut short.
    DWORD lines = file.GetCount();
    bool cut = false;
    if (lines > 0) {
        const char* last = file.GetStr(lines - 1);
        if (!last || !*last)
            --lines;
        else
            cut = lines < 5;
    }
    // Each line read with its conversion ("%u", "%x"). A line that reads only in part is not
    // what the system wrote: it is named with its line, a default stands for it where there is
    // one, and the file is not written again.
    std::string& told = read.told;
    bool partial = false;
    auto tell = [&](DWORD at, const std::string& what) {
        told += StrFormat("%sстрока %u: %s", told.empty() ? "" : "; ", static_cast<unsigned>(at + 1), what.c_str());
    };
    auto shown = [&](DWORD at) { return LCPTPIPLoadReport::Shown(file.GetStr(at)); };
    unsigned int number = 0, speed = 0;
    LCScan numberRead = LCScan::None, speedRead = LCScan::None;
    if (lines >= 2) {
        numberRead = LCScanValue(file.GetStr(0), 10, false, number);
        speedRead = LCScanValue(file.GetStr(1), 10, false, speed);
    }
    if (numberRead == LCScan::None || speedRead == LCScan::None) {
        read.outcome = PortFile::NoNumber;
        read.empty = file.GetBuf().GetLength() == 0;
        return read;
    }
    if (numberRead == LCScan::Partial) {
        tell(0, StrFormat("\"%s\" прочитано как номер порта %u", shown(0).c_str(), number));
        partial = true;
    }
    // The system names a port file by its number: one that says another number reaches another
    // converter than its name tells, and its devices go unpolled. It is named and kept as it is.
    const std::string name = path.substr(FolderOf(path).size());
    if (const std::optional<unsigned long> named = PortNumberOfName(name); named && *named != number) {
        tell(0, StrFormat("номер порта %u, а имя файла указывает порт %lu", number, *named));
        partial = true;
    }
    if (speedRead == LCScan::Partial) {
        tell(1, StrFormat("\"%s\" прочитано как скорость %u", shown(1).c_str(), speed));
        partial = true;
    } else if (!LCPTPIPHasBaudCode(speed)) {
        // Stored only: the devices are reached at their own speeds, but the value is not one of a line.
        tell(1, StrFormat("скорость %u не поддерживается преобразователем, сохранена как есть", speed));
    }
    read.port = std::make_unique<LCPTPIPPort>(number, m_hNotify, m_uNotifyMessage);
    LCPTPIPPort* port = read.port.get();
    port->SetSpeed(speed);

    // Lines shifted by one added or lost: the values are where "false" puts them, the file is
    // named and kept as it is.
    const PortLines at = FindPortLines(file, lines);
    if (at.shifted) {
        told += (told.empty() ? "" : "; ") + at.shift;
        partial = true;
    }
    auto has = [&](DWORD l) { return l < file.GetCount(); };

    // What a file lacks is written with its defaults, unless the file was cut short; a value
    // that does not read is replaced by its default, named, and written as well.
    bool& replace = read.replace;
    unsigned int lineByte = kDefaultLineByte;
    bool beyond = false;
    const LCScan byteRead =
        has(at.lineByte) ? LCScanValue(file.GetStr(at.lineByte), 16, true, lineByte, &beyond) : LCScan::None;
    if (byteRead != LCScan::None && !beyond && lineByte <= 0xFF) {
        port->SetLineByte(static_cast<BYTE>(lineByte));
        if (byteRead == LCScan::Partial) {
            tell(at.lineByte, StrFormat("байт линии \"%s\" прочитан как %02Xh", shown(at.lineByte).c_str(), lineByte));
            partial = true;
        } else if (at.lineByte != 2) {
            told += StrFormat("; байт линии %02Xh из строки %u", lineByte, static_cast<unsigned>(at.lineByte + 1));
        }
    } else {
        replace = true;
        if (has(at.lineByte) && *file.GetStr(at.lineByte))
            tell(at.lineByte, StrFormat("байт линии \"%s\" не прочитан, принят FFh", shown(at.lineByte).c_str()));
        else if (at.shifted)
            told += "; байт линии не найден, принят FFh";
    }

    if (!at.shifted && (!has(3) || std::strcmp(file.GetStr(3), "false") != 0)) {
        replace = true;
        if (has(3) && *file.GetStr(3))
            tell(3, StrFormat("\"%s\" вместо \"false\"", shown(3).c_str()));
    }

    // A negative time-out would make the reader wait for ever: the default is taken instead.
    unsigned int timeout = 0;
    const LCScan timeoutRead =
        has(at.timeout) ? LCScanValue(file.GetStr(at.timeout), 10, false, timeout, &beyond) : LCScan::None;
    const bool negative = has(at.timeout) && std::strchr(file.GetStr(at.timeout), '-') != nullptr;
    if (timeoutRead != LCScan::None && !beyond && !negative && timeout <= 0x7FFFFFFFu) {
        port->SetReplyTimeout(static_cast<int>(timeout));
        if (timeoutRead == LCScan::Partial) {
            tell(at.timeout, StrFormat("время ожидания ответа \"%s\" прочитано как %u мс", shown(at.timeout).c_str(),
                                       timeout));
            partial = true;
        } else if (at.timeout != 4) {
            told += StrFormat("; время ожидания ответа %u мс из строки %u", timeout, static_cast<unsigned>(at.timeout + 1));
        }
    } else {
        replace = true;
        if (timeoutRead == LCScan::Partial)
            partial = true;
        if (has(at.timeout) && *file.GetStr(at.timeout))
            tell(at.timeout, StrFormat("время ожидания ответа \"%s\" не прочитано, принято %ld мс",
                                       shown(at.timeout).c_str(), static_cast<long>(kDefaultReplyTimeout)));
        else if (at.shifted)
            told += StrFormat("; время ожидания ответа не найдено, принято %ld мс", static_cast<long>(kDefaultReplyTimeout));
    }
    read.outcome = cut ? PortFile::Cut : partial ? PortFile::Partial : PortFile::Whole;
    return read;
}

void LCPTPIP::KeepPortFile(const std::string& name, const std::string& path, const std::string& cause, bool leftOut)
{
    LCPTPIPLoadReport::FileProblem(path, cause, leftOut ? StrFormat(kNoNumberText, LCPTPIPLoadReport::Shown(name).c_str()) : std::string());
    if (leftOut)
        LCPTPIPLoadReport::PortLeftOut(name);
    m_Files.push_back({name, 0, leftOut ? ListedFile::Out : ListedFile::Kept});
}

void LCPTPIP::WritePortSettings(const LCPTPIPPort& port, LCFileStr& text)
{
    text.DelAll();
    text.AddStr(StrFormat("%u", static_cast<unsigned>(port.GetNumber())));
    text.AddStr(StrFormat("%u", static_cast<unsigned>(port.GetSpeed())));
    text.AddStr(StrFormat("%02Xh", static_cast<unsigned>(port.GetLineByte())));
    text.AddStr(StrFormat("%s", "false"));
    text.AddStr(StrFormat("%i", static_cast<int>(port.GetReplyTimeout())));
}

bool LCPTPIP::SavePortFile(const ListedFile& file) const
{
    const LCPTPIPPort* port = file.use == ListedFile::Runs ? FindPort(file.number) : nullptr;
    if (!port)
        return false;
    LCFileStr text(LCFileStr::MODE_CRLF);
    WritePortSettings(*port, text);
    try {
        return text.Save(FolderOf(m_strPortListPath) + file.name);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool LCPTPIP::SavePorts()
{
    if (m_strPortListPath.empty() || m_bListKept)
        return false;
    bool ok = true;
    LCFileStrCtrl list(LCFileStr::MODE_CRLF);
    std::vector<ListedFile> files = m_Files;
    // A port the list did not give takes the system's name, unless a listed file holds it.
    for (DWORD i = 0; i < GetCount(); ++i) {
        const LCPTPIPPort* port = GetPort(i);
        if (!port || std::any_of(files.begin(), files.end(), [&](const ListedFile& f) {
                return f.use != ListedFile::Out && f.number == port->GetNumber();
            }))
            continue;
        const std::string name = StrFormat("Port%04u.ini", static_cast<unsigned>(port->GetNumber()));
        if (std::any_of(files.begin(), files.end(), [&](const ListedFile& f) { return f.name == name; }))
            ok = false;
        else
            files.push_back({name, port->GetNumber(), ListedFile::Runs});
    }
    for (const ListedFile& file : files) {
        list.AddStr(file.name);
        if (file.use == ListedFile::Runs)
            ok = SavePortFile(file) && ok;
    }
    try {
        ok = list.Save(m_strPortListPath) && ok;
    } catch (CException* e) {
        e->Delete();
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------- commands and events

LCPTPIPPort* LCPTPIP::FindPort(DWORD number) const
{
    for (DWORD i = 0; i < GetCount(); ++i) {
        LCPTPIPPort* port = GetPort(i);
        if (port && port->GetNumber() == number)
            return port;
    }
    return nullptr;
}

bool LCPTPIP::QueueCommand(DWORD portNumber, LCPTPIPCommand* command, LONG priority)
{
    if (m_btClosing || !command)
        return false;
    LCPTPIPPort* port = FindPort(portNumber);
    if (!port)
        return false;
    return command->Start(port, priority);
}

BYTE LCPTPIP::GetLineByte(DWORD portNumber) const
{
    const LCPTPIPPort* port = FindPort(portNumber);
    return port ? port->GetLineByte() : static_cast<BYTE>(kDefaultLineByte);
}

bool LCPTPIP::AllPortsIdle() const
{
    for (DWORD i = 0; i < GetCount(); ++i) {
        const LCPTPIPPort* port = GetPort(i);
        if (port && (port->GetFlags() & LCPTPIPPort::FlagCycle))
            return false;
    }
    return true;
}

int LCPTPIP::OnPortEvent(WPARAM wParam)
{
    LCPTPIPPort* port = FindPort(static_cast<DWORD>(wParam >> 8));
    if (!port)
        return 0;
    const int result = port->ProcessCompletion(static_cast<DWORD>(wParam & 0xFF));
    // Every pass that can leave its port idle counts, a failed write (3) included, so that a
    // shutdown always sees its end.
    switch (result) {
    case -5:
    case -4:
    case -1:
    case 2:
    case 3:
        return AllPortsIdle() ? kAllIdle : result;
    default:
        return result;
    }
}

bool LCPTPIP::BeginShutdown()
{
    m_btClosing = 1;
    bool running = false;
    for (DWORD i = 0; i < GetCount(); ++i)
        if (LCPTPIPPort* port = GetPort(i))
            running = port->RequestStop() || running;
    return !running;
}

// ---------------------------------------------------------------- output channels

void LCPTPIP::LoadOutChannels(const std::string& path)
{
    // The file's records, taken out whole before anything of the bus's table changes.
    struct Row {
        std::string name;
        bool nc = true;
        bool manual = true;
        DWORD autoOff = 0;
        std::vector<std::string> inputs;
    };
    std::vector<Row> rows;
    std::string error;
    try {
        SCOutChannelsParamDBT read;
        read.PackLoadFile(path);
        if (!HasOutChannelFields(read)) {
            error = StrFormat("Файл \"%s\" не содержит таблицы настроек выходных каналов.", LCFileName::ForDisplay(path).c_str());
        } else {
            for (DWORD r = 0; r < read.m_nRecords; ++r) {
                LCDBRecord rec = read[r];
                Row row;
                const char* name = rec[0u].GetValueAsSZ();
                row.name = name ? name : "";
                row.nc = rec[1u].GetValueAsBOOL() != 0;
                row.manual = rec[2u].GetValueAsBOOL() != 0;
                row.autoOff = rec[3u].GetValueAsU32();
                // A damaged list throws: the whole file is dropped then.
                const LCDBCell list = rec[4u];
                if (list.GetValue() && list.GetSize() > 0) {
                    const LCASTR names(list.GetValue(), list.GetSize());
                    for (DWORD i = 0; i < names.GetCount(); ++i)
                        row.inputs.emplace_back(names.GetStr(i));
                }
                if (name)
                    rows.push_back(std::move(row));
            }
        }
    } catch (LCPackerException* e) {
        if (e->m_dwSysCode != ERROR_FILE_NOT_FOUND && e->m_dwSysCode != ERROR_PATH_NOT_FOUND)
            error = LCFileCause::Or(path, e->GetErrorText());
        e->Delete();
        rows.clear();
    } catch (CException* e) {
        error = e->GetErrorText();
        e->Delete();
        rows.clear();
    }
    if (!error.empty()) {
        // Relays are never driven from half-read settings: a file that did not read whole is dropped.
        rows.clear();
        const std::string folder = LCFileCause::FolderLine(path);
        const std::string text = StrFormat("%s\n\nОшибка загрузки файла настроек выходных каналов.",
                                           folder.empty() ? error.c_str() : folder.c_str());
        LCPTPIPLoadReport::FileProblem(path, error + "; выходы работают с настройками по умолчанию", text);
    }

    m_OutChannels.DelAllRecords();
    std::vector<std::string> taken;
    for (DWORD s = 0; s < m_Segments.GetCount(); ++s) {
        const LCPTPIPSegment* segment = m_Segments.GetSegment(s);
        if (!segment || segment->GetKind() != LCPTPIPDevice::KindOutput || segment->GetSerial() == 0)
            continue;
        const std::string& name = segment->GetName();
        if (std::find(taken.begin(), taken.end(), name) != taken.end())
            continue;
        taken.push_back(name);
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; });
        if (row == rows.end()) {
            m_OutChannels.AddSegmentRecord(name.c_str());
            continue;
        }
        LCASTR list;
        for (const std::string& input : row->inputs)
            if (m_Segments.FindSegment(input.c_str()) >= 0)
                list.InsStr(list.GetCount(), input.c_str(), 1);
        const DWORD index = m_OutChannels.AddRecord();
        m_OutChannels.SetRecord(name.c_str(), index, row->nc, row->manual, row->autoOff, list.GetData());
    }
}

LONG LCPTPIP::FindOutRecord(LCPTPIPDevice* device, DWORD output)
{
    const std::string* name = m_Segments.FindSegmentName(device, LCPTPIPDevice::KindOutput, static_cast<LONG>(output));
    if (!name || m_OutChannels.m_nRecords == 0)
        return -1;
    const DWORD found = m_OutChannels.GetField(0).FindValueAsSZ(name->c_str());
    return found == LCDB_NOT_FOUND ? -1 : static_cast<LONG>(found);
}

bool LCPTPIP::RecordNC(LONG record)
{
    if (record < 0)
        return false;
    return m_OutChannels[record][1u].GetValueAsBOOL() != 0;
}

void LCPTPIP::Watch(LCPTPIPCommand& command)
{
    LCHWNDMessages& subs = command.GetSubscribers();
    for (DWORD i = 0; i < subs.GetCount(); ++i)
        if (subs.GetRecord(i) == &m_pWatch->m_Record)
            return;
    subs.AddElem(&m_pWatch->m_Record);
}

void LCPTPIP::TakeChanged(LCPTPIPDevice* device, LCPTPIPCommand* command)
{
    Carried carried;
    carried.device = device;
    for (DWORD k = 0; k < device->GetChanelCount(LCPTPIPDevice::KindOutput); ++k) {
        LCPTPIPDeviceChanel* out = device->GetChanel(LCPTPIPDevice::KindOutput, k);
        if (out->m_btChanged)
            carried.outputs.push_back(k);
        out->m_btChanged = 0;
    }
    if (command)
        m_Carried[command] = std::move(carried);
}

void LCPTPIP::OnRelayFailed(LCPTPIPCommand* command)
{
    auto it = m_Carried.find(command);
    if (it == m_Carried.end())
        return;
    LCPTPIPDevice* device = it->second.device;
    if (device && m_Devices.FindPtr(device) != 0xFFFFFFFF)
        for (DWORD k : it->second.outputs)
            if (k < device->GetChanelCount(LCPTPIPDevice::KindOutput))
                device->GetChanel(LCPTPIPDevice::KindOutput, k)->m_btChanged = 1;
    m_Carried.erase(it);
}

bool LCPTPIP::StartRelay(LCPTPIPDevice* device, LCPTPIPCommand* command)
{
    device->AddCommand(command);
    if (m_btClosing)
        return true;  // not sent, and not to be sent again
    LCPTPIPPort* port = FindPort(device->GetPort());
    if (!port)
        return true;  // the command stays bound; nothing goes out
    if (command->Start(port, kRelayPriority))
        return true;
    OnRelayFailed(command);
    return false;
}

void LCPTPIP::SendByteSum(LCPTPIPDevice* device)
{
    SCPTPIP_Tesmorin_M_QX42_CmdControl& cmd = device->GetOutputControl();
    const DWORD outputs = device->GetChanelCount(LCPTPIPDevice::KindOutput);
    for (DWORD k = 0; k < outputs && k < SCPTPIP_Tesmorin_M_QX42_CmdControl::kOutputs; ++k)
        if (m_Segments.FindSegmentName(device, LCPTPIPDevice::KindOutput, static_cast<LONG>(k)))
            cmd.SetControlled(k);
    for (DWORD k = 0; k < outputs; ++k) {
        const LONG record = FindOutRecord(device, k);
        if (record < 0) {
            if (k < SCPTPIP_Tesmorin_M_QX42_CmdControl::kOutputs)
                cmd.SetOutput(k, -1);
            continue;
        }
        const bool nc = RecordNC(record);
        const DWORD state = device->GetChanel(LCPTPIPDevice::KindOutput, k)->m_dwState;
        if (state == 1)
            cmd.SetOutput(k, nc ? 0 : 1);
        else if (state == 2)
            cmd.SetOutput(k, nc ? 1 : 0);
    }
    TakeChanged(device, &cmd);
    cmd.ClearFlags(LCPTPIPCommand::FlagCyclic);
    StartRelay(device, &cmd);
}

void LCPTPIP::SendConverter(LCPTPIPDevice* device)
{
    BYTE control = 0xF0;
    const DWORD outputs = device->GetChanelCount(LCPTPIPDevice::KindOutput);
    for (DWORD k = 0; k < outputs && k < 4; ++k) {
        const bool nc = RecordNC(FindOutRecord(device, k));
        const DWORD state = device->GetChanel(LCPTPIPDevice::KindOutput, k)->m_dwState;
        const BYTE bit = static_cast<BYTE>(1u << k);
        if (state == 1)
            control = nc ? static_cast<BYTE>(control & ~bit) : static_cast<BYTE>(control | bit);
        else if (state == 2)
            control = nc ? static_cast<BYTE>(control | bit) : static_cast<BYTE>(control & ~bit);
    }
    TakeChanged(device, nullptr);
    if (LCPTPIPPort* port = FindPort(device->GetPort()))
        port->SetControlByte(static_cast<BYTE>(control | 0xF0));
}

void LCPTPIP::SendExt(LCPTPIPDevice* device)
{
    SCPTPIP_Tesmorin_M_QX21_CmdExtControl& cmd = device->GetExtOutputControl();
    const DWORD outputs = device->GetChanelCount(LCPTPIPDevice::KindOutput);
    for (DWORD k = 0; k < outputs; ++k) {
        const LONG record = FindOutRecord(device, k);
        if (record < 0) {
            cmd.SetOutput(k, -1);
            continue;
        }
        const bool nc = RecordNC(record);
        const DWORD state = device->GetChanel(LCPTPIPDevice::KindOutput, k)->m_dwState;
        if (state == 1)
            cmd.SetOutput(k, nc ? 0 : 1);
        else if (state == 2)
            cmd.SetOutput(k, nc ? 1 : 0);
    }
    TakeChanged(device, &cmd);
    StartRelay(device, &cmd);
}

void LCPTPIP::SendOutChannels()
{
    for (DWORD i = 0; i < m_Devices.GetCount(); ++i) {
        LCPTPIPDevice* device = m_Devices.GetDevice(i);
        if (!device)
            continue;
        const DWORD outputs = device->GetChanelCount(LCPTPIPDevice::KindOutput);
        bool changed = false;
        for (DWORD k = 0; k < outputs && !changed; ++k)
            changed = device->GetChanel(LCPTPIPDevice::KindOutput, k)->m_btChanged != 0;
        if (!changed)
            continue;
        if (device->IsType(kTypeQX72.c_str())) {
            SendConverter(device);
            continue;
        }
        const bool crc = device->UsesCRC();
        LCPTPIPCommand& cmd = crc ? static_cast<LCPTPIPCommand&>(device->GetExtOutputControl())
                                  : static_cast<LCPTPIPCommand&>(device->GetOutputControl());
        // A relay command still in its port belongs to the port's threads: its frames stay as
        // they are and the outputs stay changed until the next update.
        if (cmd.GetChain() || cmd.IsLinked())
            continue;
        Watch(cmd);
        if (crc)
            SendExt(device);
        else
            SendByteSum(device);
    }
}

void LCPTPIP::ProcessAutoOff()
{
    for (DWORD r = 0; r < m_OutChannels.m_nRecords; ++r) {
        LCDBRecord rec = m_OutChannels[r];
        if (rec[3u].GetValueAsU32() == 0)
            continue;
        const int s = m_Segments.FindSegment(rec[0u].GetValueAsSZ());
        if (s < 0)
            continue;
        LCPTPIPSegment* segment = m_Segments.GetSegment(static_cast<DWORD>(s));
        LCPTPIPDeviceChanel* out = segment->GetKind() == LCPTPIPDevice::KindOutput ? segment->GetChanel() : nullptr;
        if (!out || out->m_dwAutoOffCountdown == 0)
            continue;
        if (--out->m_dwAutoOffCountdown > 0)
            continue;
        bool alarm = false;
        for (const std::string& input : ListNames(rec[4u])) {
            const int c = m_Segments.FindSegment(input.c_str());
            if (c < 0)
                continue;
            const LCPTPIPSegment* control = m_Segments.GetSegment(static_cast<DWORD>(c));
            const LCPTPIPDeviceChanel* chanel = control->GetChanel();
            if (chanel && LCPTPIPDevice::IsAlarmState(static_cast<DWORD>(control->GetKind()), chanel->m_dwState)) {
                alarm = true;
                break;
            }
        }
        if (alarm) {
            out->m_dwAutoOffCountdown = 1;  // stays on; looked at again next second
            continue;
        }
        out->m_btManual = 0;
        out->m_btTimeout = 1;
        segment->GetDevice()->SetChanelState(LCPTPIPDevice::KindOutput, static_cast<DWORD>(segment->GetIndex()), 1);
    }
}
