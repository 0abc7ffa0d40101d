// The dialog templates of the Tesmorin detector and I/O module panels, kept as data: 709 (QX31),
// 712 (QX32) and 702 (QX42, QX71). Each dialog's constructor registers its template; registering
// again replaces it.
#pragma once

void SCRegisterTemplate702();
void SCRegisterTemplate709();
void SCRegisterTemplate712();
