/*
 * Judges from the headers alone whether a BMP or WAV file is whole, by comparing the lengths they
 * declare with the real file size. WSCheckMediaFiles walks a fixed table of files and passes each
 * path to WSMediaFileProblem, which opens and measures the file and hands it to BitmapProblem or
 * WaveProblem. Problems travel back as text, and an empty string means there is nothing to report.
 * The start of that text also carries meaning: it decides which cost is added in the report.
 */
#include "workstation/WSMediaFiles.h"

#include <cstdint>
#include <cstring>

#include "bus/core/LCPTPIPLoadReport.h"
#include "foundation/LCFileName.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/PlatformFile.h"
#include "resources/VeskResources.h"

namespace {

// Assembles a little-endian value whatever the byte order of the machine: bytes 36 10 00 00 (hex)
// give 0x1036, which is 4150. The casts come before the shifts so that a high top byte does not
// shift into the sign of an int.
DWORD U32(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Reads up to n bytes at pos; the count read, or -1 on a read error.
long long ReadAt(int fd, uint64_t pos, unsigned char* buf, size_t n)
{
    // Reaching the end of the file early is not an error here; callers compare the count with what
    // they need.
    size_t done = 0;
    if (!PlatformSetFilePosition(fd, pos) || !PlatformReadFile(fd, buf, n, &done))
        return -1;
    return static_cast<long long>(done);
}

// WSCheckMediaFiles recognises a cut file by this prefix, so Cut must keep it at the very start of
// its text.
constexpr const char* kCut = "файл обрезан";

std::string Cut(uint64_t size, uint64_t need)
{
    return StrFormat("%s (%llu байт из %llu)", kCut, static_cast<unsigned long long>(size),
                     static_cast<unsigned long long>(need));
}

// A bitmap file: its header, and the pixels its header counts within the file.
std::string BitmapProblem(int fd, uint64_t size)
{
    unsigned char h[54] = {};
    const long long got = ReadAt(fd, 0, h, sizeof(h));
    if (got < 0)
        return LCPTPIPLoadReport::SystemCause(GetLastError());
    if (got < 26 || h[0] != 'B' || h[1] != 'M')
        return "файл не является рисунком BMP";
    // A declared size of 0 passes this test, and the pixel checks below still apply.
    const uint64_t declared = U32(h + 2);
    if (declared > size)
        return Cut(size, declared);
    const uint64_t bits = U32(h + 10);
    const DWORD info = U32(h + 14);
    // With a shorter info header, or fewer than 54 bytes read, the size fields below cannot be
    // relied on, so only the start of the pixels is checked against the file.
    if (info < 40 || got < 54)
        return bits > size ? Cut(size, bits) : std::string();
    // Both dimensions are signed in the header, and a negative height means rows stored top-down.
    // Widening to 64 bits first lets even the lowest 32-bit value be negated without overflow.
    const int64_t width = static_cast<int32_t>(U32(h + 18));
    const int64_t height = static_cast<int32_t>(U32(h + 22));
    const unsigned bpp = static_cast<unsigned>(h[28]) | (static_cast<unsigned>(h[29]) << 8);
    const DWORD compression = U32(h + 30);
    const uint64_t image = U32(h + 34);
    uint64_t need = bits;
    if (compression == 0 || compression == 3) {
        // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
        // 32 = 4 words, so 16 bytes.
        const uint64_t stride = ((static_cast<uint64_t>(width < 0 ? -width : width) * bpp + 31) / 32) * 4;
        const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
        // Absurd dimensions could overflow the product and make a small, passing size. The
        // division tests this beforehand, guarded against zero rows, and the result then sticks at
        // the maximum, which reads as cut.
        need = rows != 0 && stride > (UINT64_MAX - need) / rows ? UINT64_MAX : need + stride * rows;
    } else {
        need += image;  // run-length coded: the header tells its size, or 0
    }
    return need > size ? Cut(size, need) : std::string();
}

// A wave file: RIFF "WAVE" with a format and a data chunk, every chunk within the file.
std::string WaveProblem(int fd, uint64_t size)
{
    unsigned char h[12] = {};
    const long long got = ReadAt(fd, 0, h, sizeof(h));
    if (got < 0)
        return LCPTPIPLoadReport::SystemCause(GetLastError());
    if (got < 12 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
        return "файл не является звуком WAV";
    // The RIFF size leaves out its own 8-byte header, so a field of 36 means a file of 44 bytes.
    // Bytes after the declared end are ignored.
    const uint64_t declared = static_cast<uint64_t>(U32(h + 4)) + 8;
    if (declared > size)
        return Cut(size, declared);
    bool format = false, data = false;
    // Chunks start after the 12-byte RIFF header. Each pass advances by at least 8 bytes, so the
    // walk ends even when chunk sizes are 0.
    for (uint64_t pos = 12; pos + 8 <= declared && !data;) {
        unsigned char c[8] = {};
        const long long n = ReadAt(fd, pos, c, sizeof(c));
        if (n < 0)
            return LCPTPIPLoadReport::SystemCause(GetLastError());
        if (n != 8)
            return Cut(size, pos + 8);
        const uint64_t end = pos + 8 + U32(c + 4);
        if (end > size)
            return Cut(size, end);
        format = format || std::memcmp(c, "fmt ", 4) == 0;
        data = std::memcmp(c, "data", 4) == 0;
        // A chunk of 5 bytes at 12 ends at 25, and the next one starts at 26.
        pos = end + (end & 1);  // chunks are word-aligned
    }
    // The walk stops at the data chunk, so a format chunk counts only when it comes before it.
    return format && data ? std::string() : "файл не является звуком WAV";
}

}  // namespace

std::string WSMediaFileProblem(const std::string& path, WSMediaKind kind, bool missingCost)
{
    const int fd = PlatformOpenFile(path, GENERIC_READ, OPEN_EXISTING);
    if (fd < 0) {
        const DWORD code = GetLastError();
        // Only absence is excused for a picture; a file that exists but cannot be opened is
        // reported for both kinds.
        if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) && !missingCost)
            return {};
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "файл не найден"
                                                                            : LCPTPIPLoadReport::FileCause(path, code);
    }
    uint64_t size = 0;
    std::string problem;
    if (!PlatformGetFileSize(fd, &size))
        problem = LCPTPIPLoadReport::SystemCause(GetLastError());
    else if (size == 0)
        problem = "файл пуст";
    else
        problem = kind == WSMediaKind::Bitmap ? BitmapProblem(fd, size) : WaveProblem(fd, size);
    // The checks return into `problem` rather than out of the function, so the descriptor is
    // closed on every path after a successful open.
    PlatformCloseFile(fd);
    return problem;
}

void WSCheckMediaFiles(const std::string& appFolder, LCPTPIPLoadReport& report)
{
    const struct {
        UINT id;
        WSMediaKind kind;
        bool missingCost;
        const char* cost;
        const char* cutCost;  // of a file cut short, which may show or play in part
    } files[] = {
        {IDS_PATH_SCHEME1, WSMediaKind::Bitmap, false, "план объекта не показан", "план объекта показан не полностью или не показан"},
        {IDS_PATH_ACTION_BAR_IMAGE, WSMediaKind::Bitmap, false, "логотип не показан", "логотип показан не полностью или не показан"},
        {IDS_PATH_ALARM_SOUND, WSMediaKind::Wave, true, "тревоги без звукового сигнала",
         "звуковой сигнал тревоги неполон или не звучит"},
        {IDS_PATH_REMINDER_SOUND, WSMediaKind::Wave, true, "напоминание о непринятых сообщениях без звука",
         "звук напоминания о непринятых сообщениях неполон или не звучит"},
    };
    for (const auto& f : files) {
        LCFileName name;
        name.SetFromResource(appFolder, f.id);
        name.Normalize();
        const std::string path = PlatformNativePath(name.GetPath());
        const std::string problem = WSMediaFileProblem(path, f.kind, f.missingCost);
        // The rfind from position 0 is a "starts with" test, true only for texts made by Cut.
        if (!problem.empty())
            report.AddFile(path, problem + ": " + (problem.rfind(kCut, 0) == 0 ? f.cutCost : f.cost));
    }
}
