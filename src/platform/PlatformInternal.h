// Seams between the platform units (not for use outside src/platform/): the
// records that hold the window layer's state, one per concern, and the calls
// one unit makes on another. Each record has one instance, defined in the unit
// named beside it; tests reset the platform through its public calls.
#pragma once
#include <csignal>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"

#include <SDL2/SDL_video.h>

struct SDL_Window;

// ---- Windows and classes (Window.cpp) -----------------------------------------

struct ClassRecord {
  WindowProcedure procedure = nullptr;
  uint32_t style = 0;
};

// How a window came to be.
enum class WindowKind {
  Sdl,      // an SDL window (with an X window under it on X11)
  X11Child, // an X window the X11 unit made inside another program's window
  Foreign,  // another program's window, attached by its number
  Host,     // another program's window that we draw into with OpenGL (GLX)
};

struct WindowRecord {
  WindowHandle handle = 0;
  WindowKind kind = WindowKind::Sdl;
  SDL_Window* sdl = nullptr;
  std::string className;
  WindowProcedure procedure = nullptr;
  uint32_t classStyle = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  WindowHandle parent = 0;
  void* userData = nullptr;
  bool invalid = false;
  bool visible = false;
  bool switchedMode = false; // full screen in a mode set by ChangeDisplayMode
  PixelFormat pixelFormat;
  bool hasPixelFormat = false;
  unsigned long x11Window = 0; // its X window, when there is one
  bool lost = false;           // destroyed from outside
  bool singleBuffered = false; // a host window whose visual has one buffer
  // A host window's size as the X server last reported it (at attaching, then
  // its ConfigureNotify events), so that asking for it costs no round trip.
  int hostWidth = 0, hostHeight = 0;
  // The icon last set (PlatformSetWindowIcon): 24-bit RGB, rows top first.
  std::vector<uint8_t> iconRgb;
  int iconWidth = 0, iconHeight = 0;
};

struct WindowSystemRecord {
  bool videoReady = false; // SDL's video is up
  bool videoTried = false; // PlatformInit ran (and said so when it failed)
  std::map<std::string, ClassRecord> classes;
  std::map<WindowHandle, std::unique_ptr<WindowRecord>> windows;
  WindowHandle nextHandle = 0x1000;
};
extern WindowSystemRecord WindowSystem;

WindowRecord* FindWindowRecord(WindowHandle window);
WindowRecord* FindWindowBySdlId(uint32_t sdlId);
// The SDL window behind one of our windows (nullptr if none).
SDL_Window* InternalSdlWindow(uintptr_t window);
// The first of our windows still existing that has an SDL window (0 if none).
uintptr_t InternalFirstWindow();
// Called by ChangeDisplayMode(nullptr): windows that switched the display
// mode leave full screen so the desktop mode comes back.
void InternalRestoreWindowsDisplayMode();

// ---- Displays (Display.cpp) ------------------------------------------------------

// The SDL mode of `display` for the switch ChangeDisplayMode made: the listed
// mode it chose, in its depth and refresh rate, else the closest of its size.
// False when no switch is in force (or the displays are the tests' fakes).
bool InternalSwitchedSdlMode(int display, SDL_DisplayMode* mode);

// ---- The message queue and the quit signals (MessageQueue.cpp) ----------------

struct MessageQueueRecord {
  std::deque<PlatformMessage> posted;
  bool quitPending = false;
  int quitCode = 0;
  uint8_t keyHeld[256] = {}; // GetKeyState, as of the last key message taken
};
extern MessageQueueRecord MessageQueue;

// What the signal handler touches is this record's `received` alone.
struct QuitSignalRecord {
  volatile sig_atomic_t received = 0;
  bool posted = false; // the quit message it asks for was posted
  bool installed = false;
};
extern QuitSignalRecord QuitSignal;

// Appends a message for the window (no checks).
void QueueMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Drops the waiting messages of a window that is gone.
void DropWindowMessages(WindowHandle window);

// ---- Input translation (InputTranslation.cpp) ----------------------------------

// Turns every waiting SDL event into queued messages.
void TranslateSdlEvents();
// Forgets held modifiers and buttons (the platform stops).
void ResetInputTranslation();

// ---- OpenGL (GlContext.cpp) -------------------------------------------------------

// The format every OpenGL-capable window is created with: 32-bit colour,
// 24-bit depth, 8-bit stencil, double buffered.
PixelFormat DefaultPixelFormat();
// Asks SDL for that format in the windows and contexts made next.
void SetGlAttributes(const PixelFormat& format);
// Deletes the contexts made for the window (it is being destroyed).
void DeleteWindowGlContexts(WindowRecord& window);
// Deletes every context (the platform stops).
void DeleteAllGlContexts();

// ---- The X11 unit (X11.cpp): everything that speaks Xlib -------------------------

// Notes the X window under an SDL window, so an X error about it reads as the
// window destroyed from outside; installs the process's X error policy.
void X11WatchSdlWindow(WindowRecord& window);
// A captioned window's owner: transient for owner's X window, or for none.
void X11SetOwner(WindowRecord& window, const WindowRecord* owner);
// Fills the record for another program's window; false when it names none.
bool X11AttachForeign(WindowRecord& window, unsigned long nativeWindow);
// Makes the X window of a WS_CHILD record inside parent (foreign or X11Child).
bool X11CreateChild(WindowRecord& window, const WindowRecord& parent, int x, int y, int width,
                    int height, const char* title);
void X11ShowWindow(WindowRecord& window, bool show);
void X11DestroyWindow(WindowRecord& window);
bool X11GetClientSize(const WindowRecord& window, int* width, int* height);
bool X11ClientToScreen(const WindowRecord& window, int* x, int* y);
bool X11DrawPicture(const WindowRecord& window, int x, int y, const uint8_t* rgb, int width,
                    int height);
// Fills the record for a host window (WindowKind::Host) and watches its size
// and its end (StructureNotify on our own connection); false when the number
// names no window.
bool X11AttachHost(WindowRecord& window, unsigned long nativeWindow);
// The root window of the default screen (0 without an X display).
unsigned long X11RootWindow();
// An OpenGL context for a host window, in the window's own visual (made
// current); nullptr, said on stderr, when the visual cannot hold OpenGL.
void* X11CreateGlContext(WindowRecord& window);
// Makes the context current on the window (both nullptr: none current).
bool X11MakeGlCurrent(const WindowRecord* window, void* context);
void X11DeleteGlContext(void* context);
void X11SwapBuffers(const WindowRecord& window);
// The GL loader's entry point of that name.
void* X11GetProcAddress(const char* name);
// Turns the waiting X events of the windows the X11 unit made, and of the
// host windows, into messages: a host window's new size as WM_SIZE, its end
// as WM_DESTROY.
void X11TranslateEvents();
// Waits up to the time for those events; false (at once) when it has no
// window to wait for.
bool X11WaitForEvents(int milliseconds);
// Closes the X11 unit's own display connection.
void X11Shutdown();
// A modal message box on an X display of its own that a quit signal closes
// too: 1 when shown (and closed), 0 when none could be shown.
int X11ShowMessageBox(const char* caption, const char* text, bool error);

// ---- Displays (Display.cpp) -------------------------------------------------------

// Where the primary display's origin lies in SDL's global coordinates.
void InternalDesktopOrigin(int* x, int* y);
// Whether the fake display list is in use.
bool InternalFakeDisplays();
