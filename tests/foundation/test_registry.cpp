/*
 * Tests the file-backed registry store and the key and value classes that work on it. Name lookup
 * and value validation need no store, while the other tests use a fixture that gives each its own
 * folder and store file. To prove that data reached the disk, tests write a value, load the file
 * again with RegSetStoreFile and read through a new object. The simulated save failure and the
 * chosen store file are shared by the whole process, so the fixture resets both after each test.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCRegKey.h"
#include "foundation/LCRegistry.h"
#include "platform/LastError.h"
#include "platform/Registry.h"

namespace {

// Turns a plain number into a key handle, for values that match no predefined root.
HKEY Root(uintptr_t v) { return reinterpret_cast<HKEY>(v); }

// A registry store in a fresh temporary folder for each test.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array is needed, because mkdtemp replaces the six X characters in place.
        char tmpl[] = "/tmp/vesk_reg_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_file = m_dir + "/Registry.dat";
        // The file does not exist yet, and that is accepted as a store; an existing but empty file
        // is refused, as the damage test shows.
        ASSERT_TRUE(RegSetStoreFile(m_file));
    }
    void TearDown() override
    {
        // The failure switch is cleared first so that it cannot reach the next test. Both the
        // store file and its .tmp companion have to be removed, because rmdir deletes only an
        // empty folder.
        RegSetSaveFailure(0);
        RegSetStoreFile("");
        std::remove(m_file.c_str());
        std::remove((m_file + ".tmp").c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string m_dir, m_file;
};

std::string Bytes(const LCMem& m)
{
    // The explicit size keeps zero bytes inside the data; a null buffer becomes an empty string.
    return m.GetBuffer() ? std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()) : std::string();
}

}  // namespace

TEST(LCRegistryKey, RootKeyNames)
{
    struct Case {
        const char* name;
        uintptr_t key;
    };
    const uintptr_t none = static_cast<uintptr_t>(-1);
    // Long and short names match in either case, but only as a whole: HKLM2 is unknown. The
    // expected handles are not sign-extended, so on a 64-bit system their upper half is zero.
    const std::vector<Case> cases = {
        {"HKEY_LOCAL_MACHINE", 0x80000002}, {"hklm", 0x80000002},  {"HKLM2", none},
        {"HKEY_CLASSES_ROOT", 0x80000000},  {"hkcr", 0x80000000},  {"HKEY_USERS", 0x80000003},
        {"HKU", 0x80000003},                {"hkey_current_user", 0x80000001}, {"HKCU", 0x80000001},
        {"HKEY_CURRENT_CONFIG", 0x80000005}, {"HKCC", 0x80000005}, {"", none},
        {"HKEY_PERFORMANCE_DATA", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(LCRegistryKey::GetRootKeyByName(c.name)), c.key) << c.name;
    EXPECT_EQ(LCRegistryKey::GetRootKeyByName(nullptr), LCRegistryKey::InvalidRootKey());

    EXPECT_STREQ(LCRegistryKey::GetRootKeyName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");
    EXPECT_STREQ(LCRegistryKey::GetRootKeyName(HKEY_CURRENT_CONFIG), "HKEY_CURRENT_CONFIG");
    EXPECT_STREQ(LCRegistryKey::GetRootKeyName(HKEY_USERS), "HKEY_USERS");
    EXPECT_STREQ(LCRegistryKey::GetRootKeyName(HKEY_PERFORMANCE_DATA), "UNKNOWN_PREDEFINED_KEY_NAME");
    EXPECT_STREQ(LCRegistryKey::GetRootKeyName(Root(0x1234)), "UNKNOWN_PREDEFINED_KEY_NAME");
}

TEST(LCRegistryVal, ValidityByType)
{
    struct Case {
        DWORD type;
        std::string bytes;
        bool valid;
    };
    using namespace std::string_literals;
    // The s suffix keeps the embedded zeros in the length. Strings must end in a zero, a DWORD
    // takes 4 bytes and a QWORD 8. A multi-string is either one single zero or ends in two, so
    // "a\0b\0" fails. Binary and untyped data may have any length.
    const std::vector<Case> cases = {
        {REG_SZ, "abc"s, false},          {REG_SZ, "abc\0"s, true},         {REG_SZ, ""s, false},
        {REG_EXPAND_SZ, "%X%\0"s, true},  {REG_EXPAND_SZ, "x"s, false},     {REG_DWORD, "abc"s, false},
        {REG_DWORD, "abcd"s, true},       {REG_DWORD_BIG_ENDIAN, "abcde"s, false},
        {REG_QWORD, "12345678"s, true},   {REG_QWORD, "1234"s, false},      {REG_MULTI_SZ, ""s, false},
        {REG_MULTI_SZ, "\0"s, true},      {REG_MULTI_SZ, "a\0\0"s, true},   {REG_MULTI_SZ, "a\0b\0"s, false},
        {REG_MULTI_SZ, "x"s, false},      {REG_BINARY, ""s, true},          {REG_NONE, "zz"s, true},
    };
    for (const auto& c : cases) {
        LCRegistryVal v("Software\\Vesk", "V", HKEY_CURRENT_USER, c.type);
        // SetData accepts bytes that do not fit the type; the mismatch shows up only in IsValid().
        ASSERT_TRUE(v.SetData(c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
        EXPECT_EQ(v.IsValid(), c.valid) << c.type << " " << c.bytes.size();
    }
    // A null pointer with a size gives that many zero bytes.
    LCRegistryBINARY bin("Software\\Vesk", "B", HKEY_CURRENT_USER, nullptr, 3);
    EXPECT_EQ(Bytes(bin.GetData()), std::string(3, '\0'));
    EXPECT_TRUE(bin.IsValid());
    // The same three bytes are now judged as a DWORD, which needs four.
    bin.SetType(REG_DWORD);
    EXPECT_FALSE(bin.IsValid());
}

TEST_F(RegistryStore, BinaryValueWritesReadsAndPersists)
{
    const std::string data("\x01\x00\xFF\x7F", 4);
    LCRegistryBINARY w("Software\\Org\\Prod", "Comp", HKEY_CURRENT_USER, data.data(), 4);
    ASSERT_TRUE(w.Write());

    ASSERT_TRUE(RegSetStoreFile(m_file));  // reload from the file
    // Key path and value name are found in spite of the different letter case.
    LCRegistryBINARY r("software\\ORG\\prod", "comp", HKEY_CURRENT_USER);
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(Bytes(r.GetData()), data);
    EXPECT_EQ(r.GetType(), REG_BINARY);
    // Read() leaves the key closed, after a failure as well as after success.
    EXPECT_FALSE(r.GetPar().IsOpen());

    LCRegistryBINARY missing("Software\\Org\\Prod", "Other", HKEY_CURRENT_USER);
    // Cleared so that an older code cannot satisfy the check. A missing value and a missing key
    // give the same error.
    SetLastError(0);
    EXPECT_FALSE(missing.Read());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.GetPar().IsOpen());
    LCRegistryBINARY noKey("Software\\Nope", "Comp", HKEY_CURRENT_USER);
    EXPECT_FALSE(noKey.Read());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStore, InvalidValuesAreNotWritten)
{
    // No data has been set, and an empty multi-string is invalid, so Write() must refuse it before
    // it touches the store.
    LCRegistryVal multi("Software\\Org", "Multi", HKEY_LOCAL_MACHINE, REG_MULTI_SZ);
    SetLastError(0);
    EXPECT_FALSE(multi.Write());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    LCRegistryVal dword("Software\\Org", "D", HKEY_LOCAL_MACHINE, REG_DWORD);
    ASSERT_TRUE(dword.SetData("abc", 3));
    EXPECT_FALSE(dword.Write());
    LCRegistryVal probe("Software\\Org", "Multi", HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(probe.Read());  // not even the key was created
}

TEST_F(RegistryStore, FailedSaveLeavesTheStoreAsItWas)
{
    LCRegistryBINARY first("Software\\Org", "V", HKEY_CURRENT_USER, "old", 3);
    ASSERT_TRUE(first.Write());
    RegSetSaveFailure(ERROR_DISK_FULL);
    LCRegistryBINARY second("Software\\Org", "V", HKEY_CURRENT_USER, "new!", 4);
    EXPECT_FALSE(second.Write());
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    RegSetSaveFailure(0);
    // Loading the file again makes the read below show what is on disk: the failed save must not
    // have replaced "old".
    ASSERT_TRUE(RegSetStoreFile(m_file));
    LCRegistryBINARY r("Software\\Org", "V", HKEY_CURRENT_USER);
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(Bytes(r.GetData()), "old");
}

TEST_F(RegistryStore, DamagedStoreFileIsRefused)
{
    LCRegistryBINARY w("Software\\Org", "V", HKEY_CURRENT_USER, "abc", 3);
    ASSERT_TRUE(w.Write());
    std::string bytes;
    {
        std::ifstream in(m_file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 12u);
    // Each proper prefix is tried, from the empty file to the one lacking just its last byte.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is loaded.
        std::ofstream(m_file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(cut));
        EXPECT_FALSE(RegSetStoreFile(m_file)) << cut;
    }
    std::string huge = bytes;
    // Changes the outer bytes of the four-byte length. In little-endian order a length of 3 would
    // become 0x7F0000FF, far beyond the file's end, and has to be refused.
    huge[12] = '\xFF';  // first key name length
    huge[15] = '\x7F';
    std::ofstream(m_file, std::ios::binary | std::ios::trunc).write(huge.data(), static_cast<long>(huge.size()));
    EXPECT_FALSE(RegSetStoreFile(m_file));
}

TEST_F(RegistryStore, ProductTypeQuery)
{
    const char* sub = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
    // Stores raw bytes under the given type; string values must bring their own closing zero.
    auto put = [&](DWORD type, const std::string& bytes) {
        LCRegistryPar par(sub, "ProductType", HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(par.Write(bytes.data(), static_cast<DWORD>(bytes.size()), type));
    };
    LCRegKey key;
    std::string text = "x";
    // The error comes back as the return value here, not through GetLastError().
    EXPECT_EQ(key.QueryProductType(sub, text), static_cast<LONG>(ERROR_FILE_NOT_FOUND));

    put(REG_SZ, std::string("WinNT\0", 6));
    EXPECT_EQ(key.QueryProductType(sub, text), 0);
    EXPECT_EQ(text, "WinNT");
    // The query opens the key itself and must leave no open handle behind.
    EXPECT_EQ(key.m_hKey, nullptr);

    put(REG_DWORD, "abcd");
    EXPECT_EQ(key.QueryProductType(sub, text), static_cast<LONG>(ERROR_DATATYPE_MISMATCH));

    put(REG_SZ, std::string("\0", 1));
    // Set again so that the empty result proves that the query overwrote the text.
    text = "x";
    EXPECT_EQ(key.QueryProductType(sub, text), 0);
    EXPECT_EQ(text, "");

    ::setenv("VESK_TEST_PRODUCT", "ServerNT", 1);
    // 20 is the 19 visible characters plus the closing zero. The query replaces the variable with
    // its environment value, so the caller gets ServerNT.
    put(REG_EXPAND_SZ, std::string("%VESK_TEST_PRODUCT%\0", 20));
    EXPECT_EQ(key.QueryProductType(sub, text), 0);
    EXPECT_EQ(text, "ServerNT");
}
