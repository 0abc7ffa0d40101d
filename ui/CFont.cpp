#include "ui/CFont.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>

#include <cstdlib>

#include "ui/QtText.h"

void InstallFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Liberation is metric-compatible with the Windows faces; DejaVu (always installed here) has
    // Cyrillic in every style.
    const QStringList serif{"Liberation Serif", "DejaVu Serif", "FreeSerif"};
    const QStringList sans{"Liberation Sans", "DejaVu Sans", "FreeSans"};
    QFont::insertSubstitutions("Times New Roman", serif);
    QFont::insertSubstitutions("Microsoft Sans Serif", sans);
    QFont::insertSubstitutions("MS Shell Dlg", sans);
    QFont::insertSubstitutions("MS Shell Dlg 2", sans);
    QFont::insertSubstitutions("MS Sans Serif", sans);
    QFont::insertSubstitutions("Arial", sans);
    QFont::insertSubstitutions("Tahoma", sans);
}

BOOL CFont::CreateFont(int height, int, int, int, int weight, BYTE italic, BYTE underline, BYTE strikeOut,
                       BYTE, BYTE, BYTE, BYTE, BYTE, const char* faceName)
{
    InstallFontSubstitutes();
    QFont font(QtFromCp1251(faceName ? faceName : ""));
    font.setPixelSize(height == 0 ? 13 : std::abs(height));
    // A positive height is the cell's (ascent plus descent), as Windows takes it: the largest
    // character size whose cell fits it.
    if (height > 0 && QGuiApplication::instance())
        while (font.pixelSize() > 1 && QFontMetrics(font).height() > height)
            font.setPixelSize(font.pixelSize() - 1);
    // Windows weights run 100..900 like the OpenType ones Qt 6 takes; 0 is the default weight.
    font.setWeight(static_cast<QFont::Weight>(weight <= 0 ? FW_NORMAL : weight > 900 ? 900 : weight));
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    m_font = font;
    m_nHeight = height;
    m_bCreated = true;
    return TRUE;
}

void CreateApplicationFont(CFont& font)
{
    font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, "Microsoft Sans Serif");
}
