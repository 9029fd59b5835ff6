// The preview window: a child window of the /p N host's window, showing the
// 155 x 115 preview picture at its top left on black. The preview mode's entry
// point, RunPreview, is the shell's (shell/PreviewMode.h).
#pragma once
#include "platform/WindowMessages.h"

namespace ui {

// Runs the preview in the host window named by its X11 number until the
// preview window is closed or destroyed (with its host, say) or a quit signal
// comes. A host that is 0 or names no window shows "Cannot creat window!" /
// "ERROR" and returns.
void RunPreviewWindow(unsigned long host);

// Window procedure of the class "QZQZPreview".
LResult PreviewWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

} // namespace ui
