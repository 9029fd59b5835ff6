// Windows and window classes: our stand-in for RegisterClassExA,
// CreateWindowExA, DestroyWindow, ShowWindow, CloseWindow, SetFocus,
// BringWindowToTop, GetClientRect, ClientToScreen, WM_SETICON and BitBlt,
// built on SDL2 (and on Xlib for the windows SDL cannot make: children of
// another program's window). This header also brings the message vocabulary,
// the message queue and the OpenGL context, the rest of the window layer.
//
// SDL events become queued messages: keys as WM_KEYDOWN/WM_KEYUP with
// virtual-key codes (Alt combinations and F10 as WM_SYSKEYDOWN/WM_SYSKEYUP),
// buttons as WM_LBUTTONDOWN/WM_RBUTTONDOWN/WM_MBUTTONDOWN (and the ...UP
// messages), motion as WM_MOUSEMOVE with client coordinates, the mouse leaving
// a window as WM_MOUSELEAVE, focus as WM_SETFOCUS/WM_KILLFOCUS, a new size as
// WM_SIZE, a close request as WM_CLOSE, and a window destroyed from outside
// as WM_DESTROY.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/GlContext.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"

// ---- Class and window styles ------------------------------------------------
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t CS_OWNDC = 0x0020; // our windows of such a class can hold an OpenGL context

constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000u;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWDEFAULT = 10;

// WM_CREATE's lParam points to one of these.
struct CreateParams {
  const char* className;
  const char* title;
  uint32_t style;
  uint32_t exStyle;
  int x, y, width, height;
  WindowHandle parent;
  void* userData;
};

// x and y of PlatformCreateWindow for a window centred on the primary display.
constexpr int WindowCentred = INT32_MIN;

// ---- Platform start and stop --------------------------------------------------

// Starts SDL's video and event subsystems (idempotent). False when no display
// can be opened, which it reports on stderr once: SDL's offscreen (or dummy)
// driver counts as a display only when SDL_VIDEODRIVER asks for it, never as
// the fallback for a missing DISPLAY. Windows cannot be created then.
bool PlatformInit();
// Destroys every window left and stops SDL (idempotent).
void PlatformShutdown();
// Name of the SDL video driver in use ("x11", "offscreen", ...), or "" before
// PlatformInit succeeded.
const char* PlatformVideoDriver();

// ---- Window classes and windows ---------------------------------------------

// RegisterClassExA: false when the name is taken or empty.
bool PlatformRegisterClass(const char* className, WindowProcedure procedure,
                           uint32_t classStyle = 0);
bool PlatformUnregisterClass(const char* className);

// CreateWindowExA. Sends WM_CREATE (lParam: CreateParams*) to the class's
// procedure before returning; a WM_CREATE result of -1 destroys the window and
// fails. Returns 0 on failure (unknown class, no video, a parent that is not
// one of our windows when WS_CHILD is given, the display refusing the window).
// A popup window at the origin of a display whose mode was switched by
// ChangeDisplayMode, sized like that mode, becomes a full-screen window in it.
// For a window that is not a child, parent is the owner: a captioned
// (WS_CAPTION) window is transient for it, and for no window when it is 0.
// A child of another program's window (PlatformAttachForeignWindow) is an X
// window of its own (class name and title as its X class and name): it gets
// WM_PAINT when exposed, WM_CLOSE when the window manager asks it to close and
// WM_DESTROY when destroyed from outside (with its parent, say), is painted
// with PlatformDrawPicture and holds no OpenGL context.
WindowHandle PlatformCreateWindow(uint32_t exStyle, const char* className, const char* title,
                                  uint32_t style, int x, int y, int width, int height,
                                  WindowHandle parent, void* userData = nullptr);
// DestroyWindow: sends WM_DESTROY, then the window is gone. Another program's
// window is only forgotten.
bool PlatformDestroyWindow(WindowHandle window);
bool PlatformIsWindow(WindowHandle window);
bool PlatformShowWindow(WindowHandle window, int command);
// CloseWindow: minimises the window (does not destroy it).
bool PlatformMinimizeWindow(WindowHandle window);
// SetFocus: raises the window and gives it the keyboard.
void PlatformSetFocus(WindowHandle window);
// BringWindowToTop: raises the window (the keyboard stays where it is).
void PlatformBringWindowToTop(WindowHandle window);
// GetClientRect's width and height.
bool PlatformGetClientSize(WindowHandle window, int* width, int* height);
// ClientToScreen.
bool PlatformClientToScreen(WindowHandle window, int* x, int* y);
// The procedure, class name, user data and SDL_Window* (as void*, nullptr for
// windows SDL does not know) of a window.
WindowProcedure PlatformWindowProcedure(WindowHandle window);
const char* PlatformWindowClass(WindowHandle window);
void* PlatformWindowUserData(WindowHandle window);
void* PlatformSdlWindow(WindowHandle window);
// Every window still existing, in creation order (up to max); returns the count.
int PlatformListWindows(WindowHandle* windows, int max);

// WM_PAINT bookkeeping: a window is invalid after it is shown or exposed, and
// the queue delivers WM_PAINT to it when nothing else waits; ValidateWindow
// (EndPaint) clears that.
void PlatformInvalidateWindow(WindowHandle window);
void PlatformValidateWindow(WindowHandle window);

// WM_SETICON: the window's icon from 24-bit RGB pixels, rows top first.
bool PlatformSetWindowIcon(WindowHandle window, const uint8_t* rgb, int width, int height);
// WM_GETICON: the icon last set on the window (its pixels and size); false
// when it has none.
bool PlatformGetWindowIcon(WindowHandle window, std::vector<uint8_t>* rgb, int* width, int* height);
// BitBlt of a 24-bit RGB picture (rows top first) to (x, y) of the client
// area at its own size. For the windows the X11 unit makes (children of
// another program's window); false for others, or when the display has no
// direct colour (the window then shows its black background).
bool PlatformDrawPicture(WindowHandle window, int x, int y, const uint8_t* rgb, int width,
                         int height);

// ---- Windows of other programs -------------------------------------------------

// A window of another program, named by its X11 window number (the /p N and
// /c:N hosts): a handle that can be the parent of a WS_CHILD window or the
// owner of a captioned one, and answers PlatformIsWindow, PlatformGetClientSize
// and PlatformClientToScreen. It has no procedure. 0 when the number names no
// window or no X display can be opened.
WindowHandle PlatformAttachForeignWindow(unsigned long nativeWindow);

// A window of another program that we draw into, named by its X11 window
// number: a screensaver daemon's window or the root window. It gets the
// class's procedure (WM_CREATE first, lParam: CreateParams* with the window's
// size) and, when the class has CS_OWNDC, can hold an OpenGL context made in
// the window's own visual. It is never moved, mapped, raised or given the
// keyboard, and sends no input: the host keeps it. It gets WM_SIZE when the
// host resizes it and WM_DESTROY when it is destroyed (one line on stderr);
// PlatformDestroyWindow and the platform's stop only forget it. 0 when the
// number names no window or no X display can be opened.
WindowHandle PlatformCreateHostWindow(const char* className, unsigned long nativeWindow);
// The X11 root window's number (0 without an X display).
unsigned long PlatformRootWindow();
