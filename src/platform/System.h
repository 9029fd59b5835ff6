// Messages to the user and the desktop shell: our stand-in for MessageBoxA
// and ShellExecuteA("open").
#pragma once
#include <cstdint>

#include "platform/WindowMessages.h" // IDOK

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_ICONERROR = 0x10;

// Always writes "caption: text" as one line on stderr; also shows a modal
// box with an OK button when boxes are on and a display is there (not under
// the offscreen or dummy video drivers, nor with NIMBREL_NO_MESSAGE_BOX set).
// A quit signal (SIGTERM, SIGINT, SIGHUP) closes the box, and no box is shown
// once one has arrived: the run is ending. Returns IDOK.
int ShowMessageBox(uintptr_t owner, const char* text, const char* caption, uint32_t type);

// Boxes on (the default) or off for the whole process: off, a message is the
// line on stderr alone (a saver drawing into a host's window shows none).
void SetMessageBoxesEnabled(bool enabled);
bool MessageBoxesEnabled();

// Opens a web address in the user's browser (xdg-open, not waited for).
// False when it could not be started.
bool OpenWebAddress(const char* url);

// Test hook: when set, OpenWebAddress calls this instead and returns its answer.
void SetOpenWebAddressHook(bool (*hook)(const char* url));
