// Fonts by pixel height (in place of CreateFont): a face name, a height in pixels (negative: the
// character height, taken as the pixel size; positive: the cell height, ascent plus descent) and a
// weight. Faces of the installation's dialogs that a Linux machine lacks are substituted by faces
// with Cyrillic.
#pragma once

#include <QFont>

#include "platform/WinTypes.h"

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE PROOF_QUALITY = 2;

class CFont {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* faceName);
    bool IsCreated() const { return m_bCreated; }
    const QFont& GetQFont() const { return m_font; }
    int GetHeight() const { return m_nHeight; }

private:
    QFont m_font;
    int m_nHeight = 0;
    bool m_bCreated = false;
};

// Registers the substitutes of the Windows faces the system names ("Times New Roman", "Microsoft
// Sans Serif", "MS Shell Dlg", "Arial", "Tahoma"); done once, by the first font or dialog created.
void InstallFontSubstitutes();

// The application's font ("Microsoft Sans Serif", 14 pixels): the program gives it to the graphs,
// the legend and the panels' lists, and the tests that draw them take the same.
void CreateApplicationFont(CFont& font);
