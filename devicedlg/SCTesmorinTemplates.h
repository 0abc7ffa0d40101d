// The dialog templates of the Tesmorin module dialogs, kept as data: 701 (QX51, QX23) and 703
// (QX21, QX22). Each dialog's constructor registers its template; registering again replaces it.
#pragma once

void SCRegisterTemplate701();
void SCRegisterTemplate703();
