#include "foundation/LCDBCellStore.h"

#include <cstring>

#include "foundation/LCExceptions.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"

namespace {

constexpr DWORD kNoRing = 0xFFFFFFFF;

[[noreturn]] void RaiseDamaged(LCPacker& packer, const std::string& what)
{
    packer.RaiseError("Нарушена целостность упакованной коллекции ячеек таблицы.\n\t" + what, 0);
}

// Starts a nested block and checks that it fits in what is left of its parent.
DWORD BeginNested(LCPacker& child, LCPacker& parent)
{
    child.BeginLoad();
    const DWORD size = child.GetBlockSize();
    const DWORD left = parent.GetBlockSize() - parent.GetDone();
    if (size > left)
        RaiseDamaged(parent, StrFormat("Размер вложенного блока:\t%" PRIu32 "\n\tОстаток внешнего блока:\t%" PRIu32,
                                       size, left));
    return size;
}

// One collection in the packed form {u32 L, {u32 M, M bytes}, u32 count, u32 ring start}: reads the
// bytes into out and returns the count and ring start.
void LoadCollection(LCPacker& packer, std::vector<BYTE>& out, DWORD& count, DWORD& ring)
{
    LCPacker coll(&packer);
    const DWORD size = BeginNested(coll, packer);
    {
        LCPacker mem(&coll);
        const DWORD m = BeginNested(mem, coll);
        if (size < 12 || m != size - 12)
            RaiseDamaged(coll, StrFormat("Размер коллекции:\t%" PRIu32 "\n\tРазмер блока памяти:\t%" PRIu32, size, m));
        out.resize(m);
        mem.LoadBlock(out.data(), m);
    }
    coll.LoadBlock(&count, 4);
    coll.LoadBlock(&ring, 4);
}

void SaveCollection(LCPacker& packer, const void* bytes, DWORD m, DWORD count)
{
    LCPacker coll(&packer);
    coll.BeginSave(m + 12);
    {
        LCPacker mem(&coll);
        mem.BeginSave(m);
        mem.SaveBlock(bytes, m);
    }
    coll.SaveBlock(&count, 4);
    coll.SaveBlock(&kNoRing, 4);
}

}  // namespace

void LCDBCellStore::CheckIndex(DWORD i) const
{
    if (i >= m_ends.size())
        LCThrowBoundException();
}

BYTE* LCDBCellStore::GetElemAddress(DWORD i) const
{
    CheckIndex(i);
    return m_bytes.data() + (i ? m_ends[i - 1] : 0);
}

DWORD LCDBCellStore::GetElemSize(DWORD i) const
{
    CheckIndex(i);
    return m_ends[i] - (i ? m_ends[i - 1] : 0);
}

void LCDBCellStore::InsElems(DWORD index, const void* data, DWORD size, DWORD count)
{
    if (index > m_ends.size())
        LCThrowBoundException();
    const unsigned long long bytes = static_cast<unsigned long long>(size) * count;
    if (m_ends.size() + count > 0x3FFFFFFFull || GetUsedSize() + bytes > 0xFFFFFFFFull)
        LCThrowOverflowException();
    if (count == 0)
        return;
    const DWORD start = index ? m_ends[index - 1] : 0;
    // Reserve first so that the two inserts below cannot fail half-way.
    m_bytes.reserve(m_bytes.size() + bytes);
    m_ends.reserve(m_ends.size() + count);
    const BYTE* src = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.begin() + start, src, src + bytes);
    m_ends.insert(m_ends.begin() + index, count, 0);
    for (DWORD i = 0; i < count; ++i)
        m_ends[index + i] = start + (i + 1) * size;
    for (size_t i = index + count; i < m_ends.size(); ++i)
        m_ends[i] += static_cast<DWORD>(bytes);
}

void LCDBCellStore::Append(const void* data, DWORD size)
{
    InsElems(GetCount(), data, size, 1);
}

void LCDBCellStore::RepElem(DWORD index, const void* data, DWORD size)
{
    CheckIndex(index);
    const DWORD start = index ? m_ends[index - 1] : 0;
    const DWORD old = m_ends[index] - start;
    if (size > old && size - old > 0xFFFFFFFFu - GetUsedSize())
        LCThrowOverflowException();
    const BYTE* src = static_cast<const BYTE*>(data);
    if (size > old) {
        m_bytes.insert(m_bytes.begin() + start + old, size - old, 0);
    } else if (size < old) {
        m_bytes.erase(m_bytes.begin() + start + size, m_bytes.begin() + start + old);
    }
    if (size)
        std::memcpy(m_bytes.data() + start, src, size);
    const DWORD delta = size - old;  // modulo 2^32
    for (size_t i = index; i < m_ends.size(); ++i)
        m_ends[i] += delta;
}

void LCDBCellStore::DelElem(DWORD index, DWORD count)
{
    CheckIndex(index);
    if (count > m_ends.size() - index)
        LCThrowCollectionException();
    if (count == 0)
        return;
    const DWORD start = index ? m_ends[index - 1] : 0;
    const DWORD bytes = m_ends[index + count - 1] - start;
    m_bytes.erase(m_bytes.begin() + start, m_bytes.begin() + start + bytes);
    m_ends.erase(m_ends.begin() + index, m_ends.begin() + index + count);
    for (size_t i = index; i < m_ends.size(); ++i)
        m_ends[i] -= bytes;
}

void LCDBCellStore::Clear()
{
    m_bytes.clear();
    m_ends.clear();
}

void LCDBCellStore::Reserve(DWORD elems, DWORD bytes)
{
    m_ends.reserve(elems);
    m_bytes.reserve(bytes);
}

void LCDBCellStore::Swap(LCDBCellStore& other) noexcept
{
    m_bytes.swap(other.m_bytes);
    m_ends.swap(other.m_ends);
}

void LCDBCellStore::PackSave(LCPacker& packer) const
{
    const DWORD count = GetCount();
    packer.BeginSave(PackedContentSize());
    SaveCollection(packer, m_ends.data(), 4 * count, count);
    SaveCollection(packer, m_bytes.data(), GetUsedSize(), count);
}

void LCDBCellStore::PackLoad(LCPacker& packer)
{
    packer.BeginLoad();
    std::vector<BYTE> offsets;
    std::vector<BYTE> bytes;
    DWORD offCount = 0, offRing = 0, count = 0, ring = 0;
    LoadCollection(packer, offsets, offCount, offRing);
    LoadCollection(packer, bytes, count, ring);

    if (offsets.size() % 4 != 0 || offCount != offsets.size() / 4 || count != offCount)
        RaiseDamaged(packer, StrFormat("Количество смещений:\t%" PRIu32 "\n\tРазмер таблицы смещений:\t%zu\n\t"
                                       "Количество ячеек:\t%" PRIu32,
                                       offCount, offsets.size(), count));
    if (offRing != kNoRing || ring != kNoRing)
        RaiseDamaged(packer, StrFormat("Начало кольца (смещения/ячейки):\t%08" PRIX32 "/%08" PRIX32, offRing, ring));
    std::vector<DWORD> ends(count);
    if (count)
        std::memcpy(ends.data(), offsets.data(), offsets.size());
    DWORD prev = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (ends[i] < prev)
            RaiseDamaged(packer, StrFormat("Смещение конца ячейки %" PRIu32 " меньше предыдущего", i));
        prev = ends[i];
    }
    if (prev != bytes.size())
        RaiseDamaged(packer, StrFormat("Конец последней ячейки:\t%" PRIu32 "\n\tРазмер данных ячеек:\t%zu", prev,
                                       bytes.size()));
    m_bytes.swap(bytes);
    m_ends.swap(ends);
}
