/*
 * Preview mode hands the host's window number to the preview window.
 */
#include "shell/PreviewMode.h"

#include "shell/SaverApp.h"
#include "ui/Preview.h"

void RunPreview(SaverApp& app) {
  ui::RunPreviewWindow(static_cast<unsigned long>(app.parentWindow));
}
