// The analog graph feed of a dialog's analog read, run in the read's done handler while the
// command holds its lock: every complete record of the sample buffer goes into the graph
// (samples as values, a lost count as skipped samples) and the buffer is emptied. While the
// scheme view is panned or zoomed the graph repaints at once.
#pragma once

class LCStaticGraph;
class SCDeviceDlgHost;
class SCPTPIP_CmdRdAnalog;

void SCDevFeedAnalogGraph(SCPTPIP_CmdRdAnalog& command, LCStaticGraph& graph, SCDeviceDlgHost* host);
