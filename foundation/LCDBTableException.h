// The exception of the table engine: a code, its message and description, the chain of failing
// operations (outermost first, joined by " > "), the table and cell state at the failure and details.
#pragma once

#include <string>

#include "platform/Object.h"

class LCDBTable;
class LCDBCell;

// Codes of LCDBTableException.
enum : DWORD {
    LCDBE_INTERNAL = 0,          // a lower-level call returned false; converted by the caller
    LCDBE_TABLECOLLECTION = 1,   // cell collection of a table
    LCDBE_CELLCOLLECTION = 2,    // parts of a cell object
    LCDBE_ROOTCREATE = 3,
    LCDBE_HEADERCREATE = 4,
    LCDBE_NOHEADER = 5,
    LCDBE_RECORDNOTABLE = 6,
    LCDBE_RECORDINDEX = 7,
    LCDBE_RECORDCOUNT = 8,
    LCDBE_RECORDOVERFLOW = 9,
    LCDBE_FIELDNOTABLE = 10,
    LCDBE_FIELDINDEX = 11,
    LCDBE_FIELDNAME = 12,
    LCDBE_FIELDOVERFLOW = 13,
    LCDBE_CELLNOTABLE = 14,
    LCDBE_CELLINDEX = 15,
    LCDBE_CELLNAME = 16,
    LCDBE_CELLINTEGRITY = 17,
    LCDBE_VSBYTEINDEX = 18,
    LCDBE_VALUEBYTEINDEX = 19,
    LCDBE_CELLRECORDINDEX = 20,
    LCDBE_CELLFIELDINDEX = 21,
    LCDBE_TYPEMISMATCH = 22,
    LCDBE_NOVALUE = 23,
    LCDBE_CELLOBJECT = 24,
    LCDBE_NOFIELDS = 25,
    LCDBE_NOFIELDSMOVE = 26,
    LCDBE_MEMLOAD = 27,
    LCDBE_MEMSAVE = 28,
    LCDBE_MEMUNPACK = 29,
    LCDBE_MEMPACK = 30,
    LCDBE_TABLEUNPACK = 31,
    LCDBE_TABLEPACK = 32,
    LCDBE_NAMEDUNPACK = 33,
    LCDBE_NAMEDPACK = 34,
};

class LCDBTableException : public CException {
    DECLARE_DYNAMIC(LCDBTableException)
public:
    LCDBTableException() = default;
    // A raise without a table: the stack holds the method alone.
    LCDBTableException(DWORD code, const char* method, const std::string& details);
    // A raise on a table: the stack holds the method and the inner operation (when given); the table
    // text is taken from the table (when given).
    LCDBTableException(const LCDBTable* table, DWORD code, const char* method, const char* inner,
                       const std::string& message, const std::string& details);

    // Puts the operation's name in front of the chain.
    static void AddToStack(LCDBTableException* e, const char* operation);
    // Appends the table lines (class, fields, records, cells).
    void SetTableText(const LCDBTable* table);
    // Appends the cell lines of a cell.
    void SetCellText(const LCDBCell& cell);

    // The whole report; false for a null buffer or a zero size.
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    // Shows the report; a fatal exception then ends the process with exit code 1.
    int ReportError(UINT nType = 0x30, UINT nMessageID = 0) const override;

    // The report text alone.
    std::string BuildReport() const;

    DWORD m_dwCode = 0;
    mutable std::string m_strReport;
    std::string m_strMessage;
    std::string m_strDetails;
    std::string m_strStack;
    std::string m_strTable;
    std::string m_strCell;
    bool m_bFatal = false;
};

// Throwers of the three raise forms.
[[noreturn]] void LCDBThrow(DWORD code, const char* method, const std::string& details);
[[noreturn]] void LCDBThrow(const LCDBTable* table, DWORD code, const char* method, const char* inner,
                            const std::string& message, const std::string& details);
// Codes 22 and 23: the table and the cell lines are attached.
[[noreturn]] void LCDBThrowCell(const LCDBCell& cell, DWORD code, const char* method);

// Turns an exception caught around a lower-level call into the engine's exception: a table exception
// with a non-zero code gets the method on its stack and goes on; any other is replaced by a new one
// of the given code carrying its message (at most 512 characters). Always throws.
[[noreturn]] void LCDBRethrow(CException* e, const LCDBTable* table, DWORD code, const char* method,
                              const char* inner, const std::string& details);

// Runs f; a table exception thrown inside gets the operation's name on its stack and goes on.
template <class F>
auto LCDBGuard(const char* operation, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (LCDBTableException* e) {
        LCDBTableException::AddToStack(e, operation);
        throw;
    }
}
