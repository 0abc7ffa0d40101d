/*
 * Turns the text of a settings file into member values and a list of warnings. Load tells a
 * missing file from an unreadable one and hands the bytes to Parse, which works line by line and
 * checks each value with the helpers above it. A value that fails its check leaves the member as
 * it was, and the warning quotes what stays in force. WarningsText then shortens the collected
 * list for display.
 */
#include "foundation/LCWorkstationSettings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/LCFileStr.h"
#include "platform/LastError.h"
#include "platform/PlatformFile.h"

namespace {

std::string Trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Leaves out untouched when the word is not recognised, so the caller's warning can print the
// value that stays in force.
bool ReadBool(const std::string& value, bool& out)
{
    const std::string v = LowerAscii(value);
    if (v == "1" || v == "true" || v == "yes" || v == "on") {
        out = true;
        return true;
    }
    if (v == "0" || v == "false" || v == "no" || v == "off") {
        out = false;
        return true;
    }
    return false;
}

// A host name or an address: letters (CP1251 ones too), digits and the marks of names and of
// IPv4 and IPv6 addresses; nothing that is blank, a control byte or another mark.
bool IsHostText(const std::string& host)
{
    // 253 characters is the longest a DNS name can be in text form.
    if (host.empty() || host.size() > 253)
        return false;
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                        c == '.' || c == '_' || c == ':' || c >= 0xC0 || c == 0xA8 || c == 0xB8;
        if (!ok)
            return false;
    }
    return true;
}

// Digits and dots alone are no host name: such a text is an IPv4 address, four numbers of 0..255.
// Empty for a host text that is not one of these, else what is wrong with it.
std::string DottedAddressFault(const std::string& host)
{
    if (host.empty() || host.find_first_not_of("0123456789.") != std::string::npos)
        return {};
    size_t parts = 0, start = 0;
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos)
            end = host.size();
        const std::string part = host.substr(start, end - start);
        ++parts;
        // The length test comes before stoul: with one to three digits it can neither throw for
        // lack of a number nor overflow.
        if (part.empty() || part.size() > 3 || std::stoul(part) > 255)
            return "число \"" + part + "\" адреса IPv4 не от 0 до 255";
        start = end + 1;
    }
    return parts == 4 ? std::string() : "в адресе IPv4 не четыре числа";
}

}  // namespace

bool LCWorkstationSettings::Load(const std::string& path)
{
    const std::string native = PlatformNativePath(path);
    bool isFolder = false;
    // Only a file that is not there is missing; one that cannot be reached (a link loop) is unread.
    if (!PlatformPathExists(path, nullptr, &isFolder) &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
        return true;
    std::ifstream in(native, std::ios::binary);
    if (isFolder || !in) {
        m_Warnings.push_back("файл не прочитан, приняты настройки по умолчанию");
        return false;
    }
    Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return true;
}

// Scalar keys may repeat, and the last acceptable value wins. After a bad value the member
// therefore keeps what an earlier line set, which need not be the default.
void LCWorkstationSettings::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    unsigned number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where = "строка " + std::to_string(number) + ": ";
        // The file is opened in binary mode, so a line ended by CRLF still carries its CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!LCFileStr::IsText(line)) {
            m_Warnings.push_back(where + "строка не является текстом, пропущена");
            continue;
        }
        // getline reaches the end of the stream only on a last line without a newline. That line
        // is reported but still parsed, and text cannot be empty here because a line was read from
        // it.
        if (lines.eof() && text.back() != '\n')
            m_Warnings.push_back(where + "нет конца строки (файл мог быть обрезан), строка прочитана как есть");
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Splits at the first '=', so any further ones belong to the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            m_Warnings.push_back(where + "нет знака \"=\", строка пропущена");
            continue;
        }
        const std::string key = LowerAscii(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "poweroffonexit") {
            if (!ReadBool(value, m_bPowerOffOnExit))
                m_Warnings.push_back(where + "значение PowerOffOnExit \"" + value + "\" не распознано, принято " +
                                     (m_bPowerOffOnExit ? "1" : "0"));
        } else if (key == "stationaddress") {
            const std::string fault = DottedAddressFault(value);
            if (!fault.empty())
                m_Warnings.push_back(where + "значение StationAddress \"" + value + "\" не является адресом (" + fault +
                                     "), принят " +
                                     (m_strStationAddress.empty() ? std::string("«любой адрес»")
                                                                  : "\"" + m_strStationAddress + "\""));
            else if (value.empty() || IsHostText(value))
                m_strStationAddress = value;
            else
                m_Warnings.push_back(where + "значение StationAddress \"" + value +
                                     "\" не является именем или адресом, принято " +
                                     (m_strStationAddress.empty() ? std::string("«любой адрес»")
                                                                  : "\"" + m_strStationAddress + "\""));
        } else if (key == "stationport") {
            char* end = nullptr;
            const unsigned long port = std::strtoul(value.c_str(), &end, 10);
            // strtoul accepts signs and would wrap a negative number, so signs are refused by
            // hand. *end rejects "80a", port 0 also covers a text without digits, and an
            // overflowing number comes back as the largest unsigned long and fails the upper
            // limit.
            if (value.empty() || *end || value[0] == '-' || value[0] == '+' || port == 0 || port > 65535)
                m_Warnings.push_back(where + "значение StationPort \"" + value + "\" не распознано, принят порт " +
                                     std::to_string(m_nStationPort));
            else
                m_nStationPort = static_cast<unsigned short>(port);
        } else if (key == "allowedstations") {
            // A repeated key replaces the earlier list instead of adding to it.
            m_AllowedStations.clear();
            std::istringstream items(value);
            std::string item;
            while (std::getline(items, item, ','))
                if (const std::string t = Trim(item); IsHostText(t) && !DottedAddressFault(t).empty())
                    // Never an address nor a name that resolves: no station could connect by it.
                    m_Warnings.push_back(where + "станция \"" + t + "\" в AllowedStations не является адресом (" +
                                         DottedAddressFault(t) + "), пропущена");
                else if (IsHostText(t))
                    m_AllowedStations.push_back(t);
                else if (!t.empty())
                    m_Warnings.push_back(where + "станция \"" + t +
                                         "\" в AllowedStations не является именем или адресом, пропущена");
        } else {
            m_Warnings.push_back(where + "неизвестный ключ \"" + Trim(line.substr(0, eq)) + "\", строка пропущена");
        }
    }
}

std::string LCWorkstationSettings::WarningsText() const
{
    constexpr size_t kShown = 4;  // a file of random bytes would fill the screen
    std::string text;
    for (size_t i = 0; i < m_Warnings.size() && i < kShown; ++i)
        text += (i ? "; " : "") + m_Warnings[i];
    // Six warnings show as the first four, followed by a count of 2.
    if (m_Warnings.size() > kShown)
        text += "; и ещё предупреждений: " + std::to_string(m_Warnings.size() - kShown);
    return text;
}
