// The pictures and sounds of the installation checked at start: the site plan and the logo (BMP),
// the alarm and reminder sounds (WAV). Each that will not show or play whole is named with the other
// configuration files, with what it costs.
#pragma once

#include <string>

class LCPTPIPLoadReport;

enum class WSMediaKind { Bitmap, Wave };

// Why the file will not show or play whole, empty when it will. A missing file is named only when
// `missingCost` is true (a sound; a picture may be left out of an installation).
std::string WSMediaFileProblem(const std::string& path, WSMediaKind kind, bool missingCost);

// Every picture and sound of the installation under the program's folder, into the report.
void WSCheckMediaFiles(const std::string& appFolder, LCPTPIPLoadReport& report);
