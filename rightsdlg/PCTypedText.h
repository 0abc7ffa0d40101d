// What an operator types into a login or password field, read as CP1251 without loss: a character
// the code page lacks makes the text unusable rather than a '?' that could match a stored value.
#pragma once

#include <string>

class CWndWidget;

// The strict CP1251 text of a line edit or of an editable combo box's edit; false (out empty) when
// the control has no such edit or the text does not convert.
bool PCGetTypedText(const CWndWidget& control, std::string& out);
// Overwrites the text before it is released (passwords).
void PCWipeText(std::string& text);
