// The workstation's own settings file: defaults, the keys, comments, and the warnings for
// what does not read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/LCFileName.h"
#include "foundation/LCWorkstationSettings.h"

// Each row is parsed into its own settings object, so no value carries over from one row to the
// next, and the columns left at their defaults prove that a refused line changes nothing.
TEST(WorkstationSettingsTest, KeysValuesAndWarnings)
{
    struct Case {
        std::string text;
        bool powerOff;
        const char* address;
        std::vector<std::string> allowed;
        size_t warnings;
        // Only the rows that expect another port name one. The five bad StationPort lines (0,
        // 65536, 80x, -1 and empty) give five warnings and leave 7998 in place.
        unsigned short port = 7998;
    };
    const Case cases[] = {
        {"", true, "", {}, 0},
        {"PowerOffOnExit=1\r\n", true, "", {}, 0},
        {"; comment\r\n# too\r\n\r\n  poweroffonexit = Yes \r\n", true, "", {}, 0},
        {"PowerOffOnExit=off\r\nStationAddress=10.0.0.5\r\n", false, "10.0.0.5", {}, 0},
        {"AllowedStations= post2.local, 10.0.0.7 ,,пост-3\r\n", true, "", {"post2.local", "10.0.0.7", "пост-3"}, 0},
        {"PowerOffOnExit=maybe\r\n", true, "", {}, 1},
        {"Colour=red\r\nno equals sign\r\nStationAddress=\r\n", true, "", {}, 2},
        {"StationPort= 17998 \r\n", true, "", {}, 0, 17998},
        {"StationPort=0\r\nStationPort=65536\r\nStationPort=80x\r\nStationPort=-1\r\nStationPort=\r\n", true, "", {}, 5},
        {"AllowedStations=good, bad host!, 10.0.0.1,fe80::1\r\n", true, "", {"good", "10.0.0.1", "fe80::1"}, 1},
        {"StationAddress=10.0.0.5\r\nStationAddress=a/b\r\n", true, "10.0.0.5", {}, 1},
        {std::string("StationPort=1\0\r\nPower\x01OffOnExit=0\r\n", 35), true, "", {}, 2},
        {"StationPort=79", true, "", {}, 1, 79},  // read, but the file may have been cut
        // Digits and dots are an IPv4 address or nothing: never looked up as a name.
        {"AllowedStations=999.1.1.1, 10.0.0.1, 1.2.3, 1.2.3.4.5, 1..2.3\r\n", true, "", {"10.0.0.1"}, 4},
        {"StationAddress=10.0.0.5\r\nStationAddress=256.0.0.1\r\n", true, "10.0.0.5", {}, 1},
    };
    for (const Case& c : cases) {
        LCWorkstationSettings s;
        s.Parse(c.text);
        EXPECT_EQ(s.m_bPowerOffOnExit, c.powerOff) << c.text;
        EXPECT_EQ(s.m_strStationAddress, c.address) << c.text;
        EXPECT_EQ(s.m_AllowedStations, c.allowed) << c.text;
        EXPECT_EQ(s.m_Warnings.size(), c.warnings) << c.text;
        EXPECT_EQ(s.m_nStationPort, c.port) << c.text;
    }
}

// Pins the exact wording, the line numbers and the order of the warnings, which the table test
// only counts.
TEST(WorkstationSettingsTest, EachWarningNamesItsLineAndWhatWasTaken)
{
    LCWorkstationSettings s;
    // The text ends without a line end, so its fifth line earns two warnings: first the missing
    // end, then the value 2 that is neither on nor off. Five lines thus give six warnings.
    s.Parse("AllowedStatoins=127.0.0.2\r\nStationPort=79x9\r\nno sign\r\nAllowedStations=ok,*\r\nPowerOffOnExit=2");
    const std::vector<std::string> expected = {
        "строка 1: неизвестный ключ \"AllowedStatoins\", строка пропущена",
        "строка 2: значение StationPort \"79x9\" не распознано, принят порт 7998",
        "строка 3: нет знака \"=\", строка пропущена",
        "строка 4: станция \"*\" в AllowedStations не является именем или адресом, пропущена",
        "строка 5: нет конца строки (файл мог быть обрезан), строка прочитана как есть",
        "строка 5: значение PowerOffOnExit \"2\" не распознано, принято 1",
    };
    EXPECT_EQ(s.m_Warnings, expected);
    // The summary spells out the first four warnings and only counts the others: 6 - 4 = 2.
    EXPECT_EQ(s.WarningsText(), expected[0] + "; " + expected[1] + "; " + expected[2] + "; " + expected[3] +
                                    "; и ещё предупреждений: 2");
}

// An address beyond IPv4 is named on its own line, never on another key's.
TEST(WorkstationSettingsTest, AnAddressBeyondIPv4IsNamedWithItsOwnLine)
{
    LCWorkstationSettings s;
    s.Parse("PowerOffOnExit=0\r\nAllowedStations=999.1.1.1,127.0.0.2\r\nStationAddress=10.0.0\r\n");
    // The reason in brackets depends on what is wrong: 999 lies outside 0 to 255, while 10.0.0 has
    // three numbers instead of four.
    const std::vector<std::string> expected = {
        "строка 2: станция \"999.1.1.1\" в AllowedStations не является адресом (число \"999\" адреса IPv4 не от 0 до "
        "255), пропущена",
        "строка 3: значение StationAddress \"10.0.0\" не является адресом (в адресе IPv4 не четыре числа), принят "
        "«любой адрес»",
    };
    EXPECT_EQ(s.m_Warnings, expected);
    EXPECT_FALSE(s.m_bPowerOffOnExit);
    // Only the bad item is lost; the good address after it on the same line stays.
    EXPECT_EQ(s.m_AllowedStations, (std::vector<std::string>{"127.0.0.2"}));
    EXPECT_EQ(s.m_strStationAddress, "");
}

TEST(WorkstationSettingsTest, AMissingFileMeansTheDefaultsAndAFolderIsAWarning)
{
    // mkdtemp writes the unique name over the X letters, so this must be a writable array and not
    // a pointer to a literal.
    char templ[] = "/tmp/vesk_wsiniXXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    std::string folder = templ;
    std::string missing = folder + "/Workstation.ini";
    // Load gets the path with backslashes while the test makes the file with slashes, so the later
    // loads succeed only if Load translates the path itself.
    LCFileName::ToBackslashes(missing);
    LCWorkstationSettings none;
    EXPECT_TRUE(none.Load(missing));
    EXPECT_TRUE(none.m_bPowerOffOnExit);  // the default: on (only the account "Работа" powers off)
    EXPECT_TRUE(none.m_Warnings.empty());

    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it. PowerOffOnExit=true equals the default; the station list is what proves that the
    // file was read.
    std::ofstream(folder + "/Workstation.ini", std::ios::binary) << "PowerOffOnExit=true\r\nAllowedStations=a,b";
    LCWorkstationSettings read;
    EXPECT_TRUE(read.Load(missing));
    EXPECT_TRUE(read.m_bPowerOffOnExit);
    EXPECT_EQ(read.m_AllowedStations, (std::vector<std::string>{"a", "b"}));

    // The file has to go first, since a folder cannot be created under a name that a file holds.
    std::filesystem::remove(folder + "/Workstation.ini");
    std::filesystem::create_directory(folder + "/Workstation.ini");
    LCWorkstationSettings dir;
    EXPECT_FALSE(dir.Load(missing));
    EXPECT_EQ(dir.m_Warnings.size(), 1u);
    std::filesystem::remove_all(folder);
}
