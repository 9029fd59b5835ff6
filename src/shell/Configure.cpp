/*
 * Hands the /c:N parent window to the dialog and waits.
 */
#include "shell/Configure.h"

#include "shell/SaverApp.h"
#include "ui/ConfigDialog.h"

void RunConfigure(SaverApp& app) {
  ui::RunConfigureDialog(static_cast<unsigned long>(app.parentWindow));
}
