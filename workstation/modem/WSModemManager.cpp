/*
 * Loads the modem links and the logon account from a table, owns the link objects, and routes
 * timer ticks and worker results to them. Load reads the whole table into plain rows before it
 * creates the first link, so a failed read leaves neither links nor account. It has to run first:
 * it stores the frame that OnResult posts to and sets up the timers that OnTimer ticks. A due tick
 * becomes the link's Check, and a result reaches the archive only when its text differs from the
 * last one archived.
 */
#include "workstation/modem/WSModemManager.h"

#include <memory>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileCause.h"
#include "foundation/LCFileIO.h"
#include "foundation/LCPackerFile.h"
#include "workstation/modem/WSIncoming.h"
#include "workstation/modem/WSOutcoming.h"

namespace {

struct LinkRow {
    bool outcoming;
    std::string entry;
};

// The description of a field, empty when the field or its description is missing.
std::string FieldDesc(LCDBTable& table, DWORD field)
{
    if (field >= table.m_nFields)
        return {};
    // An exception here counts as a missing description; let through, it would make Load treat the
    // table as damaged.
    try {
        const char* desc = table.GetFieldDesc(field);
        return desc ? desc : "";
    } catch (CException* e) {
        e->Delete();
        return {};
    }
}

}  // namespace

WSModemManager::WSModemManager() = default;

WSModemManager::~WSModemManager()
{
    // Called here and not left to the base destructor, because virtual calls made from there no
    // longer reach this class's OnElemDeleted, which deletes the links.
    DeleteAllForDestruction();
}

void WSModemManager::OnElemDeleted(void* elem, DWORD)
{
    // elem points at the stored slot, not at the link, hence the double pointer.
    delete *static_cast<WSModemConn**>(elem);
}

void WSModemManager::DeleteLinks()
{
    if (m_dwCount)
        DelElem(0, m_dwCount);
}

std::string WSModemManager::DecodeDescription(const char* stored)
{
    std::string text = stored ? stored : "";
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Example: 0x9E (158) becomes 255 - 158 = 97, the letter 'a'. The complement of 0xFF would
        // be 0, which ends a C string, so that byte stays as it is.
        if (b != 0xFF)
            c = static_cast<char>(255 - b);
    }
    return text;
}

void WSModemManager::Load(WSModemFrame& frame, const std::string& path)
{
    m_pFrame = &frame;
    // The links go first: incoming ones were given a pointer to m_Logon, which is cleared next.
    DeleteLinks();
    m_Logon.Clear();
    m_strLoadError.clear();

    std::vector<LinkRow> rows;
    WSModemLogon logon;
    bool failed = false;
    try {
        LCDBTable table;
        table.InternalInit();
        table.PackLoadFile(path);
        // A table without rows may lack both columns and still loads; its field descriptions are
        // read all the same.
        if (table.m_nRecords > 0) {
            // Missing columns or cells of another type throw: the table is damaged.
            LCDBField kind = table["IS_OUTCOMING"];
            LCDBField entry = table["ENTRY_NAME"];
            for (DWORD r = 0; r < table.m_nRecords; ++r) {
                const LCDBCell name = entry[r];
                const char* text = name.IsValuePresent() ? name.GetValueAsSZ() : nullptr;
                rows.push_back({kind[r].GetValueAsBOOL() != 0, text ? text : ""});
            }
        }
        logon.m_strName = DecodeDescription(FieldDesc(table, 0).c_str());
        logon.m_strPassword = DecodeDescription(FieldDesc(table, 1).c_str());
    } catch (LCPackerException* e) {
        // A missing file or folder is no failure: the load goes on with no rows and an empty
        // account. Any other packer error counts as one.
        failed = e->m_dwSysCode != ERROR_FILE_NOT_FOUND && e->m_dwSysCode != ERROR_PATH_NOT_FOUND;
        if (failed)
            m_strLoadError = LCFileCause::Or(path, e->GetErrorText());
        e->Delete();
        rows.clear();
        logon.Clear();
    } catch (CException* e) {
        failed = true;
        m_strLoadError = e->GetErrorText();
        e->Delete();
    }
    // Raised before the account and the links are set, so both are still empty when the caller
    // sees the error.
    if (failed) {
        if (m_strLoadError.empty())
            m_strLoadError = "файл повреждён";
        throw kLoadError;
    }

    m_Logon = logon;
    for (const LinkRow& row : rows) {
        WSModemConn* link;
        if (row.outcoming) {
            link = new WSOutcoming();
        } else {
            auto* in = new WSIncoming();
            // The member's address is passed, not that of the local logon, which ends with this
            // call.
            in->SetLogon(&m_Logon);
            link = in;
        }
        link->SetEntryName(row.entry);
        AddElem(link);
    }
    for (DWORD i = 0; i < m_dwCount && kFirstTimerId + i <= kLastTimerId; ++i)
        GetLink(i)->m_Timer.Configure(frame.GetModemWnd(), kFirstTimerId + i, kTimerPeriod, kTimerPeriods);
}

void WSModemManager::StartAll()
{
    for (DWORD i = 0; i < m_dwCount; ++i)
        GetLink(i)->Start();
}

int WSModemManager::FindByName(const char* name) const
{
    const std::string wanted = name ? name : "";
    for (DWORD i = 0; i < m_dwCount; ++i)
        if (GetLink(i)->GetEntryName() == wanted)
            return static_cast<int>(i);
    return -1;
}

void WSModemManager::RestartByName(const char* name)
{
    const int index = FindByName(name);
    if (index >= 0)
        GetLink(static_cast<DWORD>(index))->Restart();
}

bool WSModemManager::OnTimer(UINT_PTR id)
{
    bool ours = false;
    for (DWORD i = 0; i < m_dwCount; ++i) {
        WSModemConn* link = GetLink(i);
        // A tick can belong to a link without its check being due, so the match on the id is kept
        // apart from Tick's answer.
        ours = ours || link->m_Timer.m_nId == id;
        if (link->m_Timer.Tick(id))
            link->Check();
    }
    return ours;
}

void WSModemManager::OnResult(LPARAM lParam)
{
    // The link may have gone since the worker posted.
    const DWORD index = FindElem(reinterpret_cast<const void*>(lParam));
    // lParam is only compared as an address until it is found in the list; a link deleted
    // meanwhile gives 0xFFFFFFFF and is never dereferenced.
    if (index == 0xFFFFFFFF || !m_pFrame)
        return;
    WSModemConn* link = GetLink(index);
    const WSModemResult result = link->GetResult();
    // The time is left out of the comparison, so the same failure repeated on later dials is
    // archived once, until another text comes between.
    const std::string text = result.m_strSource + '\n' + result.m_strMessage;
    if (text == link->m_strArchived)
        return;
    link->m_strArchived = text;
    m_pFrame->PostArchiveEvent(kArchiveKind, static_cast<time_t>(result.m_Time), result.m_strSource,
                               result.m_strMessage);
}
