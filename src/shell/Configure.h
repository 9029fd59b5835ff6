// The configuration mode.
#pragma once

struct SaverApp;

// Shows the configuration dialog (ui/ConfigDialog.h) modally, owned by the
// /c:N window (none when 0). The dialog edits a copy of Settings and saves it
// on OK; Cancel leaves Settings and the store as they were. Returns when the
// dialog closes.
void RunConfigure(SaverApp& app);
