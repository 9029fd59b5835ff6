// Shows a dialog of the dialog layer in a real window: a captioned window of
// the platform's window layer with an OpenGL context, every control drawn
// with Dear ImGui at its template place (dialog units converted as the dialog
// font does at 96 DPI). The window's messages (mouse, keys, close) become the
// model's user actions, and so the dialog procedure's messages.
#pragma once
#include <cstdint>

#include "ui/Dialog.h"

namespace ui {

// Sends WM_INITDIALOG, shows the dialog in a window of its own and runs it
// until its procedure ends it; returns the result. The window is owned by
// (transient for) hostOwner, another program's window named by its X11
// number, when that is not 0 and names a window, and by the owner dialog's
// window when the dialog has an owner (which takes no input meanwhile). Enter
// is the default button, Escape and closing the window are Cancel, and a quit
// signal cancels every open dialog. Without a display it reports that on
// stderr and returns IDCANCEL.
intptr_t RunModalDialog(Dialog& dialog, unsigned long hostOwner);

// Tests replace the window with their own runner; nullptr restores it.
using ModalDialogRunner = intptr_t (*)(Dialog& dialog, unsigned long hostOwner);
void SetModalDialogRunner(ModalDialogRunner runner);

} // namespace ui
