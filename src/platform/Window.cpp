// Windows and window classes on SDL2, and the platform's start and stop. The
// X windows SDL cannot make (children of another program's window) and
// everything else that speaks Xlib are the X11 unit's (X11.cpp).
#include "platform/Window.h"
#include "platform/Display.h"
#include "platform/PlatformInternal.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Shared with the other platform units: the window records keyed by handle, the registered
// classes, the handle counter and the video start flags.
WindowSystemRecord WindowSystem;

namespace {

// Tries at opening a named display, and the pause between them.
constexpr int DisplayTries = 5;
// With five tries this gives at most four pauses, so about 400 ms before a named display is given
// up.
constexpr uint32_t DisplayRetryMilliseconds = 100;

// Drivers that draw nowhere a user can see: taken only when asked for.
bool HeadlessDriver(const char* driver) {
  return driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

// A reason is SDL's error when SDL_Init failed; null means SDL started but only on a headless
// driver, so the message points at DISPLAY instead.
void ReportNoDisplay(const char* reason) {
  const char* display = getenv("DISPLAY");
  if (reason)
    fprintf(stderr, "nimbrel: no display can be opened: %s\n", reason);
  else if (display && *display)
    fprintf(stderr, "nimbrel: no display can be opened (DISPLAY=%s)\n", display);
  else
    fprintf(stderr, "nimbrel: no display can be opened (DISPLAY is not set; "
                    "SDL_VIDEODRIVER=offscreen draws without one)\n");
}

// SDL window flags and place of a new top-level or child window; sx, sy come
// in our coordinates and leave in SDL's.
uint32_t SdlWindowFlags(WindowRecord& rec, const WindowRecord* parent, int& sx, int& sy, int width,
                        int height) {
  // Every window starts hidden; PlatformCreateWindow shows it afterwards when WS_VISIBLE is set,
  // after WM_CREATE has run.
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (rec.classStyle & CS_OWNDC) {
    flags |= SDL_WINDOW_OPENGL;
    rec.pixelFormat = DefaultPixelFormat();
    // SDL reads the GL attributes when the window is created, so they must be set before
    // SDL_CreateWindow.
    SetGlAttributes(rec.pixelFormat);
  }
  int ox = 0, oy = 0;
  InternalDesktopOrigin(&ox, &oy);
  int x = sx, y = sy;
  // Shifts from our coordinates by the desktop origin: with the origin at (-1920, 0), x = 10
  // becomes -1910. WindowCentred maps to SDL's centred position instead.
  sx = x == WindowCentred ? SDL_WINDOWPOS_CENTERED : x + ox;
  sy = y == WindowCentred ? SDL_WINDOWPOS_CENTERED : y + oy;
  bool realDisplays = !InternalFakeDisplays();
  if (rec.style & WS_CHILD) {
    // A child of one of our SDL windows: a borderless window over it.
    int px = 0, py = 0;
    if (parent && parent->sdl)
      SDL_GetWindowPosition(parent->sdl, &px, &py);
    // A child ignores the shifted values above: its place is the parent's SDL position plus x, y.
    sx = px + x;
    sy = py + y;
    return flags | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  }
  if (rec.style & WS_POPUP) {
    flags |= SDL_WINDOW_BORDERLESS;
    if (rec.exStyle & WS_EX_TOPMOST)
      flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    DisplayMode switched;
    // A popup at (0, 0) sized exactly to the switched mode goes full screen. If the desktop mode
    // already has that size, no mode change is needed; otherwise switchedMode marks the window for
    // a real mode set and for restoring it later.
    if (realDisplays && DisplayModeSwitched(&switched) && x == 0 && y == 0 &&
        width == static_cast<int>(switched.width) && height == static_cast<int>(switched.height)) {
      SDL_DisplayMode desktop{};
      if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width &&
          desktop.h == height) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      } else {
        flags |= SDL_WINDOW_FULLSCREEN;
        rec.switchedMode = true;
      }
    } else if (realDisplays) {
      // A popup covering a whole display becomes a full-screen window on it.
      int n = SDL_GetNumVideoDisplays();
      for (int i = 0; i < n; ++i) {
        SDL_Rect b;
        // sx, sy are already in SDL coordinates here, so they compare directly with the display
        // bounds; for example, a 1920x1080 display at (1920, 0) matches a popup of that size
        // placed there.
        if (SDL_GetDisplayBounds(i, &b) == 0 && b.x == sx && b.y == sy && b.w == width &&
            b.h == height) {
          flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
          break;
        }
      }
    }
    return flags;
  }
  if (rec.style & WS_CAPTION)
    return flags; // a normal framed window
  return flags | SDL_WINDOW_BORDERLESS;
}

// Makes the SDL window of a new record; false when SDL refuses.
bool CreateSdlWindow(WindowRecord& rec, const WindowRecord* parent, const char* title, int x, int y,
                     int width, int height) {
  int sx = x, sy = y;
  uint32_t flags = SdlWindowFlags(rec, parent, sx, sy, width, height);
  rec.sdl = SDL_CreateWindow(title ? title : "", sx, sy, width, height, flags);
  if (!rec.sdl) {
    fprintf(stderr, "nimbrel: cannot create window: %s\n", SDL_GetError());
    return false;
  }
  // SDL_WINDOW_FULLSCREEN alone picks a mode by size only; the stored switched mode also gives the
  // depth.
  if (rec.switchedMode) {
    // The switched mode in its depth, not only its size.
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(rec.sdl);
    if (InternalSwitchedSdlMode(display < 0 ? 0 : display, &mode))
      SDL_SetWindowDisplayMode(rec.sdl, &mode);
  }
  X11WatchSdlWindow(rec);
  // Only framed top-level windows get an owner; children and borderless windows are skipped.
  if ((rec.style & WS_CAPTION) && !(rec.style & WS_CHILD))
    X11SetOwner(rec, parent);
  return true;
}

// The windows the display knows nothing about: another program's, and ours
// that were destroyed from outside.
bool Gone(const WindowRecord& w) { return w.lost || w.kind == WindowKind::Foreign; }

} // namespace

// ---- Lookups shared by the platform units -------------------------------------------

WindowRecord* FindWindowRecord(WindowHandle h) {
  auto it = WindowSystem.windows.find(h);
  return it == WindowSystem.windows.end() ? nullptr : it->second.get();
}

// Linear scan; records without an SDL window (foreign, host, X11 children) never match.
WindowRecord* FindWindowBySdlId(uint32_t id) {
  for (auto& [h, w] : WindowSystem.windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == id)
      return w.get();
  return nullptr;
}

SDL_Window* InternalSdlWindow(uintptr_t window) {
  WindowRecord* w = FindWindowRecord(window);
  return w ? w->sdl : nullptr;
}

// The first record in the map's iteration order that has an SDL window; 0 when none has one.
uintptr_t InternalFirstWindow() {
  for (auto& [h, w] : WindowSystem.windows)
    if (w->sdl)
      return h;
  return 0;
}

void InternalRestoreWindowsDisplayMode() {
  for (auto& [h, w] : WindowSystem.windows) {
    // Moving a switched-mode window to desktop full screen gives the display back its desktop
    // mode; lost windows are not touched.
    if (w->switchedMode && w->sdl && !w->lost) {
      SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
      w->switchedMode = false;
    }
  }
}

// ---- Start and stop ---------------------------------------------------------------

bool PlatformInit() {
  if (WindowSystem.videoReady)
    return true;
  // After a failed start, later calls fail at once without retrying until PlatformShutdown clears
  // videoTried.
  if (WindowSystem.videoTried)
    return false;
  WindowSystem.videoTried = true;
  // Keeps SDL from installing its own SIGINT and SIGTERM handlers, so quit signals stay with the
  // process.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Otherwise a full-screen window would minimize whenever focus moved to another window.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // With no display SDL falls back to a driver that draws nowhere: a saver
  // would run unseen and a dialog wait for ever. Only a request gets one.
  const char* wanted = getenv("SDL_VIDEODRIVER");
  bool headlessAsked = wanted && *wanted;
  // A busy X server refuses connections for a moment (EAGAIN): a display
  // that is named gets a few tries.
  const char* display = getenv("DISPLAY");
  // Five tries when DISPLAY names a display, one try otherwise.
  int tries = display && *display ? DisplayTries : 1;
  for (int attempt = 1;; ++attempt) {
    bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // Accepted when a driver was asked for, or when SDL's own choice draws somewhere visible: with
    // DISPLAY unset and SDL falling back to offscreen, the start is rejected and undone.
    if (started && (headlessAsked || !HeadlessDriver(SDL_GetCurrentVideoDriver()))) {
      WindowSystem.videoReady = true;
      return true;
    }
    // Read before SDL_Quit, which could replace the error text; it stays empty when SDL started
    // but on a headless driver.
    std::string reason = started ? "" : SDL_GetError();
    SDL_Quit();
    if (attempt >= tries) {
      ReportNoDisplay(reason.empty() ? nullptr : reason.c_str());
      return false;
    }
    SDL_Delay(DisplayRetryMilliseconds);
  }
}

void PlatformShutdown() {
  // GL contexts go before the windows they draw into.
  DeleteAllGlContexts();
  // SDL waits for the X server to confirm that a window it hides is unmapped,
  // which never comes for a window destroyed from outside: such windows are
  // left alone, and so is SDL's own teardown, which would hide them too (the
  // process ends right after).
  bool anyLost = false;
  for (auto& [h, w] : WindowSystem.windows) {
    anyLost = anyLost || (w->lost && w->sdl);
    if (w->sdl && !w->lost)
      SDL_DestroyWindow(w->sdl);
    else if (w->kind == WindowKind::X11Child && !w->lost)
      X11DestroyWindow(*w);
  }
  // Records are dropped even for lost windows left undestroyed; the handle counter is not reset.
  WindowSystem.windows.clear();
  WindowSystem.classes.clear();
  MessageQueue = {};
  ResetInputTranslation();
  X11Shutdown();
  // SDL's teardown is skipped when any lost window still has an SDL window, since it would wait on
  // that window's unmap.
  if (WindowSystem.videoReady && !anyLost)
    SDL_Quit();
  // Cleared so a later PlatformInit starts video afresh.
  WindowSystem.videoReady = false;
  WindowSystem.videoTried = false;
}

const char* PlatformVideoDriver() {
  // Empty until video is up; ShowMessageBox relies on this to fall back to environment variables.
  if (!WindowSystem.videoReady)
    return "";
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

// ---- Classes and windows ------------------------------------------------------------

bool PlatformRegisterClass(const char* className, WindowProcedure procedure, uint32_t classStyle) {
  // A name already registered is refused, and the first registration is kept.
  if (!className || !*className || WindowSystem.classes.count(className))
    return false;
  WindowSystem.classes[className] = ClassRecord{procedure, classStyle};
  return true;
}

bool PlatformUnregisterClass(const char* className) {
  if (!className)
    return false;
  return WindowSystem.classes.erase(className) > 0;
}

WindowHandle PlatformCreateWindow(uint32_t exStyle, const char* className, const char* title,
                                  uint32_t style, int x, int y, int width, int height,
                                  WindowHandle parent, void* userData) {
  if (!className)
    return 0;
  auto cls = WindowSystem.classes.find(className);
  if (cls == WindowSystem.classes.end())
    return 0;
  WindowRecord* parentRecord = parent ? FindWindowRecord(parent) : nullptr;
  // A child needs a known parent; a top-level window may name an unknown parent, which is then
  // simply ignored.
  if ((style & WS_CHILD) && !parentRecord)
    return 0;
  if (!PlatformInit())
    return 0;

  auto rec = std::make_unique<WindowRecord>();
  // Handles come from a counter that only grows, so a destroyed window's handle is not handed out
  // again.
  rec->handle = WindowSystem.nextHandle++;
  rec->className = className;
  rec->procedure = cls->second.procedure;
  rec->classStyle = cls->second.style;
  rec->style = style;
  rec->exStyle = exStyle;
  rec->parent = parent;
  rec->userData = userData;
  // Sizes of zero or less are raised to 1 before the window is made and before WM_CREATE sees
  // them.
  if (width <= 0)
    width = 1;
  if (height <= 0)
    height = 1;

  // parentRecord is non-null here because a child without one returned above; a child of a
  // foreign, host or X11 child window must be an X11 window itself.
  bool insideForeign = (style & WS_CHILD) && parentRecord->kind != WindowKind::Sdl;
  if (insideForeign) {
    rec->kind = WindowKind::X11Child;
    if (!X11CreateChild(*rec, *parentRecord, x, y, width, height, title))
      return 0;
  } else if (!CreateSdlWindow(*rec, parentRecord, title, x, y, width, height)) {
    return 0;
  }
  WindowHandle h = rec->handle;
  // Stored before WM_CREATE so the procedure can already look up its own handle.
  WindowSystem.windows[h] = std::move(rec);

  CreateParams cp{className, title, style, exStyle, x, y, width, height, parent, userData};
  WindowProcedure proc = WindowSystem.windows[h]->procedure;
  LResult r = proc ? proc(h, WM_CREATE, 0, reinterpret_cast<LParam>(&cp)) : 0;
  // -1 from WM_CREATE undoes the creation, with WM_DESTROY sent, and the caller gets 0.
  if (r == -1) {
    PlatformDestroyWindow(h);
    return 0;
  }
  if (style & WS_VISIBLE)
    PlatformShowWindow(h, SW_SHOW);
  return h;
}

WindowHandle PlatformAttachForeignWindow(unsigned long nativeWindow) {
  if (!nativeWindow)
    return 0;
  // Attaching the same native window twice returns the first handle, unless that window was lost.
  for (auto& [h, w] : WindowSystem.windows)
    if (w->kind == WindowKind::Foreign && w->x11Window == nativeWindow && !w->lost)
      return h;
  auto rec = std::make_unique<WindowRecord>();
  rec->kind = WindowKind::Foreign;
  if (!X11AttachForeign(*rec, nativeWindow))
    return 0;
  rec->handle = WindowSystem.nextHandle++;
  // Foreign records have no class or procedure and are left out of PlatformListWindows.
  rec->visible = true;
  WindowHandle h = rec->handle;
  WindowSystem.windows[h] = std::move(rec);
  return h;
}

WindowHandle PlatformCreateHostWindow(const char* className, unsigned long nativeWindow) {
  if (!className || !nativeWindow)
    return 0;
  auto cls = WindowSystem.classes.find(className);
  if (cls == WindowSystem.classes.end() || !PlatformInit())
    return 0;
  auto rec = std::make_unique<WindowRecord>();
  rec->kind = WindowKind::Host;
  // Our class's procedure then drives another program's window; the default pixel format lets GL
  // draw into it.
  if (!X11AttachHost(*rec, nativeWindow))
    return 0;
  rec->handle = WindowSystem.nextHandle++;
  rec->className = className;
  rec->procedure = cls->second.procedure;
  rec->classStyle = cls->second.style;
  rec->pixelFormat = DefaultPixelFormat();
  rec->visible = true;
  WindowHandle h = rec->handle;
  WindowSystem.windows[h] = std::move(rec);

  int width = 1, height = 1;
  PlatformGetClientSize(h, &width, &height);
  // WM_CREATE gets the host's current client size; style, position, parent and user data are all
  // zero.
  CreateParams cp{className, "", 0, 0, 0, 0, width, height, 0, nullptr};
  WindowProcedure proc = WindowSystem.windows[h]->procedure;
  if (proc && proc(h, WM_CREATE, 0, reinterpret_cast<LParam>(&cp)) == -1) {
    PlatformDestroyWindow(h);
    return 0;
  }
  return h;
}

unsigned long PlatformRootWindow() { return PlatformInit() ? X11RootWindow() : 0; }

bool PlatformDestroyWindow(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w)
    return false;
  // The procedure may destroy the window itself while handling WM_DESTROY, so the record is looked
  // up again instead of reusing w.
  if (w->procedure)
    w->procedure(window, WM_DESTROY, 0, 0);
  w = FindWindowRecord(window);
  if (!w)
    return true;
  DeleteWindowGlContexts(*w);
  if (w->sdl)
    SDL_DestroyWindow(w->sdl);
  else if (w->kind == WindowKind::X11Child && !w->lost)
    X11DestroyWindow(*w);
  WindowSystem.windows.erase(window);
  // Queued messages for the handle are dropped so none reach a window that no longer exists.
  DropWindowMessages(window);
  return true;
}

bool PlatformIsWindow(WindowHandle window) { return FindWindowRecord(window) != nullptr; }

bool PlatformShowWindow(WindowHandle window, int command) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w)
    return false;
  // Returns the previous visibility, as ShowWindow does.
  bool was = w->visible;
  // For non-SDL windows only an X11 child is really mapped or unmapped; foreign and host records
  // just keep the flag.
  if (w->kind != WindowKind::Sdl) {
    if (w->kind == WindowKind::X11Child && !w->lost)
      X11ShowWindow(*w, command != SW_HIDE);
    w->visible = command != SW_HIDE;
    return was;
  }
  switch (command) {
  case SW_HIDE:
    SDL_HideWindow(w->sdl);
    w->visible = false;
    break;
  case SW_SHOWMINIMIZED:
  case SW_MINIMIZE:
    SDL_ShowWindow(w->sdl);
    SDL_MinimizeWindow(w->sdl);
    w->visible = true;
    break;
  case SW_SHOWMAXIMIZED:
    SDL_ShowWindow(w->sdl);
    SDL_MaximizeWindow(w->sdl);
    w->visible = true;
    // Showing marks the window for a full repaint; hiding and minimizing do not.
    w->invalid = true;
    break;
  default:
    SDL_ShowWindow(w->sdl);
    w->visible = true;
    w->invalid = true;
    break;
  }
  return was;
}

bool PlatformMinimizeWindow(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w || !w->sdl || w->lost)
    return false;
  SDL_MinimizeWindow(w->sdl);
  return true;
}

void PlatformSetFocus(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w || !w->sdl || w->lost)
    return;
  SDL_RaiseWindow(w->sdl);
  SDL_SetWindowInputFocus(w->sdl);
}

void PlatformBringWindowToTop(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  if (w && w->sdl && !w->lost)
    SDL_RaiseWindow(w->sdl);
}

// SDL windows answer from SDL, others from X11; false when the X11 query fails, with the outputs
// left untouched.
bool PlatformGetClientSize(WindowHandle window, int* width, int* height) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w)
    return false;
  int cw = 0, ch = 0;
  if (w->sdl)
    SDL_GetWindowSize(w->sdl, &cw, &ch);
  else if (!X11GetClientSize(*w, &cw, &ch))
    return false;
  if (width)
    *width = cw;
  if (height)
    *height = ch;
  return true;
}

bool PlatformClientToScreen(WindowHandle window, int* x, int* y) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w)
    return false;
  int wx = 0, wy = 0, ox = 0, oy = 0;
  if (w->sdl)
    SDL_GetWindowPosition(w->sdl, &wx, &wy);
  else if (!X11ClientToScreen(*w, &wx, &wy))
    return false;
  InternalDesktopOrigin(&ox, &oy);
  // The reverse of the shift in SdlWindowFlags: a point at x = 5 in a window at -1900, with the
  // desktop origin at -1920, becomes 25.
  if (x)
    *x += wx - ox;
  if (y)
    *y += wy - oy;
  return true;
}

WindowProcedure PlatformWindowProcedure(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  return w ? w->procedure : nullptr;
}

const char* PlatformWindowClass(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  return w ? w->className.c_str() : nullptr;
}

void* PlatformWindowUserData(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  return w ? w->userData : nullptr;
}

void* PlatformSdlWindow(WindowHandle window) { return InternalSdlWindow(window); }

// Counts every non-foreign window even past max, so a caller can pass a null list first to learn
// the size it needs.
int PlatformListWindows(WindowHandle* list, int max) {
  int n = 0;
  for (auto& [h, w] : WindowSystem.windows) {
    if (w->kind == WindowKind::Foreign)
      continue;
    if (n < max && list)
      list[n] = h;
    ++n;
  }
  return n;
}

void PlatformInvalidateWindow(WindowHandle window) {
  if (WindowRecord* w = FindWindowRecord(window))
    w->invalid = true;
}

void PlatformValidateWindow(WindowHandle window) {
  if (WindowRecord* w = FindWindowRecord(window))
    w->invalid = false;
}

bool PlatformSetWindowIcon(WindowHandle window, const uint8_t* rgb, int width, int height) {
  WindowRecord* w = FindWindowRecord(window);
  // Foreign and lost windows are refused, as are empty or missing pictures.
  if (!w || !w->sdl || Gone(*w) || !rgb || width <= 0 || height <= 0)
    return false;
  // SDL copies the pixels; it only reads them through a writable pointer.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb), width, height, 24,
                                                      width * 3, SDL_PIXELFORMAT_RGB24);
  if (!s)
    return false;
  SDL_SetWindowIcon(w->sdl, s);
  SDL_FreeSurface(s);
  // Rows are tightly packed at three bytes per pixel; the copy is kept for PlatformGetWindowIcon,
  // and its length is computed in size_t.
  w->iconRgb.assign(rgb, rgb + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  w->iconWidth = width;
  w->iconHeight = height;
  return true;
}

bool PlatformGetWindowIcon(WindowHandle window, std::vector<uint8_t>* rgb, int* width,
                           int* height) {
  const WindowRecord* w = FindWindowRecord(window);
  // False until an icon has been set through PlatformSetWindowIcon.
  if (!w || w->iconRgb.empty())
    return false;
  if (rgb)
    *rgb = w->iconRgb;
  if (width)
    *width = w->iconWidth;
  if (height)
    *height = w->iconHeight;
  return true;
}

bool PlatformDrawPicture(WindowHandle window, int x, int y, const uint8_t* rgb, int width,
                         int height) {
  WindowRecord* w = FindWindowRecord(window);
  // Only X11 child windows take pictures this way; others return false.
  if (!w || w->kind != WindowKind::X11Child || w->lost || !rgb || width <= 0 || height <= 0)
    return false;
  return X11DrawPicture(*w, x, y, rgb, width, height);
}
