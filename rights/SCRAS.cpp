/*
 * Loads the rights database from its file, checks it, builds a default one where allowed, and
 * saves it. Load runs LoadFile, then CheckDatabase, then SetCurrentUser; a failure in either of
 * the first two empties the database, so that no half-read rights stay in force. LoadFile also
 * settles the compressor that Save uses later, and the flags m_bReadOnly and m_bRawFileRepair
 * decide what happens to a missing file.
 */
#include "rights/SCRAS.h"

#include "foundation/LCAppData.h"
#include "foundation/LCCompressorSHC.h"

namespace {

const char kFormatText[] = "Файл базы данных системы прав доступа имеет неправильный формат или повреждён.\n\n";

// One group of the default database with its one user.
struct DefaultEntry {
    const char* groupName;
    const char* sName;
    const char* groupDesc;
    bool groupEnable;
    DWORD groupFlags;
    bool rightsEnabled;
    const char* login;
    const char* nName;
    const char* userDesc;
    DWORD userFlags;
};

const char kOperatorDesc[] = "Дополнительный оператор рабочего места.";

// Each user gets a group of its own, and the three operator groups start disabled.
const DefaultEntry kDefaultEntries[] = {
    {"Администратор", "Адм.", "Главный администратор системы.", true, SCRAS_GROUP_NODISABLE | SCRAS_GROUP_FIXEDRIGHTS,
     true, "Администратор", "", "Главный администратор системы.", SCRAS_USER_MAINADMIN | SCRAS_USER_STANDARD},
    {"По умолчанию", "По умолч.", "Пользователь по умолчанию.", true, SCRAS_GROUP_NODISABLE, true, "", "Пользователь",
     "Пользователь по умолчанию.", SCRAS_USER_DEFAULT | SCRAS_USER_STANDARD},
    {"Оператор 1", "", kOperatorDesc, false, 0, false, "Оператор 1", "", kOperatorDesc, SCRAS_USER_STANDARD},
    {"Оператор 2", "", kOperatorDesc, false, 0, false, "Оператор 2", "", kOperatorDesc, SCRAS_USER_STANDARD},
    {"Оператор 3", "", kOperatorDesc, false, 0, false, "Оператор 3", "", kOperatorDesc, SCRAS_USER_STANDARD},
};

}  // namespace

SCRAS::SCRAS(const std::string& path, std::string& error) : m_strPath(path), m_CompressorID(LCCompressorSHC::ClassID)
{
    // The member defaults apply here, read-only and no repair, so a missing file gives the default
    // database in memory and nothing is written.
    Load(error);
}

SCRAS::~SCRAS() = default;

bool SCRAS::Load(std::string& error)
{
    if (!LoadFile(error)) {
        ClearDatabase();
        return false;
    }
    std::string reason;
    if (!CheckDatabase(reason)) {
        error = kFormatText + reason;
        ClearDatabase();
        return false;
    }
    error.clear();
    // Must follow the check, as it reads the properties row and the active profile.
    SetCurrentUser(0, false);
    return true;
}

bool SCRAS::LoadFile(std::string& error)
{
    LCAppData data;
    LCAppDataCom com;
    com.SetFilePath(m_strPath);
    GUID found = GUID_NULL;
    const int rc = data.LoadDBTableCompress(m_Properties, com, GUID_NULL, &found);
    if (rc == LCAPPDATA_OK) {
        // Kept so that Save writes the file back with the compressor it was read with.
        m_CompressorID = found;
        if (LCCompressor::IsKnownGUID(found))
            return true;
        // Only a file with a null compressor GUID is repaired, and only with the flag set; it is
        // then rewritten with the SHC compressor.
        if (!m_bRawFileRepair || found != GUID_NULL) {
            error = kFormatText + data.GetLastErrorText();
            return false;
        }
        m_CompressorID = LCCompressorSHC::ClassID;
        // Only a sound database is worth rewriting.
        std::string reason;
        if (!CheckDatabase(reason)) {
            error = kFormatText + reason;
            return false;
        }
        return Save(error, false);
    }
    if (rc == LCAPPDATA_NOT_FOUND) {
        // A missing file is an error only when writing is allowed and repair is off; the other
        // three flag combinations build the default database.
        if (!m_bRawFileRepair && !m_bReadOnly) {
            error = "Отсутствует файл базы данных системы прав доступа.";
            return false;
        }
        return CreateDefaultDatabase(error);
    }
    error = kFormatText + data.GetLastErrorText();
    return false;
}

bool SCRAS::CheckDatabase(std::string& reason)
{
    try {
        // Records are read by column position, so the columns are checked first.
        m_Properties.CheckColumns();
        if (m_Properties.m_nRecords == 0) {
            reason = "В таблице свойств нет ни одной записи.";
            return false;
        }
        SCRASPropertiesRec props;
        props.Read(m_Properties, 0);
        SCRASProfileRec profile;
        SCRASGroupRec group;
        SCRASUserRec user;
        bool current = false;
        for (DWORD p = 0; p < props.m_Profiles.m_nRecords; ++p) {
            profile.Read(props.m_Profiles, p);
            // ID 0 stands for no profile, so two zeros do not count as a match.
            current = current || (profile.m_ID != 0 && profile.m_ID == props.m_CurrentProfileID);
            // Reading is itself the test and the values are dropped: a bad record throws, as
            // SCRASGroupRec::Read does on wrong rights columns.
            for (DWORD g = 0; g < profile.m_UserGroups.m_nRecords; ++g)
                group.Read(profile.m_UserGroups, g);
            for (DWORD u = 0; u < profile.m_Users.m_nRecords; ++u)
                user.Read(profile.m_Users, u);
        }
        if (!current) {
            reason = "Текущий профиль отсутствует в таблице профилей.";
            return false;
        }
        return true;
    } catch (CException* e) {
        // The exception comes as a pointer, so it is deleted here once its text is copied.
        reason = e->GetErrorText();
        e->Delete();
    }
    return false;
}

void SCRAS::ClearDatabase()
{
    ResetPropertiesTable();
    m_PropertiesRec.m_ID = 0;
    m_PropertiesRec.m_CurrentProfileID = 0;
    m_PropertiesRec.m_Profiles.DelAllRecords();
    m_ActiveProfile.Clear();
    m_CurrentUser.Clear();
    m_CurrentGroup.Clear();
}

bool SCRAS::Save(std::string& error, bool creating)
{
    error.clear();
    if (m_bReadOnly)
        return true;
    LCAppData data;
    LCAppDataCom com;
    com.SetFilePath(m_strPath);
    if (data.SaveDBTableCompress(m_Properties, com, m_CompressorID) == LCAPPDATA_OK)
        return true;
    error = creating ? "Ошибка при создании файла базы данных системы прав доступа.\n\n"
                     : "Ошибка при сохранении файла базы данных системы прав доступа.\n\n";
    error += data.GetLastErrorText();
    return false;
}

void SCRAS::ResetPropertiesTable()
{
    // A file read before may have left other columns.
    m_Properties.DelAll();
    m_Properties.InternalInit();
}

bool SCRAS::CreateDefaultDatabase(std::string& error)
{
    ResetPropertiesTable();
    SCRASPropertiesRec props;
    SCRASProfileRec profile{SCRASDefaultProfile{}};
    // Built from the inside out: groups and users go into the profile, the profile into the
    // properties record, and that into m_Properties, so each is filled before it is written.
    for (const DefaultEntry& d : kDefaultEntries) {
        SCRASGroupRec group(d.groupName, d.groupEnable, d.sName, d.groupDesc, d.groupFlags, d.rightsEnabled);
        if (!(d.userFlags & SCRAS_USER_MAINADMIN))
            group.SetRight(SCRAS_RIGHT_ADMIN, false);
        // Needed before the user record below, which stores it as its group. MakeNewID sees the
        // groups added so far, so two made at .250 get .250 and .251.
        group.m_ID = SCDBTableID::MakeNewID(profile.m_UserGroups, 1);
        group.Write(profile.m_UserGroups, profile.m_UserGroups.AddRecord());

        SCRASUserRec user(d.login, group.m_ID, d.nName, d.userDesc, d.userFlags);
        user.m_ID = SCDBTableID::MakeNewID(profile.m_Users, 2);
        user.Write(profile.m_Users, profile.m_Users.AddRecord());
    }
    profile.m_ID = SCDBTableID::MakeNewID(props.m_Profiles, 0);
    profile.Write(props.m_Profiles, props.m_Profiles.AddRecord());
    props.m_CurrentProfileID = profile.m_ID;
    props.m_ID = SCDBTableID::MakeNewID(m_Properties, 0);
    props.Write(m_Properties, m_Properties.AddRecord());
    m_CompressorID = LCCompressorSHC::ClassID;
    return Save(error, true);
}
