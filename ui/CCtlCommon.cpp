/*
 * Finds a control's style in its dialog's template and turns an exception caught at the border
 * with Qt into a message box.
 */
#include "ui/CCtlCommon.h"

#include "ui/CDialogEx.h"
#include "ui/DlgTemplate.h"

DWORD TemplateItemStyle(const CDialogEx* dialog, UINT id)
{
    const DlgTemplate* tpl = dialog ? FindDlgTemplate(dialog->m_nIDTemplate) : nullptr;
    if (!tpl)
        return 0;
    for (const DlgItem& item : tpl->items)
        if (item.id == id)
            return item.style;
    return 0;
}

void CtlReportException(std::exception_ptr e)
{
    try {
        // Rethrown so that the handlers can sort it by type; a CException is thrown by pointer and
        // must be deleted after its report.
        std::rethrow_exception(e);
    } catch (CException* ex) {
        ex->ReportError(MB_OK | MB_ICONERROR);
        ex->Delete();
    } catch (const std::exception& ex) {
        MessageBoxA(nullptr, ex.what(), nullptr, MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "Во время выполнения операции произошла неопознанная ошибка.", nullptr,
                    MB_OK | MB_ICONERROR);
    }
}
