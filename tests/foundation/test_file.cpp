/*
 * Tests file access against real files: option bits and result codes, atomic saving, and transfers
 * in chunks. Every fixture test works in its own temporary directory, which is deleted afterwards.
 * A write session builds the new version apart from the target and puts it in place only when
 * Close() succeeds, so the tests compare the target before and after closing. The fault hook is
 * global, so a test that sets it must reset it to nullptr before the file calls that should work
 * normally.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCFile.h"
#include "foundation/LCFileIO.h"
#include "platform/LastError.h"
#include "platform/PlatformFile.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    // A file that cannot be opened reads as an empty string, so a test that expects empty content
    // must check existence separately.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the generated name over the six X characters, so it needs a modifiable
        // string of its own.
        std::string tmpl = (fs::temp_directory_path() / "vesk-file-XXXXXX").string();
        m_dir = ::mkdtemp(tmpl.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // Counts what is in the directory, so a temporary file left behind shows up as an extra entry.
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), {})); }

    fs::path m_dir;
};

// Counts the reads and length changes that the chunked transfers make.
class CountingFile : public CFile {
public:
    using CFile::CFile;
    UINT Read(void* buf, UINT count) override
    {
        // Keeps the count asked for, not the count received, because the tests check how the
        // caller splits its requests.
        reads.push_back(count);
        return CFile::Read(buf, count);
    }
    void Write(const void* buf, UINT count) override
    {
        events.push_back("write " + std::to_string(count));
        CFile::Write(buf, count);
    }
    void SetLength(ULONGLONG length) override
    {
        events.push_back("length " + std::to_string(length));
        CFile::SetLength(length);
    }
    std::vector<UINT> reads;
    std::vector<std::string> events;
};

// Every read and write call moves at most 7 bytes, and every third one is interrupted.
int g_calls = 0;
int ShortTransfers(PlatformFileOp op, size_t* n)
{
    // Other operations pass untouched and are not counted, so g_calls counts only read and write
    // attempts.
    if (op != PlatformFileOp::Write && op != PlatformFileOp::Read)
        return 0;
    // A nonzero result makes the call fail with that error code, while 0 lets it go on with the
    // size in *n. For a request of 20 bytes, calls 1 and 2 move 7 bytes each and call 3 moves
    // none.
    if (++g_calls % 3 == 0)
        return EINTR;
    if (*n > 7)
        *n = 7;
    return 0;
}

}  // namespace

TEST_F(FileTest, OptionsAndDispositions)
{
    struct Case {
        DWORD options;
        DWORD disposition;
        DWORD access;
        bool existing;
        bool opens;
        DWORD lastError;
    };
    const std::vector<Case> cases = {
        {1, OPEN_EXISTING, GENERIC_READ, true, true, 0},
        {1, OPEN_EXISTING, GENERIC_READ, false, false, 2},
        {8, CREATE_NEW, 0, true, false, 80},
        {8 | 2, CREATE_NEW, GENERIC_WRITE, false, true, 0},
        {4, OPEN_ALWAYS, 0, false, true, 0},
        {6, OPEN_ALWAYS, GENERIC_WRITE, false, true, 0},
        {7, OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, true, true, 0},
    };
    for (const Case& c : cases) {
        const std::string path = Path("f.bin");
        fs::remove(path);
        if (c.existing)
            WriteAll(path, "data");
        LCFileIOWin file(path, c.options);
        EXPECT_EQ(file.GetCreationDisposition(), c.disposition) << c.options;
        EXPECT_EQ(file.GetDesiredAccess(), c.access) << c.options;
        // Create-new brings the open-always bit with it, so 8 is stored as 12 and 8 | 2 as 14.
        EXPECT_EQ(file.GetOptions(), c.options | (c.options & 8 ? 4u : 0u));
        // Cleared so that an error left by the previous case cannot be taken for one of this case.
        SetLastError(0);
        EXPECT_EQ(file.Open(), c.opens) << c.options;
        // The object's own result is 2 for any of these failed opens. The cause is in
        // GetLastError(): 2 for a missing file, 80 for one that already exists.
        EXPECT_EQ(file.GetLastResult(), c.opens ? 0u : 2u);
        EXPECT_EQ(GetLastError(), c.lastError) << c.options;
        EXPECT_EQ((file.GetOptions() & LCFILEIO_OPEN) != 0, c.opens);
        EXPECT_TRUE(file.Close());
        // Checked after Close(), because a newly created file appears under its name only then.
        EXPECT_EQ(fs::exists(path), c.existing || c.opens) << c.options;
    }
}

TEST_F(FileTest, AccessModeAndClose)
{
    WriteAll(Path("a.bin"), "x");
    LCFileIOWin file(Path("a.bin"), 3);
    EXPECT_TRUE(file.Close());  // never opened
    EXPECT_EQ(file.GetLastResult(), 0u);
    EXPECT_EQ(file.GetAllowedOptions(), 0x80000000u);
    EXPECT_TRUE(file.SetAccessMode(1, false));
    // The object starts with 3, read and write. Clearing bit 1 leaves 2, and the desired access
    // follows at once.
    EXPECT_EQ(file.GetOptions(), 2u);
    EXPECT_EQ(file.GetDesiredAccess(), GENERIC_WRITE);
    EXPECT_TRUE(file.SetAccessMode(8, true));  // create-new brings open-always
    EXPECT_EQ(file.GetOptions(), 2u | 4u | 8u);
    EXPECT_EQ(file.GetCreationDisposition(), CREATE_NEW);
    EXPECT_TRUE(file.SetAccessMode(4, false));  // and clearing open-always clears it too
    EXPECT_EQ(file.GetOptions(), 2u);
    EXPECT_EQ(file.GetCreationDisposition(), OPEN_EXISTING);
    EXPECT_FALSE(file.SetOptions(1, true));  // only reserved bits go through SetOptions

    ASSERT_TRUE(file.Open());
    // Opening adds the four access bits to this mask, 0x80000000 becoming 0x8000000F, and while
    // they are in it SetAccessMode() refuses to change them.
    EXPECT_EQ(file.GetAllowedOptions(), 0x8000000Fu);
    EXPECT_FALSE(file.SetAccessMode(1, true));  // all bits reserved while open
    EXPECT_EQ(file.GetDesiredAccess(), GENERIC_READ | GENERIC_WRITE);  // but the next Open reads too
    EXPECT_TRUE(file.Discard());
}

TEST_F(FileTest, ReadWriteSizeAndPosition)
{
    const std::string path = Path("rw.bin");
    {
        LCFileIOWin out(path, 6);
        ASSERT_TRUE(out.Open());
        DWORD done = 0;
        EXPECT_TRUE(out.Write("hello world", 11, done));
        EXPECT_EQ(done, 11u);
        EXPECT_TRUE(out.SetSize(5));
        UINT64 pos = 0, size = 0;
        EXPECT_TRUE(out.GetPosition(pos));
        EXPECT_TRUE(out.GetSize(size));
        // The position was 11 after the write. Cutting the file to 5 bytes brings it back to the
        // new end.
        EXPECT_EQ(pos, 5u);
        EXPECT_EQ(size, 5u);
        EXPECT_FALSE(fs::exists(path));  // the new version appears only when closed
        EXPECT_TRUE(out.Close());
    }
    EXPECT_EQ(ReadAll(path), "hello");

    LCFileIOWin in(path, 1);
    ASSERT_TRUE(in.Open());
    char buf[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(in.SetPosition(1));
    // From position 1 only 4 of the 5 bytes are left. Getting fewer than the 16 asked for is a
    // success, and got tells how many arrived.
    EXPECT_TRUE(in.Read(buf, sizeof(buf), got));
    EXPECT_EQ(std::string(buf, got), "ello");
    EXPECT_FALSE(in.Write("x", 1, got));
    EXPECT_EQ(in.GetLastResult(), 9u);
    EXPECT_TRUE(in.Close());

    LCFileIOWin closed(path, 1);
    UINT64 size = 0;
    // Each operation has its own failure result on a file that is not open: 4 for the size query,
    // 7 for the size change.
    EXPECT_FALSE(closed.GetSize(size));
    EXPECT_EQ(closed.GetLastResult(), 4u);
    EXPECT_FALSE(closed.SetSize(1));
    EXPECT_EQ(closed.GetLastResult(), 7u);
}

TEST_F(FileTest, ShortAndInterruptedTransfersContinue)
{
    std::string data(5000, '\0');
    // The pattern repeats only after 256 bytes, so a 7-byte piece that was lost, doubled or
    // misplaced changes the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 13);
    g_calls = 0;
    PlatformSetFileFaultHook(&ShortTransfers);
    EXPECT_TRUE(PlatformSaveFileAtomic(Path("short.bin"), data.data(), data.size()));
    LCFileIOWin in(Path("short.bin"), 1);
    ASSERT_TRUE(in.Open());
    // The buffer is larger than the file, so the read has to go on over short pieces until the
    // real end and then report 5000, not 6000.
    std::string back(6000, '\0');
    DWORD got = 0;
    EXPECT_TRUE(in.Read(back.data(), static_cast<DWORD>(back.size()), got));
    PlatformSetFileFaultHook(nullptr);
    // 5000 bytes in pieces of 7 take at least 715 calls in each direction, 1430 together, so a
    // count above 1000 shows that the hook was really in effect.
    EXPECT_GT(g_calls, 1000);
    EXPECT_EQ(got, 5000u);
    EXPECT_EQ(back.substr(0, got), data);
}

TEST_F(FileTest, WriteSessionsNeverReplaceWithAPartFile)
{
    const std::string path = Path("keep.bin");
    WriteAll(path, "original");
    {
        // A failed write: Close refuses to put the new version in place.
        LCFileIOWin out(path, 6);
        ASSERT_TRUE(out.Open());
        DWORD done = 0;
        EXPECT_TRUE(out.Write("new", 3, done));
        PlatformSetFileFaultHook([](PlatformFileOp op, size_t*) { return op == PlatformFileOp::Write ? ENOSPC : 0; });
        EXPECT_FALSE(out.Write("more", 4, done));
        // The hook is removed before Close(), so the refusal below comes from the remembered write
        // failure and not from a new one.
        PlatformSetFileFaultHook(nullptr);
        EXPECT_FALSE(out.Close());
        EXPECT_EQ(out.GetLastResult(), 3u);
        // The ENOSPC from the hook arrives as the Windows code 112.
        EXPECT_EQ(GetLastError(), 112u);
    }
    EXPECT_EQ(ReadAll(path), "original");
    {
        // An abandoned session is dropped by the destructor.
        LCFileIOWin out(path, 6);
        ASSERT_TRUE(out.Open());
        DWORD done = 0;
        EXPECT_TRUE(out.Write("new", 3, done));
    }
    EXPECT_EQ(ReadAll(path), "original");
    {
        // Opening again restarts the session without putting the first one in place.
        LCFileIOWin out(path, 7);
        ASSERT_TRUE(out.Open());
        DWORD done = 0;
        EXPECT_TRUE(out.Write("first", 5, done));
        // The second Open() drops the data of the first session: the target still holds the
        // original, and the final content has no trace of "first".
        ASSERT_TRUE(out.Open());
        EXPECT_EQ(ReadAll(path), "original");
        EXPECT_TRUE(out.Write("second", 6, done));
        EXPECT_TRUE(out.Close());
    }
    EXPECT_EQ(ReadAll(path), "second");
    // Only the target is left, so none of the three sessions kept a temporary file.
    EXPECT_EQ(Entries(), 1u);
}

// A save that a kill interrupted leaves its temporary file; the next save of that file removes it,
// and never a file of another name, one that only looks alike, or the one a save is writing.
TEST_F(FileTest, TheNextSaveRemovesWhatAnInterruptedSaveLeft)
{
    const std::string path = Path("list.tbl");
    // Left-overs are known by the target's name, then ".~" and six characters. ".~short" has only
    // five and ".backup" lacks the mark, so both must stay.
    WriteAll(path + ".~Ab12Cd", "left by a kill");
    WriteAll(Path("other.tbl.~Ab12Cd"), "another file's");
    WriteAll(path + ".backup", "the operator's");
    WriteAll(path + ".~short", "not ours");
    PlatformAtomicFile writing;
    // This save of the same target is still open while the next one runs, so its temporary file
    // matches the pattern but must survive the clean-up.
    ASSERT_TRUE(writing.Begin(path));
    EXPECT_EQ(writing.TempPath().rfind(path + ".~", 0), 0u);
    EXPECT_TRUE(PlatformSaveFileAtomic(path, "new", 3));
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_FALSE(fs::exists(path + ".~Ab12Cd"));
    EXPECT_TRUE(fs::exists(writing.TempPath()));
    writing.Abort();
    EXPECT_EQ(ReadAll(Path("other.tbl.~Ab12Cd")), "another file's");
    EXPECT_EQ(ReadAll(path + ".backup"), "the operator's");
    EXPECT_EQ(ReadAll(path + ".~short"), "not ours");
    // The sweep of a folder at start takes the left-overs of every file.
    EXPECT_EQ(PlatformRemoveStaleTempFiles(m_dir.string()), 1);
    // What remains is the saved list, the backup and the ".~short" file.
    EXPECT_EQ(Entries(), 3u);
}

TEST_F(FileTest, ChunkedTransfers)
{
    const std::string path = Path("big.bin");
    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    WriteAll(path, data);

    CountingFile in(path.c_str(), CFile::modeRead);
    std::string buf(300000, '\0');
    EXPECT_EQ(LCFile::ReadChunked(in, buf.data(), buf.size()), 200000u);
    // Three full pieces of 65520 make 196560, which leaves 3440. The last request is cut to what
    // the file still holds, although the buffer has room for 300000, and no empty read follows.
    EXPECT_EQ(in.reads, (std::vector<UINT>{65520, 65520, 65520, 3440}));
    EXPECT_EQ(buf.substr(0, 200000), data);
    in.Seek(-10, CFile::end);
    // Ten bytes before the end, a request for 100 returns 10 and does not fail.
    EXPECT_EQ(LCFile::ReadChunked(in, buf.data(), 100), 10u);
    in.Close();

    CountingFile out(path.c_str(), CFile::modeReadWrite);
    out.Seek(-10, CFile::end);
    const std::string hundred(100, 'w');
    EXPECT_EQ(LCFile::WriteChunked(out, hundred.data(), hundred.size()), 100u);
    // Writing starts at 199990, so 100 bytes end at 200090. The file is extended to that length
    // once, before any data is written.
    EXPECT_EQ(out.events, (std::vector<std::string>{"length 200090", "write 100"}));
    EXPECT_EQ(out.GetLength(), 200090u);
    out.Close();
    // The ten old bytes after the start position are overwritten and the 90 others lie past the
    // old end.
    EXPECT_EQ(ReadAll(path), data.substr(0, 199990) + hundred);

    EXPECT_TRUE(LCFile::Exists(path.c_str()));
    EXPECT_TRUE(LCFile::Exists(m_dir.string().c_str()));
    EXPECT_FALSE(LCFile::Exists(Path("none").c_str()));
}

TEST_F(FileTest, FrameworkFileErrorsCarryTheCode)
{
    try {
        CFile f(Path("missing/none.bin").c_str(), CFile::modeRead);
        FAIL();
    } catch (CFileException* e) {
        // The directory itself is missing, so the code is 3, path not found, and not the 2 that a
        // missing file in an existing directory gives.
        EXPECT_EQ(e->m_lOsError, 3);
        EXPECT_EQ(e->m_cause, CFileException::badPath);
        e->Delete();
    }
}
