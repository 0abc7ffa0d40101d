// Tables and named-value lists kept as the BIN value of a cell.
#include <cstring>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBTNamedValues.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerMem.h"
#include "platform/Format.h"

namespace {

// Method names and error codes that let one pair of templates serve both tables and named-value
// lists. The outer names go on the error stack; the inner ones name the call that failed inside
// the packer work.
struct BinOps {
    const char* loadOp;
    const char* saveOp;
    const char* innerLoad;
    const char* innerSave;
    DWORD loadCode;
    DWORD saveCode;
};

const BinOps kTableOps = {"LCDBCell::PackLoadTableFromBIN()", "LCDBCell::PackSaveTableToBIN()", "LCDBTable::PackLoad()",
                          "LCDBTable::PackSave()", LCDBE_TABLEUNPACK, LCDBE_TABLEPACK};
const BinOps kListOps = {"LCDBCell::PackLoadNamedValuesFromBIN()", "LCDBCell::PackSaveNamedValuesToBIN()",
                         "LCDBTNamedValues::PackLoad()", "LCDBTNamedValues::PackSave()", LCDBE_NAMEDUNPACK,
                         LCDBE_NAMEDPACK};

// Copies the value into a separate buffer and unpacks obj from that copy. Errors leave as table
// exceptions carrying the cell's table.
template <class Obj>
void LoadFromBIN(const LCDBCell& cell, Obj& obj, const BinOps& ops)
{
    // This read comes first because it refuses a cell of another type (code 22) or without value
    // (code 23), so the size below belongs to a real BIN value.
    const BYTE* bytes = LCDBGuard(ops.loadOp, [&] { return cell.GetValueAsBIN(); });
    const DWORD n = LCDBGuard(ops.loadOp, [&] { return cell.GetSize(); });
    LCMem mem(FALSE, TRUE);
    // SetSize can fail by returning false or by throwing; both end in the same error below.
    bool sized = false;
    try {
        sized = mem.SetSize(n);
    } catch (CException* e) {
        e->Delete();
    }
    if (!sized)
        LCDBThrow(cell.GetTable(), ops.loadCode, ops.loadOp, "LCMem::LCMem()",
                  "При выделении блока памяти возникло исключение: CMemoryException",
                  StrFormat("\n\tРазмер выделяемого блока памяти:\t%u", n));
    // A zero-length value has a null address, so there is nothing to copy from.
    if (n)
        std::memcpy(mem.GetBuffer(), bytes, n);
    try {
        LCPackerMem packer(&mem);
        obj.PackLoad(packer);
        packer.Complete();
    } catch (LCDBTableException* e) {
        // Already a table exception: it gains this method's name and travels on with its own code.
        LCDBTableException::AddToStack(e, ops.loadOp);
        throw;
    } catch (LCPackerException* e) {
        // The text is copied out before Delete, because the new exception is built after the
        // packer's one is gone.
        const std::string text = e->GetErrorText();
        e->Delete();
        LCDBThrow(cell.GetTable(), ops.loadCode, ops.loadOp, ops.innerLoad,
                  "При работе распаковщика возникло исключение: LCPackerException", "\n\t" + text);
    }
}

// Packs obj completely before looking at the cell, so a packing error leaves the cell untouched.
// Returns true only if the cell was written.
template <class Obj>
bool SaveToBIN(LCDBCell& cell, Obj& obj, const BinOps& ops)
{
    LCMem mem(FALSE, TRUE);
    try {
        LCPackerMem packer(&mem);
        obj.PackSave(packer);
        packer.Complete();
    } catch (LCDBTableException* e) {
        LCDBTableException::AddToStack(e, ops.saveOp);
        throw;
    } catch (LCPackerException* e) {
        const std::string text = e->GetErrorText();
        e->Delete();
        LCDBThrow(cell.GetTable(), ops.saveCode, ops.saveOp, ops.innerSave,
                  "При работе упаковщика возникло исключение: LCPackerException", "\n\t" + text);
    }
    return LCDBGuard(ops.saveOp, [&] {
        const DWORD n = mem.GetSize();
        // Size and bytes alone are not enough: a string cell could hold the same bytes, and a cell
        // without value also reports size 0. For n = 0 the comparison of bytes is skipped, as
        // GetValue then returns null.
        if (cell.IsValuePresent() && LCDBEffectiveType(cell.GetType()) == LCDB_BIN && cell.GetSize() == n &&
            (n == 0 || std::memcmp(cell.GetValue(), mem.GetBuffer(), n) == 0))
            return false;
        cell.SetValueAsBIN(n, mem.GetBuffer());
        return true;
    });
}

}  // namespace

// These four differ only in the object's type and the names and codes used for errors.
void LCDBCell::PackLoadTableFromBIN(LCDBTable& table) const { LoadFromBIN(*this, table, kTableOps); }
bool LCDBCell::PackSaveTableToBIN(LCDBTable& table) { return SaveToBIN(*this, table, kTableOps); }
void LCDBCell::PackLoadNamedValuesFromBIN(LCDBTNamedValues& list) const { LoadFromBIN(*this, list, kListOps); }
bool LCDBCell::PackSaveNamedValuesToBIN(LCDBTNamedValues& list) { return SaveToBIN(*this, list, kListOps); }
