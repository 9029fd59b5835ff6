// The thread's message queue: our stand-in for SendMessageA, PostMessageA,
// PostQuitMessage, PeekMessageA, GetMessageA, TranslateMessage,
// DispatchMessageA, DefWindowProcA, GetKeyState, GetTickCount and Sleep.
//
// Input from the display (SDL events, and the X events of the windows the X11
// unit makes itself) becomes queued messages when the queue is looked at; see
// Window.h for which. SIGTERM, SIGINT and SIGHUP post a quit message
// (InstallQuitSignalHandlers).
#pragma once
#include "platform/WindowMessages.h"

// SendMessageA: calls the window's procedure at once and returns its result
// (0 for an unknown window).
LResult PlatformSendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// PostMessageA: appends to the queue; false for an unknown window (window 0
// is a thread message and always accepted).
bool PlatformPostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// PostQuitMessage: the queue answers WM_QUIT (wParam = code) once everything
// posted before it has been taken.
void PlatformPostQuitMessage(int exitCode);
// PeekMessageA with PM_REMOVE (remove = true) or PM_NOREMOVE, for any window
// of the thread: first turns waiting display events into messages. False when
// nothing waits. WM_PAINT comes for a visible window that needs painting when
// nothing else waits, and keeps coming until the window is validated.
bool PlatformPeekMessage(PlatformMessage* message, bool remove = true);
// GetMessageA: waits for a message; false when it is WM_QUIT.
bool PlatformGetMessage(PlatformMessage* message);
// TranslateMessage: WM_KEYDOWN/WM_SYSKEYDOWN of a character key post a
// WM_CHAR/WM_SYSCHAR; returns whether it did.
bool PlatformTranslateMessage(const PlatformMessage& message);
// DispatchMessageA: calls the procedure of message.window (nothing for 0).
LResult PlatformDispatchMessage(const PlatformMessage& message);
// DefWindowProcA: WM_CLOSE destroys the window; WM_PAINT validates it;
// WM_SYSKEYDOWN of Alt+F4 sends WM_SYSCOMMAND SC_CLOSE and F10/Alt send
// SC_KEYMENU; WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE; everything else returns 0.
LResult PlatformDefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Drops every waiting message and the quit request (tests).
void PlatformClearMessageQueue();
// Number of posted messages waiting (not counting the quit request).
int PlatformPendingMessages();

// GetKeyState(vk) < 0: whether the key was down as of the last key message
// taken from the queue (not as of now: a window procedure sees the keyboard as
// it was when its message was made).
bool PlatformKeyHeld(unsigned virtualKey);

// GetTickCount: milliseconds since the platform started.
uint32_t PlatformTickCount();
// Sleep: lets milliseconds pass without looking at the queue.
void PlatformSleep(uint32_t milliseconds);

// SIGTERM, SIGINT and SIGHUP post a quit message (code 0) at the next look at
// the queue, so the normal shutdown runs; a modal loop of the platform (a
// message box) ends when one arrives. Idempotent.
void InstallQuitSignalHandlers();
// Whether such a signal has arrived since the handlers were installed.
bool QuitSignalReceived();
// Whether a quit request waits in the queue (PostQuitMessage, or a quit
// signal, which this turns into one), without taking it. For code that runs
// long without looking at the queue, such as loading.
bool PlatformQuitPending();
