/*
 * Checks a packer that writes and reads nested blocks, each a 4-byte length followed by its
 * content. A child packer works through its parent, and the root passes the bytes to a memory
 * block or a file object. A save announces its length first, then supplies the bytes; a child that
 * ends early is filled up by its destructor, and the root finishes at its last byte or in
 * Complete. The tests follow this path through short, overlong and damaged blocks and through
 * write failures, including ones met while another exception is unwinding.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCExceptions.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerFile.h"
#include "foundation/LCPackerMem.h"
#include "platform/LastError.h"
#include "platform/PlatformFile.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const LCMem& m) { return std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()); }

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads raw characters without skipping white space; a file that cannot be opened gives an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// The message and code of the packer exception that f throws; the exception is deleted.
template <class F>
std::pair<std::string, DWORD> PackerError(F f)
{
    // Only the packer's exception is handled; another kind goes on to the test.
    try {
        f();
    } catch (LCPackerException* e) {
        // Copied before Delete, which ends the exception's life.
        std::pair<std::string, DWORD> r{e->m_strMessage, e->m_dwSysCode};
        e->Delete();
        return r;
    }
    // Matches neither an expected text nor an expected code, so a missing exception fails the
    // comparison.
    return {"<no exception>", 0xFFFFFFFF};
}

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so it needs this writable copy.
        std::string tmpl = (fs::temp_directory_path() / "vesk-packer-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string& name) const { return m_path / name; }
    // Counts direct entries only, which is enough to spot a temporary file left next to the
    // target.
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(m_path), {})); }

private:
    fs::path m_path;
};

// File object over a string, with a write that fails after a given number of bytes.
class MemFileIO : public LCFileIO {
public:
    std::string data;
    // Snapshot taken by Close. Discard leaves it alone, so it shows what would have been put in
    // place.
    std::string committed;
    UINT64 pos = 0;
    bool open = false;
    int closes = 0;
    int discards = 0;
    // Bytes that may still be written. Tests lower it midway to make later writes fail.
    DWORD writeBudget = 0xFFFFFFFF;

    bool SetAccessMode(DWORD, bool) override { return true; }
    bool SetOptions(DWORD, bool) override { return true; }
    DWORD GetAllowedOptions() const override { return 0; }
    DWORD GetSupportedOptions() const override { return 0; }
    const std::string& GetFileName() const override { return m_name; }
    bool Open() override
    {
        open = true;
        pos = 0;
        return true;
    }
    bool Close() override
    {
        // Only the first close after an open counts, so a repeated one does not change the
        // counter.
        if (open) {
            ++closes;
            committed = data;
        }
        open = false;
        return true;
    }
    bool Discard() override
    {
        if (open)
            ++discards;
        open = false;
        return true;
    }
    bool GetSize(UINT64& s) override
    {
        s = data.size();
        return true;
    }
    bool SetSize(UINT64 s) override
    {
        // Growth is filled with a visible character, so bytes the packer reserved but did not
        // write stand out.
        data.resize(s, '?');
        return true;
    }
    bool GetPosition(UINT64& p) override
    {
        p = pos;
        return true;
    }
    bool SetPosition(UINT64 p) override
    {
        pos = p;
        return true;
    }
    bool Read(void* buf, DWORD count, DWORD& done) override
    {
        // Clamped twice: a position past the end counts as the end, and the count is cut to what
        // remains, possibly 0.
        done = static_cast<DWORD>(std::min<UINT64>(count, data.size() - std::min<UINT64>(pos, data.size())));
        std::memcpy(buf, data.data() + pos, done);
        pos += done;
        return true;
    }
    bool Write(const void* p, DWORD count, DWORD& done) override
    {
        done = 0;
        // All or nothing: a write over the budget stores no bytes and leaves the budget as it was.
        if (count > writeBudget) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        writeBudget -= count;
        if (pos + count > data.size())
            data.resize(pos + count);
        std::memcpy(data.data() + pos, p, count);
        pos += count;
        done = count;
        return true;
    }
    DWORD GetLastResult() const override { return 0; }

private:
    std::string m_name = "mem.bin";
};

// Writes a parent block holding a child that announces 3 bytes but writes one, then a u32.
void SaveShortChild(LCPacker& root)
{
    // The child's length field, its 3 announced bytes and the u32: 11 in all. A parent counts its
    // child's length field as content.
    root.BeginSave(4 + 3 + 4);
    {
        LCPacker child(&root);
        child.BeginSave(3);
        child.SaveBlock("x", 1);
    }
    // Lands directly behind the child's full 3 bytes only if the child's destructor filled the two
    // missing ones.
    const DWORD tail = 0xAABBCCDD;
    root.SaveBlock(&tail, 4);
}

int g_failErrno = 0;
int g_failOp = -1;
// A non-zero result is the errno to inject; 0 lets the operation proceed.
int FailOp(PlatformFileOp op, size_t*) { return static_cast<int>(op) == g_failOp ? g_failErrno : 0; }

class FileFault {
public:
    FileFault(PlatformFileOp op, int err)
    {
        // Operation and code are set before the hook is installed, and the destructor removes the
        // hook before resetting the operation, so the hook never runs half configured.
        g_failOp = static_cast<int>(op);
        g_failErrno = err;
        PlatformSetFileFaultHook(&FailOp);
    }
    ~FileFault()
    {
        PlatformSetFileFaultHook(nullptr);
        g_failOp = -1;
    }
};

}  // namespace

TEST(LCPacker, ShortChildIsPaddedWithZeros)
{
    // Outer length 11, child length 3, x with two zeros of padding, then the u32 with its low byte
    // first: 4 + 4 + 3 + 4 = 15 bytes.
    const std::string expect("\x0B\x00\x00\x00\x03\x00\x00\x00x\x00\x00\xDD\xCC\xBB\xAA", 15);
    LCMem image;
    ASSERT_TRUE(image.SetSize(15));
    std::memset(image.GetBuffer(), 0x5A, 15);  // stale bytes must not survive
    {
        LCPackerMem root(&image);
        SaveShortChild(root);
        root.Complete();
    }
    EXPECT_EQ(Bytes(image), expect);

    TempDir dir;
    LCFileIOWin file((dir / "short.bin").string(), 7);
    {
        LCPackerFile root(&file);
        SaveShortChild(root);
        root.Complete();
    }
    EXPECT_EQ(ReadAll(dir / "short.bin"), expect);

    // Reading back: a reader that reads less lands on the next field.
    LCPackerMem reader(&image);
    reader.BeginLoad();
    char first = 0;
    {
        // Reads one byte of three; leaving the scope skips the other two, so the next read starts
        // at the u32.
        LCPacker child(&reader);
        child.BeginLoad();
        child.LoadBlock(&first, 1);
    }
    DWORD tail = 0;
    reader.LoadBlock(&tail, 4);
    EXPECT_EQ(first, 'x');
    EXPECT_EQ(tail, 0xAABBCCDDu);
}

TEST(LCPacker, OverrunRaisesThenIsCutSilently)
{
    LCMem image;
    LCPackerMem root(&image);
    // Room for the child's length field, its 1 byte and one more.
    root.BeginSave(6);
    const auto err = PackerError([&] {
        LCPacker child(&root);
        child.BeginSave(1);
        // Two bytes for a block of one: the whole call is refused, so the message reports 0 bytes
        // saved.
        child.SaveBlock("ab", 2);
    });
    EXPECT_EQ(err.first, "LCPackerException: Недопустимый размер сохраняемого блока.\n"
                         "\tРазмер сохранённой части данных:\t0\n"
                         "\tРазмер сохраняемого блока:\t2\n"
                         "\tПолный размер данных:\t\t1");
    EXPECT_EQ(err.second, 0u);
    // The child's error also marks the root, which is why the overrun below is cut instead of
    // raising again.
    EXPECT_TRUE(root.IsErrorRaised());
    // The child's block was padded on destruction (5 of 6 bytes); a further overrun is cut.
    EXPECT_EQ(root.GetDone(), 5u);
    // One byte of room is left, so one of the ten is taken, and that completes the root.
    root.SaveBlock("0123456789", 10);
    EXPECT_EQ(root.GetDone(), 6u);
    EXPECT_FALSE(root.IsSaving());
}

TEST(LCPacker, ZeroLengthBlockCompletesOnFirstCall)
{
    MemFileIO file;
    LCPackerFile root(&file);
    // Writes the length field but does not finish the block, even though no content is due. The
    // first save call does that, even with a null pointer and no bytes.
    root.BeginSave(0);
    EXPECT_TRUE(root.IsSaving());
    EXPECT_EQ(file.closes, 0);
    root.SaveBlock(nullptr, 0);
    EXPECT_FALSE(root.IsSaving());
    EXPECT_EQ(file.closes, 1);
    // Just the length field: four zero bytes.
    EXPECT_EQ(file.committed, std::string(4, '\0'));
}

TEST(LCPacker, PlainPackerCannotBeRoot)
{
    LCPacker root;
    // Without a parent, the base class's own output function is reached as soon as the length
    // field is written. That is why the message speaks of a 4-byte block although 2 bytes were
    // announced.
    const auto err = PackerError([&] { root.BeginSave(2); });
    EXPECT_EQ(err.first.rfind("LCPackerException: Ошибка при сохранении блока. Вызвана функция OnSaveBlock() из "
                              "класса LCPacker.\n\nВозможные причины:\n",
                              0),
              0u)
        << err.first;
    EXPECT_NE(err.first.find("\tРазмер сохраняемого блока:\t4\n\tПолный размер данных:\t\t2"), std::string::npos);
}

TEST(LCPacker, ExceptionTextAndBuffer)
{
    LCPackerException e(0, "");
    EXPECT_EQ(e.m_strMessage, "LCPackerException: (No message)");
    char buf[6];
    UINT help = 7;
    // A buffer of 6 holds five characters and the terminator. The help value is overwritten with
    // 0.
    EXPECT_TRUE(e.GetErrorMessage(buf, sizeof(buf), &help));
    EXPECT_STREQ(buf, "LCPac");
    EXPECT_EQ(help, 0u);
    // With no room even for the terminator the call reports failure.
    EXPECT_FALSE(e.GetErrorMessage(buf, 0));
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "LCPackerException");
}

TEST(LCPackerFile, ShortAndDamagedFiles)
{
    TempDir dir;
    struct Case {
        std::string content;
        std::string description;
    };
    // The first two files cannot hold the length field. The third promises 5 bytes, so it needs 4
    // + 5 = 9 but has 7. In the last, 0xFFFFFFFF + 4 is 4294967299; a 32-bit sum would wrap to 3
    // and the 4-byte file would pass. The literals are split before abc because those letters
    // would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"", "Размер файла меньше минимального допустимого размера для используемого распаковщика\n"
             "\tРазмер файла:\t\t0\n\tМинимальный размер:\t4"},
        {std::string("\x05\x00\x00", 3), "Размер файла меньше минимального допустимого размера для используемого "
                                         "распаковщика\n\tРазмер файла:\t\t3\n\tМинимальный размер:\t4"},
        {std::string("\x05\x00\x00\x00" "abc", 7), "Размер файла меньше, чем требуется для хранения указанного в "
                                                   "заголовке количества упакованных данных\n"
                                                   "\tРазмер файла:\t\t7\n\tТребуемый размер:\t9"},
        {std::string("\xFF\xFF\xFF\xFF", 4), "Размер файла меньше, чем требуется для хранения указанного в "
                                             "заголовке количества упакованных данных\n"
                                             "\tРазмер файла:\t\t4\n\tТребуемый размер:\t4294967299"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / "damaged.tbl").string();
        WriteAll(path, c.content);
        LCFileIOWin file(path, 1);
        LCMemBlock target;
        const auto err = PackerError([&] {
            LCPackerFile packer(&file);
            target.PackLoad(packer);
        });
        EXPECT_EQ(err.first, "LCPackerException: Ошибка при распаковке файла.\n\tФайл: \"" + path +
                                 "\"\n\tСистемный код ошибки: 0\n\tОписание ошибки: " + c.description);
        EXPECT_EQ(err.second, 0u);
        // The sizes are checked before the target is touched, so it stays empty.
        EXPECT_EQ(target.GetSize(), 0u);
    }

    // A longer file is accepted; its tail is never read.
    WriteAll(dir / "long.tbl", std::string("\x02\x00\x00\x00" "abXYZ", 9));
    LCFileIOWin file((dir / "long.tbl").string(), 1);
    LCMemBlock target;
    {
        LCPackerFile packer(&file);
        target.PackLoad(packer);
    }
    EXPECT_EQ(Bytes(target), "ab");
}

TEST(LCPackerFile, MissingFileAndFolderCodes)
{
    TempDir dir;
    // A missing file gives 2 and a missing folder 3, so the caller can tell the two apart.
    for (const auto& [name, code] : std::vector<std::pair<std::string, DWORD>>{
             {"missing.tbl", 2}, {"nofolder/missing.tbl", 3}}) {
        LCFileIOWin file((dir / name).string(), 1);
        LCMemBlock target;
        const auto err = PackerError([&] {
            LCPackerFile packer(&file);
            target.PackLoad(packer);
        });
        EXPECT_EQ(err.second, code) << name;
        EXPECT_EQ(err.first.rfind("LCPackerException: Ошибка при открытии файла.\n\tФайл: \"", 0), 0u);
    }
}

TEST(LCPackerFile, FailedSaveLeavesOldFile)
{
    TempDir dir;
    const fs::path path = dir / "OutChannels.tbl";
    const std::string old("\x03\x00\x00\x00old", 7);
    WriteAll(path, old);

    LCMemBlock content;
    ASSERT_TRUE(content.SetSize(100000));
    std::memset(content.GetBuffer(), 'n', content.GetSize());
    {
        // Declared before the file and the packer, so it is destroyed after them and their cleanup
        // runs with the fault still on. ENOSPC is reported as code 112.
        FileFault fault(PlatformFileOp::Write, ENOSPC);
        LCFileIOWin file(path.string(), 7);
        const auto err = PackerError([&] {
            LCPackerFile packer(&file);
            content.PackSave(packer);
        });
        EXPECT_EQ(err.second, 112u);
        EXPECT_EQ(err.first.rfind("LCPackerException: Ошибка при записи в файл.\n", 0), 0u) << err.first;
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(dir.Entries(), 1u);  // no temporary file left behind

    // A failed rename at the end leaves the old file too, and is reported by the completion.
    {
        // Every write succeeds here, and only putting the finished file in place fails. The last
        // byte closes the file, so the error comes out of PackSave itself, with EACCES reported as
        // 5.
        FileFault fault(PlatformFileOp::Rename, EACCES);
        LCFileIOWin file(path.string(), 7);
        const auto err = PackerError([&] {
            LCPackerFile packer(&file);
            content.PackSave(packer);
        });
        EXPECT_EQ(err.second, 5u);
        EXPECT_EQ(err.first.rfind("LCPackerException: Ошибка при закрытии файла.\n\tРазмер упакованных данных:\t100000\n",
                                  0),
                  0u)
            << err.first;
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(dir.Entries(), 1u);

    // Without faults the new content replaces the file.
    LCFileIOWin file(path.string(), 7);
    {
        LCPackerFile packer(&file);
        content.PackSave(packer);
        EXPECT_EQ(file.GetOptions() & LCFILEIO_OPEN, 0u);  // closed at the last byte
        // The save has already finished, so this call has nothing left to write; it must not raise
        // or disturb the file.
        packer.Complete();
    }
    // The 100000 content bytes and the 4-byte length.
    EXPECT_EQ(fs::file_size(path), 100004u);
    EXPECT_EQ(dir.Entries(), 1u);
}

TEST(LCPackerFile, WriteFailureWhileUnwindingIsSwallowed)
{
    // A nested writer fails with its own exception; padding its block then fails to write too.
    MemFileIO file;
    file.data = "old";
    bool caughtOwn = false;
    try {
        LCPackerFile root(&file);
        root.BeginSave(4 + 10);
        LCPacker child(&root);
        child.BeginSave(10);
        child.SaveBlock("ab", 2);
        // From here nothing can be written, so the child's destructor fails when it tries to add
        // the 8 missing bytes.
        file.writeBudget = 0;
        // Unwinding destroys the child, then the root. A second exception escaping from either
        // would end the program, so the padding failure has to be held back and this one must
        // arrive.
        LCThrowUserException("writer failed");
    } catch (LCUserException* e) {
        caughtOwn = e->m_strText == "writer failed";
        e->Delete();
    }
    EXPECT_TRUE(caughtOwn);
    EXPECT_EQ(file.closes, 0);  // nothing was put in place
    // The root drops the unfinished file instead of closing it.
    EXPECT_EQ(file.discards, 1);

    // The same failure in normal flow is kept and told by the explicit completion.
    MemFileIO file2;
    LCPackerFile root(&file2);
    // The last byte stays unwritten, so the root is still unfinished when Complete is called.
    root.BeginSave(4 + 10 + 1);
    {
        LCPacker child(&root);
        child.BeginSave(10);
        child.SaveBlock("ab", 2);
        file2.writeBudget = 0;
    }
    // Writing works again, so the error from Complete can only be the one kept from the child's
    // destructor.
    file2.writeBudget = 100;
    const auto err = PackerError([&] { root.Complete(); });
    EXPECT_EQ(err.second, 112u);
    // 6 bytes were done, the child's length field and "ab"; the refused block is the 8 bytes of
    // padding.
    EXPECT_EQ(err.first.rfind("LCPackerException: Ошибка при записи в файл.\n\tРазмер сохранённой части данных:\t6\n"
                              "\tРазмер сохраняемого блока:\t8\n",
                              0),
              0u)
        << err.first;
    // A root with a kept error does not close the file, so the incomplete content is not put in
    // place.
    EXPECT_EQ(file2.closes, 0);
}

TEST(LCPackerMem, ShortBlocks)
{
    LCMem image;
    ASSERT_TRUE(image.SetSize(2));
    LCMemBlock target;
    auto err = PackerError([&] {
        LCPackerMem packer(&image);
        target.PackLoad(packer);
    });
    // Searched for inside the text, because the message begins with the block's address, which
    // differs from run to run.
    EXPECT_NE(err.first.find("\n\tСистемный код ошибки: 0\n\tОписание ошибки: Размер блока меньше минимального "
                             "допустимого размера для используемого распаковщика\n\tРазмер блока:\t\t2\n"
                             "\tМинимальный размер:\t4"),
              std::string::npos)
        << err.first;
    EXPECT_EQ(err.first.rfind("LCPackerException: Ошибка при распаковке блока.\n\tБлок: 0x", 0), 0u);

    // The length field is now complete, but 4 + 2 = 6 bytes are needed and 5 are there.
    ASSERT_TRUE(image.SetSize(5));
    std::memcpy(image.GetBuffer(), "\x02\x00\x00\x00z", 5);
    err = PackerError([&] {
        LCPackerMem packer(&image);
        target.PackLoad(packer);
    });
    EXPECT_NE(err.first.find("\tРазмер блока:\t\t5\n\tТребуемый размер:\t6"), std::string::npos) << err.first;
}
