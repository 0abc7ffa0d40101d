/*
 * Stamps LCAHWND as the handler class on an error record, then shows it.
 */
#include "ui/LCAHWND.h"

void LCAHWND::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCAHWND";
    rec.Show();
}
