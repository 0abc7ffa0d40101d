// Text at the boundary to Qt: the system's CP1251 strings become QStrings where they are shown, and
// what the user types comes back as CP1251.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/Cp1251.h"

inline QString QtFromCp1251(std::string_view cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }
inline std::string QtToCp1251(const QString& text) { return Utf8ToCp1251(text.toStdString()); }
