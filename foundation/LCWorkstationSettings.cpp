#include "foundation/LCWorkstationSettings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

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

}  // namespace

bool LCWorkstationSettings::Load(const std::string& path)
{
    const std::string native = PlatformNativePath(path);
    bool isFolder = false;
    if (!PlatformPathExists(path, nullptr, &isFolder))
        return true;
    std::ifstream in(native, std::ios::binary);
    if (isFolder || !in) {
        m_Warnings.push_back("Невозможно прочитать файл настроек \"" + path + "\".");
        return false;
    }
    Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return true;
}

void LCWorkstationSettings::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    unsigned number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        const std::string where = "Workstation.ini, строка " + std::to_string(number) + ": ";
        if (eq == std::string::npos) {
            m_Warnings.push_back(where + "нет знака \"=\"; строка пропущена.");
            continue;
        }
        const std::string key = LowerAscii(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "poweroffonexit") {
            if (!ReadBool(value, m_bPowerOffOnExit))
                m_Warnings.push_back(where + "значение PowerOffOnExit \"" + value + "\" не распознано.");
        } else if (key == "stationaddress") {
            m_strStationAddress = value;
        } else if (key == "stationport") {
            char* end = nullptr;
            const unsigned long port = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end || value[0] == '-' || value[0] == '+' || port == 0 || port > 65535)
                m_Warnings.push_back(where + "значение StationPort \"" + value + "\" не распознано.");
            else
                m_nStationPort = static_cast<unsigned short>(port);
        } else if (key == "allowedstations") {
            m_AllowedStations.clear();
            std::istringstream items(value);
            std::string item;
            while (std::getline(items, item, ','))
                if (const std::string t = Trim(item); !t.empty())
                    m_AllowedStations.push_back(t);
        } else {
            m_Warnings.push_back(where + "неизвестный ключ \"" + Trim(line.substr(0, eq)) + "\" пропущен.");
        }
    }
}
