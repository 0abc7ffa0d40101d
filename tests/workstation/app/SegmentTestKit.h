// A running workstation on the sample with a scheme on its view, the archive's rows read back from
// its database and the sample's segments looked up by name.
#pragma once

#include <sqlite3.h>

#include <QMdiArea>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPSegment.h"
#include "tests/workstation/app/AppTestKit.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/VESKSysView.h"
#include "workstation/scheme/PCScheme.h"

namespace apptest {

using ArchRow = std::pair<std::string, std::string>;  // segment, message

// Rows of the archive database in insertion order.
inline std::vector<ArchRow> ReadArchive(const std::string& root)
{
    std::vector<ArchRow> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((root + "/Object/Data/Arch/Arch.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT segment, message FROM Arch ORDER BY id;", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return out;
}

// The document of the frame's active view with its side panels; the view makes them when it is
// created, and where it has not, this does. Null without a document.
inline CVESKSysDoc* DocumentWithPanels(CMainFrame* frame)
{
    CVESKSysView* view = frame ? frame->GetActiveSysView() : nullptr;
    auto* doc = view ? dynamic_cast<CVESKSysDoc*>(view->GetDocument()) : nullptr;
    if (doc && !doc->m_AlarmMsgDlg.GetSafeHwnd() && !doc->CreateSidePanels(frame->GetMDIClient(), frame))
        return nullptr;
    return doc;
}

// The alarms the strip lists, oldest first.
inline std::vector<PCAlarmMsgData> StripAlarms(CVESKSysDoc* doc)
{
    std::vector<PCAlarmMsgData> out;
    if (PCAlarmListDlg* list = doc ? doc->m_AlarmMsgDlg.GetAlarmList() : nullptr)
        for (int i = 0; i < list->m_List.GetItemCount(); ++i)
            out.push_back(*list->m_List.GetRecord(i));
    return out;
}

// Empties the strip's list as if every message had been accepted.
inline void ClearStripAlarms(CVESKSysDoc* doc)
{
    PCAlarmListDlg* list = doc ? doc->m_AlarmMsgDlg.GetAlarmList() : nullptr;
    if (!list)
        return;
    list->m_List.SelectAllItems(true);
    list->m_nMode = PCALARM_MODE_STATE;  // accepted without the question
    if (list->AcceptSelected())
        doc->m_AlarmMsgDlg.UpdateSound();
}

class SegmentTest : public WorkstationTest {
protected:
    // Starts the workstation with every right unless a test says otherwise, and puts a scheme of
    // the segments on the active view.
    void Start()
    {
        ASSERT_TRUE(app.InitInstance());
        frame = app.Frame();
        frame->m_bAutoDelete = false;
        LCPTPIPSegments& segs = frame->GetBus().GetSegments();
        for (DWORD i = 0; i < segs.GetCount(); ++i)
            names.m_Names.push_back(segs.GetSegment(i)->GetName());
        scheme = std::make_unique<PCScheme>(names);
        // Segments the scheme file does not draw get the first pen of the input group.
        for (DWORD i = 0; i < scheme->GetObjectCount(); ++i)
            if (!scheme->GetObject(i)->m_pPen)
                scheme->GetObject(i)->m_pPen = scheme->GetGroupPen(0, PCSCHEME_GROUP_IN);
        view = frame->GetActiveSysView();
        ASSERT_NE(view, nullptr);
        view->m_pScheme = scheme.get();
        doc = DocumentWithPanels(frame);
        ASSERT_NE(doc, nullptr);
    }
    std::vector<PCAlarmMsgData> Alarms() { return StripAlarms(doc); }
    void ClearAlarms() { ClearStripAlarms(doc); }
    void Stop()
    {
        if (view)
            view->m_pScheme = nullptr;
        EXPECT_TRUE(CloseWorkstation(app));
        app.ExitInstance();
    }
    int Segment(const char* name) { return frame->GetBus().GetSegments().FindSegment(name); }
    LCPTPIPSegment* Seg(const char* name) { return frame->GetBus().GetSegments().GetSegment(static_cast<DWORD>(Segment(name))); }
    PCAlarmMsgData Record(const char* name)
    {
        PCAlarmMsgData rec;
        frame->FillSegmentMsgData(Segment(name), rec);
        return rec;
    }
    DWORD StateOf(const char* name) { return Seg(name)->GetChanel()->m_dwState; }
    // Waits until the archive holds at least n rows that match and returns every row.
    std::vector<ArchRow> Archived(size_t n, const std::function<bool(const ArchRow&)>& match)
    {
        std::vector<ArchRow> rows;
        PumpUntil([&] {
            frame->GetArchive()->Wake();
            rows = ReadArchive(inst.Root());
            size_t found = 0;
            for (const ArchRow& r : rows)
                found += match(r) ? 1 : 0;
            return found >= n;
        });
        return rows;
    }
    // The pen position of a segment's scheme object in its group.
    int PenPosition(const char* name)
    {
        int position = -1;
        scheme->FindPen(scheme->GetObject(static_cast<DWORD>(Segment(name)))->m_pPen, &position);
        return position;
    }

    TestApp app;
    CMainFrame* frame = nullptr;
    CVESKSysView* view = nullptr;
    CVESKSysDoc* doc = nullptr;
    PCSchemeSegmentNames names;
    std::unique_ptr<PCScheme> scheme;
};

}  // namespace apptest
