/*
 * Tests how LCAppData turns a component description, LCAppDataCom, into a file or registry
 * location, and how it saves and loads bytes there, raw or compressed. A test describes a
 * component, fills an LCMemBlock, saves it, then checks the result by a second route: plain
 * streams for files, LCRegistryBINARY for registry values. Results are judged by return code and
 * by the error text, in which each outer method appends its name after " > ". The file fault hook,
 * the module path override and the registry store are state of the whole process, so the fixture
 * resets them after each of its tests.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCAppData.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCMem.h"
#include "foundation/LCRegistry.h"
#include "platform/AppPath.h"
#include "platform/LastError.h"
#include "platform/PlatformFile.h"
#include "platform/Registry.h"

namespace {

// Replaces each slash with a backslash, so "/tmp/x" becomes "\tmp\x", the form in which LCAppData
// takes and reports folders.
std::string ToInternal(std::string p)
{
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

// Reads through the standard library rather than the platform file layer, so the fault hook has no
// part in it. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& sysPath)
{
    std::ifstream in(sysPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& sysPath, const std::string& bytes)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // next load sees the whole file.
    std::ofstream(sysPath, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

std::string Content(const LCMem& m)
{
    // The size is passed explicitly because the content may hold zero bytes. A null buffer counts
    // as empty content.
    return m.GetBuffer() ? std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()) : std::string();
}

void Fill(LCMem& m, const std::string& bytes)
{
    // A failed ASSERT returns only from this helper. The calling test is marked as failed but goes
    // on running.
    ASSERT_TRUE(m.SetSize(static_cast<DWORD>(bytes.size())));
    // An empty block may have a null buffer, which must not reach memcpy.
    if (!bytes.empty())
        std::memcpy(m.GetBuffer(), bytes.data(), bytes.size());
}

std::vector<std::string> Strings(const LCASTR& list)
{
    std::vector<std::string> out;
    for (DWORD i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetStr(i));
    return out;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kAbra = "abracadabra";
// The expected compressed form of kAbra. The explicit length of 40 is needed because the data
// holds zero bytes, at the first of which a plain C string would end.
const std::string kAbraStream(
    "\xAD\x1C\xDA\xB1\xC4\x36\x38\x4F\xBA\x8B\xA4\x5B\x67\x5A\xB4\x55\x0B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x08"
    "\x25\x8C\x04\x38\x8D\x5C\x03\xB7\x00\x87\x9A\x43",
    40);

// A temporary folder (system form and the internal backslash form) and an empty registry store.
class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vesk_appdata_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_sys = tmpl;
        m_dir = ToInternal(m_sys);
        RegSetStoreFile("");
    }
    void TearDown() override
    {
        // The hook goes first, and all three settings are reset here rather than in the tests, so
        // a test that stops at a failed ASSERT leaves nothing behind for the next one.
        PlatformSetFileFaultHook(nullptr);
        RegSetStoreFile("");
        AppSetModulePathOverride(nullptr);
        std::string cmd = "rm -rf '" + m_sys + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Builds a component through SetFilePath, which also selects the given-folder mode. The name
    // may carry subfolders, as in "NoDir\\None.dbc".
    LCAppDataCom FileCom(const std::string& name) const
    {
        LCAppDataCom com;
        com.SetFilePath(m_dir + "\\" + name);
        return com;
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(m_sys.c_str())) {
            // The "." and ".." entries are skipped. readdir promises no order, so a comparison
            // with more than one expected name would need sorting first.
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    out.push_back(e->d_name);
            ::closedir(d);
        }
        return out;
    }

    std::string m_sys, m_dir;
    GUID m_shc = LCCompressorSHC::ClassID;
};

}  // namespace

TEST(LCAppDataCom, SetFilePathSplitsTheFile)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    };
    // The rows cover slashes, a lower-case drive letter, a ".." step and a trailing backslash. In
    // the last row the dot belongs to the folder "a.b", so the extension stays empty: only the
    // last path element is split at a dot.
    const std::vector<Case> cases = {
        {"C:\\Data\\RAS.dbc", "C:\\Data", "RAS", "dbc"},
        {"c:/Data/x/../Schemes/Scheme.table", "C:\\Data\\Schemes", "Scheme", "table"},
        {"\\opt\\vesk\\Object\\Data\\Settings\\Adjust.tbl\\", "\\opt\\vesk\\Object\\Data\\Settings", "Adjust", "tbl"},
        {"D:\\a.b\\noext", "D:\\a.b", "noext", ""},
    };
    for (const auto& c : cases) {
        LCAppDataCom com;
        // Both fields are filled beforehand to show the difference: SetFilePath clears the
        // relative subpath, which would otherwise be added to the new folder, but keeps the ID.
        com.m_strID = "id";
        com.m_strRelativeSubPath = "old";
        com.SetFilePath(c.path);
        EXPECT_EQ(com.m_dwSaveMode, LCAPPDATA_MODE_GIVEN_FOLDER) << c.path;
        EXPECT_EQ(com.m_strFolder, c.folder) << c.path;
        EXPECT_EQ(com.m_strName, c.name) << c.path;
        EXPECT_EQ(com.m_strExt, c.ext) << c.path;
        EXPECT_EQ(com.m_strRelativeSubPath, "");
        EXPECT_EQ(com.m_strID, "id");
    }
}

TEST(LCAppData, LocationsByMode)
{
    // Mode 5 builds on this path: from the module's folder \opt\vesk\Bin, the prefix "..\Object"
    // leads to \opt\vesk\Object, and the subpath "Settings" is added to that.
    AppSetModulePathOverride("/opt/vesk/Bin/vesksys");
    ::setenv("XDG_DATA_HOME", "/home/op/.local/share", 1);
    struct Case {
        DWORD mode;
        const char* sub;
        const char* location;  // null: no location
        const char* text;      // part of the error text
    };
    // A location ends with a backslash and has its ".." steps resolved: in mode 6, "C:\Data" with
    // "x\..\y" gives "C:\Data\y\". Modes 2 and 4 write the root key's long name, while mode 7
    // keeps the given "HKLM" and only turns the slashes. Modes 0 and 8 have no location, each with
    // an error text of its own.
    const std::vector<Case> cases = {
        {0, "", nullptr, "Компонент не нуждается в сохранении."},
        {8, "", nullptr, "Для компонента выбран недопустимый режим сохранения."},
        {1, "Sub", "\\home\\op\\.local\\share\\Org\\Prod\\App\\Sub\\", nullptr},
        {2, "Sub/Key", "HKEY_CURRENT_USER\\Software\\Org\\Prod\\App\\Sub\\Key\\", nullptr},
        {3, "", "\\var\\lib\\Org\\Prod\\App\\", nullptr},
        {4, "", "HKEY_LOCAL_MACHINE\\Software\\Org\\Prod\\App\\", nullptr},
        {5, "Settings", "\\opt\\vesk\\Object\\Settings\\", nullptr},
        {6, "x\\..\\y", "C:\\Data\\y\\", nullptr},
        {7, "", "HKLM\\Software\\Vesk\\", nullptr},
    };
    for (const auto& c : cases) {
        LCAppData data;
        data.SetOrganizationName("Org");
        data.SetProductName("Prod");
        data.SetApplicationName("App");
        // Each case fills the fields of all modes, so a mode that took its location from another
        // mode's field would give a wrong string.
        LCAppDataCom com;
        com.m_dwSaveMode = c.mode;
        com.m_strName = "RAS";
        com.m_strRelativeSubPath = c.sub;
        com.m_strAppFolderPrefix = "..\\Object";
        com.m_strFolder = "C:\\Data";
        com.m_strRegKey = "HKLM/Software/Vesk/";
        // The old value shows that a failed call empties the output instead of leaving it
        // untouched.
        std::string loc = "junk";
        const bool ok = data.GetComponentLocation(com, loc);
        if (c.location) {
            EXPECT_TRUE(ok) << c.mode;
            EXPECT_EQ(loc, c.location) << c.mode;
        } else {
            EXPECT_FALSE(ok) << c.mode;
            EXPECT_EQ(loc, "");
            EXPECT_EQ(data.GetLastErrorText(),
                      std::string("LCAppData::GetComponentLocation():\n\tИмя компонента:\t\"RAS\"\n\tОписание ошибки: ") +
                          c.text);
        }
    }
    ::unsetenv("XDG_DATA_HOME");
}

TEST(LCAppData, SpecialFolderNeedsAName)
{
    // No organization, product or application name is set, so the user folder cannot be built.
    // This counts as an error and not as "not found", because the component does ask to be stored.
    LCAppData data;
    LCAppDataCom com;
    com.m_dwSaveMode = LCAPPDATA_MODE_USER_FOLDER;
    com.m_strName = "RAS";
    LCMemBlock block(FALSE, TRUE);
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, nullptr, block, com), LCAPPDATA_ERROR);
    // The text grows from the inside out: the cause reported by GetAppSpecialFolderPath is
    // embedded in the report of GetComponentLocation, and LoadMemCompress then adds its own name
    // at the end.
    EXPECT_EQ(data.GetLastErrorText(),
              "LCAppData::GetComponentLocation():\n\tИмя компонента:\t\"RAS\"\n\tОписание ошибки: "
              "LCAppData::GetAppSpecialFolderPath():\n\nНе задано ни одно из названий: организации, продукта или "
              "приложения. > LCAppData::LoadMemCompress()");
    // A component that is not to be stored gives "not found" for loading and saving alike, so
    // callers must not take that code from a save to mean a missing file.
    com.m_dwSaveMode = LCAPPDATA_MODE_NONE;
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, nullptr, block, com), LCAPPDATA_NOT_FOUND);
    EXPECT_EQ(data.SaveMemCompress(GUID_NULL, block, com), LCAPPDATA_NOT_FOUND);
}

TEST_F(AppDataTest, RawAndCompressedSaveAndLoad)
{
    LCAppData data;
    const LCAppDataCom raw = FileCom("Raw.bin");
    const LCAppDataCom packed = FileCom("RAS.dbc");
    LCMemBlock block(FALSE, TRUE);
    Fill(block, kAbra);
    // GUID_NULL as the class stores the bytes as they are; the compressor's class ID stores the
    // compressed stream.
    ASSERT_EQ(data.SaveMemCompress(GUID_NULL, block, raw), LCAPPDATA_OK) << data.GetLastErrorText();
    ASSERT_EQ(data.SaveMemCompress(m_shc, block, packed), LCAPPDATA_OK) << data.GetLastErrorText();
    EXPECT_EQ(ReadFile(m_sys + "/Raw.bin"), kAbra);
    EXPECT_EQ(ReadFile(m_sys + "/RAS.dbc"), kAbraStream);

    struct Case {
        const char* what;
        // A reference, so the components above must outlive the case table.
        const LCAppDataCom& com;
        GUID expected;
        bool wantFound;
        int result;
        GUID found;
    };
    // The first argument of a load and its output pointer work together. GUID_NULL with an output
    // accepts either form and reports which one was found; GUID_NULL without an output accepts raw
    // data only, since the caller could not learn of a compressor. A compressor's ID demands that
    // form, and raw data is then an error.
    const std::vector<Case> cases = {
        {"raw, any", raw, GUID_NULL, true, LCAPPDATA_OK, GUID_NULL},
        {"packed, any", packed, GUID_NULL, true, LCAPPDATA_OK, m_shc},
        {"packed, demanded", packed, m_shc, true, LCAPPDATA_OK, m_shc},
        {"packed, demanded, no output", packed, m_shc, false, LCAPPDATA_OK, m_shc},
        {"raw only", raw, GUID_NULL, false, LCAPPDATA_OK, GUID_NULL},
        {"packed where raw only", packed, GUID_NULL, false, LCAPPDATA_ERROR, GUID_NULL},
        {"raw where packed demanded", raw, m_shc, true, LCAPPDATA_ERROR, GUID_NULL},
    };
    for (const auto& c : cases) {
        LCMemBlock out(FALSE, TRUE);
        // A value equal to neither GUID_NULL nor the compressor's ID, so a load that forgot to
        // write the output would fail the comparison below.
        GUID found = {1, 2, 3, {4}};
        const int rc = data.LoadMemCompress(c.expected, c.wantFound ? &found : nullptr, out, c.com);
        EXPECT_EQ(rc, c.result) << c.what;
        if (rc == LCAPPDATA_OK) {
            EXPECT_EQ(Content(out), kAbra) << c.what;
            if (c.wantFound) {
                EXPECT_TRUE(IsEqualGUID(found, c.found)) << c.what;
            }
        } else {
            EXPECT_TRUE(Contains(data.GetLastErrorText(), "Описание ошибки: Ошибка загрузки компонента."))
                << data.GetLastErrorText();
            EXPECT_TRUE(Contains(data.GetLastErrorText(), "LCAppData::LoadMemCompress():"));
        }
    }
}

TEST_F(AppDataTest, MissingUnreadableAndDamagedFiles)
{
    LCAppData data;
    LCMemBlock out(FALSE, TRUE);
    GUID found;
    // A missing file and a missing folder both return "not found"; only the last error code tells
    // them apart.
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, &found, out, FileCom("None.dbc")), LCAPPDATA_NOT_FOUND);
    EXPECT_EQ(data.GetLastErrorCode(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "LCAppData::LoadMemFromFile():\n\nОшибка при открытии файла.\n\n"));
    EXPECT_TRUE(Contains(data.GetLastErrorText(), " > LCAppData::LoadMemCompress()"));
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "Имя файла:\n\t\"" + m_sys + "/None.dbc\"")) << data.GetLastErrorText();
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, &found, out, FileCom("NoDir\\None.dbc")), LCAPPDATA_NOT_FOUND);
    EXPECT_EQ(data.GetLastErrorCode(), ERROR_PATH_NOT_FOUND);

    ASSERT_EQ(::mkdir((m_sys + "/Folder.dbc").c_str(), 0755), 0);  // a folder cannot be read as a file
    // The path exists, so this is an error and not "not found".
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, &found, out, FileCom("Folder.dbc")), LCAPPDATA_ERROR);

    std::string damaged = kAbraStream;
    damaged[27] = 6;  // table length not a multiple of 4
    WriteFile(m_sys + "/Bad.dbc", damaged);
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, &found, out, FileCom("Bad.dbc")), LCAPPDATA_ERROR);
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "Описание ошибки: Ошибка загрузки компонента.\n"));
    // The location is shown as the system writes paths.
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "\tМестоположение: \"" + m_sys + "/\"")) << data.GetLastErrorText();
    // The check covers the whole text: no internal backslash form may be left anywhere in it.
    EXPECT_FALSE(Contains(data.GetLastErrorText(), "\\")) << data.GetLastErrorText();
    // A load that fails while decompressing must leave no partial output in the block.
    EXPECT_EQ(out.GetSize(), 0u);
    // The stream is cut to the first 30 of its 40 bytes, so the data ends too early.
    WriteFile(m_sys + "/Short.dbc", kAbraStream.substr(0, 30));
    EXPECT_EQ(data.LoadMemCompress(m_shc, &found, out, FileCom("Short.dbc")), LCAPPDATA_ERROR);
}

TEST_F(AppDataTest, SaveCreatesTheFolderChainAndWritesEmptyExtWithADot)
{
    LCAppData data;
    LCAppDataCom com;
    com.m_dwSaveMode = LCAPPDATA_MODE_GIVEN_FOLDER;
    // None of a, b and c exists yet. The folder and the subpath "b/c" join to a\b\c, and the save
    // has to create all three levels.
    com.m_strFolder = m_dir + "\\a";
    com.m_strRelativeSubPath = "b/c";
    com.m_strName = "Comp";
    LCMemBlock block(FALSE, TRUE);
    Fill(block, "xyz");
    ASSERT_EQ(data.SaveMemCompress(GUID_NULL, block, com), LCAPPDATA_OK) << data.GetLastErrorText();
    // The dot is written even when the extension is empty, so the file is "Comp." and not "Comp".
    // The load below builds the same name and therefore finds it.
    EXPECT_EQ(ReadFile(m_sys + "/a/b/c/Comp."), "xyz");
    LCMemBlock out(FALSE, TRUE);
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, nullptr, out, com), LCAPPDATA_OK);
    EXPECT_EQ(Content(out), "xyz");
}

namespace {
// Fails the nth call of one file operation with ENOSPC.
PlatformFileOp g_failOp;
// The number of the call to fail, counted from 1 among the calls of g_failOp.
int g_failAt = 0;
int g_seen = 0;
// The && stops at other operations, so only calls of the chosen one are counted. With Seek and
// g_failAt 2, the first seek gets 0 and proceeds, the second gets ENOSPC, and later ones proceed
// again.
int FailNth(PlatformFileOp op, size_t*)
{
    return op == g_failOp && ++g_seen == g_failAt ? ENOSPC : 0;
}
}  // namespace

TEST_F(AppDataTest, FailedWriteLeavesTheOldFileWhole)
{
    const LCAppDataCom com = FileCom("RAS.dbc");
    LCAppData data;
    LCMemBlock block(FALSE, TRUE);
    Fill(block, "old content");
    ASSERT_EQ(data.SaveMemCompress(GUID_NULL, block, com), LCAPPDATA_OK);
    Fill(block, kAbra);
    struct Case {
        PlatformFileOp op;
        int nth;
        const char* text;
    };
    // One row for each step of a save, from opening to the final rename. Failures of Sync and
    // Rename are both reported with the closing text. Seek fails at its second call, the one
    // reported as setting the position to the start of the file.
    const std::vector<Case> cases = {
        {PlatformFileOp::Open, 1, "Ошибка при открытии файла."},
        {PlatformFileOp::Truncate, 1, "Ошибка при изменении размера файла."},
        {PlatformFileOp::Seek, 2, "Ошибка при установке указателя позиции в начало файла."},
        {PlatformFileOp::Write, 1, "Ошибка при записи файла."},
        {PlatformFileOp::Sync, 1, "Ошибка при закрытии файла."},
        {PlatformFileOp::Rename, 1, "Ошибка при закрытии файла."},
    };
    for (const auto& c : cases) {
        g_failOp = c.op;
        g_failAt = c.nth;
        // The counter must restart for each case, or the call number would include calls from
        // earlier cases.
        g_seen = 0;
        PlatformSetFileFaultHook(FailNth);
        EXPECT_EQ(data.SaveMemCompress(m_shc, block, com), LCAPPDATA_ERROR) << c.text;
        PlatformSetFileFaultHook(nullptr);
        EXPECT_EQ(data.GetLastErrorCode(), ERROR_DISK_FULL) << c.text;
        EXPECT_TRUE(Contains(data.GetLastErrorText(), std::string("LCAppData::SaveMemToFile():\n\n") + c.text))
            << data.GetLastErrorText();
        EXPECT_TRUE(Contains(data.GetLastErrorText(), " > LCAppData::SaveMemCompress()"));
        // The old content survives even a failed write or truncate, because the new bytes go to a
        // temporary file that replaces the old one only by the rename.
        EXPECT_EQ(ReadFile(m_sys + "/RAS.dbc"), "old content") << c.text;
        EXPECT_EQ(Entries(), std::vector<std::string>{"RAS.dbc"}) << c.text;  // no temporary file left
    }
    // The same save without the hook succeeds, so the earlier errors came from the injected faults
    // and left nothing that blocks a later save.
    ASSERT_EQ(data.SaveMemCompress(m_shc, block, com), LCAPPDATA_OK);
    EXPECT_EQ(ReadFile(m_sys + "/RAS.dbc"), kAbraStream);
}

TEST_F(AppDataTest, RegistryComponents)
{
    LCAppData data;
    data.SetOrganizationName("Org");
    data.SetProductName("Prod");
    LCAppDataCom com;
    com.m_dwSaveMode = LCAPPDATA_MODE_USER_KEY;
    com.m_strName = "Scheme";
    com.m_strRelativeSubPath = "Data";
    LCMemBlock block(FALSE, TRUE);
    LCMemBlock out(FALSE, TRUE);
    // The key does not exist yet, which is "not found", just as for a missing file.
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, nullptr, out, com), LCAPPDATA_NOT_FOUND);
    Fill(block, kAbra);
    ASSERT_EQ(data.SaveMemCompress(m_shc, block, com), LCAPPDATA_OK) << data.GetLastErrorText();
    // Reads the value directly to check where it was put: the subpath follows the organization and
    // product names, and the value is named "Scheme", without the dot that a file name would get.
    LCRegistryBINARY value("Software\\Org\\Prod\\Data", "Scheme", HKEY_CURRENT_USER);
    ASSERT_TRUE(value.Read());
    EXPECT_EQ(Content(value.GetData()), kAbraStream);
    GUID found;
    ASSERT_EQ(data.LoadMemCompress(GUID_NULL, &found, out, com), LCAPPDATA_OK) << data.GetLastErrorText();
    EXPECT_EQ(Content(out), kAbra);
    EXPECT_TRUE(IsEqualGUID(found, m_shc));

    LCRegistryPar par("Software\\Org\\Prod\\Data", "Scheme", HKEY_CURRENT_USER);
    // Overwrites the same value with a string; the 4 bytes are "abc" and its terminator. The value
    // exists but is not binary, so loading it is an error and not "not found".
    ASSERT_TRUE(par.Write("abc", 4, REG_SZ));
    EXPECT_EQ(data.LoadMemCompress(GUID_NULL, &found, out, com), LCAPPDATA_ERROR);
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "Описание ошибки: Ошибка загрузки компонента."));

    com.m_dwSaveMode = LCAPPDATA_MODE_GIVEN_KEY;
    // An unknown root key name must stop the save.
    com.m_strRegKey = "HKXX\\Software";
    EXPECT_EQ(data.SaveMemCompress(GUID_NULL, block, com), LCAPPDATA_ERROR);
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "Недопустимое имя корневого ключа реестра."));
}

TEST(LCAppData, RegistryNameSplitting)
{
    LCAppData data;
    HKEY root;
    std::string sub, value;
    // Root names are accepted in short form and in any letter case. The slashes are turned and the
    // trailing one is dropped from the subkey.
    ASSERT_TRUE(data.GetRegistryLocationParamsFromFullKeyName("hklm/Software/Org/", root, sub));
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(sub, "Software\\Org");
    // A full parameter name ends with the value name, and its extension is cut: "RAS.dbc" gives
    // "RAS".
    ASSERT_TRUE(data.GetRegistryLocationParamsFromFullParName("HKEY_CURRENT_USER\\Software\\Org\\RAS.dbc", root, sub,
                                                              value));
    EXPECT_EQ(root, HKEY_CURRENT_USER);
    EXPECT_EQ(sub, "Software\\Org");
    EXPECT_EQ(value, "RAS");
    // A root name with nothing after it is refused.
    EXPECT_FALSE(data.GetRegistryLocationParamsFromFullKeyName("HKLM", root, sub));
    EXPECT_TRUE(Contains(data.GetLastErrorText(), "Имя корневого ключа реестра не указано."));
    EXPECT_FALSE(data.GetRegistryLocationParamsFromFullParName("HKLM2\\Software\\V", root, sub, value));
    EXPECT_EQ(data.GetLastErrorText(),
              "LCAppData::GetRegistryLocationParamsFromFullParName():\n\tПолное имя параметра:\t\t\"HKLM2\\Software\\V\"\n"
              "\tОптимизированное имя параметра:\t\"HKLM2\\Software\\V\"\n\tИмя корневого ключа:\t\t\"HKLM2\"\n"
              "\tИмя подраздела:\t\t\t\"Software\"\n\tИмя параметра:\t\t\t\"V\"\n"
              "\tОписание ошибки:\t\t\tНедопустимое имя корневого ключа реестра.");

    RegSetStoreFile("");
    LCASTR created;
    ASSERT_TRUE(data.MakeRegistryLocationFromFullKeyName("HKCU\\Software\\A\\B", created));
    // The list names the keys that were created, deepest first and with the long root name, so
    // deleting in list order removes children before their parents.
    EXPECT_EQ(Strings(created), (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\A\\B",
                                                          "HKEY_CURRENT_USER\\Software\\A", "HKEY_CURRENT_USER\\Software"}));
    // Emptied so that the list shows only what the second call creates. Software and A exist by
    // then, so C is the only new key.
    created.DelAll();
    ASSERT_TRUE(data.MakeRegistryLocationFromFullKeyName("HKCU\\Software\\A\\C", created));
    EXPECT_EQ(Strings(created), std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\A\\C"});
}
