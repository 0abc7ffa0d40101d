/*
 * Moves a save or a load through a chain of packers linked by m_pParent. Bytes given to a child
 * climb through Transfer level by level, each level checking them against its own m_dwSize, until
 * the root hands them to its virtual sink. BeginSave or BeginLoad has to come first, since it sets
 * the size and direction that later transfers are measured by. Error and pending state is kept on
 * the root, so a failure in one nested block is visible from the others.
 */
#include "foundation/LCPacker.h"

#include <cstring>
#include <exception>

#include "platform/Format.h"

IMPLEMENT_DYNAMIC(LCPackerException, CException)

namespace {
const char kPrefix[] = "LCPackerException: ";

// The low byte goes first whatever the byte order of the machine: 0x01020304 is stored as 04 03 02
// 01.
void PutU32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

DWORD GetU32(const BYTE* p)
{
    // Each byte is widened before its shift; left alone, a BYTE promotes to signed int, where 0x80
    // << 24 does not fit.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// LCPackerException

LCPackerException::LCPackerException(DWORD sysCode, const std::string& text)
    : m_dwSysCode(sysCode), m_strMessage(kPrefix + (text.empty() ? std::string("(No message)") : text))
{
}

BOOL LCPackerException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage(m_strMessage.c_str(), lpszError, nMaxError, pnHelpContext);
}

// ---------------------------------------------------------------------------------------------------
// LCPacker

LCPacker::LCPacker(LCPacker* parent) : m_pParent(parent), m_nUncaught(std::uncaught_exceptions()) {}

LCPacker::~LCPacker()
{
    // For a root the derived part is already gone here, so a transfer lands in the base
    // OnSaveBlock or OnLoadBlock, which return at once when they see this flag.
    m_dwFlags |= LCPACKER_CLOSING;
    const bool busy = (m_dwFlags & (LCPACKER_SAVING | LCPACKER_LOADING)) && m_dwDone < m_dwSize;
    if (!busy)
        return;
    // Destroyed while an exception climbs: whatever the tree holds is not to be committed.
    if (std::uncaught_exceptions() > m_nUncaught)
        GetRoot()->m_dwFlags |= LCPACKER_ERROR;
    // An exception leaving a destructor would end the program, so a failure to pad or skip is
    // stored on the root instead.
    try {
        if (m_dwFlags & LCPACKER_SAVING)
            SaveBlock(nullptr, m_dwSize - m_dwDone);
        else
            LoadBlock(nullptr, m_dwSize - m_dwDone);
    } catch (CException* e) {
        // RaisePending will build a new LCPackerException, which adds kPrefix again; stripping it
        // here keeps it single.
        if (const auto* pe = dynamic_cast<LCPackerException*>(e)) {
            const std::string& msg = pe->m_strMessage;
            RecordPending(pe->m_dwSysCode,
                          msg.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0 ? msg.substr(sizeof(kPrefix) - 1) : msg);
        } else {
            char buf[512] = {};
            e->GetErrorMessage(buf, sizeof(buf));
            RecordPending(0, buf);
        }
        e->Delete();
    } catch (...) {
        RecordPending(0, std::string());
    }
}

LCPacker* LCPacker::GetRoot()
{
    LCPacker* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return p;
}

const LCPacker* LCPacker::GetRoot() const
{
    const LCPacker* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return p;
}

void LCPacker::RecordPending(DWORD sysCode, const std::string& text)
{
    LCPacker* root = GetRoot();
    root->m_dwFlags |= LCPACKER_ERROR;
    if (root->m_dwFlags & LCPACKER_PENDING)
        return;  // the first error is the one to tell
    root->m_dwFlags |= LCPACKER_PENDING;
    root->m_dwPendingCode = sysCode;
    // Copying the text can run out of memory; the code and flags then survive with an empty text,
    // which the exception shows as "(No message)".
    try {
        root->m_strPendingText = text;
    } catch (...) {
        root->m_strPendingText.clear();
    }
}

void LCPacker::RaisePending()
{
    LCPacker* root = GetRoot();
    if (!(root->m_dwFlags & LCPACKER_PENDING))
        return;
    // Cleared before the throw so that the error is raised once. LCPACKER_ERROR stays set, so the
    // tree still counts as failed afterwards.
    root->m_dwFlags &= ~LCPACKER_PENDING;
    const std::string text = std::move(root->m_strPendingText);
    root->m_strPendingText.clear();
    RaiseError(text, root->m_dwPendingCode);
}

void LCPacker::RaiseError(const std::string& text, DWORD sysCode)
{
    GetRoot()->m_dwFlags |= LCPACKER_ERROR;
    // Thrown by pointer: the handler that ends the exception has to call Delete() on it.
    throw new LCPackerException(sysCode, text);
}

void LCPacker::BeginSave(DWORD size)
{
    m_dwFlags = (m_dwFlags & ~LCPACKER_LOADING) | LCPACKER_SAVING;
    m_dwSize = size;
    m_dwDone = 0;
    BYTE len[4];
    PutU32(len, size);
    // A nested length prefix is content of the parent: a child block of 10 bytes uses up 14 of the
    // parent's. The root's own prefix goes straight to the sink and is not counted.
    if (m_pParent)
        m_pParent->SaveBlock(len, 4);
    else
        OnSaveBlock(len, 4);
    m_dwDone = 0;
}

void LCPacker::BeginLoad()
{
    m_dwFlags = (m_dwFlags & ~LCPACKER_SAVING) | LCPACKER_LOADING;
    m_dwSize = 0;
    m_dwDone = 0;
    // Zeroed because a parent in a failed tree may deliver fewer than 4 bytes, and the missing
    // ones must read as 0.
    BYTE len[4] = {0, 0, 0, 0};
    if (m_pParent)
        m_pParent->LoadBlock(len, 4);
    else
        OnLoadBlock(len, 4);
    DWORD n = GetU32(len);
    if (m_pParent) {
        // A nested length can never exceed what its parent block still holds: refuse it here, before
        // any reader sizes a buffer from it.
        const DWORD avail = m_pParent->m_dwSize > m_pParent->m_dwDone ? m_pParent->m_dwSize - m_pParent->m_dwDone : 0;
        // With a parent of 100 bytes and 14 done, 86 remain, so a length of 90 is refused. In a
        // tree that has already failed it is cut to 86 instead of raising again.
        if (n > avail) {
            if (!IsErrorRaised()) {
                m_dwFlags &= ~LCPACKER_LOADING;
                RaiseError(StrFormat("Недопустимый размер загружаемого блока.\n\tРазмер загруженной части "
                                     "данных:\t%u\n\tРазмер загружаемого блока:\t%u\n\tПолный размер данных:\t\t%u",
                                     m_pParent->m_dwDone, n, m_pParent->m_dwSize),
                           0);
            }
            n = avail;
        }
    }
    m_dwSize = n;
    m_dwDone = 0;
}

void LCPacker::SaveBlock(const void* data, DWORD n) { Transfer(data, nullptr, n, true); }

void LCPacker::LoadBlock(void* data, DWORD n) { Transfer(nullptr, data, n, false); }

void LCPacker::Transfer(const void* saveData, void* loadData, DWORD n, bool save)
{
    // The sum is taken in 64 bits so that a large n cannot wrap past the check. With size 10 and 8
    // done, n = 5 gives 13 and raises; if the tree has already failed, n is cut to 2 and the call
    // goes on.
    if (static_cast<uint64_t>(m_dwDone) + n > m_dwSize) {
        if (!IsErrorRaised()) {
            RaiseError(StrFormat(save ? "Недопустимый размер сохраняемого блока.\n\tРазмер сохранённой части "
                                        "данных:\t%u\n\tРазмер сохраняемого блока:\t%u\n\tПолный размер данных:\t\t%u"
                                      : "Недопустимый размер загружаемого блока.\n\tРазмер загруженной части "
                                        "данных:\t%u\n\tРазмер загружаемого блока:\t%u\n\tПолный размер данных:\t\t%u",
                                 m_dwDone, n, m_dwSize),
                       0);
        }
        n = m_dwDone < m_dwSize ? m_dwSize - m_dwDone : 0;
    }
    // The levels above finish first: the root may complete inside this call, before m_dwDone moves
    // here. If they throw, the count of this packer stays as it was.
    if (m_pParent) {
        if (save)
            m_pParent->SaveBlock(saveData, n);
        else
            m_pParent->LoadBlock(loadData, n);
    } else {
        if (save)
            OnSaveBlock(saveData, n);
        else
            OnLoadBlock(loadData, n);
    }
    m_dwDone += n;
    if (m_dwDone == m_dwSize && (m_dwFlags & (LCPACKER_SAVING | LCPACKER_LOADING))) {
        const bool saving = (m_dwFlags & LCPACKER_SAVING) != 0;
        // Cleared before the hooks, so completion runs once per block and the destructor does not
        // retry after a hook that throws.
        m_dwFlags &= ~(LCPACKER_SAVING | LCPACKER_LOADING);
        if (!m_pParent) {
            if (saving)
                OnSaveComplete();
            else
                OnLoadComplete();
            // Throws what a child's destructor had to swallow. When the last bytes are themselves
            // a destructor's padding, the throw is caught there and recorded again, which leaves
            // it for Complete().
            RaisePending();
        }
    }
}

void LCPacker::Complete()
{
    // The stored error goes first, so the caller gets its own text rather than the general one
    // below.
    RaisePending();
    if (GetRoot()->m_dwFlags & LCPACKER_ERROR)
        RaiseError("Упаковка данных прервана из-за ранее возникшей ошибки.", 0);
    // The skip takes the normal path, so reaching the full size on a root also calls
    // OnLoadComplete.
    if (IsLoading() && m_dwDone < m_dwSize)
        LoadBlock(nullptr, m_dwSize - m_dwDone);
    else if (IsSaving() && m_dwDone < m_dwSize)
        RaiseError(StrFormat("Блок сохранён не полностью.\n\tРазмер сохранённой части данных:\t%u\n\tПолный размер "
                             "данных:\t\t%u",
                             m_dwDone, m_dwSize),
                   0);
}

void LCPacker::OnSaveBlock(const void*, DWORD n)
{
    if (m_dwFlags & LCPACKER_CLOSING)
        return;
    RaiseError(StrFormat("Ошибка при сохранении блока. Вызвана функция OnSaveBlock() из класса LCPacker.\n\n"
                         "Возможные причины:\n\t- корневой паковщик является объектом класса LCPacker;\n\t- в "
                         "классе объекта корневого паковщика не переопределена виртуальная функция "
                         "OnSaveBlock();\n\n\tРазмер сохранённой части данных:\t%u\n\tРазмер сохраняемого "
                         "блока:\t%u\n\tПолный размер данных:\t\t%u",
                         m_dwDone, n, m_dwSize),
               0);
}

void LCPacker::OnLoadBlock(void*, DWORD n)
{
    if (m_dwFlags & LCPACKER_CLOSING)
        return;
    RaiseError(StrFormat("Ошибка при загрузке блока. Вызвана функция OnLoadBlock() из класса LCPacker.\n\n"
                         "Возможные причины:\n\t- корневой паковщик является объектом класса LCPacker;\n\t- в "
                         "классе объекта корневого паковщика не переопределена виртуальная функция "
                         "OnLoadBlock();\n\n\tРазмер загруженной части данных:\t%u\n\tРазмер загружаемого "
                         "блока:\t%u\n\tПолный размер данных:\t\t%u",
                         m_dwDone, n, m_dwSize),
               0);
}

void LCPacker::OnSaveComplete() {}

void LCPacker::OnLoadComplete() {}
