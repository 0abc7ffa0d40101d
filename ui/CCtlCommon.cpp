#include "ui/CCtlCommon.h"

void CtlReportException(std::exception_ptr e)
{
    try {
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
