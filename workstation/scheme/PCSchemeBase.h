// The scheme model: one drawing object per segment of the installation (object i belongs to segment
// i), each a block of straight lines drawn with a pen of a pen group, over the site's background;
// the colour legend of the segment states; and the loading and saving of the scheme file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/LCCollectCSE.h"
#include "platform/Guid.h"
#include "platform/WinTypes.h"
#include "ui/LCGDILayer.h"
#include "ui/LCGDIObject.h"
#include "ui/LCGDIPen.h"
#include "ui/LCGDIVector.h"
#include "workstation/scheme/LCPenGroup.h"
#include "workstation/scheme/PCOwnedPtrs.h"
#include "workstation/scheme/PCSchemeSegmentList.h"

class LCBitmap;
class LCGDIDC;
class LCDBTable;

// String-table entry of the scheme file's path, relative to the program's folder.
constexpr UINT IDS_SCHEME_FILE = 60007;

// The legend: eight state rows under a title.
constexpr DWORD PCSCHEME_STATE_COUNT = 8;
constexpr LONG PCSCHEME_LEGEND_ROW = 15;         // row spacing
constexpr LONG PCSCHEME_LEGEND_LINE_LENGTH = 30;
constexpr LONG PCSCHEME_LEGEND_LINES_X = 8;       // the line layer's offset
constexpr LONG PCSCHEME_LEGEND_LINES_Y = 26;
constexpr LONG PCSCHEME_LEGEND_TEXT_X = 47;
constexpr LONG PCSCHEME_LEGEND_TITLE_Y = 11;
constexpr BYTE PCSCHEME_SEGMENT_OPACITY = 168;

class PCSchemeBase {
public:
    // The segment list must outlive the model; an empty path means the installation's scheme file
    // (SchemeFilePath). No file is read here: the derived model loads it once its pens exist.
    explicit PCSchemeBase(const PCSchemeSegmentList& segments, const std::string& filePath = std::string());
    virtual ~PCSchemeBase();
    PCSchemeBase(const PCSchemeBase&) = delete;
    PCSchemeBase& operator=(const PCSchemeBase&) = delete;

    // Paints the segment layer onto the target (the context's bitmap) so that picture point (x, y)
    // lands at (x - scrollX, y - scrollY); the callbacks may restyle each object and draw after it.
    virtual void Draw(LCGDIDC& dc, LCBitmap* target, int scrollX, int scrollY, const LCGDIPaintCallbacks* callbacks);

    // The first group, in group order, that holds the pen (compared by identity) and the pen's
    // position in it; -1 and position -1 when none does.
    int FindPen(const LCGDIPen* pen, int* position) const;
    // The pen at a position of the group that holds the pen; a pen of no group or a position beyond
    // the group throws LCBoundException.
    LCGDIPen* GetPenOfSameGroup(const LCGDIPen* pen, int position) const;
    // A group index or position out of range throws LCBoundException.
    LCGDIPen* GetGroupPen(int position, int group) const;
    LCPenGroup* GetPenGroup(DWORD group) const { return static_cast<LCPenGroup*>(m_PenGroups.GetAt(group)); }

    // Lines of an object: a bad object index, line index or position throws LCBoundException. A new
    // line goes last in the lines list, wherever it goes in its object's block.
    void InsertLine(DWORD object, DWORD position, LONG x1, LONG y1, LONG x2, LONG y2);
    void AppendLine(DWORD object, LONG x1, LONG y1, LONG x2, LONG y2);
    void DeleteLine(DWORD object, DWORD line);

    DWORD GetObjectCount() const { return m_SegmentLayer.GetCount(); }
    LCGDIObject* GetObject(DWORD index) const { return m_SegmentLayer.GetObject(index); }

    // Creates one object per segment and fills each from its record of the scheme file (matched by
    // exact name); true when the file was loaded. A record's pen group beyond the groups reads as
    // group 0.
    bool LoadSchemeTable();
    // Writes one record per object to the scheme file; true when it was saved.
    bool SaveSchemeTable();
    // Load and save of a table at a path, setting the error flag and the result text.
    bool LoadFromFile(LCDBTable& table, const std::string& path);
    bool SaveToFile(LCDBTable& table, const std::string& path);

    // The records of the scheme file at the path whose name is no segment's of the list: each
    // record's number (from 1) and name. None when the file does not load (the view tells that).
    static std::vector<std::pair<DWORD, std::string>> RecordsWithoutSegment(const PCSchemeSegmentList& segments,
                                                                            const std::string& path);

    const std::string& GetFilePath() const { return m_strFilePath; }
    // The program's folder joined with the string-table path of the scheme file, normalised.
    static std::string SchemeFilePath();
    // The legend's title (0) and its state captions (1 to 8).
    static const char* LegendText(DWORD index);

    // Result texts of the file operations.
    static constexpr const char* kLoaded = "Файл векторного изображения объекта загружен.";
    static constexpr const char* kLoadError = "Ошибка при загрузке файла векторного изображения объекта.";
    static constexpr const char* kWrongFormat =
        "Файл векторного изображения объекта имеет неправильный формат или повреждён.";
    static constexpr const char* kSaved = "Файл векторного изображения объекта сохранён.";
    static constexpr const char* kSaveError = "Ошибка при сохранении файла векторного изображения объекта.";

    // The compressor of the next save: the SHC compressor's identity, or after a load the known
    // compressor the file was stored with.
    GUID m_CompressorID;
    bool m_bError = false;
    std::string m_strResult;
    PCOwnedPtrs<LCGDIObject> m_Objects;
    PCOwnedPtrs<LCGDIBlock> m_Blocks;
    PCOwnedPtrs<LCGDILine> m_Lines;
    LCGDILayer m_SegmentLayer;
    LCGDIFrame m_SchemeFrame;
    LCGDIBrush m_NullBrush{BS_NULL, 0, 0};
    LCAPtr m_PenGroups;

    LCGDILine m_LegendLines[PCSCHEME_STATE_COUNT];
    LCGDIBlock m_LegendLineBlocks[PCSCHEME_STATE_COUNT];
    LCGDIObject m_LegendLineObjects[PCSCHEME_STATE_COUNT];
    LCGDIFrame m_LegendFrame;
    LCGDILayer m_LegendTextLayer;
    LCGDILayer m_LegendLineLayer;
    LCGDIPen m_StatePens[PCSCHEME_STATE_COUNT];
    // Text 0 is the title, text i + 1 the caption of state i.
    LCGDIText m_LegendTexts[PCSCHEME_STATE_COUNT + 1];
    LCGDIBlock m_LegendTextBlocks[PCSCHEME_STATE_COUNT + 1];
    LCGDIObject m_LegendTextObjects[PCSCHEME_STATE_COUNT + 1];

private:
    void BuildLegend();
    // Sets the error flag (when not ok) and the result text; returns ok.
    bool SetFileResult(bool ok, const std::string& text);
    // A new empty object with its own block, appended to the layer.
    LCGDIObject* AddSegmentObject();

    const PCSchemeSegmentList& m_Segments;
    std::string m_strFilePath;
};
