// The scheme model's file side: the objects from and to "Scheme.table".
#include <optional>
#include <unordered_set>
#include <vector>

#include "foundation/LCAppData.h"
#include "foundation/LCAppDataCom.h"
#include "foundation/LCFileCause.h"
#include "workstation/scheme/PCSchemeBase.h"
#include "workstation/scheme/SCSchemeFileDBT.h"

namespace {

LCAppDataCom FileComponent(const std::string& path)
{
    LCAppDataCom com;
    com.SetFilePath(path);
    return com;
}

// Loads the table; false with the reader's text when it does not, `found` the compressor's identity.
bool ReadTable(LCDBTable& table, const std::string& path, GUID& found, std::string& error)
{
    LCAppData data;
    // Cleared first, so that GUID_NULL after a successful load means that no compressor was
    // reported for the file.
    found = GUID_NULL;
    if (data.LoadDBTableCompress(table, FileComponent(path), GUID_NULL, &found) == LCAPPDATA_OK)
        return true;
    error = data.GetLastErrorText();
    return false;
}

}  // namespace

// Returning the flag lets callers record an outcome and return or assign it in one statement.
bool PCSchemeBase::SetFileResult(bool ok, const std::string& text)
{
    m_bError = !ok;
    m_strResult = text;
    return ok;
}

// Success is recorded first and overwritten by whichever check fails. A file that reads but names
// no compressor counts as a wrong format. On both failures m_CompressorID keeps its earlier value,
// so a later save is not affected by the bad file.
bool PCSchemeBase::LoadFromFile(LCDBTable& table, const std::string& path)
{
    SetFileResult(true, kLoaded);
    GUID found = GUID_NULL;
    std::string error;
    if (!ReadTable(table, path, found, error)) {
        const std::string folder = LCFileCause::FolderLine(path);
        // When FolderLine has something to say about the path, its text replaces the reader's own
        // error; otherwise the reader's text is shown.
        return SetFileResult(false, std::string(kLoadError) + "\n\n" + (folder.empty() ? error : folder + "."));
    }
    if (found == GUID_NULL)
        return SetFileResult(false, kWrongFormat);
    // Only a file that loaded hands its compressor on to the next save: an uncompressed one would
    // otherwise be saved uncompressed and refused at the next start.
    m_CompressorID = found;
    return true;
}

// Stores the table with the compressor in m_CompressorID, so a file is written back the way it was
// last loaded. A failure appends the writer's text to the general message.
bool PCSchemeBase::SaveToFile(LCDBTable& table, const std::string& path)
{
    SetFileResult(true, kSaved);
    LCAppData data;
    if (data.SaveDBTableCompress(table, FileComponent(path), m_CompressorID) != LCAPPDATA_OK)
        return SetFileResult(false, std::string(kSaveError) + "\n\n" + data.GetLastErrorText());
    return true;
}

// Works in two passes: first the records are collected, then one object per segment is built, even
// when loading failed. Group 0 must already hold a pen, since it is the fallback. The layer must
// be empty at the start: objects are appended, but the lines are added by segment index j, which
// must be the index of the object just made.
bool PCSchemeBase::LoadSchemeTable()
{
    SCSchemeFileDBT table;
    bool loaded = LoadFromFile(table, m_strFilePath);
    if (loaded && !table.HasSchemeColumns())
        loaded = SetFileResult(false, kWrongFormat);
    const DWORD segments = m_Segments.GetSegmentCount();
    // The file's records of the segments, read whole before any object is built.
    std::vector<std::optional<SCSchemeRecord>> records(segments);
    if (loaded) {
        try {
            for (DWORD j = 0; j < segments; ++j) {
                const DWORD record =
                    LCDBField(&table, SCSchemeFileDBT::SegmentName).FindValueAsSZ(m_Segments.GetSegmentName(j));
                // A segment without a record keeps an empty entry and later becomes an object with
                // no lines, which is not an error.
                if (record != LCDB_NOT_FOUND)
                    records[j] = table.GetSchemeRecord(record);
            }
        } catch (CException* e) {
            loaded = SetFileResult(false, std::string(kLoadError) + "\n\n" + e->GetErrorText());
            e->Delete();
            // One unreadable record drops all those already read, so the scheme is either filled
            // from the whole file or left empty.
            records.assign(segments, std::nullopt);
        }
    }
    const DWORD groups = m_PenGroups.GetCount();
    for (DWORD j = 0; j < segments; ++j) {
        LCGDIObject* object = AddSegmentObject();
        object->m_pBrush = &m_NullBrush;
        if (!records[j]) {
            object->m_pPen = GetGroupPen(0, 0);
            continue;
        }
        const SCSchemeRecord& rec = *records[j];
        object->m_nX = rec.nX;
        object->m_nY = rec.nY;
        // The file gives only the group, so each object starts with the pen at position 0. With
        // two groups, a stored 1 selects the second group and a stored 2 falls back to group 0.
        object->m_pPen = GetGroupPen(0, rec.dwPenGroup < groups ? static_cast<int>(rec.dwPenGroup) : 0);
        // The rectangle carries the two end points and not an area: left and top are the start,
        // right and bottom the end. It must not be normalised, or lines that run left or up would
        // change direction.
        for (const RECT& line : rec.lines)
            AppendLine(j, line.left, line.top, line.right, line.bottom);
    }
    return loaded;
}

std::vector<std::pair<DWORD, std::string>> PCSchemeBase::RecordsWithoutSegment(const PCSchemeSegmentList& segments,
                                                                                const std::string& path)
{
    std::vector<std::pair<DWORD, std::string>> without;
    SCSchemeFileDBT table;
    GUID found = GUID_NULL;
    std::string error;
    if (!ReadTable(table, path, found, error) || found == GUID_NULL || !table.HasSchemeColumns())
        return without;
    // The names go into a set so that each record needs one lookup instead of a pass over all
    // segments.
    std::unordered_set<std::string> names;
    for (DWORD j = 0; j < segments.GetSegmentCount(); ++j)
        names.insert(segments.GetSegmentName(j));
    try {
        for (DWORD r = 0; r < table.m_nRecords; ++r) {
            std::string name = table.GetSchemeRecord(r).strName;
            // Each unmatched record is listed, so a name that occurs twice appears twice with
            // different numbers. The number is r + 1: the record at index 0 is reported as 1.
            if (!names.count(name))
                without.emplace_back(r + 1, std::move(name));
        }
    } catch (CException* e) {
        e->Delete();  // the view tells the file that does not read
    }
    return without;
}

// Rebuilds the whole table from the objects in layer order, with the lines in block order, and
// then writes it. The pen's position in its group is not stored, since it shows a passing state.
bool PCSchemeBase::SaveSchemeTable()
{
    SCSchemeFileDBT table;
    const DWORD segments = m_Segments.GetSegmentCount();
    const DWORD objects = GetObjectCount();
    for (DWORD i = 0; i < objects; ++i) {
        const LCGDIObject* object = GetObject(i);
        SCSchemeRecord rec;
        // An object beyond the segment list is still saved, with the record's name left as it was
        // created.
        if (i < segments)
            rec.strName = m_Segments.GetSegmentName(i);
        rec.nX = object->m_nX;
        rec.nY = object->m_nY;
        if (const LCGDIBlock* block = object->m_pBlock) {
            const DWORD n = block->GetCount();
            for (DWORD k = 0; k < n; ++k)
                if (LCGDIVector* v = block->GetVector(k))
                    rec.lines.push_back(*v->GetRect());
        }
        const int group = FindPen(object->m_pPen, nullptr);
        // A pen that belongs to no group is saved as group 0, the same fallback that loading uses.
        rec.dwPenGroup = group < 0 ? 0 : static_cast<DWORD>(group);
        table.AddSchemeRecord(rec);
    }
    return SaveToFile(table, m_strFilePath);
}
