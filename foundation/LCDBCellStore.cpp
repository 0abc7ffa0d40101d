/*
 * Stores the cells of a table as elements of one variable-size collection and turns that
 * collection's refusals into table exceptions. Single edits go straight to the collection. Assign
 * and PackLoad instead fill a new collection and swap it in once it has loaded, so a failure on
 * the way leaves the old cells in place. Assign reuses the loading path by presenting its two
 * arrays as a packed collection through SpanReader.
 */
#include "foundation/LCDBCellStore.h"

#include <algorithm>
#include <cstring>

#include "foundation/LCDBTableException.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"

// The variable-size collection with the table's growth step on its element block.
class LCDBCellStore::Coll : public LCCollectVSE {
public:
    Coll(DWORD growStep, DWORD errMode)
        : LCCollectVSE((errMode & LC_ERRMODE_SHOW) != 0, (errMode & LC_ERRMODE_THROW) != 0)
    {
        // A growth step of 0 becomes 16 here, while the store keeps the 0 and passes it on to
        // later collections.
        m_Mem.SetGranularity(growStep ? growStep : 16);
    }
    Coll(const Coll& src) = default;
};

LCDBCellStore::LCDBCellStore(DWORD growStep, DWORD errMode)
    : m_pColl(std::make_unique<Coll>(growStep, errMode)), m_dwGrowStep(growStep), m_dwErrMode(errMode)
{
}

// The cast relies on m_pColl pointing to a Coll, so any new code that sets m_pColl must create one
// too.
LCDBCellStore::LCDBCellStore(const LCDBCellStore& src)
    : m_pColl(std::make_unique<Coll>(static_cast<const Coll&>(*src.m_pColl))), m_dwGrowStep(src.m_dwGrowStep), m_dwErrMode(src.m_dwErrMode)
{
}

LCDBCellStore::~LCDBCellStore() = default;

namespace {

// Carries no table and no text, because the store does not know which table it belongs to.
[[noreturn]] void Refused()
{
    throw new LCDBTableException(LCDBE_INTERNAL, nullptr, std::string());
}

}  // namespace

// Opens room for count equal-sized elements, then fills them with one copy, which relies on
// elements lying back to back. With no bytes to copy the address is not asked for, since index may
// then equal the element count.
void LCDBCellStore::InsElems(DWORD index, const void* data, DWORD size, DWORD count)
{
    if (!m_pColl->InsElem(index, nullptr, size, count))
        Refused();
    if (count && size)
        std::memcpy(GetElemAddress(index), data, static_cast<size_t>(size) * count);
}

namespace {

// A root packer that reads the packed form of a collection from a list of byte spans.
class SpanReader : public LCPacker {
public:
    // Only the address is kept, so the data must outlive the reading.
    void Add(const void* data, size_t n) { m_spans.push_back({static_cast<const BYTE*>(data), n}); }

protected:
    // Serves n bytes that may cross several spans; a null data address skips them. An empty span
    // gives take = 0 and is stepped over, so a store without bytes needs no special case.
    void OnLoadBlock(void* data, DWORD n) override
    {
        BYTE* out = static_cast<BYTE*>(data);
        while (n > 0) {
            if (m_span >= m_spans.size())
                RaiseError("Недостаточно данных для перестроения ячеек таблицы.", 0);
            const Span& s = m_spans[m_span];
            const size_t take = std::min<size_t>(n, s.size - m_at);
            if (out) {
                std::memcpy(out, s.data + m_at, take);
                out += take;
            }
            m_at += take;
            n -= static_cast<DWORD>(take);
            if (m_at == s.size) {
                ++m_span;
                m_at = 0;
            }
        }
    }

private:
    struct Span {
        const BYTE* data;
        size_t size;
    };
    std::vector<Span> m_spans;
    size_t m_span = 0;
    size_t m_at = 0;
};

}  // namespace

// ends holds running totals: cells of 4 and 8 bytes are given as ends {4, 12} with 12 bytes.
void LCDBCellStore::Assign(const std::vector<DWORD>& ends, const std::vector<BYTE>& bytes)
{
    const uint64_t count = ends.size();
    // The 32 is the eight header words after the first one, which does not count itself. Two cells
    // with 12 bytes give 8 + 12 + 32 = 52, in a packed form of 56 bytes. Summing in 64 bits lets
    // the check below see an overflow.
    const uint64_t total = 4 * count + bytes.size() + 32;
    if (total > 0xFFFFFFFFull || (count && ends.back() != bytes.size()))
        Refused();
    // The variable-size collection's packed form: the offsets collection, then the element collection,
    // each as (element block, count, no ring).
    const DWORD n = static_cast<DWORD>(count);
    const DWORD b = static_cast<DWORD>(bytes.size());
    // Each inner size covers its block's length word, the block, the count and the ring mark,
    // hence the 12 added to 4 * n and to b.
    const DWORD head[] = {static_cast<DWORD>(total), 4 * n + 12, 4 * n};
    const DWORD middle[] = {n, LCCOLL_NO_RING, b + 12, b};
    const DWORD tail[] = {n, LCCOLL_NO_RING};
    SpanReader reader;
    reader.Add(head, sizeof head);
    reader.Add(ends.data(), 4 * static_cast<size_t>(n));
    reader.Add(middle, sizeof middle);
    reader.Add(bytes.data(), bytes.size());
    reader.Add(tail, sizeof tail);
    std::unique_ptr<LCCollectVSE> built = std::make_unique<Coll>(m_dwGrowStep, m_dwErrMode);
    try {
        built->PackLoad(reader);
        reader.Complete();
    } catch (LCPackerException* e) {
        e->Delete();
        Refused();
    }
    m_pColl.swap(built);
}

void LCDBCellStore::RepElem(DWORD index, const void* data, DWORD size)
{
    if (!m_pColl->RepElem(index, data, size, 1))
        Refused();
}

void LCDBCellStore::DelElem(DWORD index, DWORD count)
{
    if (!m_pColl->DelElem(index, count))
        Refused();
}

// The growth step and error mode move with the collection, so later rebuilds use the settings it
// was made with.
void LCDBCellStore::Swap(LCDBCellStore& other) noexcept
{
    m_pColl.swap(other.m_pColl);
    std::swap(m_dwGrowStep, other.m_dwGrowStep);
    std::swap(m_dwErrMode, other.m_dwErrMode);
}

void LCDBCellStore::PackSave(LCPacker& packer) const
{
    m_pColl->PackSave(packer);
}

void LCDBCellStore::PackLoad(LCPacker& packer)
{
    std::unique_ptr<LCCollectVSE> loaded = std::make_unique<Coll>(m_dwGrowStep, m_dwErrMode);
    loaded->PackLoad(packer);
    // Table cells are never a ring: a ring start would reorder the cells.
    if (loaded->IsRing())
        packer.RaiseError(StrFormat("Нарушена целостность упакованной коллекции ячеек таблицы.\n\tНачало кольца:\t%" PRIu32,
                                    loaded->GetRingStart()),
                          0);
    // Reached only after the load and the ring check have passed; the old collection is freed when
    // loaded goes out of scope.
    m_pColl.swap(loaded);
}
