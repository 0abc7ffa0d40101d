/*
 * Loads the table of segments and ties each row to a channel of a device by device type, channel
 * kind, channel name and serial number. Load passes the rows through AddRow, which makes the
 * segments and collects the oddities in a RowsRead; these are reported together after the reading,
 * and then the operator is asked about devices that were not found. Lookups by name, binding or
 * channel use maps that UpdateIndex rebuilds after the chain or the binding stamp has changed. A
 * sixth field, where the table has one, gives the remote station, directly or through an alias
 * list in the table's header.
 */
#include "bus/core/LCPTPIPSegment.h"

#include <algorithm>
#include <memory>
#include <set>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPDevices.h"
#include "bus/core/LCPTPIPLoadReport.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStrFiles.h"
#include "foundation/LCNameLimit.h"
#include "foundation/LCScan.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"

LCPTPIPSegment::LCPTPIPSegment(LCPTPIPDevices* devices, const std::string& name, const std::string& deviceType,
                               const std::string& kindKeyword, const std::string& chanelName, DWORD serial,
                               const std::string& remoteStation)
    : m_strName(name), m_pDevices(devices)
{
    // The order matters: the channel search needs the type and the kind, the device search needs
    // the type, and a changed type wipes kind, index, serial and device, so it has to be set
    // first.
    SetDeviceType(deviceType);
    SetChanelType(kindKeyword);
    FindChanelIndex(chanelName);
    FindDevice(devices, serial);
    m_strRemoteStation = remoteStation;
}

LCPTPIPSegment::~LCPTPIPSegment() = default;

// Accepts the constant's name or the Russian word. The numbers 0 to 2 are also the channel rows of
// a device, used as such by GetChanel; -1 stands for an unknown kind and leaves the segment
// without a channel.
LONG LCPTPIPSegment::KindFromKeyword(const std::string& keyword)
{
    if (keyword == "CHANEL_TYPE_DEV" || keyword == "Устройство")
        return 0;
    if (keyword == "CHANEL_TYPE_IN" || keyword == "Вход")
        return 1;
    if (keyword == "CHANEL_TYPE_OUT" || keyword == "Выход")
        return 2;
    return -1;
}

// Binds the device directly, without touching type, serial, kind or index; the caller answers for
// their agreement. BindingChanged has to follow the assignment in every setter, because the lookup
// maps are keyed by these values.
void LCPTPIPSegment::SetDevice(LCPTPIPDevice* device)
{
    m_pDevice = device;
    BindingChanged();
}

void LCPTPIPSegment::SetDeviceType(const std::string& typeName)
{
    const bool differs = typeName != m_strDeviceType;
    m_strDeviceType = typeName;
    // Kind, index, serial and device all belong to the old type, so none survives a change.
    // Setting the same type again keeps the whole binding.
    if (differs) {
        m_nKind = -1;
        m_nIndex = -1;
        m_dwSerial = 0;
        m_pDevice = nullptr;
        BindingChanged();
    }
}

void LCPTPIPSegment::SetChanelType(const std::string& keyword)
{
    const LONG kind = KindFromKeyword(keyword);
    // An index counts the channels of one kind only, so it is dropped when the kind changes and
    // has to be found again with FindChanelIndex.
    if (kind != m_nKind)
        m_nIndex = -1;
    m_nKind = kind;
    BindingChanged();
}

// The index is the position of the channel's file in the list of the type's files for the current
// kind; a file's first string is the channel's name. Type and kind must be set before. With an
// empty name, an unknown kind, no device list or no match the index stays -1, and of equal names
// the first wins.
void LCPTPIPSegment::FindChanelIndex(const std::string& chanelName)
{
    BindingChanged();
    m_nIndex = -1;
    if (chanelName.empty() || m_nKind < 0 || !m_pDevices)
        return;
    LCFileStrFiles list(LCFileStr::MODE_CRLF);
    if (!m_pDevices->LoadTypeChanels(static_cast<DWORD>(m_nKind), m_strDeviceType, list))
        return;
    for (DWORD i = 0; i < list.GetCount(); ++i) {
        try {
            const LCFileStr& file = list.GetFile(i);
            if (file.GetCount() > 0 && chanelName == file.GetStr(0)) {
                m_nIndex = static_cast<LONG>(i);
                return;
            }
        } catch (CException* e) {
            e->Delete();  // an unreadable channel file names no channel
        }
    }
}

// Serial 0 means no device and leaves the segment unbound. For any other number the serial is kept
// even when no device has it, so the segment still tells which device it is waiting for; the
// return value says whether one was bound.
bool LCPTPIPSegment::FindDevice(LCPTPIPDevices* devices, DWORD serial)
{
    BindingChanged();
    m_dwSerial = 0;
    m_pDevice = nullptr;
    if (serial == 0)
        return false;
    m_dwSerial = serial;
    const int found = devices ? devices->FindDevice(m_strDeviceType.c_str(), serial) : -1;
    if (found < 0)
        return false;  // a remote station's device is made by the workstation's frame after the table is read
    m_pDevice = devices->GetDevice(static_cast<DWORD>(found));
    return true;
}

// Resolved anew at each call. The index came from the files of the type, while the device has its
// own number of channels, so it is checked against that count here; null means that the segment
// has no usable channel at present.
LCPTPIPDeviceChanel* LCPTPIPSegment::GetChanel() const
{
    if (!m_pDevice || m_nKind < 0 || m_nKind > 2 || m_nIndex < 0)
        return nullptr;
    const DWORD row = static_cast<DWORD>(m_nKind);
    const DWORD index = static_cast<DWORD>(m_nIndex);
    return index < m_pDevice->GetChanelCount(row) ? m_pDevice->GetChanel(row, index) : nullptr;
}

LCPTPIPSegments::~LCPTPIPSegments()
{
    // The device list may have been given another segments object since, and that link must not be
    // cut.
    if (m_pDevices && m_pDevices->GetSegments() == this)
        m_pDevices->SetSegments(nullptr);
    // The elements are deleted here, while OnDelElem of this class can still be reached; once this
    // destructor is over, a virtual call from the base would no longer come to it.
    DelAll();
}

// The maps hold positions in the chain, so any added or removed element makes them stale; the next
// lookup rebuilds them.
void LCPTPIPSegments::OnAddElem(void*, DWORD)
{
    m_bIndexBuilt = false;
}

// The chain owns its segments: taking one out deletes it, and pointers to it or to its name end
// there.
void LCPTPIPSegments::OnDelElem(void* p, DWORD)
{
    m_bIndexBuilt = false;
    delete static_cast<LCPTPIPSegment*>(p);
}

// Replaces the whole content, so the old segments are gone even when loading fails. False leaves
// the chain empty; GetLastError's cause, a damaged record or the like is kept in m_strLoadError,
// which stays empty when it was the operator who declined to go on. An empty table loads
// successfully.
bool LCPTPIPSegments::Load(const std::string& tablePath, LCPTPIPDevices* devices)
{
    DelAll();
    // Only a link to a different device list is undone, and only if that list still points here;
    // the new list is linked before the rows are read.
    if (m_pDevices && m_pDevices != devices && m_pDevices->GetSegments() == this)
        m_pDevices->SetSegments(nullptr);
    m_pDevices = devices;
    if (devices)
        devices->SetSegments(this);
    bool ok = false;
    // The alias lines hold pointers to header cells, so they are dropped before the table is
    // loaded again and rebuilt at the first station lookup.
    m_bAliasesBuilt = false;
    m_Aliases.clear();
    m_strLoadError.clear();
    try {
        ok = m_Table.Load(tablePath);
        // The error code is read straight after the failed load, before another call can change
        // it.
        if (!ok)
            m_strLoadError = GetLastError() == ERROR_FILE_NOT_FOUND ? "файл не найден" : "файл повреждён";
    } catch (CException* e) {
        // A file error is said by its system cause: the caller names the file in the system's form.
        if (dynamic_cast<CFileException*>(e)) {
            m_strLoadError = LCPTPIPLoadReport::FileCause(tablePath, LCPTPIPLoadReport::FileErrorCode(e, GetLastError()));
        } else {
            char buf[512] = {};
            e->GetErrorMessage(buf, sizeof buf);
            m_strLoadError = buf;
        }
        e->Delete();
    }
    if (!ok)
        return false;
    const DWORD records = m_Table.GetRecordCount();
    // The serial number is the fifth field, so narrower records cannot be used; without records
    // the width does not matter.
    if (records > 0 && m_Table.GetFieldCount() < 5) {
        const std::string text = StrFormat(
            "Таблица участков повреждена:\n\"%s\"\n\nЗаписи содержат %u полей вместо пяти.",
            LCFileName::ForDisplay(tablePath).c_str(), static_cast<unsigned>(m_Table.GetFieldCount()));
        MessageBoxA(nullptr, text.c_str(), "Сообщение об ошибке", MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
        m_strLoadError = StrFormat("записи содержат %u полей вместо пяти", static_cast<unsigned>(m_Table.GetFieldCount()));
        return false;
    }
    RowsRead read;
    read.typeLine = TypeLineProblem(read.serialsUnread);
    bool ended = false;  // the text ran out before the header's count
    // Starts at the end of the header, so that with no records at all the search for surplus lines
    // below begins on the first line after it.
    DWORD lastLine = m_Table.GetHeaderLineCount();
    for (DWORD r = 0; r < records; ++r) {
        LCFileTableCells cells;
        m_Table.GetRecordCells(cells, r);
        if (cells.GetCount() < 5) {
            DelAll();
            return false;
        }
        // The table engine gives a record the text has no line for an empty line (0): the file is
        // cut short, or its header counts more records than it holds, unless rows written twice
        // were counted. A record line that ends before its fifth field is cut as well.
        const bool missing = cells.GetCell(0)->GetLine() == 0;
        // With rows repeated, running out of text is no error: the rows read so far stay, and both
        // loops over the following lines are skipped through this flag.
        if (missing && !read.doubled.empty()) {
            ended = true;
            break;
        }
        if (missing || !cells.GetCell(4)->IsFound()) {
            m_strLoadError = missing ? StrFormat("файл содержит %u записей из %u, указанных в заголовке",
                                                 static_cast<unsigned>(r), static_cast<unsigned>(records))
                                     : StrFormat("запись %u (строка %u) неполна", static_cast<unsigned>(r + 1),
                                                 static_cast<unsigned>(cells.GetCell(0)->GetLine()));
            DelAll();
            return false;
        }
        lastLine = cells.GetCell(0)->GetLine();
        std::vector<const LCFileTableCell*> row(cells.GetCount());
        for (DWORD f = 0; f < cells.GetCount(); ++f)
            row[f] = cells.GetCell(f);
        if (!AddRow(row, GetRemoteStation(r), devices, read))
            return false;
    }
    // A row written twice is loaded once, and does not take the place of the header's last record:
    // the record lines after the counted ones make up for it. Those lines are read as the records
    // are, field by field with the fields' type words.
    const LCFileStr& text = m_Table.GetText();
    const DWORD fields = m_Table.GetFieldCount();
    std::vector<DWORD> types(fields, 0);
    for (DWORD f = 0; f < fields; ++f)
        if (const LCFileTableCell* word = m_Table.FindHeaderCell(2, f + 1))
            types[f] = static_cast<DWORD>(word->GetValue());
    // Owns the cells of the line being looked at, while row only points to them. Both are refilled
    // by each readLine, so a row is good until the next call.
    std::vector<std::unique_ptr<LCFileTableCell>> owned;
    std::vector<const LCFileTableCell*> row;
    const auto readLine = [&](DWORD line) {
        LCFileTableLine index;
        if (!LCFileTableCell::IndexLine(text, line, index))
            return false;
        owned.clear();
        row.clear();
        for (DWORD f = 0; f < fields; ++f) {
            owned.push_back(std::make_unique<LCFileTableCell>(&text, line, f + 1, -1, static_cast<int>(f), types[f], &index));
            row.push_back(owned.back().get());
        }
        return true;
    };
    // The cut to the text's length comes before the addition: a header line count of 0xFFFFFFFF
    // plus 1 would wrap to 0.
    DWORD line = std::min(lastLine, text.GetCount()) + 1;
    for (; !ended && !read.doubled.empty() && line <= text.GetCount() && read.distinct < records; ++line) {
        if (!readLine(line))
            continue;
        // Here an incomplete line is noted and passed over, whereas among the counted records it
        // fails the whole load.
        if (!row[4]->IsFound()) {
            read.incomplete.push_back(line);
            continue;
        }
        if (!AddRow(row, RemoteStationOf(fields > 5 ? row[5] : nullptr), devices, read))
            return false;
    }
    // Record lines beyond what was read: rows written twice once more, or more records than the
    // header counts (the first of them is named, none is read).
    DWORD unread = 0;
    // Goes on from where the loop above stopped. Repeats of known rows are only noted; the first
    // unknown row ends the search, since its line number is all that the report needs.
    for (; !ended && line <= text.GetCount() && unread == 0; ++line) {
        if (!readLine(line))
            continue;
        const auto seen = read.seen.find(RowKey(row));
        if (seen == read.seen.end()) {
            unread = line;
            break;
        }
        std::string name = row[0]->GetText();
        LCCutName(name);
        read.doubled.push_back({line, seen->second, name});
    }
    ReportRows(tablePath, read, unread, records);
    // Asked after the report, when all rows are known, so that one question can name every row of
    // the same device. A refusal empties the chain.
    if (!AskMissingDevices(tablePath, devices, read.missing)) {
        DelAll();
        return false;
    }
    UpdateIndex();
    return true;
}

std::string LCPTPIPSegments::TypeLineProblem(bool& serialsUnread) const
{
    constexpr size_t kListed = 3;
    std::vector<std::string> parts;
    for (DWORD f = 0; f < m_Table.GetFieldCount() && parts.size() < kListed; ++f) {
        const LCFileTableCell* word = m_Table.FindHeaderCell(2, f + 1);
        // Type words are taken from the left; the first one absent ends the check.
        if (!word)
            break;
        const std::string shown = LCPTPIPLoadReport::ShownName(word->GetText());
        const std::string what = StrFormat("тип поля %u", static_cast<unsigned>(f + 1));
        if (word->GetScan() == LCScan::None && !word->GetText().empty())
            parts.push_back(what + " \"" + shown + "\" не является шестнадцатеричным числом");
        else if (std::string note = LCScanNote(what.c_str(), shown, word->GetScan(), word->IsBeyond(),
                                               StrFormat("%X", static_cast<unsigned>(word->GetValue())));
                 !note.empty())
            parts.push_back(note);
    }
    const LCFileTableCell* serialWord = m_Table.FindHeaderCell(2, 5);
    // The type is in the low byte of the word, so the higher bits do not count. Without a fifth
    // word the flag is false.
    serialsUnread = serialWord && (serialWord->GetValue() & 0xFF) != LCFT_NUMERIC;
    if (serialsUnread)
        parts.push_back("поле 5 (номер устройства) не числовое, номера устройств не прочитаны: участки не контролируются");
    std::string cause;
    for (const std::string& part : parts)
        cause += (cause.empty() ? "строка 2: " : ", ") + part;
    return cause;
}

// Looks for the device the row probably meant: of the same type with exactly one hexadecimal digit
// different, or of another type with the same number. For 0012ABCD a device 0012ABCE of the same
// type fits, 0012ABDE does not, as two digits differ. The first fitting one is returned, null if
// there is none.
const LCPTPIPDevice* LCPTPIPSegments::NearSerial(const LCPTPIPDevices& devices, const std::string& type,
                                                 DWORD serial) const
{
    const std::string wanted = StrFormat("%08X", static_cast<unsigned>(serial));
    for (DWORD i = 0; i < devices.GetCount(); ++i) {
        const LCPTPIPDevice* device = devices.GetDevice(i);
        // The finding is told to the operator by the device's file, so a device without one is of
        // no use here.
        if (!device || device->GetFile().empty())
            continue;
        // Both numbers are printed with eight digits, so they can be compared position by
        // position.
        const std::string held = StrFormat("%08X", static_cast<unsigned>(device->GetSerial()));
        size_t differ = 0;
        for (size_t c = 0; c < held.size(); ++c)
            differ += held[c] != wanted[c];
        const bool sameType = device->GetTypeName() == type;
        if (!(sameType ? differ == 1 : differ == 0))
            continue;
        // A device that some segment already uses is evidently written correctly and cannot be the
        // missing one.
        bool bound = false;
        for (DWORD s = 0; s < GetCount() && !bound; ++s)
            bound = GetSegment(s) && GetSegment(s)->GetDevice() == device;
        if (!bound)
            return device;
    }
    return nullptr;
}

namespace {

// A path in quotes as a question shows it; one call: GCC's Release optimiser warns of the string sum.
std::string QuotedPath(const std::string& path)
{
    return StrFormat("\"%s\"", LCPTPIPLoadReport::Shown(LCFileName::ForDisplay(path)).c_str());
}

// A type name in quotes, with a blank that ends it told: the table keeps blanks, a box hides them.
// One call, as QuotedPath.
std::string QuotedType(const std::string& type)
{
    const bool blankEnd = !type.empty() && type.back() == ' ';
    return StrFormat("\"%s\"%s", LCPTPIPLoadReport::ShownName(type).c_str(), blankEnd ? " (с пробелом в конце)" : "");
}

// The file name of a path, as the load report shows it.
std::string ShownFileName(const std::string& path)
{
    return LCPTPIPLoadReport::ShownName(path.substr(LCFileName::GetFileName(path)));
}

}  // namespace

// Builds the paragraphs added to the question about one missing device, and returns an empty
// string when nothing explains its absence. A similar device in the list is looked for first; only
// without one is a device file searched for that the list does not name.
std::string LCPTPIPSegments::WhyMissing(const std::string& tablePath, LCPTPIPDevices& devices,
                                        const RowsRead::Missing& m, const std::vector<RowsRead::Missing>& missing) const
{
    const bool report = LCPTPIPLoadReport::Current() != nullptr;
    const std::string number = StrFormat("%08X", static_cast<unsigned>(m.serial));
    std::string told;
    // Tells one cause twice: as a paragraph of the question, and, if a load report is being kept,
    // as a problem of the named file. The wording for the report may differ, hence the two texts.
    const auto name = [&](const char* what, const std::string& path, const std::string& cause, const std::string& reported) {
        told += StrFormat("\n\n%s %s: %s.", what, QuotedPath(path).c_str(), cause.c_str());
        if (report)
            LCPTPIPLoadReport::FileProblem(path, reported);
    };
    const LCPTPIPDevice* near = NearSerial(devices, m.type, m.serial);
    if (near && near->GetTypeName() == m.type) {
        const std::string cause = StrFormat("серийный номер %08X отличается одним знаком от номера %s в таблице участков, "
                                            "устройство не используется участками",
                                            static_cast<unsigned>(near->GetSerial()), number.c_str());
        name("Файл устройства", near->GetFile(), cause, "файл устройства повреждён: " + cause);
        return told;
    }
    if (near) {
        // Of two types, the one no type file holds is the slip; with both known, or neither, either may be.
        const bool tableKnown = devices.FindTypeIndex(m.type) >= 0;
        const bool deviceKnown = devices.FindTypeIndex(near->GetTypeName()) >= 0;
        // The table is blamed unless only its type is known, and the device file below unless only
        // the device's type is known. With both types known, or neither, both paragraphs appear.
        if (!(tableKnown && !deviceKnown)) {
            std::string lines;
            size_t count = 0;
            for (const RowsRead::Missing& other : missing)
                if (other.type == m.type && other.serial == m.serial && ++count <= 3)
                    lines += StrFormat("%s%u", lines.empty() ? "" : ", ", static_cast<unsigned>(other.line));
            if (count > 3)
                lines += StrFormat(" и ещё %u", static_cast<unsigned>(count - 3));
            const std::string at = StrFormat("%s %s: ", count > 1 ? "строки" : "строка", lines.c_str());
            const std::string cause =
                at + (tableKnown ? StrFormat("тип %s вместо типа %s устройства с номером %s в файле \"%s\"",
                                             QuotedType(m.type).c_str(), QuotedType(near->GetTypeName()).c_str(),
                                             number.c_str(), ShownFileName(near->GetFile()).c_str())
                                 : StrFormat("тип устройства %s не найден в файлах типов, устройство с номером %s в "
                                             "файле \"%s\" типа %s",
                                             QuotedType(m.type).c_str(), number.c_str(),
                                             ShownFileName(near->GetFile()).c_str(),
                                             QuotedType(near->GetTypeName()).c_str())) +
                StrFormat(", участок \"%s\" не контролируется", LCPTPIPLoadReport::ShownName(m.segment).c_str());
            name("Таблица участков", tablePath, cause, cause);
        }
        if (!(!tableKnown && deviceKnown)) {
            const std::string cause = StrFormat("тип %s вместо типа %s участков с номером %s, устройство не используется "
                                                "участками",
                                                QuotedType(near->GetTypeName()).c_str(), QuotedType(m.type).c_str(),
                                                number.c_str());
            name("Файл устройства", near->GetFile(), cause, "файл устройства повреждён: " + cause);
        }
        return told;
    }
    // A device file the index lacks: the index is named, with the file.
    if (const auto unlisted = devices.FindUnlistedDevice(m.serial)) {
        const std::string cause = StrFormat("файл \"%s\" устройства типа %s с номером %s не указан в списке, устройство "
                                            "не загружено",
                                            ShownFileName(unlisted->path).c_str(), QuotedType(unlisted->type).c_str(),
                                            number.c_str());
        name("Файл", LCPTPIPDevices::IndexPath(devices.GetTemplate()), cause, cause);
    }
    return told;
}

// True means carry on, either because nothing is missing or because the operator agreed to each
// question. False comes after the program was told to end, and Load then drops the segments.
bool LCPTPIPSegments::AskMissingDevices(const std::string& tablePath, LCPTPIPDevices* devices,
                                        const std::vector<RowsRead::Missing>& missing)
{
    if (missing.empty())
        return true;
    const auto ask = [&](const std::string& text) {
        // Anything but a plain No counts as consent.
        if (MessageBoxA(nullptr, text.c_str(), "Предупреждение об ошибке в конфигурации системы",
                        MB_YESNO | MB_ICONWARNING) != IDNO)
            return true;
        if (devices)
            devices->EndProgram(1);
        else
            LCPTPIPDevices::Exit(1);
        return false;
    };
    // A list that did not read whole is why devices are missing: it is named, and asked of once.
    if (devices && !devices->GetUnreadFiles().empty()) {
        constexpr size_t kListed = 3;
        std::string text = "Список оборудования прочитан не полностью:";
        const auto& unread = devices->GetUnreadFiles();
        for (size_t i = 0; i < unread.size() && i < kListed; ++i)
            text += "\n" + QuotedPath(unread[i].path) + ": " + unread[i].cause;
        if (unread.size() > kListed)
            text += StrFormat("\nи ещё %u файлов", static_cast<unsigned>(unread.size() - kListed));
        std::string names;
        for (size_t i = 0; i < missing.size() && i < kListed; ++i)
            names += (names.empty() ? "\"" : ", \"") + LCPTPIPLoadReport::ShownName(missing[i].segment) + "\"";
        if (missing.size() > kListed)
            names += StrFormat(" и ещё %u", static_cast<unsigned>(missing.size() - kListed));
        text += StrFormat("\n\nУчастков, устройства которых не найдены в списке оборудования: %u (%s).\n\nПродолжить ?",
                          static_cast<unsigned>(missing.size()), names.c_str());
        return ask(text);
    }
    // Several segments may sit on one device; ten rows with the same type and number still lead to
    // one question.
    std::set<std::pair<std::string, DWORD>> asked;
    for (const RowsRead::Missing& m : missing) {
        if (!asked.emplace(m.type, m.serial).second)
            continue;
        const std::string text = StrFormat("Устройство типа \"%s\" с номером %08X не найдено в списке оборудования.",
                                           m.type.c_str(), static_cast<unsigned>(m.serial));
        if (!ask(text + (devices ? WhyMissing(tablePath, *devices, m, missing) : std::string()) + "\n\nПродолжить ?"))
            return false;
    }
    return true;
}

// Makes one string of a row that equals another's only if all fields agree. The lengths keep the
// borders: "ab","c" gives "+2:ab+1:c", while "a","bc" gives "+1:a+2:bc". The sign tells an empty
// field from an absent one. Counted records and lines read afterwards must supply the same fields,
// or repeats between them go unnoticed.
std::string LCPTPIPSegments::RowKey(const std::vector<const LCFileTableCell*>& row)
{
    std::string key;
    for (const LCFileTableCell* cell : row) {
        key += cell->IsFound() ? '+' : '-';
        key += std::to_string(cell->GetText().size());
        key += ':';
        key += cell->GetText();
    }
    return key;
}

// Turns one row into a segment and notes its oddities in read. A repeated row is only noted.
// Nothing is shown from here, so that a bad table yields one report and not a box per row.
bool LCPTPIPSegments::AddRow(const std::vector<const LCFileTableCell*>& row, const std::optional<std::string>& remote,
                             LCPTPIPDevices* devices, RowsRead& read)
{
    const DWORD line = row[0]->GetLine();
    // The key is taken from the uncut text, so two long names that differ only past the cut remain
    // two rows. An existing entry is not replaced, so at->second is the line where the row first
    // stood.
    const auto [at, first] = read.seen.emplace(RowKey(row), line);
    std::string name = row[0]->GetText();
    size_t length = 0;
    const bool cut = LCCutName(name, &length);
    if (!first) {
        read.doubled.push_back({line, at->second, name});
        return true;
    }
    // Counts the rows without repeats; Load compares it with the header's count to decide how many
    // further lines to read.
    ++read.distinct;
    if (cut)
        read.longNames.push_back({line, length});
    // A name that is no text (a control byte, one CP1251 leaves undefined) matches no scheme object,
    // disarmed name or other station's segment; one in the type or the channel finds no channel.
    for (DWORD f = 0; f < 4; ++f)
        if (!LCFileStr::IsText(row[f]->GetText())) {
            read.notText.push_back({line, f, name});
            // One remark per row is enough, so the first such field ends the check. Its number
            // picks the field's name from kFields in ReportRows.
            break;
        }
    // A number that does not read as written is named with what was taken; no one is asked of a
    // device by a number the file does not hold.
    const LCFileTableCell& number = *row[4];
    const DWORD serial = static_cast<DWORD>(number.GetValue());
    const std::string shown = LCPTPIPLoadReport::ShownName(number.GetText());
    const bool blank = LCScanOnlyBlanks(number.GetText().c_str());
    const std::string note = number.GetScan() == LCScan::None && !blank
                                 ? "серийный номер \"" + shown + "\" не является шестнадцатеричным числом"
                                 : LCScanNote("серийный номер", shown, number.GetScan(), number.IsBeyond(),
                                              StrFormat("%08X", static_cast<unsigned>(serial)));
    // The operator is asked of the missing devices once the table is read (AskMissingDevices).
    auto* segment = new LCPTPIPSegment(devices, name, row[1]->GetText(), row[2]->GetText(), row[3]->GetText(),
                                       note.empty() ? serial : 0, remote.value_or(""));
    const std::string unwatched = ", участок \"" + LCPTPIPLoadReport::ShownName(name) + "\" не контролируется";
    const bool net = LCPTPIPDevice::IsNetType(segment->GetDeviceType());
    if (!note.empty()) {
        // A doubtful number is tried all the same. If a device has it, or the type is a net type,
        // the remark is left without the warning that the segment is not watched. This branch
        // comes first, so such a row never gets into read.missing.
        segment->FindDevice(devices, serial);
        read.serials.push_back({line, note + (segment->GetDevice() || net ? "" : unwatched)});
    } else if (blank && !read.serialsUnread && !net && remote.value_or("").empty()) {
        // No number: a local segment that no device will ever take.
        read.serials.push_back({line, "номер устройства не указан" + unwatched});
    } else if (serial != 0 && !segment->GetDevice() && !net) {
        read.missing.push_back({segment->GetDeviceType(), serial, name, line});
    }
    // From here on the chain owns the segment.
    AddElem(segment);
    return true;
}

// Joins all remarks into one text and reports it once for the file; without remarks nothing is
// reported.
void LCPTPIPSegments::ReportRows(const std::string& tablePath, const RowsRead& read, DWORD unread, DWORD records)
{
    // A few of each kind by their lines; a file full of them is not listed whole.
    constexpr size_t kListed = 3;
    std::vector<std::string> parts;
    if (!read.typeLine.empty())
        parts.push_back(read.typeLine);
    // Closes a list that was cut at three: five repeated rows give three remarks and then "и ещё 2
    // повторённых строк".
    const auto more = [&](size_t count, const char* what) {
        if (count > kListed)
            parts.push_back(StrFormat("и ещё %u %s", static_cast<unsigned>(count - kListed), what));
    };
    for (size_t i = 0; i < read.doubled.size() && i < kListed; ++i)
        parts.push_back(StrFormat("строка %u повторяет строку %u, участок \"%s\" загружен один раз",
                                  static_cast<unsigned>(read.doubled[i].line), static_cast<unsigned>(read.doubled[i].first),
                                  read.doubled[i].name.c_str()));
    more(read.doubled.size(), "повторённых строк");
    for (size_t i = 0; i < read.longNames.size() && i < kListed; ++i)
        parts.push_back(StrFormat("строка %u: название участка длиной %zu байт сокращено до %zu",
                                  static_cast<unsigned>(read.longNames[i].line), read.longNames[i].length, LCNAME_MAX));
    more(read.longNames.size(), "слишком длинных названий");
    static const char* const kFields[] = {"название участка", "тип устройства участка", "тип канала участка",
                                          "название канала участка"};
    for (size_t i = 0; i < read.notText.size() && i < kListed; ++i)
        parts.push_back(StrFormat("строка %u: %s \"%s\" не является текстом", static_cast<unsigned>(read.notText[i].line),
                                  kFields[read.notText[i].field], LCPTPIPLoadReport::ShownName(read.notText[i].name).c_str()));
    more(read.notText.size(), "строк, не являющихся текстом");
    for (size_t i = 0; i < read.serials.size() && i < kListed; ++i)
        parts.push_back(StrFormat("строка %u: %s", static_cast<unsigned>(read.serials[i].line), read.serials[i].note.c_str()));
    more(read.serials.size(), "серийных номеров, прочитанных не так, как записаны");
    for (size_t i = 0; i < read.incomplete.size() && i < kListed; ++i)
        parts.push_back(StrFormat("строка %u неполна, участок не загружен", static_cast<unsigned>(read.incomplete[i])));
    more(read.incomplete.size(), "неполных строк");
    // Lines count from 1, so 0 can stand for no surplus record.
    if (unread)
        parts.push_back(StrFormat("записей больше, чем указано в заголовке (%u): строка %u и следующие не прочитаны",
                                  static_cast<unsigned>(records), static_cast<unsigned>(unread)));
    if (parts.empty())
        return;
    std::string cause;
    for (const std::string& part : parts)
        cause += (cause.empty() ? "" : "; ") + part;
    LCPTPIPLoadReport::FileProblem(tablePath, cause,
                                   "Таблица участков прочитана не полностью:\n\"" + LCFileName::ForDisplay(tablePath) +
                                       "\"\n\n" + cause + ".");
}

// Rebuilds the three maps if the chain or a binding has changed since the last time, and otherwise
// returns at once. The stamp belongs to the segment class and not to one object, so a change in a
// segment of another table causes a rebuild too.
void LCPTPIPSegments::UpdateIndex() const
{
    const uint64_t stamp = LCPTPIPSegment::GetBindingStamp();
    if (m_bIndexBuilt && m_IndexStamp == stamp)
        return;
    m_ByName.clear();
    m_ByBinding.clear();
    m_ByChanel.clear();
    for (DWORD i = 0; i < GetCount(); ++i) {
        const LCPTPIPSegment* s = GetSegment(i);
        if (!s)
            continue;
        m_ByName.emplace(s->GetName(), i);  // the first of equal names stays
        // As with names, the first segment of equal bindings stays. The index is not checked here,
        // so a segment whose index lies beyond the device's channels is found by binding but not
        // by channel.
        if (s->GetDevice())
            m_ByBinding.emplace(Binding{s->GetDevice(), s->GetKind(), s->GetIndex()}, i);
        if (const LCPTPIPDeviceChanel* chanel = s->GetChanel())
            m_ByChanel[chanel].push_back(i);
    }
    m_bIndexBuilt = true;
    m_IndexStamp = stamp;
}

// Gives the position of the first segment of that name, or -1. The position holds until the chain
// is changed.
int LCPTPIPSegments::FindSegment(const char* name) const
{
    if (!name)
        return -1;
    UpdateIndex();
    const auto it = m_ByName.find(name);
    return it == m_ByName.end() ? -1 : static_cast<int>(it->second);
}

// The result points to the segment's name and not to a copy, so it must not be kept over a new
// Load, which deletes the segments.
const std::string* LCPTPIPSegments::FindSegmentName(const LCPTPIPDevice* device, LONG kind, LONG index) const
{
    if (!device)
        return nullptr;
    UpdateIndex();
    const auto it = m_ByBinding.find(Binding{device, kind, index});
    return it == m_ByBinding.end() ? nullptr : &GetSegment(it->second)->GetName();
}

// Positions come in the order of the chain. The reference leads into a map that the next rebuild
// clears, so the caller should finish with it before changing bindings and looking up again. The
// static empty list allows a reference to be returned when there is nothing to find.
const std::vector<DWORD>& LCPTPIPSegments::FindBoundSegments(const LCPTPIPDeviceChanel* chanel) const
{
    static const std::vector<DWORD> kNone;
    if (!chanel)
        return kNone;
    UpdateIndex();
    const auto it = m_ByChanel.find(chanel);
    return it == m_ByChanel.end() ? kNone : it->second;
}

// Looks in the header for the line whose first column is kAliasHeader and takes the lines below it
// as pairs of alias and host. The built flag is set at the start, so that a table without such a
// list is searched only once.
void LCPTPIPSegments::BuildAliases()
{
    m_bAliasesBuilt = true;
    m_bHasAliasList = false;
    m_Aliases.clear();
    // Header cells lie only on the text's lines; a larger count (the largest never ends the walk
    // below) is cut to them.
    const DWORD lines = std::min(m_Table.GetHeaderLineCount(), m_Table.GetText().GetCount());
    if (lines < 4)
        return;
    // Columns 1 and 2 of header lines 4..lines; the first cell of a place counts.
    std::vector<AliasLine> columns(lines + 1, AliasLine{nullptr, nullptr});
    LCFileTableCells header;
    m_Table.GetHeaderCells(header);
    for (DWORD i = 0; i < header.GetCount(); ++i) {
        const LCFileTableCell* cell = header.GetCell(i);
        const DWORD line = cell->GetLine();
        if (line < 4 || line > lines)
            continue;
        if (cell->GetColumn() == 1 && !columns[line].alias)
            columns[line].alias = cell;
        else if (cell->GetColumn() == 2 && !columns[line].host)
            columns[line].host = cell;
    }
    DWORD start = 0;
    for (DWORD line = 4; line <= lines && start == 0; ++line)
        if (columns[line].alias && columns[line].alias->GetText() == kAliasHeader)
            start = line;
    if (start == 0)
        return;
    m_bHasAliasList = true;
    m_Aliases.assign(columns.begin() + start + 1, columns.end());
}

// For the counted records, by their number; lines read after them have their cells at hand and go
// to RemoteStationOf directly.
std::optional<std::string> LCPTPIPSegments::GetRemoteStation(DWORD record)
{
    if (m_Table.GetFieldCount() <= 5)
        return std::nullopt;
    LCFileTableCells cells;
    m_Table.GetRecordCells(cells, record);
    return RemoteStationOf(cells.GetCount() > 5 ? cells.GetCell(5) : nullptr);
}

// Walks the aliases in order. With the lines "A" to "H1" and then an empty alias to "H2", the
// field "A" gives "H1", "B" stays "B", an empty field gives "H2" and an absent one gives no value.
// AddRow treats no value and an empty text alike, as a local segment.
std::optional<std::string> LCPTPIPSegments::RemoteStationOf(const LCFileTableCell* field)
{
    if (m_Table.GetFieldCount() <= 5)
        return std::nullopt;
    const std::string text = field ? field->GetText() : std::string();
    const bool present = field && field->IsFound();

    if (!m_bAliasesBuilt)
        BuildAliases();
    if (!m_bHasAliasList)
        return text;
    for (const AliasLine& line : m_Aliases) {
        // A line without a first cell ends the list, and the field is used as written.
        const LCFileTableCell* alias = line.alias;
        if (!alias)
            return text;
        const LCFileTableCell* host = line.host;
        // An empty alias is the entry for empty fields and settles the result in every case, so
        // aliases below it are not reached.
        if (alias->GetText().empty()) {
            if (!present)
                return std::nullopt;
            if (!text.empty())
                return text;
            return host ? host->GetText() : text;
        }
        // A matching alias without a host is passed over, and a later line with the same alias may
        // still supply one.
        if (alias->GetText() == text && host)
            return host->GetText();
    }
    return text;
}
