// Writes the sample installation's scheme file and background bitmap from the site laid out in
// SitePlan.cpp: one object for every segment of the sample's segment table, in its order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>

#include "foundation/LCFileTable.h"
#include "platform/Cp1251.h"
#include "platform/PlatformFile.h"
#include "tools/scheme_sample/Rle8Bitmap.h"
#include "tools/scheme_sample/SitePlan.h"
#include "ui/LCBitmap.h"
#include "workstation/scheme/PCScheme.h"

namespace {

// Takes CP1251 because segment names from the table go into the messages. Returns 1 so that main
// can report and leave in one statement.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "vesk_scheme_sample: %s\n", Cp1251ToUtf8(text).c_str());
    return 1;
}

// Compares the names byte for byte. The pointer leads into the static list behind SiteObjects, so
// it stays valid; null means that the plan has no such segment.
const SiteObject* FindSiteObject(const std::string& name)
{
    for (const SiteObject& o : SiteObjects())
        if (name == o.name)
            return &o;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which chooses the platform plugin as it is built;
    // the plan's text needs that application. A value already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::string sample = argc > 1 ? argv[1] : VESK_SAMPLE_DIR;
    // The segment table is only read and has to exist already; the scheme and the bitmap are the
    // outputs.
    const std::string segmentsPath = sample + "/Object/Data/Segments/Segments.table";
    const std::string schemePath = sample + "/Object/Schemes/Scheme.table";
    const std::string bitmapPath = sample + "/Object/Schemes/Scheme1.bmp";

    LCFileTable segmentTable;
    if (!segmentTable.Load(segmentsPath))
        return Fail("cannot read " + segmentsPath);
    PCSchemeSegmentNames segments;
    LCFileTableCells cells;
    for (DWORD r = 0; r < segmentTable.GetRecordCount(); ++r) {
        segmentTable.GetRecordCells(cells, r);
        // Stops before cell 0 is asked for. Skipping the record instead would shift the names
        // after it against the scheme's objects.
        if (cells.GetCount() == 0)
            return Fail("a segment record without a name");
        segments.m_Names.push_back(cells.GetCell(0)->GetText());
    }

    if (!QDir().mkpath(QString::fromLocal8Bit((sample + "/Object/Schemes").c_str())))
        return Fail("cannot make the folder of " + schemePath);
    // Whatever the old file held is replaced.
    PCScheme scheme(segments, schemePath);
    for (DWORD i = 0; i < scheme.GetObjectCount(); ++i) {
        // Object i and name i belong together by position alone, so the names have to stay in
        // table order.
        const SiteObject* site = FindSiteObject(segments.m_Names[i]);
        if (!site)
            return Fail("no place on the site plan for the segment \"" + segments.m_Names[i] + "\"");
        LCGDIObject* object = scheme.GetObject(i);
        while (object->m_pBlock->GetCount() > 0)
            scheme.DeleteLine(i, 0);
        object->m_nX = site->x;
        object->m_nY = site->y;
        object->m_pPen = scheme.GetGroupPen(0, site->group);
        // Each RECT holds the two ends of a line, not a box: from (left, top) to (right, bottom).
        for (const RECT& line : site->lines)
            scheme.AppendLine(i, line.left, line.top, line.right, line.bottom);
    }
    if (!scheme.SaveSchemeTable())
        return Fail(scheme.m_strResult);

    const QImage plan = DrawSitePlan();
    std::vector<unsigned char> bytes;
    std::string error;
    if (!EncodeRle8Bitmap(plan, bytes, error))
        return Fail("the site plan: " + error);
    if (!PlatformSaveFileAtomic(bitmapPath, bytes.data(), bytes.size()))
        return Fail("cannot write " + bitmapPath);
    // The program reads it back to the same pixels.
    LCBitmap check;
    // Compares every pixel, which checks the encoder and the loader together. The plan is
    // converted because QImage also treats images of different formats as unequal.
    if (!check.LoadFromFile(bitmapPath) || check.GetImage() != plan.convertToFormat(QImage::Format_RGB32))
        return Fail("the written bitmap does not read back as drawn");

    std::printf("%s: %u objects\n%s: %dx%d, %zu bytes\n", schemePath.c_str(), scheme.GetObjectCount(),
                bitmapPath.c_str(), plan.width(), plan.height(), bytes.size());
    return 0;
}
