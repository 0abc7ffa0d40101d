/*
 * Drains the command's buffered records into the graph through a cursor.
 */
#include "devicedlg/SCDevAnalogFeed.h"

#include "bus/core/SCPTPIP_CmdRdAnalog.h"
#include "devicedlg/SCDeviceDlgHost.h"
#include "ui/LCStaticGraph.h"

void SCDevFeedAnalogGraph(SCPTPIP_CmdRdAnalog& command, LCStaticGraph& graph, SCDeviceDlgHost* host)
{
    SCPTPIP_CmdRdAnalog::Cursor cursor;
    while (command.ReadNextRecord(cursor)) {
        // An empty record is skipped without ending the walk.
        if (cursor.value == 0)
            continue;
        if (cursor.pointer)
            graph.AddValues(cursor.pointer, cursor.value);
        else
            graph.AddSkipped(cursor.value);
    }
    // Emptied after the loop, since records not yet walked would otherwise be lost.
    command.SetFill(0);
    if (host && host->IsSchemeViewPanningOrZooming() && graph.GetSafeHwnd())
        graph.UpdateWindow();
}
