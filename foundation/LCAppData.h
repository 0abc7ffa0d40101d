// Loads and saves components (a memory block or a table in its packed form) as files or registry
// values, optionally compressed behind a compressor's 16-byte identity. Every operation returns 0
// success, 1 not found, 2 error, and leaves a description and the system code of a failure.
#pragma once

#include <string>

#include "foundation/LCASTR.h"
#include "foundation/LCAppDataCom.h"
#include "foundation/LCAppDataComDBT.h"
#include "foundation/LCOSVersion.h"
#include "platform/Guid.h"
#include "platform/Object.h"
#include "platform/Registry.h"
#include "platform/WinTypes.h"

class LCMem;
class LCDBTable;

constexpr int LCAPPDATA_OK = 0;
constexpr int LCAPPDATA_NOT_FOUND = 1;
constexpr int LCAPPDATA_ERROR = 2;

// The largest file a component may have.
constexpr DWORD LCAPPDATA_MAX_FILE = 0xFFFFFFF0u;

class LCAppData {
public:
    LCAppData();
    virtual ~LCAppData() = default;
    LCAppData(const LCAppData&) = delete;
    LCAppData& operator=(const LCAppData&) = delete;

    // The location (ending with a backslash); false with the text when the mode or its base fails.
    bool GetComponentLocation(const LCAppDataCom& com, std::string& location);
    // The location, created when missing; created folders or keys go into the component's record.
    bool MakeComponentLocation(const LCAppDataCom& com, std::string& location);

    bool LoadMemFromFile(const std::string& path, LCMem& block);
    // Writes a new version beside the file that replaces it only when complete: the old file stays
    // whole when any step fails.
    bool SaveMemToFile(const std::string& path, const LCMem& block);

    // `expected` null with `found` given accepts raw and compressed data and reports which; null
    // without `found` accepts raw data only; any other identity demands data compressed with it.
    int LoadMemCompress(const GUID& expected, GUID* found, LCMem& block, const LCAppDataCom& com);
    // The null identity stores the block unchanged.
    int SaveMemCompress(const GUID& id, const LCMem& block, const LCAppDataCom& com);
    // The table's packed form, loaded through LoadMemCompress; a damaged form gives 2 and leaves the
    // table as it was.
    int LoadDBTableCompress(LCDBTable& table, const LCAppDataCom& com, const GUID& expected, GUID* found);
    int SaveDBTableCompress(LCDBTable& table, const LCAppDataCom& com, const GUID& id);

    // The special folder followed by the organisation, product and application names.
    bool GetAppSpecialFolderPath(int csidl, std::string& path);
    // The executable's folder joined with the relative part.
    bool GetExePath(const std::string& relative, std::string& path);
    bool GetRegistryLocationParamsFromFullKeyName(const std::string& fullName, HKEY& root, std::string& subKey);
    bool GetRegistryLocationParamsFromFullParName(const std::string& fullName, HKEY& root, std::string& subKey,
                                                  std::string& valueName);
    // Creates the key; the keys that did not exist are appended to `created` (root long name \ sub key).
    bool MakeRegistryLocationFromFullKeyName(const std::string& fullName, LCASTR& created);

    DWORD GetLastErrorCode() const { return m_dwLastError; }
    const std::string& GetLastErrorText() const { return m_strLastError; }
    const std::string& GetOrganizationName() const { return m_strOrganization; }
    const std::string& GetProductName() const { return m_strProduct; }
    const std::string& GetApplicationName() const { return m_strApplication; }
    void SetOrganizationName(const std::string& s) { m_strOrganization = s; }
    void SetProductName(const std::string& s) { m_strProduct = s; }
    void SetApplicationName(const std::string& s) { m_strApplication = s; }
    const LCOSVersion& GetOSVersion() const { return m_osVersion; }
    LCAppDataComDBT& GetComponents() { return m_components; }

private:
    bool GetFullName(const LCAppDataCom& com, const std::string& location, std::string& fullName);
    // The location as a message shows it.
    static std::string ShownLocation(const LCAppDataCom& com, const std::string& location);
    std::string ComponentText(const char* operation, const LCAppDataCom& com, const std::string& location,
                              const std::string& description) const;
    bool FileFailure(const char* operation, const std::string& path, const std::string& stepText, DWORD code);
    // Adds the created folders or keys to the component's record, when it has one.
    void MergeCreatedLocations(const LCAppDataCom& com, const LCASTR& created);
    static std::string SysMessage(DWORD code);
    static std::string ExceptionText(const char* description, CException* e);

    std::string m_strOrganization;
    std::string m_strProduct;
    std::string m_strApplication;
    DWORD m_dwLastError = 0;
    std::string m_strLastError;
    LCOSVersion m_osVersion;
    LCAppDataComDBT m_components;
};
