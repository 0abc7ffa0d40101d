// The scheme model's file side: the objects from and to "Scheme.table".
#include "foundation/LCAppData.h"
#include "foundation/LCAppDataCom.h"
#include "workstation/scheme/PCSchemeBase.h"
#include "workstation/scheme/SCSchemeFileDBT.h"

bool PCSchemeBase::LoadFromFile(LCDBTable& table, const std::string& path)
{
    m_bError = false;
    m_strResult = kLoaded;
    LCAppDataCom com;
    com.SetFilePath(path);
    LCAppData data;
    GUID found = GUID_NULL;
    if (data.LoadDBTableCompress(table, com, GUID_NULL, &found) != LCAPPDATA_OK) {
        m_strResult = std::string(kLoadError) + "\n\n" + data.GetLastErrorText();
        m_bError = true;
        return false;
    }
    if (found == GUID_NULL) {
        m_strResult = kWrongFormat;
        m_bError = true;
        return false;
    }
    // Only a file that loaded hands its compressor on to the next save: an uncompressed one would
    // otherwise be saved uncompressed and refused at the next start.
    m_CompressorID = found;
    return true;
}

bool PCSchemeBase::SaveToFile(LCDBTable& table, const std::string& path)
{
    m_bError = false;
    m_strResult = kSaved;
    LCAppDataCom com;
    com.SetFilePath(path);
    LCAppData data;
    if (data.SaveDBTableCompress(table, com, m_CompressorID) != LCAPPDATA_OK) {
        m_strResult = std::string(kSaveError) + "\n\n" + data.GetLastErrorText();
        m_bError = true;
        return false;
    }
    return true;
}

bool PCSchemeBase::LoadSchemeTable()
{
    SCSchemeFileDBT table;
    bool loaded = LoadFromFile(table, m_strFilePath);
    if (loaded && !table.HasSchemeColumns()) {
        m_strResult = kWrongFormat;
        m_bError = true;
        loaded = false;
    }
    const DWORD groups = m_PenGroups.GetCount();
    const DWORD segments = m_Segments.GetSegmentCount();
    for (DWORD j = 0; j < segments; ++j) {
        LCGDIObject* object = AddSegmentObject();
        object->m_pBrush = &m_NullBrush;
        const DWORD record = loaded ? LCDBField(&table, SCSchemeFileDBT::SegmentName)
                                          .FindValueAsSZ(m_Segments.GetSegmentName(j))
                                    : LCDB_NOT_FOUND;
        if (record == LCDB_NOT_FOUND) {
            object->m_pPen = GetGroupPen(0, 0);
            continue;
        }
        const SCSchemeRecord rec = table.GetSchemeRecord(record);
        object->m_nX = rec.nX;
        object->m_nY = rec.nY;
        object->m_pPen = GetGroupPen(0, rec.dwPenGroup < groups ? static_cast<int>(rec.dwPenGroup) : 0);
        for (const RECT& line : rec.lines)
            AppendLine(j, line.left, line.top, line.right, line.bottom);
    }
    return loaded;
}

bool PCSchemeBase::SaveSchemeTable()
{
    SCSchemeFileDBT table;
    const DWORD segments = m_Segments.GetSegmentCount();
    const DWORD objects = GetObjectCount();
    for (DWORD i = 0; i < objects; ++i) {
        const LCGDIObject* object = GetObject(i);
        SCSchemeRecord rec;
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
        rec.dwPenGroup = group < 0 ? 0 : static_cast<DWORD>(group);
        table.AddSchemeRecord(rec);
    }
    return SaveToFile(table, m_strFilePath);
}
