// The dialog template of the Ombrex detector dialogs, kept as data: 710. Each dialog's constructor
// registers it; registering again replaces it.
#pragma once

void SCRegisterTemplate710();
