// The preview mode (/p N): the preview window inside the host's window N.
#pragma once

struct SaverApp;

// Runs the preview until its window is closed or destroyed, or a quit signal
// comes. A window number that is 0 or names no window shows
// "Cannot creat window!" / "ERROR" and returns.
void RunPreview(SaverApp& app);
