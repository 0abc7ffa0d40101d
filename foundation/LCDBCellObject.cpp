/*
 * Keeps an editable byte image of one table cell in the layout of the stored element: a four-byte
 * type word, the value part, then the name. Reload fills the image from the table, the Store
 * methods change one part each, and Replace compares the image with the stored element and writes
 * it back in one call. The typed setters chain these steps: choose the type, store the bytes, set
 * the value flag, Replace. StoreValue, StoreValueVS and StoreName leave the type word alone, so
 * their caller must make the value and name bits agree with the bytes.
 */
#include "foundation/LCDBCellObject.h"

#include <cstring>
#include <new>

#include "foundation/LCDBTable.h"
#include "foundation/LCDBTableException.h"
#include "platform/Format.h"

namespace {

// Goes through memcpy because p points into a packed byte image and need not be aligned for a
// DWORD.
DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Value part and name of an element image {word, value part, name} of the given total size.
struct ElemParts {
    DWORD word = 0;
    const BYTE* value = nullptr;  // first value byte (after the length word for variable size)
    DWORD valueSize = 0;
    const BYTE* name = nullptr;
    DWORD nameSize = 0;
};

// Expects a whole element of at least 4 bytes and returns pointers into it, valid only while those
// bytes stay in place. For word 0x34B (string, value and name present), length 3 and total 13, the
// value starts at byte 8, part is 4 + 3 = 7, and the name takes the 2 bytes from offset 11.
ElemParts SplitElem(const BYTE* p, DWORD total)
{
    ElemParts e;
    e.word = ReadU32(p);
    DWORD part = 0;
    if (e.word & LCDBCELL_VALUE) {
        if (e.word & LCDBCELL_VARSIZE) {
            e.valueSize = ReadU32(p + 4);
            e.value = p + 8;
            part = 4 + e.valueSize;
        } else {
            e.valueSize = LCDBFixedSize(e.word);
            e.value = p + 4;
            part = e.valueSize;
        }
    }
    // The name has no length of its own: it is whatever follows the word and the value part.
    if (total > 4 + part) {
        e.name = p + 4 + part;
        e.nameSize = total - 4 - part;
    }
    return e;
}

}  // namespace

LCDBCellObject::LCDBCellObject(const LCDBCell& cell) : m_cell(cell)
{
    try {
        // Four zero bytes make a valid type word, so GetTypeWord has something to read from the
        // start.
        m_image.assign(4, 0);
    } catch (const std::bad_alloc&) {
        LCDBThrow(cell.GetTable(), LCDBE_CELLCOLLECTION, "LCDBCellObject::LCDBCellObject()",
                  "LCCollectVSE::AddElem()", "Недостаточно памяти",
                  StrFormat("\n\tИндекс ячейки в таблице:\t\t\t%u\nКоллекция данных ячейки:\n\tТекущее количество "
                            "элементов:\t\t%u\n\tКоличество добавляемых элементов:\t%u",
                            cell.GetIndex(), 0u, 3u));
    }
    LCDBGuard("LCDBCellObject::LCDBCellObject()", [&] { Reload(); });
}

// Discards unsaved edits and copies the stored element again.
void LCDBCellObject::Reload()
{
    LCDBGuard("LCDBCellObject::Reload()", [&] {
        const BYTE* p = m_cell.GetTotalData();
        const DWORD total = m_cell.GetTotalSize();
        const DWORD valueLen = m_cell.ValuePartSize();
        const char* name = m_cell.GetName();
        const DWORD nameLen = name ? m_cell.GetNameSize() : 0;
        // The copy is built aside and swapped in last, so a failed allocation leaves the old image
        // and m_dwValueLen still matching each other.
        std::vector<BYTE> image;
        try {
            image.reserve(4 + valueLen + nameLen);
        } catch (const std::bad_alloc&) {
            LCDBThrow(m_cell.GetTable(), LCDBE_CELLCOLLECTION, "LCDBCellObject::Reload()", "LCCollectVSE::RepElem()",
                      "Недостаточно памяти",
                      StrFormat("\n\tИндекс ячейки в таблице:\t\t%u\n\tПолный размер ячейки:\t%u", m_cell.GetIndex(),
                                total));
        }
        image.insert(image.end(), p, p + 4 + valueLen);
        if (name)
            image.insert(image.end(), p + total - nameLen, p + total);
        m_image.swap(image);
        m_dwValueLen = valueLen;
    });
}

// Swaps one part of the image for len new bytes; part 0 is the type word, 1 the value part, 2 the
// name. With a 7-byte value part the name starts at 4 + 7 = 11. The new image is complete before
// the swap, so running out of memory changes nothing.
void LCDBCellObject::ReplacePart(DWORD part, const BYTE* bytes, DWORD len, const char* method)
{
    const DWORD start = part == 0 ? 0 : part == 1 ? 4 : 4 + m_dwValueLen;
    const DWORD oldLen = part == 0 ? 4 : part == 1 ? m_dwValueLen : GetObjectNameSize();
    try {
        std::vector<BYTE> image;
        image.reserve(m_image.size() - oldLen + len);
        image.insert(image.end(), m_image.begin(), m_image.begin() + start);
        if (len)
            image.insert(image.end(), bytes, bytes + len);
        image.insert(image.end(), m_image.begin() + start + oldLen, m_image.end());
        m_image.swap(image);
    } catch (const std::bad_alloc&) {
        LCDBThrow(m_cell.GetTable(), LCDBE_CELLCOLLECTION, method, "LCCollectVSE::RepElem()", "Недостаточно памяти",
                  StrFormat("\n\tИндекс ячейки в таблице:\t\t%u\nКоллекция данных ячейки:\n\tОбщее количество "
                            "элементов:\t%u\n\tУказанный индекс элемента:\t%u\n\tУказанное количество элементов:\t%u",
                            m_cell.GetIndex(), 3u, part, 1u));
    }
    // The name's position and size are computed from this length, so it must follow every change
    // of the value part.
    if (part == 1)
        m_dwValueLen = len;
}

// Overwrites the word in place, since its size never changes. No bytes are added or removed to
// suit the new flags.
void LCDBCellObject::StoreType(DWORD word)
{
    std::memcpy(m_image.data(), &word, 4);
}

// Takes the value part as it is stored, without adding a length word; null bytes remove the part.
void LCDBCellObject::StoreValue(const void* bytes, DWORD len)
{
    ReplacePart(1, static_cast<const BYTE*>(bytes), bytes ? len : 0, "LCDBCellObject::StoreValue()");
}

// Builds the variable-size form, a length word and then n bytes: n = 3 gives a 7-byte part. Null
// bytes are accepted only with n = 0, which stores a lone zero length word.
void LCDBCellObject::StoreValueVS(DWORD n, const void* bytes)
{
    // The part is 4 bytes longer than the value, and that sum must still fit a DWORD.
    if (n > 0xFFFFFFFFu - 4 || (!bytes && n))
        LCDBThrow(m_cell.GetTable(), LCDBE_CELLCOLLECTION, "LCDBCellObject::StoreValueVS()",
                  "LCCollectVSE::SetElemSize()", "Недопустимый размер значения",
                  StrFormat("\n\tИндекс ячейки в таблице:\t\t%u\nКоллекция данных ячейки:\n\tОбщее количество "
                            "элементов:\t%u\n\tУказанный индекс элемента:\t%u\n\tУказанное количество элементов:\t%u",
                            m_cell.GetIndex(), 3u, 1u, 1u));
    std::vector<BYTE> part;
    try {
        part.resize(4 + static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        LCDBThrow(m_cell.GetTable(), LCDBE_CELLCOLLECTION, "LCDBCellObject::StoreValueVS()",
                  "LCCollectVSE::SetElemSize()", "Недостаточно памяти",
                  StrFormat("\n\tИндекс ячейки в таблице:\t\t%u\nКоллекция данных ячейки:\n\tОбщее количество "
                            "элементов:\t%u\n\tУказанный индекс элемента:\t%u\n\tУказанное количество элементов:\t%u",
                            m_cell.GetIndex(), 3u, 1u, 1u));
    }
    std::memcpy(part.data(), &n, 4);
    if (n)
        std::memcpy(part.data() + 4, bytes, n);
    ReplacePart(1, part.data(), static_cast<DWORD>(part.size()), "LCDBCellObject::StoreValueVS()");
}

// The terminating zero is stored with the name; null removes the name bytes. The name bit is a
// separate step through StoreType, and GetObjectName returns null until it is set.
void LCDBCellObject::StoreName(const char* name)
{
    ReplacePart(2, reinterpret_cast<const BYTE*>(name), name ? static_cast<DWORD>(std::strlen(name) + 1) : 0,
                "LCDBCellObject::StoreName()");
}

DWORD LCDBCellObject::GetTypeWord() const
{
    return ReadU32(m_image.data());
}

const BYTE* LCDBCellObject::GetObjectData() const
{
    return m_image.data();
}

const char* LCDBCellObject::GetObjectName() const
{
    if (!(GetTypeWord() & LCDBCELL_NAME) || GetObjectNameSize() == 0)
        return nullptr;
    return reinterpret_cast<const char*>(m_image.data() + 4 + m_dwValueLen);
}

// Compares the stored element with the image and returns LCDBCHG bits, 0 when they agree. Turning
// an I32 value 5 into a U32 value 5 changes word 0x105 to 0x106 and yields type and value bits,
// 0x6, although the four bytes are equal.
DWORD LCDBCellObject::GetChanges() const
{
    return LCDBGuard("LCDBCellObject::GetChanges()", [&]() -> DWORD {
        const ElemParts s = SplitElem(m_cell.GetTotalData(), m_cell.GetTotalSize());
        const ElemParts n = SplitElem(m_image.data(), GetObjectSize());
        DWORD changes = 0;
        const DWORD diff = s.word ^ n.word;
        if (diff & LCDBCELL_INHERITED)
            changes |= LCDBCHG_INHERITED;
        if (diff & LCDBCELL_TYPEMASK)
            changes |= LCDBCHG_TYPE;
        if (diff & LCDBCELL_VALUE)
            changes |= LCDBCHG_VALUE;
        else if (s.word & LCDBCELL_VALUE) {
            // Reached only when both sides have a value. A different type counts as a different
            // value, because the same bytes then mean something else.
            if ((diff & LCDBCELL_TYPEMASK) || s.valueSize != n.valueSize ||
                (s.valueSize && std::memcmp(s.value, n.value, s.valueSize) != 0))
                changes |= LCDBCHG_VALUE;
        }
        if (diff & LCDBCELL_NAME)
            changes |= LCDBCHG_NAME;
        else if (s.word & LCDBCELL_NAME) {
            if (s.nameSize != n.nameSize || (s.nameSize && std::memcmp(s.name, n.name, s.nameSize) != 0))
                changes |= LCDBCHG_NAME;
        }
        // Stray bits above the known ones count as a type change.
        if (diff & ~LCDBCELL_KNOWNBITS)
            changes |= LCDBCHG_TYPE;
        return changes;
    });
}

// Writes the image to the table only if something differs, so setting a cell to what it already
// holds causes no replacement.
void LCDBCellObject::Replace()
{
    LCDBGuard("LCDBCellObject::Replace()", [&] {
        DWORD word = GetTypeWord();
        // A cell may be marked as inheriting its type only while that type equals the field's. The
        // mark is dropped before the comparison so that GetChanges sees the final word.
        if ((word & LCDBCELL_INHERITED) &&
            (word & LCDBCELL_TYPEMASK) != m_cell.GetTable()->GetFieldType(m_cell.GetFieldIndex())) {
            word &= ~LCDBCELL_INHERITED;
            StoreType(word);
        }
        if (GetChanges() == 0)
            return;
        m_cell.GetTable()->ReplaceCell(m_cell.GetIndex(), m_image.data(), GetObjectSize());
    });
}

// Changes the image only; the caller decides when to call Replace. Choosing the type the cell
// already has keeps its value.
void LCDBCellObject::SetType(DWORD code)
{
    LCDBGuard("LCDBCellObject::SetType()", [&] {
        const DWORD type = LCDBEffectiveType(code);
        DWORD word = GetTypeWord();
        if (type != (word & LCDBCELL_TYPEMASK)) {
            // The old bytes were laid out for the old type, so they go first. DeleteValue also
            // clears the value bit, hence the word is read again.
            DeleteValue(false);
            word = GetTypeWord();
        }
        if ((word & LCDBCELL_INHERITED) && type != m_cell.GetTable()->GetFieldType(m_cell.GetFieldIndex()))
            word &= ~LCDBCELL_INHERITED;
        StoreType(type | (word & ~LCDBCELL_TYPEMASK));
    });
}

// The field's type is set before the flag, otherwise Replace would find a mismatch and clear the
// flag again. A value survives only if the cell already had the field's type.
void LCDBCellObject::SetTypeInherited()
{
    LCDBGuard("LCDBCellObject::SetTypeInherited()", [&] {
        SetType(m_cell.GetTable()->GetFieldType(m_cell.GetFieldIndex()));
        StoreType(GetTypeWord() | LCDBCELL_INHERITED);
        Replace();
    });
}

// Removes the bytes and clears the bit together: with the bit clear, bytes left behind would be
// taken for part of the name. Pass writeBack false when further edits follow.
void LCDBCellObject::DeleteValue(bool writeBack)
{
    LCDBGuard("LCDBCellObject::DeleteValue()", [&] {
        ReplacePart(1, nullptr, 0, "LCDBCellObject::DeleteValue()");
        StoreType(GetTypeWord() & ~LCDBCELL_VALUE);
        if (writeBack)
            Replace();
    });
}

// len must be the fixed size of the type, since no length is stored with the value. Everything
// before Replace touches only the image, so an exception there leaves the stored cell as it was.
void LCDBCellObject::SetFixed(DWORD type, const void* bytes, DWORD len, const char* method)
{
    LCDBGuard(method, [&] {
        SetType(type);
        StoreValue(bytes, len);
        StoreType(GetTypeWord() | LCDBCELL_VALUE);
        Replace();
    });
}

void LCDBCellObject::SetVS(DWORD type, const void* bytes, DWORD n, const char* method)
{
    LCDBGuard(method, [&] {
        SetType(type);
        // Null means no value: the cell still takes the new type, and DeleteValue writes that
        // back. A non-null address with n = 0 instead stores a present value of zero length.
        if (!bytes) {
            DeleteValue(true);
            return;
        }
        StoreValueVS(n, bytes);
        StoreType(GetTypeWord() | LCDBCELL_VALUE);
        Replace();
    });
}

// The code is brought to its effective form first, so the stored value is comparable with what the
// type functions return.
void LCDBCellObject::SetValueAsTYPE(DWORD code)
{
    const DWORD v = LCDBEffectiveType(code);
    SetFixed(LCDB_TYPE, &v, 4, "LCDBCellObject::SetValueAsTYPE()");
}
void LCDBCellObject::SetValueAsBOOL(bool v)
{
    const BYTE b = v ? 1 : 0;
    SetFixed(LCDB_BOOL, &b, 1, "LCDBCellObject::SetValueAsBOOL()");
}
void LCDBCellObject::SetValueAsI8(signed char v) { SetFixed(LCDB_I8, &v, 1, "LCDBCellObject::SetValueAsI8()"); }
void LCDBCellObject::SetValueAsU8(BYTE v) { SetFixed(LCDB_U8, &v, 1, "LCDBCellObject::SetValueAsU8()"); }
void LCDBCellObject::SetValueAsI32(LONG v) { SetFixed(LCDB_I32, &v, 4, "LCDBCellObject::SetValueAsI32()"); }
void LCDBCellObject::SetValueAsU32(DWORD v) { SetFixed(LCDB_U32, &v, 4, "LCDBCellObject::SetValueAsU32()"); }
void LCDBCellObject::SetValueAsI64(LONGLONG v) { SetFixed(LCDB_I64, &v, 8, "LCDBCellObject::SetValueAsI64()"); }
void LCDBCellObject::SetValueAsU64(ULONGLONG v) { SetFixed(LCDB_U64, &v, 8, "LCDBCellObject::SetValueAsU64()"); }

void LCDBCellObject::SetValueAsPI32(const LONG* elems, DWORD count)
{
    // Keeps 4 * count from wrapping: 0x3FFFFFFF elements give 0xFFFFFFFC bytes, while one more
    // would give 0.
    if (elems && count > 0x3FFFFFFFu)
        LCDBThrow(m_cell.GetTable(), LCDBE_CELLCOLLECTION, "LCDBCellObject::SetValueAsPI32()",
                  "LCCollectVSE::SetElemSize()", "Слишком большой массив",
                  StrFormat("\n\tКоличество элементов:\t%u", count));
    SetVS(LCDB_PI32, elems, elems ? 4 * count : 0, "LCDBCellObject::SetValueAsPI32()");
}

void LCDBCellObject::SetValueAsBIN(const void* bytes, DWORD n)
{
    SetVS(LCDB_BIN, bytes, n, "LCDBCellObject::SetValueAsBIN()");
}

// The size includes the terminator, so "ab" has 3 value bytes and an empty string has 1, which
// keeps it distinct from null, stored as no value.
void LCDBCellObject::SetValueAsSZ(const char* sz)
{
    SetVS(LCDB_SZ, sz, sz ? static_cast<DWORD>(std::strlen(sz) + 1) : 0, "LCDBCellObject::SetValueAsSZ()");
}

// The size comes from walking the array itself, so asz must be a well-formed count followed by its
// strings.
void LCDBCellObject::SetValueAsASZ(const void* asz)
{
    SetVS(LCDB_ASZ, asz, asz ? LCDBASZSize(asz) : 0, "LCDBCellObject::SetValueAsASZ()");
}

// Returns the argument, not the object, so a chained assignment passes the same string on.
const char* LCDBCellObject::operator=(const char* sz)
{
    LCDBGuard("LCDBCellObject::operator=()", [&] { SetValueAsSZ(sz); });
    return sz;
}
