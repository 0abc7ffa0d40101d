// The workstation's own settings, which none of the installation's files carry:
// "..\Object\Data\Settings\Workstation.ini", key=value lines in CP1251, read once at start.
// A missing file or key means the default; an unknown key, a value that does not read or a line
// that is no text is ignored with a warning. Blank lines and lines starting with ';' or '#' are comments.
#pragma once

#include <string>
#include <vector>

class LCWorkstationSettings {
public:
    static constexpr const char* kRelativePath = "..\\Object\\Data\\Settings\\Workstation.ini";

    // Reads the file of the path (backslash form); the defaults stay for whatever it lacks. False
    // only when the file is there but cannot be read, a folder or a link loop included (a warning
    // says so).
    bool Load(const std::string& path);
    // Reads the text of a settings file.
    void Parse(const std::string& text);

    // Power the computer off when the workstation ends on the dedicated account "Работа" (on by
    // default; the account name keeps it off every other machine).
    bool m_bPowerOffOnExit = true;
    // The local address the station link listens on; empty: any.
    std::string m_strStationAddress;
    // The TCP port of the station link, listened on and connected to; every station of an
    // installation uses the same.
    unsigned short m_nStationPort = 7998;
    // Hosts or addresses that may connect as stations, in file order; empty: the file names none.
    std::vector<std::string> m_AllowedStations;
    // One text per problem found, in file order (CP1251): the line and what was taken instead.
    std::vector<std::string> m_Warnings;
    // The warnings as one text, the first few of a long list with the count of the rest.
    std::string WarningsText() const;
};
