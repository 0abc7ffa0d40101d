/*
 * Stores elements back to back in one memory block and edits them by index, asking the derived
 * class for byte offsets through GetGroupSize. An edit checks its arguments, lets a hook accept or
 * refuse, and then notifies the elements concerned; when bytes are added, room is made before the
 * hook is asked and taken back on refusal. Errors go through Report, which shows, throws or
 * returns false according to the error type and mode. Ring mode remaps indexes in the accessors
 * and bars inserting, deleting, moving and copying. Loading fills a separate block and swaps it in
 * after the ring start was checked.
 */
#include "foundation/LCCollect.h"

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/LCExceptions.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"
#include "platform/Object.h"

void LCCollectBlock::SwapContent(LCCollectBlock& other)
{
    // Only the pointer and the two sizes change hands, so no element bytes are copied and the
    // exchange cannot stop halfway.
    std::swap(m_pBuffer, other.m_pBuffer);
    std::swap(m_dwAllocated, other.m_dwAllocated);
    std::swap(m_dwUsed, other.m_dwUsed);
}

namespace {

const char* const kUseText =
    "Ошибка при использовании объекта коллекции (%s).\n\tВ кольцевом режиме вызвана функция: %s\nПараметры вызова.";

// A template that lies inside the block would move with the block: the caller's bytes are copied out.
const void* StableTemplate(const void* tmpl, DWORD size, const LCMem& mem, std::vector<BYTE>& copy)
{
    const BYTE* t = static_cast<const BYTE*>(tmpl);
    const BYTE* b = mem.GetBuffer();
    // The ranges are compared as half-open, against the allocated size and not just the used one.
    // With a block at 100 to 200, a 16-byte template at 84 ends at 100 and stays as it is, while
    // one at 90 is copied. The copy lives in the caller's vector, which must outlast the use of
    // the returned pointer.
    if (!t || !b || size == 0 || t + size <= b || t >= b + mem.GetAllocated())
        return tmpl;
    copy.assign(t, t + size);
    return copy.data();
}

}  // namespace

LCCollect::LCCollect(BOOL bShow, BOOL bThrow) : m_Mem(bShow, bThrow) {}

LCCollect::LCCollect(const LCCollect& src)
    : m_Mem(src.m_Mem), m_dwCount(src.m_dwCount), m_dwRingStart(src.m_dwRingStart)
{
    // The count was already taken from the source, so a block that came out with another size
    // would leave elements without bytes behind them.
    if (m_Mem.GetSize() != src.m_Mem.GetSize())
        AfxThrowMemoryException();
}

LCCollect::~LCCollect()
{
    // Frees bytes without element hooks: the derived part is already gone here and GetGroupSize
    // has no body in this class. A derived class whose elements own something has to call
    // DeleteAllForDestruction from its own destructor.
    m_Mem.Free();
}

// The default hooks agree to each change and do nothing else, so elements are handled as plain
// bytes. ConstructElem returning false tells Fill that the new bytes were not set.
bool LCCollect::OnInsElem(DWORD, DWORD, DWORD) { return true; }
bool LCCollect::OnRepElem(DWORD, DWORD, DWORD, DWORD) { return true; }
bool LCCollect::OnDelElem(DWORD, DWORD, DWORD) { return true; }
bool LCCollect::OnMoveElem(DWORD, DWORD, DWORD, DWORD) { return true; }
void LCCollect::OnElemCreated(void*, DWORD) {}
void LCCollect::OnElemDeleted(void*, DWORD) {}
bool LCCollect::ConstructElem(void*, DWORD) { return false; }
void LCCollect::CopyConstructElem(void*, DWORD, const void*, DWORD, DWORD) {}
void LCCollect::OnElemResized(void*, DWORD, DWORD, DWORD, DWORD, DWORD) {}
DWORD LCCollect::GetFixedElemSize() const { return 0; }
void LCCollect::OnDelApplied(DWORD, DWORD, DWORD) {}
void LCCollect::OnRepApplied(DWORD, DWORD, DWORD, DWORD) {}

void LCCollect::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCCollect";
    rec.Show();
}

void LCCollect::SetErrMode(BOOL bShow, BOOL bThrow)
{
    // The mode is kept in the memory block alone, so the block and the collection always follow
    // the same flags.
    m_Mem.SetErrMode(bShow, bThrow);
}

const char* LCCollect::KindName(DWORD type)
{
    switch (type) {
    case LCCOLL_ERR_COUNTOVERFLOW: return "ERR_ON_COUNTOVERFLOW";
    case LCCOLL_ERR_SIZEOVERFLOW: return "ERR_ON_SIZEOVERFLOW";
    case LCCOLL_ERR_INVALIDINDEX: return "ERR_ON_INVALIDINDEX";
    case LCCOLL_ERR_INVALIDCOUNT: return "ERR_ON_INVALIDCOUNT";
    case LCCOLL_ERR_INVALIDUSE: return "ERR_ON_INVALIDUSE";
    default: return "";
    }
}

std::string LCCollect::StateLine() const
{
    return StrFormat("\n\tКоличество элементов (текущее/максимальное): %u/%u\n\tРазмер блока памяти "
                     "(доступный/реальный): %u/%u",
                     m_dwCount, GetMaxCount(), m_Mem.GetSize(), m_Mem.GetAllocated());
}

bool LCCollect::Report(DWORD type, const std::string& text, const char* sourceClass) const
{
    const DWORD mode = m_Mem.GetErrMode();
    if (mode & LC_ERRMODE_SHOW) {
        std::string msg;
        if (!text.empty())
            msg = text;
        else if (type >= LCCOLL_ERR_COUNTOVERFLOW && type <= LCCOLL_ERR_INVALIDUSE)
            msg = type == LCCOLL_ERR_COUNTOVERFLOW ? "Ошибка переполнения счётчика элементов при работе с коллекцией."
                  : type == LCCOLL_ERR_SIZEOVERFLOW
                      ? "Ошибка переполнения максимального размера блока памяти при работе с коллекцией."
                      : "Ошибка при работе с коллекцией.";
        else
            msg = "Неопределённая ошибка.";
        msg += StateLine();
        LCErrRecord rec(type, 0, sourceClass, msg, LCErrStyleForMode(mode));
        // Reporting changes nothing in the collection; the hook is not const for its overriders.
        const_cast<LCCollect*>(this)->ReportError(rec);
    }
    // Index and group errors throw whatever the mode says, and the accessors depend on it: they go
    // on to compute an address without testing a result. Overflow and invalid use throw only with
    // the throw bit; otherwise the false below becomes the result of the failed operation.
    switch (type) {
    case LCCOLL_ERR_INVALIDINDEX: LCThrowBoundException();
    case LCCOLL_ERR_INVALIDCOUNT: LCThrowCollectionException();
    case LCCOLL_ERR_COUNTOVERFLOW:
    case LCCOLL_ERR_SIZEOVERFLOW:
        if (mode & LC_ERRMODE_THROW)
            LCThrowOverflowException();
        break;
    case LCCOLL_ERR_INVALIDUSE:
        if (mode & LC_ERRMODE_THROW)
            LCThrowCollectionException();
        break;
    default: break;
    }
    return false;
}

void LCCollect::CheckIndex(DWORD index) const
{
    if (index >= m_dwCount)
        Report(LCCOLL_ERR_INVALIDINDEX,
               StrFormat("Ошибка при обращении к элементу коллекции (%s).\n\tИндекс элемента: %u",
                         KindName(LCCOLL_ERR_INVALIDINDEX), index));
}

void LCCollect::CheckGroup(DWORD index, DWORD count) const
{
    // The first test keeps the subtraction from wrapping, and subtracting avoids the overflow that
    // index + count could have. With 5 elements, index 3 and count 2 pass, count 3 fails, and
    // index 5 passes only with count 0.
    if (index > m_dwCount || count > m_dwCount - index)
        Report(LCCOLL_ERR_INVALIDCOUNT,
               StrFormat("Ошибка при обращении к группе элементов коллекции (%s).\n\tГруппа элементов "
                         "(индекс/количество): %u/%u",
                         KindName(LCCOLL_ERR_INVALIDCOUNT), index, count));
}

DWORD LCCollect::MapIndex(DWORD index) const
{
    if (!IsRing())
        return index;
    // The tail is the run from the ring start to the end of the block. With 5 elements and start 3
    // it is 2 long, so logical indexes 0 to 4 map to 3, 4, 0, 1, 2.
    const DWORD tail = m_dwCount - m_dwRingStart;
    return index < tail ? m_dwRingStart + index : index - tail;
}

void* LCCollect::GetElemAddress(DWORD index) const
{
    CheckIndex(index);
    // The size of all elements before the mapped one is its byte offset.
    return At(GetGroupSize(0, MapIndex(index)));
}

DWORD LCCollect::GetElemSize(DWORD index) const
{
    CheckIndex(index);
    CheckGroup(index, 1);
    return GetGroupSize(MapIndex(index), 1);
}

// Fills room that already exists, with the count already raised. The first element is built from
// the template or by ConstructElem and then serves as the pattern for the others.
void LCCollect::Fill(DWORD pos, DWORD index, const void* tmpl, DWORD elemSize, DWORD count)
{
    bool filled;
    if (tmpl) {
        m_Mem.CopyFrame(pos, tmpl, elemSize, elemSize);
        filled = true;
    } else {
        filled = ConstructElem(At(pos), index);
    }
    if (filled && count > 1) {
        // The raw bytes are spread first, then CopyConstructElem corrects each copy, for example
        // when an element holds a pointer it must not share. Elements of zero size have no bytes
        // to spread but still get the call.
        if (elemSize)
            m_Mem.CloneFragRight(pos, elemSize, elemSize * (count - 1));
        for (DWORD k = 1; k < count; ++k)
            CopyConstructElem(At(pos + k * elemSize), index + k, At(pos), index, elemSize);
    }
    // The notice goes to each new element, even when nothing filled it.
    for (DWORD k = 0; k < count; ++k)
        OnElemCreated(At(pos + k * elemSize), index + k);
}

bool LCCollect::InsElem(DWORD index, const void* tmpl, DWORD elemSize, DWORD count)
{
    auto text = [&](DWORD type) {
        return StrFormat("Ошибка при вставке/добавлении элемент%s коллекции (%s).\n\tРазмер новых элементов: "
                         "%u\n\tКоличество новых элементов: %u\n\tИндекс позиции вставки: %u",
                         count == 1 ? "а" : "ов", KindName(type), elemSize, count, index);
    };
    // Inserting works in the block's own order and would shift the elements that the ring start
    // refers to.
    if (IsRing())
        return Report(LCCOLL_ERR_INVALIDUSE,
                      StrFormat(kUseText, KindName(LCCOLL_ERR_INVALIDUSE), "InsElem()") +
                          StrFormat("\n\tРазмер новых элементов: %u\n\tКоличество новых элементов: %u\n\tИндекс "
                                    "позиции вставки: %u",
                                    elemSize, count, index));
    // An index equal to the count is allowed and appends.
    if (index > m_dwCount)
        return Report(LCCOLL_ERR_INVALIDINDEX, text(LCCOLL_ERR_INVALIDINDEX));
    const DWORD fixed = GetFixedElemSize();
    if (fixed && elemSize != fixed)
        return Report(LCCOLL_ERR_INVALIDUSE, text(LCCOLL_ERR_INVALIDUSE));
    if (count == 0)
        return true;
    // Written as a subtraction so that a large count cannot wrap the sum and slip under the
    // maximum.
    if (count > GetMaxCount() - m_dwCount)
        return Report(LCCOLL_ERR_COUNTOVERFLOW, text(LCCOLL_ERR_COUNTOVERFLOW));
    // The product is taken in 64 bits: 0x10000 elements of 0x10000 bytes would come out as 0 in 32
    // bits and pass the test.
    const uint64_t bytes64 = static_cast<uint64_t>(elemSize) * count;
    if (bytes64 > 0xFFFFFFFFu)
        return Report(LCCOLL_ERR_SIZEOVERFLOW, text(LCCOLL_ERR_SIZEOVERFLOW));
    const DWORD bytes = static_cast<DWORD>(bytes64);

    std::vector<BYTE> copy;
    // Must come before InsFrag, which may shift or reallocate the bytes the template points at.
    tmpl = StableTemplate(tmpl, elemSize, m_Mem, copy);
    const DWORD pos = GetGroupSize(0, index);
    if (bytes && !m_Mem.InsFrag(bytes, pos))
        return false;
    // The hook runs with the room made and the count raised, so both the throwing and the refusing
    // path have to undo the two together.
    m_dwCount += count;
    bool ok = false;
    try {
        ok = OnInsElem(index, elemSize, count);
    } catch (...) {
        m_dwCount -= count;
        if (bytes)
            m_Mem.DelFrag(pos, bytes);
        throw;
    }
    if (!ok) {
        m_dwCount -= count;
        if (bytes)
            m_Mem.DelFrag(pos, bytes);
        return false;
    }
    Fill(pos, index, tmpl, elemSize, count);
    return true;
}

bool LCCollect::RepElem(DWORD index, const void* tmpl, DWORD newElemSize, DWORD count)
{
    // Checked even when count is 0, so replacing nothing at an index past the end still throws.
    CheckIndex(index);
    if (count == 0)
        return true;
    CheckGroup(index, count);
    const DWORD fixed = GetFixedElemSize();
    // The group's old size has to be read now; once OnRepApplied has run, a derived class with
    // sizes of its own may answer with the new ones.
    const DWORD oldBytes = GetGroupSize(index, count);
    const uint64_t new64 = static_cast<uint64_t>(newElemSize) * count;
    auto text = [&](DWORD type) {
        return StrFormat("Ошибка при перезаписи группы элементов коллекции (%s).\n\tГруппа (индекс "
                         "начала/количество): %u/%u\n\tРазмер одного элемента: %u\n\tРазмер группы "
                         "(текущий/новый): %u/%" PRIu64,
                         KindName(type), index, count, newElemSize, oldBytes, new64);
    };
    if (fixed && newElemSize != fixed)
        return Report(LCCOLL_ERR_INVALIDUSE, text(LCCOLL_ERR_INVALIDUSE));
    if (new64 > 0xFFFFFFFFu)
        return Report(LCCOLL_ERR_SIZEOVERFLOW, text(LCCOLL_ERR_SIZEOVERFLOW));
    const DWORD newBytes = static_cast<DWORD>(new64);

    std::vector<BYTE> copy;
    tmpl = StableTemplate(tmpl, newElemSize, m_Mem, copy);
    const DWORD pos = GetGroupSize(0, index);
    if (newBytes > oldBytes) {
        // Room first, then the question, then the notices: a refusal or a failed growth leaves the
        // old elements (and whatever they own) untouched.
        const DWORD grow = newBytes - oldBytes;
        if (grow > 0xFFFFFFFFu - m_Mem.GetSize())
            return Report(LCCOLL_ERR_SIZEOVERFLOW,
                          StrFormat("Ошибка при перезаписи группы элементов коллекции (%s).\n\tГруппа (индекс "
                                    "начала/количество): %u/%u\n\tРазмер одного элемента: %u\n\tРазмер группы "
                                    "(текущий/новый): %u/%u",
                                    KindName(LCCOLL_ERR_SIZEOVERFLOW), index, count, newElemSize, oldBytes,
                                    newBytes));
        // The extra room opens behind the old group, whose elements stay where they are. Two
        // elements going from 8 to 12 bytes each get 8 bytes inserted at pos + 16.
        if (!m_Mem.InsFrag(grow, pos + oldBytes))
            return false;
        bool ok = false;
        try {
            ok = OnRepElem(index, newElemSize, count, oldBytes);
        } catch (...) {
            m_Mem.DelFrag(pos + oldBytes, grow);
            throw;
        }
        if (!ok) {
            m_Mem.DelFrag(pos + oldBytes, grow);
            return false;
        }
        // The offsets come from GetGroupSize, so the derived class has to keep reporting the old
        // sizes until OnRepApplied, which follows this loop.
        for (DWORD k = 0; k < count; ++k)
            OnElemDeleted(At(pos + GetGroupSize(index, k)), index + k);
        OnRepApplied(index, newElemSize, count, oldBytes);
    } else {
        // A group that shrinks or keeps its size needs no room, so a refusal here has nothing to
        // undo.
        if (!OnRepElem(index, newElemSize, count, oldBytes))
            return false;
        for (DWORD k = 0; k < count; ++k)
            OnElemDeleted(At(pos + GetGroupSize(index, k)), index + k);
        OnRepApplied(index, newElemSize, count, oldBytes);
        // The surplus is cut only after the old elements were notified, because they may still
        // reach into those bytes. Going from 16 to 10 bytes removes 6 at pos + 10.
        if (newBytes < oldBytes)
            m_Mem.DelFrag(pos + newBytes, oldBytes - newBytes);
    }
    Fill(pos, index, tmpl, newElemSize, count);
    return true;
}

bool LCCollect::DelElem(DWORD index, DWORD count)
{
    if (IsRing())
        return Report(LCCOLL_ERR_INVALIDUSE,
                      StrFormat(kUseText, KindName(LCCOLL_ERR_INVALIDUSE), "DelElem()") +
                          StrFormat("\n\tКоличество удаляемых элементов: %u\n\tИндекс первого удаляемого элемента: %u",
                                    count, index));
    CheckIndex(index);
    if (count == 0)
        return true;
    CheckGroup(index, count);
    // Size and offset are taken before the hooks, since OnDelApplied may already drop the group
    // from the derived class's size records.
    const DWORD bytes = GetGroupSize(index, count);
    const DWORD pos = GetGroupSize(0, index);
    // Ask first, then notify: a refusal leaves every element and what it owns in place.
    if (!OnDelElem(index, count, bytes))
        return false;
    for (DWORD k = 0; k < count; ++k)
        OnElemDeleted(At(pos + GetGroupSize(index, k)), index + k);
    // Runs while the count still includes the group, so an overrider sees the old count.
    OnDelApplied(index, count, bytes);
    m_dwCount -= count;
    return m_Mem.DelFrag(pos, bytes);
}

bool LCCollect::MoveElem(DWORD from, DWORD to, DWORD count)
{
    if (IsRing())
        return Report(LCCOLL_ERR_INVALIDUSE,
                      StrFormat(kUseText, KindName(LCCOLL_ERR_INVALIDUSE), "MoveElem()") +
                          StrFormat("\n\tКоличество перемещаемых элементов: %u\n\tИсходный индекс первого "
                                    "перемещаемого элемента: %u\n\tЦелевой индекс первого перемещаемого элемента: %u",
                                    count, from, to));
    CheckIndex(from);
    CheckIndex(to);
    if (count == 0)
        return true;
    CheckGroup(from, count);
    CheckGroup(to, count);
    if (from == to)
        return true;
    const DWORD bytes = GetGroupSize(from, count);
    const DWORD srcPos = GetGroupSize(0, from);
    // The target is where the group starts after the move. Going right, it is shifted by the size
    // of the elements it jumps over: with 4-byte elements, moving 3 from index 2 to 5 starts at
    // byte 8, passes elements 5 to 7 (12 bytes) and lands at 20.
    const DWORD dstPos = to < from ? GetGroupSize(0, to) : srcPos + GetGroupSize(from + count, to - from);
    if (!OnMoveElem(from, to, count, bytes))
        return false;
    return m_Mem.MoveFrag(srcPos, bytes, dstPos);
}

bool LCCollect::CopyElem(DWORD from, DWORD to, DWORD count)
{
    if (IsRing())
        return Report(LCCOLL_ERR_INVALIDUSE,
                      StrFormat(kUseText, KindName(LCCOLL_ERR_INVALIDUSE), "CopyElem()") +
                          StrFormat("\n\tИндекс первого копируемого элемента: %u\n\tКоличество копируемых элементов: "
                                    "%u\n\tИндекс первого целевого элемента: %u\n\tКоличество целевых элементов: %u",
                                    from, count, to, count));
    CheckIndex(from);
    CheckIndex(to);
    if (count == 0)
        return true;
    // Both groups must fit inside the existing elements: copying overwrites and never extends the
    // collection.
    CheckGroup(from, count);
    CheckGroup(to, count);
    if (from == to)
        return true;
    return CopyGroup(from, to, count, count);
}

// ---------------------------------------------------------------------------------------------------
// Packed form

void LCCollect::PackSave(LCPacker& packer)
{
    const DWORD used = m_Mem.GetSize();
    // Keeps used + 12 below from wrapping round in 32 bits.
    if (used > 0xFFFFFFFFu - 12)
        packer.RaiseError(StrFormat("Ошибка при сохранении коллекции: размер данных превышает допустимый.\n\t"
                                    "Размер данных:\t%u",
                                    used),
                          0);
    packer.BeginSave(used + 12);
    {
        // The element block is written through a child packer in its own scope, which ends before
        // the count and ring start go to the outer one. LoadParts reads in the same order, so a
        // change here needs the same change there.
        LCPacker child(&packer);
        m_Mem.PackSave(child);
    }
    packer.SaveBlock(&m_dwCount, sizeof(DWORD));
    packer.SaveBlock(&m_dwRingStart, sizeof(DWORD));
}

void LCCollect::LoadParts(LCPacker& packer, LCCollectBlock& mem, DWORD& count, DWORD& ring)
{
    packer.BeginLoad();
    {
        LCPacker child(&packer);
        mem.PackLoad(child);
    }
    packer.LoadBlock(&count, sizeof(DWORD));
    packer.LoadBlock(&ring, sizeof(DWORD));
}

void LCCollect::TakeLoaded(LCCollectBlock& mem, DWORD count, DWORD ring)
{
    // The old bytes leave in mem, and none of the element hooks run for them or for the new ones.
    m_Mem.SwapContent(mem);
    m_dwCount = count;
    m_dwRingStart = ring;
}

void LCCollect::PackLoad(LCPacker& packer)
{
    // The base checks only what it knows: the ring start must name an element.
    LCCollectBlock mem((GetErrMode() & LC_ERRMODE_SHOW) != 0, (GetErrMode() & LC_ERRMODE_THROW) != 0);
    // SwapContent leaves the granularity with each block, so the temporary one gets this
    // collection's value before it loads.
    mem.SetGranularity(m_Mem.GetGranularity());
    DWORD count = 0, ring = 0;
    LoadParts(packer, mem, count, ring);
    // The absence of a ring is valid with any count, but a real start must be below it; an empty
    // collection therefore cannot be loaded as a ring.
    if (ring != LCCOLL_NO_RING && ring >= count)
        packer.RaiseError(StrFormat("Ошибка при загрузке коллекции: недопустимое начало кольца.\n\t"
                                    "Начало кольца:\t\t%u\n\tКоличество элементов:\t%u",
                                    ring, count),
                          0);
    TakeLoaded(mem, count, ring);
}

void LCCollect::DeleteAllForDestruction()
{
    // Ring mode has to end first, because DelElem refuses to work in it.
    m_dwRingStart = LCCOLL_NO_RING;
    // Meant for destructors, where an exception must not escape, so a CException from a hook or a
    // check is discarded here. A hook that refuses leaves the elements in place.
    try {
        if (m_dwCount)
            DelElem(0, m_dwCount);
    } catch (CException* e) {
        e->Delete();
    }
}
