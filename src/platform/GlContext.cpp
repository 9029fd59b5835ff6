// Pixel formats, OpenGL contexts, the buffer swap and the swap-control entry
// points, on SDL2's OpenGL support; the contexts of host windows (another
// program's window we draw into) are the X11 unit's, on GLX.
#include "platform/GlContext.h"
#include "platform/PlatformInternal.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// Exactly one of context and glx is set: an SDL context for our own windows, a GLX context for
// host windows. DeleteContext and PlatformMakeCurrent choose their path by which pointer is
// non-null.
struct GlContextRecord {
  SDL_GLContext context = nullptr;
  void* glx = nullptr;     // instead: a host window's context (X11 unit)
  WindowHandle window = 0; // the window it was made for
};

// The contexts made, the window whose context is current, and the
// swap-control test hook with the last interval asked for.
struct GlStateRecord {
  // Contexts are keyed by the handle given to callers. nextContext starts at 1 and only counts up,
  // so 0 is never a handle and stays free to mean "no context".
  std::map<GlContextHandle, GlContextRecord> contexts;
  GlContextHandle nextContext = 1;
  // currentWindow records whose context is current. ReleaseCurrent and HostCurrent read it to
  // decide between the GLX path and the SDL path.
  WindowHandle currentWindow = 0;
  // swapControlOverride of -1 means ask the driver. lastSwapInterval of -1 means no interval has
  // been asked for yet.
  int swapControlOverride = -1;
  int lastSwapInterval = -1;
};
GlStateRecord GlState;

// An OpenGL-capable window of ours that the display still has.
WindowRecord* GlWindow(WindowHandle window) {
  WindowRecord* w = FindWindowRecord(window);
  // A window qualifies only if its class has CS_OWNDC and it either has an SDL window or is a host
  // window. Any other window gives nullptr, so creating a context, making one current and swapping
  // all refuse it.
  return w && (w->sdl || w->kind == WindowKind::Host) && (w->classStyle & CS_OWNDC) ? w : nullptr;
}

bool HostCurrent() {
  // This is false once the current window's record is gone, even if that window was a host window.
  const WindowRecord* w = FindWindowRecord(GlState.currentWindow);
  return w && w->kind == WindowKind::Host;
}

// Makes no context current, whichever kind is.
void ReleaseCurrent() {
  // If the recorded window no longer exists, w is null and the SDL path is taken with a null
  // window. currentWindow is cleared whichever path runs.
  WindowRecord* w = FindWindowRecord(GlState.currentWindow);
  if (w && w->kind == WindowKind::Host)
    X11MakeGlCurrent(nullptr, nullptr);
  else
    SDL_GL_MakeCurrent(w ? w->sdl : nullptr, nullptr);
  GlState.currentWindow = 0;
}

void DeleteContext(const GlContextRecord& c) {
  if (c.glx)
    X11DeleteGlContext(c.glx);
  else if (c.context)
    SDL_GL_DeleteContext(c.context);
}

bool DriverHasSwapControl() {
  // The test hook answers first, so an override of 1 reports swap control even when no context is
  // current.
  if (GlState.swapControlOverride >= 0)
    return GlState.swapControlOverride != 0;
  if (!WindowSystem.videoReady || !SDL_GL_GetCurrentContext())
    return false;
  // The check sets the interval to the value it already has: SDL returning 0 means the driver
  // accepts interval changes, and the setting stays as it was.
  int current = SDL_GL_GetSwapInterval();
  return SDL_GL_SetSwapInterval(current) == 0;
}

int SwapIntervalExt(int interval) {
  // The interval is recorded before any check, so LastSwapInterval sees the request even when
  // there is no context. The return value follows the BOOL of wglSwapIntervalEXT: 1 on success,
  // else 0.
  GlState.lastSwapInterval = interval;
  if (!WindowSystem.videoReady || !SDL_GL_GetCurrentContext())
    return 0;
  return SDL_GL_SetSwapInterval(interval) == 0 ? 1 : 0;
}

int GetSwapIntervalExt() {
  if (!WindowSystem.videoReady || !SDL_GL_GetCurrentContext())
    return GlState.lastSwapInterval < 0 ? 0 : GlState.lastSwapInterval;
  return SDL_GL_GetSwapInterval();
}

} // namespace

// ---- Seams for the window unit ------------------------------------------------------

PixelFormat DefaultPixelFormat() {
  PixelFormat pf;
  pf.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pf.colorBits = 32;
  pf.depthBits = 24;
  pf.stencilBits = 8;
  return pf;
}

void SetGlAttributes(const PixelFormat& pf) {
  // Colour size per channel: 24 bits or more gives 8, 15 to 23 gives 5, and anything lower,
  // including 0, gives 8. For example 16 gives 5 and 32 gives 8.
  int color = pf.colorBits >= 24 ? 8 : (pf.colorBits >= 15 ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, color);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, color);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, color);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, pf.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, pf.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pf.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (pf.flags & PFD_DOUBLEBUFFER) ? 1 : 0);
  // The context asked for is OpenGL 2.1 with the compatibility profile.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

void DeleteWindowGlContexts(WindowRecord& window) {
  for (auto it = GlState.contexts.begin(); it != GlState.contexts.end();) {
    if (it->second.window != window.handle) {
      ++it;
      continue;
    }
    // The context is released before it is deleted if its window is the current one or SDL reports
    // it as current.
    if (GlState.currentWindow == window.handle ||
        (it->second.context && SDL_GL_GetCurrentContext() == it->second.context))
      ReleaseCurrent();
    DeleteContext(it->second);
    // erase returns the next iterator, so the loop goes on without using an invalidated one.
    it = GlState.contexts.erase(it);
  }
}

void DeleteAllGlContexts() {
  // A current context is released first only when it is a host (GLX) one. currentWindow is cleared
  // afterwards in every case.
  if (HostCurrent())
    ReleaseCurrent();
  for (auto& [h, c] : GlState.contexts)
    DeleteContext(c);
  GlState.contexts.clear();
  GlState.currentWindow = 0;
}

// ---- Pixel formats and contexts ------------------------------------------------------

int PlatformChoosePixelFormat(WindowHandle window, const PixelFormat& wanted) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w || !(w->classStyle & CS_OWNDC) || !(wanted.flags & PFD_SUPPORT_OPENGL))
    return 0;
  // There is one format, number 1, for every window that qualifies. The answer is 0 when the
  // window is unknown, its class lacks CS_OWNDC, or the wanted format lacks PFD_SUPPORT_OPENGL.
  return 1;
}

bool PlatformDescribePixelFormat(WindowHandle window, int format, PixelFormat* description) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w || !(w->classStyle & CS_OWNDC) || format != 1)
    return false;
  // description may be null; the call then only checks that the format is valid.
  if (description)
    *description = DefaultPixelFormat();
  return true;
}

bool PlatformSetPixelFormat(WindowHandle window, int format, const PixelFormat& description) {
  WindowRecord* w = FindWindowRecord(window);
  // A window's format can be set only once; a second call fails.
  if (!w || !(w->classStyle & CS_OWNDC) || format != 1 || w->hasPixelFormat)
    return false;
  // The window was made with the default format; the context follows this one.
  w->pixelFormat = description;
  // A colour size of 0 is stored as 32, so later descriptions of this window's format report 32.
  if (w->pixelFormat.colorBits == 0)
    w->pixelFormat.colorBits = 32;
  w->hasPixelFormat = true;
  SetGlAttributes(w->pixelFormat);
  return true;
}

GlContextHandle PlatformCreateGlContext(WindowHandle window) {
  WindowRecord* w = GlWindow(window);
  if (!w)
    return 0;
  if (w->kind == WindowKind::Host) {
    // For a host window the X11 unit makes the context current itself, so currentWindow is set to
    // match.
    void* glx = X11CreateGlContext(*w); // current on success
    if (!glx)
      return 0;
    GlContextHandle h = GlState.nextContext++;
    GlState.contexts[h] = GlContextRecord{nullptr, glx, window};
    GlState.currentWindow = window;
    return h;
  }
  // The attributes are set again here because SDL's GL attributes are global, and a SetPixelFormat
  // on another window may have changed them since.
  SetGlAttributes(w->pixelFormat);
  SDL_GLContext c = SDL_GL_CreateContext(w->sdl);
  // On failure SDL's error is written to stderr, 0 is returned, and no state changes.
  if (!c) {
    fprintf(stderr, "nimbrel: cannot create an OpenGL context: %s\n", SDL_GetError());
    return 0;
  }
  // SDL leaves the new context current (WGL would not); callers make it current anyway.
  GlContextHandle h = GlState.nextContext++;
  GlState.contexts[h] = GlContextRecord{c, nullptr, window};
  GlState.currentWindow = window;
  return h;
}

bool PlatformMakeCurrent(WindowHandle window, GlContextHandle context) {
  // Every call fails while video is not ready, including a call that only asks to release the
  // current context.
  if (!WindowSystem.videoReady)
    return false;
  // If either the window or the context is 0, the current context is released.
  if (!window || !context) {
    ReleaseCurrent();
    return true;
  }
  WindowRecord* w = GlWindow(window);
  auto c = GlState.contexts.find(context);
  if (!w || c == GlState.contexts.end())
    return false;
  // A host window's context draws only into host windows, and the reverse.
  if ((w->kind == WindowKind::Host) != (c->second.glx != nullptr))
    return false;
  if (c->second.glx) {
    if (!X11MakeGlCurrent(w, c->second.glx))
      return false;
  } else if (SDL_GL_MakeCurrent(w->sdl, c->second.context) != 0) {
    return false;
  }
  // currentWindow changes only after a successful make-current; on failure it keeps its old value.
  GlState.currentWindow = window;
  return true;
}

bool PlatformDeleteGlContext(GlContextHandle context) {
  auto c = GlState.contexts.find(context);
  if (c == GlState.contexts.end())
    return false;
  // A GLX context counts as current when its window is the current window and that window is a
  // host window. An SDL context counts as current when SDL reports it as its current context.
  bool current = c->second.glx ? GlState.currentWindow == c->second.window && HostCurrent()
                               : SDL_GL_GetCurrentContext() == c->second.context;
  if (current)
    ReleaseCurrent();
  DeleteContext(c->second);
  GlState.contexts.erase(c);
  return true;
}

WindowHandle PlatformCurrentGlWindow() { return GlState.currentWindow; }

bool PlatformSwapBuffers(WindowHandle window) {
  WindowRecord* w = GlWindow(window);
  if (!w)
    return false;
  // For an SDL window the swap always reports success. A host window marked lost returns false
  // without swapping.
  if (w->kind != WindowKind::Host)
    SDL_GL_SwapWindow(w->sdl);
  else if (w->lost)
    return false;
  else
    X11SwapBuffers(*w);
  return true;
}

void* PlatformGetProcAddress(const char* name) {
  if (!name)
    return nullptr;
  // The two swap-control names are answered before the video check, so an override of 1 hands out
  // these functions even before video is ready.
  if (strcmp(name, "wglSwapIntervalEXT") == 0)
    return DriverHasSwapControl() ? reinterpret_cast<void*>(&SwapIntervalExt) : nullptr;
  if (strcmp(name, "wglGetSwapIntervalEXT") == 0)
    return DriverHasSwapControl() ? reinterpret_cast<void*>(&GetSwapIntervalExt) : nullptr;
  if (!WindowSystem.videoReady)
    return nullptr;
  // While a host context is current, names are looked up through GLX; otherwise they go to SDL's
  // loader.
  if (HostCurrent())
    return X11GetProcAddress(name);
  return SDL_GL_GetProcAddress(name);
}

void SetSwapControlOverride(int available) { GlState.swapControlOverride = available; }

int LastSwapInterval() { return GlState.lastSwapInterval; }
