/*
 * Splits a path into the folder, name and extension that describe a stored component, and sorts
 * save modes into file and registry kinds. The mode alone decides the kind, so an unstored
 * component is neither.
 */
#include "foundation/LCAppDataCom.h"

#include "foundation/LCFileName.h"

void LCAppDataCom::SetFilePath(const std::string& pathIn)
{
    std::string path(pathIn);
    LCFileName::ToBackslashes(path);
    // A trailing separator goes before the split, so "C:/Data/" yields Data as the name rather
    // than an empty name.
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    LCFileName::Normalize(path);
    const size_t nameAt = LCFileName::GetFileName(path);
    const size_t extAt = LCFileName::GetExt(path);
    m_dwSaveMode = LCAPPDATA_MODE_GIVEN_FOLDER;
    m_strFolder = path.substr(0, nameAt);
    if (!m_strFolder.empty() && m_strFolder.back() == '\\')
        m_strFolder.pop_back();
    LCFileName::GetBaseName(path, m_strName);
    m_strExt = path.substr(extAt);
    m_strRelativeSubPath.clear();
}

bool LCAppDataCom::IsFileMode() const
{
    return m_dwSaveMode == LCAPPDATA_MODE_USER_FOLDER || m_dwSaveMode == LCAPPDATA_MODE_COMMON_FOLDER ||
           m_dwSaveMode == LCAPPDATA_MODE_EXE_FOLDER || m_dwSaveMode == LCAPPDATA_MODE_GIVEN_FOLDER;
}

bool LCAppDataCom::IsRegistryMode() const
{
    return m_dwSaveMode == LCAPPDATA_MODE_USER_KEY || m_dwSaveMode == LCAPPDATA_MODE_MACHINE_KEY ||
           m_dwSaveMode == LCAPPDATA_MODE_GIVEN_KEY;
}
