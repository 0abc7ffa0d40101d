/*
 * Connects the block stream to a caller's memory block, with m_dwPosition as the offset of the
 * next byte. The base Begin calls move the prefix through the same sinks as the content, so after
 * them the position is 4. Saved bytes go straight into the block with no commit step, so a save
 * that fails midway leaves it partly written.
 */
#include "foundation/LCPackerMem.h"

#include "foundation/LCErrMsg.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCMem.h"
#include "platform/Format.h"
#include "platform/LastError.h"

LCPackerMem::LCPackerMem(LCMem* mem) : LCPacker(nullptr), m_pMem(mem) {}

void LCPackerMem::RaiseBlockError(const char* title, const std::string& desc, DWORD code)
{
    RaiseError(StrFormat("%s.\n\tБлок: 0x%s\n\tСистемный код ошибки: %u\n\tОписание ошибки: %s", title,
                         PtrHex(m_pMem->GetBuffer()).c_str(), code, desc.c_str()),
               code);
}

void LCPackerMem::BeginSave(DWORD size)
{
    bool ok = false;
    // The largest size whose total still fits in a DWORD is 0xFFFFFFFB; 0xFFFFFFFC + 4 would wrap
    // to 0 and ask for an empty block.
    if (size <= 0xFFFFFFFFu - 4) {
        try {
            ok = m_pMem->SetSize(size + 4);
        } catch (CException* e) {
            // An exception from SetSize is treated like a false result, so the caller meets one
            // kind of error, LCPackerException.
            e->Delete();
        }
    }
    if (!ok) {
        // When the size was refused before SetSize was called, there is no system error to read
        // and the code is 0.
        const DWORD code = size <= 0xFFFFFFFFu - 4 ? GetLastError() : 0;
        const LCErrMsg msg(code);
        RaiseError(StrFormat("%s.\n\tУстанавливаемый размер данных:\t%u\n\tБлок: 0x%s\n\tСистемный код ошибки: "
                             "%u\n\tОписание ошибки: %s",
                             "Ошибка при изменении размера блока", size, PtrHex(m_pMem->GetBuffer()).c_str(), code,
                             msg.m_strDesc.c_str()),
                   code);
    }
    // Must precede the base call, which writes the prefix at this position immediately.
    m_dwPosition = 0;
    LCPacker::BeginSave(size);
}

void LCPackerMem::BeginLoad()
{
    const DWORD have = m_pMem->GetSize();
    if (have < 4)
        RaiseBlockError("Ошибка при распаковке блока",
                        StrFormat("Размер блока меньше минимального допустимого размера для используемого "
                                  "распаковщика\n\tРазмер блока:\t\t%u\n\tМинимальный размер:\t%u",
                                  have, 4u),
                        0);
    m_dwPosition = 0;
    LCPacker::BeginLoad();
    // Taken in 64 bits, since a stored length near 0xFFFFFFFF plus 4 would wrap and pass the
    // check. A length of 100 needs 104 bytes; a larger block is accepted.
    const uint64_t need = static_cast<uint64_t>(m_dwSize) + 4;
    if (have < need) {
        // Without the direction flag neither Complete() nor the destructor tries to skip content
        // that the block does not hold.
        m_dwFlags &= ~LCPACKER_LOADING;
        RaiseBlockError("Ошибка при распаковке блока",
                        StrFormat("Размер блока меньше, чем требуется для хранения указанного в заголовке "
                                  "количества упакованных данных\n\tРазмер блока:\t\t%u\n\tТребуемый размер:\t%" PRIu64,
                                  have, need),
                        0);
    }
}

void LCPackerMem::RaiseTransferError(bool save, DWORD n, const char* desc)
{
    const char* fmt = save ? "Ошибка при записи в блок.\n\tРазмер сохранённой части данных:\t%u\n\tРазмер "
                             "сохраняемого блока:\t%u\n\tПолный размер данных:\t\t%u\n\tБлок: 0x%s\n\tСистемный "
                             "код ошибки: %u\n\tОписание ошибки: %s\n\tТекущая абсолютная позиция в блоке:\t%u"
                           : "Ошибка при чтении из блока.\n\tРазмер загруженной части данных:\t%u\n\tРазмер "
                             "загружаемого блока:\t%u\n\tПолный размер данных:\t\t%u\n\tБлок: 0x%s\n\tСистемный "
                             "код ошибки: %u\n\tОписание ошибки: %s\n\tТекущая абсолютная позиция в блоке:\t%u";
    // The code is always 0 here, because these failures come from range checks or exceptions and
    // not from a system call. The position counts the prefix, so in the content it is m_dwDone +
    // 4.
    RaiseError(StrFormat(fmt, m_dwDone, n, m_dwSize, PtrHex(m_pMem->GetBuffer()).c_str(), 0u, desc, m_dwPosition), 0);
}

void LCPackerMem::OnSaveBlock(const void* data, DWORD n)
{
    // Bytes that are skipped on save are zeroed: the image may be stored.
    const char* what = data ? "CopyFrame()" : "ZeroFrag()";
    const char* failed = nullptr;
    std::string desc;
    try {
        const bool ok = data ? m_pMem->CopyFrame(m_dwPosition, data, n, n) : m_pMem->ZeroFrag(m_dwPosition, n);
        if (!ok)
            desc = StrFormat("Функция %s вернула \"false\"", what);
    } catch (CException* e) {
        // The class test only picks the type name for the message; both kinds are handled alike.
        failed = e->IsKindOf(RUNTIME_CLASS(LCBufferException)) ? "LCBufferException*" : "CException*";
        e->Delete();
        desc = StrFormat("В функции %s возникло исключение типа \"%s\"", what, failed);
    }
    // Both ways of failing leave a text in desc, and the raise waits until the caught exception
    // has been deleted. The position moves only on success.
    if (!desc.empty())
        RaiseTransferError(true, n, desc.c_str());
    m_dwPosition += n;
}

void LCPackerMem::OnLoadBlock(void* data, DWORD n)
{
    if (data) {
        if (!LCMem::CopyFrame(data, n, 0, m_pMem->GetBuffer(), m_pMem->GetSize(), m_dwPosition, n))
            RaiseTransferError(false, n, "Функция CopyFrame() вернула \"false\"");
    } else if (n > m_pMem->GetSize() || m_dwPosition > m_pMem->GetSize() - n) {
        RaiseTransferError(false, n, "Функция CopyFrame() вернула \"false\"");
    }
    m_dwPosition += n;
}
