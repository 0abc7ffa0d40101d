// The dialog templates of the detector dialogs, kept as data on the common rows of template 710:
// 704 (Zebin-MI), 705 (Tolvek-40), 706 and 707 (Sirvel and Kadmor, 200 and 600 models). Each dialog's
// constructor registers its template; registering again replaces it.
#pragma once

void SCRegisterTemplate704();
void SCRegisterTemplate705();
// 706 and 707.
void SCRegisterSirvelTemplates();
