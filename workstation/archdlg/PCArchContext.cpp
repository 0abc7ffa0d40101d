/*
 * Keeps one context for the whole process and answers rights questions from it, preferring the
 * application's callbacks and falling back to the rights object.
 */
#include "workstation/archdlg/PCArchContext.h"

#include "rights/SCRAS.h"
#include "workstation/archdlg/PCFilterDlg.h"

PCArchContext& PCGetArchContext()
{
    static PCArchContext context;
    return context;
}

void PCArchReleaseArchive()
{
    if (PCFilterDlg* filter = PCGetFilterDlg())
        filter->StopQuery();
    PCGetArchContext().pArch = nullptr;
}

bool PCArchHasRight(int right)
{
    const PCArchContext& c = PCGetArchContext();
    if (c.hasRight)
        return c.hasRight(right);
    SCRAS* ras = c.pRights;
    return ras && ras->HasRight(static_cast<ULONGLONG>(right));
}

bool PCArchCheckRight(int right)
{
    const PCArchContext& c = PCGetArchContext();
    if (c.checkRight)
        return c.checkRight(right);
    // Without the callback the question goes to the silent check, so a refusal shows no dialog.
    return PCArchHasRight(right);
}
