#include "foundation/LCDBCellStore.h"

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
        m_Mem.SetGranularity(growStep ? growStep : 16);
    }
    Coll(const Coll& src) = default;
};

LCDBCellStore::LCDBCellStore(DWORD growStep, DWORD errMode)
    : m_pColl(std::make_unique<Coll>(growStep, errMode)), m_dwGrowStep(growStep), m_dwErrMode(errMode)
{
}

LCDBCellStore::LCDBCellStore(const LCDBCellStore& src)
    : m_pColl(std::make_unique<Coll>(static_cast<const Coll&>(*src.m_pColl))), m_dwGrowStep(src.m_dwGrowStep), m_dwErrMode(src.m_dwErrMode)
{
}

LCDBCellStore::~LCDBCellStore() = default;

namespace {

[[noreturn]] void Refused()
{
    throw new LCDBTableException(LCDBE_INTERNAL, nullptr, std::string());
}

}  // namespace

void LCDBCellStore::InsElems(DWORD index, const void* data, DWORD size, DWORD count)
{
    if (!m_pColl->InsElem(index, nullptr, size, count))
        Refused();
    if (count && size)
        std::memcpy(GetElemAddress(index), data, static_cast<size_t>(size) * count);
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
    m_pColl.swap(loaded);
}
