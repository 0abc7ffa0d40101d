// A scheme segment bound to one channel of one device by device type, serial number, channel kind
// and channel name; LCPTPIPSegments is every segment of the segment table
// "..\Object\Data\Segments\Segments.table" in table order (a segment's position is the index of
// its scheme object).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/LCFileTable.h"
#include "foundation/LCPPtr.h"
#include "platform/WinTypes.h"

class LCPTPIPDevice;
class LCPTPIPDeviceChanel;
class LCPTPIPDevices;

class LCPTPIPSegment {
public:
    LCPTPIPSegment(LCPTPIPDevices* devices, const std::string& name, const std::string& deviceType,
                   const std::string& kindKeyword, const std::string& chanelName, DWORD serial,
                   const std::string& remoteStation);
    virtual ~LCPTPIPSegment();
    LCPTPIPSegment(const LCPTPIPSegment&) = delete;
    LCPTPIPSegment& operator=(const LCPTPIPSegment&) = delete;

    // Its device is being removed.
    virtual void Unbind() { SetDevice(nullptr); }
    // Binds the segment to a device (not owned) without looking it up.
    void SetDevice(LCPTPIPDevice* device);

    // A different type resets the kind, index, serial and device.
    void SetDeviceType(const std::string& typeName);
    // The kind of the keyword; a different kind resets the index.
    void SetChanelType(const std::string& keyword);
    // The position of the first channel file of the kind whose line 0 is the name, or -1.
    void FindChanelIndex(const std::string& chanelName);
    // Binds the device of the type with the serial. Serial 0, or no such device: no binding, false
    // (the table asks the operator of the missing devices once it is read).
    bool FindDevice(LCPTPIPDevices* devices, DWORD serial);
    // The bound channel, or null.
    LCPTPIPDeviceChanel* GetChanel() const;

    // "CHANEL_TYPE_DEV"/"Устройство" 0, "CHANEL_TYPE_IN"/"Вход" 1, "CHANEL_TYPE_OUT"/"Выход" 2,
    // anything else -1 (exact bytes).
    static LONG KindFromKeyword(const std::string& keyword);

    const std::string& GetName() const { return m_strName; }
    const std::string& GetDeviceType() const { return m_strDeviceType; }
    LONG GetKind() const { return m_nKind; }
    LONG GetIndex() const { return m_nIndex; }
    DWORD GetSerial() const { return m_dwSerial; }
    void SetSerial(DWORD serial) { m_dwSerial = serial; }
    LCPTPIPDevice* GetDevice() const { return m_pDevice; }
    const std::string& GetRemoteStation() const { return m_strRemoteStation; }

    // Moves on with every change of any segment's binding (device, kind, index), so that an index
    // of the bindings knows when it is out of date.
    static uint64_t GetBindingStamp() { return s_BindingStamp.load(std::memory_order_relaxed); }

    std::string m_strName;
    std::string m_strDeviceType;
    LONG m_nKind = -1;
    LONG m_nIndex = -1;
    DWORD m_dwSerial = 0;
    LCPTPIPDevice* m_pDevice = nullptr;  // not owned
    std::string m_strRemoteStation;

private:
    static void BindingChanged() { s_BindingStamp.fetch_add(1, std::memory_order_relaxed); }

    LCPTPIPDevices* m_pDevices;
    inline static std::atomic<uint64_t> s_BindingStamp{0};
};

class LCPTPIPSegments : public LCPPtr {
public:
    LCPTPIPSegments() : LCPPtr(10) {}
    ~LCPTPIPSegments() override;

    // Empties the list, loads the table and appends one segment per record, binding each to its
    // device; the device list then knows these segments (until this list goes). False with an empty
    // list for a missing or invalid table, for a table whose records lack the five fields (shown to
    // the operator), for a table that holds fewer records than its header counts or a record cut
    // before its fifth field, and when the operator chose to end the program; GetLoadError then
    // says why. A row written twice is loaded once and the record line after the counted ones takes
    // its place; a name longer than LCNAME_MAX is cut; record lines beyond the count are not read.
    // Each of these names the file (LCPTPIPLoadReport).
    bool Load(const std::string& tablePath, LCPTPIPDevices* devices);

    // Index of the first segment with exactly the name; -1 for none or a null name.
    int FindSegment(const char* name) const;
    // The name of the first segment bound to the device, kind and index; null for none.
    const std::string* FindSegmentName(const LCPTPIPDevice* device, LONG kind, LONG index) const;
    // The positions of the segments bound to the channel, in list order; empty for none or null.
    // Valid until the list or a binding changes.
    const std::vector<DWORD>& FindBoundSegments(const LCPTPIPDeviceChanel* chanel) const;
    // The remote station of a record: none for a table of five fields or fewer; otherwise the
    // record's field 5, mapped through the alias list of the header lines.
    std::optional<std::string> GetRemoteStation(DWORD record);
    // The same for a record's field 5 cell (null: the record has none).
    std::optional<std::string> RemoteStationOf(const LCFileTableCell* field);

    LCPTPIPSegment* GetSegment(DWORD index) const { return static_cast<LCPTPIPSegment*>(GetElem(index)); }
    LCFileTable& GetTable() { return m_Table; }
    // Why the last Load returned false (empty when the operator ended the load or it succeeded).
    const std::string& GetLoadError() const { return m_strLoadError; }

    static constexpr const char* kAliasHeader = "Название удалённого компьютера";

protected:
    void OnAddElem(void* p, DWORD index) override;
    void OnDelElem(void* p, DWORD index) override;

private:
    // The segments by name, by binding and by channel, built at the first look-up after a load and
    // again after the list or any binding changed; names are fixed once a segment is made.
    struct Binding {
        const LCPTPIPDevice* device;
        LONG kind;
        LONG index;
        bool operator==(const Binding&) const = default;
    };
    struct BindingHash {
        size_t operator()(const Binding& b) const
        {
            return std::hash<const void*>()(b.device) ^ (static_cast<size_t>(b.kind) << 20) ^ static_cast<size_t>(b.index);
        }
    };
    void UpdateIndex() const;
    mutable bool m_bIndexBuilt = false;
    mutable uint64_t m_IndexStamp = 0;
    mutable std::unordered_map<std::string, DWORD> m_ByName;
    mutable std::unordered_map<Binding, DWORD, BindingHash> m_ByBinding;
    mutable std::unordered_map<const LCPTPIPDeviceChanel*, std::vector<DWORD>> m_ByChanel;

    // One header line after the alias list's first line: its column 1 and column 2, when present.
    struct AliasLine {
        const LCFileTableCell* alias;
        const LCFileTableCell* host;
    };
    // The alias list of the loaded table, gathered in one walk over its header cells.
    void BuildAliases();

    // What a load read of the record lines, for the rows it names.
    struct RowsRead {
        struct Doubled {
            DWORD line;
            DWORD first;  // the line it repeats
            std::string name;
        };
        struct LongName {
            DWORD line;
            size_t length;
        };
        std::unordered_map<std::string, DWORD> seen;  // the rows loaded (RowKey) and their lines
        std::vector<Doubled> doubled;
        std::vector<LongName> longNames;
        std::vector<DWORD> incomplete;  // lines after the counted ones that end before field 4
        struct NotText {
            DWORD line;
            DWORD field;  // the first of fields 0..3 that is no text
            std::string name;
        };
        std::vector<NotText> notText;
        struct Serial {
            DWORD line;
            std::string note;  // how the number read, and what that costs
        };
        std::vector<Serial> serials;  // numbers read in part, past 32 bits or not at all
        DWORD distinct = 0;             // segments made
        std::string typeLine;           // what line 2 (the fields' type words) lacks
        bool serialsUnread = false;     // the device number field is not numeric: no number reads
        struct Missing {
            std::string type;
            DWORD serial;
            std::string segment;
            DWORD line;
        };
        std::vector<Missing> missing;  // segments whose device is not in the list, in record order
    };
    // What line 2 lacks: type words that do not read as written, a device number field that is not
    // numeric (every segment then stays unbound). Empty when it reads.
    std::string TypeLineProblem(bool& serialsUnread) const;
    // Asks the operator of the missing devices: once for them all when the device list did not read
    // whole (its files named), else once per device, naming the files that tell why (WhyMissing).
    // False when the operator chose to end the program.
    bool AskMissingDevices(const std::string& tablePath, LCPTPIPDevices* devices,
                           const std::vector<RowsRead::Missing>& missing);
    // The files that hold why a device is missing, named to the open load report and told as the
    // question's lines (each after a blank line): a device file no segment uses whose serial is one
    // character apart; one of another type with the serial, where the side whose type no type file
    // holds is named (the table with its lines, or the device file) and both when neither or both
    // are known; else a device file beside the index that the index lacks, with the index.
    std::string WhyMissing(const std::string& tablePath, LCPTPIPDevices& devices, const RowsRead::Missing& m,
                           const std::vector<RowsRead::Missing>& missing) const;
    // A device read from a file that no segment is bound to, of the type with a serial one character
    // apart, or of another type with the serial; null for none.
    const LCPTPIPDevice* NearSerial(const LCPTPIPDevices& devices, const std::string& type, DWORD serial) const;
    // The fields of a row as read, with whether each was on its line: two rows with one key are
    // one row written twice.
    static std::string RowKey(const std::vector<const LCFileTableCell*>& row);
    // Makes the segment of a row, unless the row repeats one already made. False when the
    // operator chose to end the program (the list is emptied).
    bool AddRow(const std::vector<const LCFileTableCell*>& row, const std::optional<std::string>& remote,
                LCPTPIPDevices* devices, RowsRead& read);
    // Names the file with what its rows lacked, once (nothing when every row read).
    static void ReportRows(const std::string& tablePath, const RowsRead& read, DWORD unread, DWORD records);

    LCFileTable m_Table;
    std::string m_strLoadError;
    LCPTPIPDevices* m_pDevices = nullptr;  // the list the segments were bound against; not owned
    bool m_bAliasesBuilt = false;
    bool m_bHasAliasList = false;
    std::vector<AliasLine> m_Aliases;
};
