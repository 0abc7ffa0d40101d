/*
 * Connects the block stream to a file object, with the length prefix at offset 0 and the content
 * right after it. BeginSave and BeginLoad open and check the file, then call the base versions,
 * which at once come back through OnSaveBlock or OnLoadBlock for the prefix. When the last content
 * byte has passed, the completion hooks close the file. During a save m_bSaveOpen decides how the
 * session ends: with Close, which puts the new file in place, or with Discard, which gives it up.
 */
#include "foundation/LCPackerFile.h"

#include <algorithm>

#include "foundation/LCErrMsg.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCFileName.h"
#include "platform/Format.h"
#include "platform/LastError.h"

namespace {
// Source of the padding bytes, so a skip of any length on save needs no allocation.
const BYTE kZeros[4096] = {};
}

LCPackerFile::LCPackerFile(LCFileIO* file) : LCPacker(nullptr), m_pFile(file) {}

LCPackerFile::~LCPackerFile()
{
    // Closing or discarding may change the thread's last error; it is put back so that code
    // reading it after the packer is gone still sees its own value. The file object is used here,
    // so it must outlive the packer.
    const DWORD saved = GetLastError();
    if (m_bSaveOpen)
        DropSave();
    else
        m_pFile->Close();
    SetLastError(saved);
}

void LCPackerFile::DropSave()
{
    // Cleared first, so the destructor or the next Begin call does not discard the same session
    // again.
    m_bSaveOpen = false;
    m_pFile->Discard();
}

void LCPackerFile::RaiseFileError(const char* title, const std::string& desc, DWORD code, bool withSize, DWORD size)
{
    const std::string name = LCFileName::ForDisplay(m_pFile->GetFileName());
    if (withSize)
        RaiseError(StrFormat("%s.\n\tУстанавливаемый размер данных:\t%u\n\tФайл: \"%s\"\n\tСистемный код ошибки: "
                             "%u\n\tОписание ошибки: %s",
                             title, size, name.c_str(), code, desc.c_str()),
                   code);
    RaiseError(StrFormat("%s.\n\tФайл: \"%s\"\n\tСистемный код ошибки: %u\n\tОписание ошибки: %s", title,
                         name.c_str(), code, desc.c_str()),
               code);
}

void LCPackerFile::BeginSave(DWORD size)
{
    // A second BeginSave on the same packer gives up the unfinished save before it opens a new
    // one.
    if (m_bSaveOpen)
        DropSave();
    if (!m_pFile->Open()) {
        // The code is read before LCErrMsg and the formatting run, since those may overwrite it.
        // The same order is kept at the other file calls.
        const DWORD code = GetLastError();
        RaiseFileError("Ошибка при открытии файла", LCErrMsg(code).m_strDesc, code, true, size);
    }
    // Set as soon as the file is open: if a later step here throws, the destructor then drops the
    // half-made file instead of closing it into place.
    m_bSaveOpen = true;
    // The size is widened before the 4 prefix bytes are added: 0xFFFFFFFF + 4 would wrap to 3 in
    // 32 bits.
    if (!m_pFile->SetSize(static_cast<UINT64>(size) + 4)) {
        const DWORD code = GetLastError();
        RaiseFileError("Ошибка при изменении размера файла", LCErrMsg(code).m_strDesc, code, true, size);
    }
    if (!m_pFile->SetPosition(0)) {
        const DWORD code = GetLastError();
        RaiseFileError("Ошибка при установке указателя позиции в начало файла", LCErrMsg(code).m_strDesc, code, true,
                       size);
    }
    LCPacker::BeginSave(size);
}

void LCPackerFile::BeginLoad()
{
    if (m_bSaveOpen)
        DropSave();
    if (!m_pFile->Open()) {
        const DWORD code = GetLastError();
        RaiseFileError("Ошибка при открытии файла", LCErrMsg(code).m_strDesc, code, false, 0);
    }
    UINT64 fileSize = 0;
    if (!m_pFile->GetSize(fileSize)) {
        const DWORD code = GetLastError();
        RaiseFileError("Ошибка при получении размера файла", LCErrMsg(code).m_strDesc, code, false, 0);
    }
    // Checked before the base reads the prefix, so a file too short for it gets this message
    // rather than a short read error.
    if (fileSize < 4)
        RaiseFileError("Ошибка при распаковке файла",
                       StrFormat("Размер файла меньше минимального допустимого размера для используемого "
                                 "распаковщика\n\tРазмер файла:\t\t%" PRIu64 "\n\tМинимальный размер:\t%u",
                                 fileSize, 4u),
                       0, false, 0);
    if (!m_pFile->SetPosition(0)) {
        const DWORD code = GetLastError();
        RaiseFileError("Ошибка при установке указателя позиции в начало файла", LCErrMsg(code).m_strDesc, code,
                       false, 0);
    }
    LCPacker::BeginLoad();
    const UINT64 need = static_cast<UINT64>(m_dwSize) + 4;
    // The length is known only after the base has read it. A length of 100 needs a file of at
    // least 104 bytes; a longer file is accepted and its tail is not read.
    if (fileSize < need) {
        // Clears the direction set by the base call, so a later Complete() or the destructor does
        // not try to skip content that the file does not hold.
        m_dwFlags &= ~LCPACKER_LOADING;
        RaiseFileError("Ошибка при распаковке файла",
                       StrFormat("Размер файла меньше, чем требуется для хранения указанного в заголовке количества "
                                 "упакованных данных\n\tРазмер файла:\t\t%" PRIu64 "\n\tТребуемый размер:\t%" PRIu64,
                                 fileSize, need),
                       0, false, 0);
    }
}

void LCPackerFile::RaiseTransferError(bool save, DWORD n, DWORD code, const std::string& desc)
{
    const char* fmt = save ? "Ошибка при записи в файл.\n\tРазмер сохранённой части данных:\t%u\n\tРазмер "
                             "сохраняемого блока:\t%u\n\tПолный размер данных:\t\t%u\n\tФайл: \"%s\"\n\tСистемный "
                             "код ошибки: %u\n\tОписание ошибки: %s"
                           : "Ошибка при чтении из файла.\n\tРазмер загруженной части данных:\t%u\n\tРазмер "
                             "загружаемого блока:\t%u\n\tПолный размер данных:\t\t%u\n\tФайл: \"%s\"\n\tСистемный "
                             "код ошибки: %u\n\tОписание ошибки: %s";
    // Both formats take the same arguments in the same order. m_dwDone does not yet include this
    // block, because Transfer adds n after the sink returns.
    RaiseError(StrFormat(fmt, m_dwDone, n, m_dwSize, LCFileName::ForDisplay(m_pFile->GetFileName()).c_str(), code, desc.c_str()), code);
}

// Real data goes out in one write, while padding is cut into pieces of up to 4096 bytes: n = 10000
// takes writes of 4096, 4096 and 1808. With n = 0 nothing is written.
void LCPackerFile::OnSaveBlock(const void* data, DWORD n)
{
    DWORD left = n;
    const BYTE* p = static_cast<const BYTE*>(data);
    while (left > 0) {
        // Skipped bytes are written as zeros: they are part of the stored file.
        const DWORD piece = data ? left : std::min<DWORD>(left, sizeof(kZeros));
        DWORD written = 0;
        if (!m_pFile->Write(data ? p : kZeros, piece, written)) {
            const DWORD code = GetLastError();
            RaiseTransferError(true, n, code, LCErrMsg(code).m_strDesc);
        }
        // A short write is an error even though the call succeeded, hence the code 0. The total
        // reported covers earlier pieces: with n = 10000 and 5904 left, a piece that writes 100
        // gives 4196.
        if (written != piece)
            RaiseTransferError(true, n, 0,
                               StrFormat("Количество записанных байт не равно количеству байт, которое требовалось "
                                         "записать\n\tЗаписано байт:\t\t\t%u\n\tТребовалось записать:\t\t%u",
                                         n - left + written, n));
        left -= piece;
        if (data)
            p += piece;
    }
}

void LCPackerFile::OnLoadBlock(void* data, DWORD n)
{
    // Skipping moves the file position instead of reading. BeginLoad has already compared the
    // block length with the file size, so the skipped bytes were within the file then.
    if (!data) {
        UINT64 pos = 0;
        if (!m_pFile->GetPosition(pos) || !m_pFile->SetPosition(pos + n)) {
            const DWORD code = GetLastError();
            RaiseTransferError(false, n, code, LCErrMsg(code).m_strDesc);
        }
        return;
    }
    DWORD got = 0;
    if (!m_pFile->Read(data, n, got)) {
        const DWORD code = GetLastError();
        RaiseTransferError(false, n, code, LCErrMsg(code).m_strDesc);
    }
    if (got != n)
        RaiseTransferError(false, n, 0,
                           StrFormat("Количество прочитанных байт не равно количеству байт, которое требовалось "
                                     "прочитать\n\tПрочитано байт:\t\t\t%u\n\tТребовалось прочитать:\t\t%u",
                                     got, n));
}

void LCPackerFile::OnSaveComplete()
{
    // A tree that raised or swallowed an error never puts its file in place.
    if (IsErrorRaised() || HasPending()) {
        DropSave();
        return;
    }
    // Cleared before Close, so even after a failed Close the destructor takes its Close branch and
    // not DropSave.
    m_bSaveOpen = false;
    if (!m_pFile->Close()) {
        const DWORD code = GetLastError();
        RaiseError(StrFormat("%s.\n\tРазмер упакованных данных:\t%u\n\tФайл: \"%s\"\n\tСистемный код ошибки: "
                             "%u\n\tОписание ошибки: %s",
                             "Ошибка при закрытии файла", m_dwSize, LCFileName::ForDisplay(m_pFile->GetFileName()).c_str(), code,
                             LCErrMsg(code).m_strDesc.c_str()),
                   code);
    }
}

void LCPackerFile::OnLoadComplete()
{
    // Runs inside the LoadBlock call that takes the last content byte, so the file is closed
    // before that call returns to the reader.
    if (!m_pFile->Close()) {
        const DWORD code = GetLastError();
        RaiseError(StrFormat("%s.\n\tРазмер распакованных данных:\t%u\n\tФайл: \"%s\"\n\tСистемный код ошибки: "
                             "%u\n\tОписание ошибки: %s",
                             "Ошибка при закрытии файла", m_dwSize, LCFileName::ForDisplay(m_pFile->GetFileName()).c_str(), code,
                             LCErrMsg(code).m_strDesc.c_str()),
                   code);
    }
}
