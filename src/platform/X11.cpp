// Everything of the platform that speaks Xlib, where SDL cannot do the work:
// the process's one X error policy, the owner of a dialog window, the windows
// of other programs (the /p and /c:N hosts) and the X windows we make inside
// them, painting a picture into those, the host windows we draw into with
// OpenGL through GLX (a screensaver daemon's window, or the root window), and
// a message box that a quit signal closes.
//
// The X error policy, installed once for the whole process (Xlib keeps one
// handler for every connection, SDL's included): Xlib's own handler would end
// the process and leave the display mode and gamma ramp switched. An error
// about one of our windows means it was destroyed from outside: the window
// gets WM_DESTROY, as a destroyed window does, so the normal shutdown runs.
// Errors a caller expects (checking a window number another program gave us)
// are counted for it; all others are reported on stderr and passed over.
#include "platform/PlatformInternal.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct X11Record {
  // Our own connection, for other programs' windows and the windows made in
  // them (SDL keeps its connection to itself).
  Display* display = nullptr;
  Atom wmProtocols = 0;
  Atom wmDeleteWindow = 0;
  bool policyInstalled = false;
  int quietDepth = 0;       // > 0: errors are expected, counted and not reported
  unsigned long errors = 0; // every X error seen
};
X11Record X11;

// A host window we no longer have: its end is said once, then WM_DESTROY.
void LoseHost(WindowRecord& w) {
  if (w.lost)
    return;
  w.lost = true;
  fprintf(stderr, "nimbrel: the host window is gone\n");
  QueueMessage(w.handle, WM_DESTROY, 0, 0);
}

int OnXError(Display* display, XErrorEvent* error) {
  ++X11.errors;
  // A mismatch of arguments never means the window is gone.
  if (error->error_code != BadMatch) {
    for (auto& [h, w] : WindowSystem.windows) {
      if (!w->x11Window || w->x11Window != error->resourceid)
        continue;
      if (w->kind == WindowKind::Host) {
        LoseHost(*w);
      } else if (!w->lost) {
        w->lost = true;
        if (w->kind != WindowKind::Foreign) {
          fprintf(stderr, "nimbrel: window destroyed from outside\n");
          QueueMessage(h, WM_DESTROY, 0, 0);
        }
      }
      return 0;
    }
  }
  if (X11.quietDepth > 0)
    return 0;
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text - 1);
  fprintf(stderr, "nimbrel: X error passed over: %s (request %d)\n", text, error->request_code);
  return 0;
}

void InstallErrorPolicy() {
  if (X11.policyInstalled)
    return;
  XSetErrorHandler(OnXError);
  X11.policyInstalled = true;
}

// A connection to the X display. A busy X server refuses connections for a
// moment (EAGAIN): a display that is named gets a few tries.
Display* OpenDisplay() {
  const char* name = getenv("DISPLAY");
  if (!name || !*name)
    return nullptr;
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr))
      return display;
    if (attempt >= 5)
      return nullptr;
    usleep(100 * 1000);
  }
}

// Our own connection, opened on first use; nullptr without an X display.
Display* OwnDisplay() {
  if (X11.display)
    return X11.display;
  X11.display = OpenDisplay();
  if (!X11.display)
    return nullptr;
  InstallErrorPolicy();
  X11.wmProtocols = XInternAtom(X11.display, "WM_PROTOCOLS", False);
  X11.wmDeleteWindow = XInternAtom(X11.display, "WM_DELETE_WINDOW", False);
  return X11.display;
}

// Runs requests whose errors the caller expects; true when none came.
template <typename Requests> bool WithoutErrors(Display* display, Requests requests) {
  ++X11.quietDepth;
  unsigned long before = X11.errors;
  requests();
  XSync(display, False);
  --X11.quietDepth;
  return X11.errors == before;
}

// The attributes of an X window, with the errors its end would raise caught:
// false when the number names no window (any more).
bool ReadAttributes(Display* display, unsigned long x11Window, XWindowAttributes& attributes) {
  Status found = 0;
  const bool clean = WithoutErrors(display, [&] {
    found = XGetWindowAttributes(display, static_cast<Window>(x11Window), &attributes);
  });
  return clean && found;
}

// The X display and window under an SDL window; false off X11.
bool SdlX11Window(SDL_Window* window, Display** display, Window* x11Window) {
  if (!window)
    return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  *display = info.info.x11.display;
  *x11Window = info.info.x11.window;
  return true;
}

bool HasChildWindows() {
  for (auto& [h, w] : WindowSystem.windows)
    if ((w->kind == WindowKind::X11Child || w->kind == WindowKind::Host) && !w->lost)
      return true;
  return false;
}

// The record of one of our X windows or of a host window we watch.
WindowRecord* FindWatchedRecord(Window x11Window) {
  for (auto& [h, w] : WindowSystem.windows)
    if ((w->kind == WindowKind::X11Child || w->kind == WindowKind::Host) &&
        w->x11Window == x11Window)
      return w.get();
  return nullptr;
}

// ---- Pictures in a window's own pixel format --------------------------------------

int MaskShift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int MaskBits(unsigned long mask) {
  int bits = 0;
  for (; mask; mask >>= 1)
    bits += static_cast<int>(mask & 1);
  return bits;
}

unsigned long Channel(uint8_t value, unsigned long mask) {
  int bits = MaskBits(mask);
  if (bits == 0)
    return 0;
  unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                              : static_cast<unsigned long>(value >> (8 - bits));
  return (v << MaskShift(mask)) & mask;
}

// The picture in the visual's pixel format; nullptr when the visual has no
// direct colour.
XImage* MakeImage(Display* display, Visual* visual, int depth, const uint8_t* rgb, int width,
                  int height) {
  if (!visual || (visual->c_class != TrueColor && visual->c_class != DirectColor))
    return nullptr;
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image)
    return nullptr;
  // XDestroyImage frees the pixels with free().
  image->data = static_cast<char*>(
      calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(height)));
  if (!image->data) {
    XDestroyImage(image);
    return nullptr;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* px = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3];
      XPutPixel(image, x, y,
                Channel(px[0], visual->red_mask) | Channel(px[1], visual->green_mask) |
                    Channel(px[2], visual->blue_mask));
    }
  return image;
}

// ---- The message box ------------------------------------------------------------------

// Its colours (red, green, blue) and measures in pixels.
struct BoxColours {
  unsigned long background, text, buttonBorder, button, buttonHover;
};
constexpr int BoxPadding = 16;
constexpr int BoxButtonMinWidth = 75;

unsigned long BoxColour(Display* display, int red, int green, int blue) {
  XColor colour{};
  colour.red = static_cast<unsigned short>(red * 257);
  colour.green = static_cast<unsigned short>(green * 257);
  colour.blue = static_cast<unsigned short>(blue * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour))
    return red + green + blue > 384 ? WhitePixel(display, DefaultScreen(display))
                                    : BlackPixel(display, DefaultScreen(display));
  return colour.pixel;
}

// One box on a connection of its own: its window, font, lines and button.
class MessageBoxWindow {
public:
  MessageBoxWindow(Display* display, XFontStruct* font) : display(display), font(font) {}
  ~MessageBoxWindow() {
    if (gc)
      XFreeGC(display, gc);
    if (window)
      XDestroyWindow(display, window);
  }
  void Open(const char* caption, const char* text);
  // Runs until the user or a quit signal closes it.
  void Run();

private:
  void Draw();
  bool OnButton(int x, int y) const {
    return x >= buttonX && x < buttonX + buttonWidth && y >= buttonY && y < buttonY + buttonHeight;
  }
  void HandleEvent(XEvent& event);

  Display* display;
  XFontStruct* font;
  Window window = 0;
  GC gc = nullptr;
  BoxColours colours{};
  Atom deleteWindow = 0;
  std::vector<std::string> lines;
  int lineHeight = 0;
  int buttonX = 0, buttonY = 0, buttonWidth = 0, buttonHeight = 0;
  bool hover = false, pressed = false, done = false;
};

void MessageBoxWindow::Open(const char* caption, const char* text) {
  for (const char* p = text;;) {
    const char* end = strchr(p, '\n');
    lines.emplace_back(p, end ? end : p + strlen(p));
    if (!end)
      break;
    p = end + 1;
  }
  lineHeight = font->ascent + font->descent;
  int textWidth = 0;
  for (const std::string& line : lines)
    textWidth = std::max(textWidth, XTextWidth(font, line.c_str(), static_cast<int>(line.size())));
  buttonWidth = std::max(BoxButtonMinWidth, XTextWidth(font, "OK", 2) + 24);
  buttonHeight = lineHeight + 12;
  int width = std::max(textWidth, buttonWidth) + 2 * BoxPadding;
  int height = BoxPadding + static_cast<int>(lines.size()) * lineHeight + BoxPadding +
               buttonHeight + BoxPadding;
  buttonX = (width - buttonWidth) / 2;
  buttonY = height - BoxPadding - buttonHeight;

  int screen = DefaultScreen(display);
  colours = {BoxColour(display, 56, 54, 53), BoxColour(display, 209, 207, 205),
             BoxColour(display, 140, 135, 129), BoxColour(display, 105, 102, 99),
             BoxColour(display, 205, 202, 53)};
  int x = std::max(0, (DisplayWidth(display, screen) - width) / 2);
  int y = std::max(0, (DisplayHeight(display, screen) - height) / 2);
  window =
      XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, colours.background, colours.background);
  XSelectInput(display, window,
               ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | LeaveWindowMask | StructureNotifyMask);
  XStoreName(display, window, caption);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(caption),
                  static_cast<int>(strlen(caption)));
  Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dialogType), 1);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, window, &hints);
  XSizeHints size{};
  size.flags = PPosition | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
  XSetWMNormalHints(display, window, &size);
  char className[] = "Nimbrel";
  XClassHint classHint{className, className};
  XSetClassHint(display, window, &classHint);
  deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  gc = XCreateGC(display, window, 0, nullptr);
  XSetFont(display, gc, font->fid);
  XMapRaised(display, window);
  XFlush(display);
}

void MessageBoxWindow::Draw() {
  XSetForeground(display, gc, colours.text);
  for (size_t i = 0; i < lines.size(); ++i)
    XDrawString(display, window, gc, BoxPadding,
                BoxPadding + static_cast<int>(i) * lineHeight + font->ascent, lines[i].c_str(),
                static_cast<int>(lines[i].size()));
  XSetForeground(display, gc, hover || pressed ? colours.buttonHover : colours.button);
  XFillRectangle(display, window, gc, buttonX, buttonY, static_cast<unsigned>(buttonWidth),
                 static_cast<unsigned>(buttonHeight));
  XSetForeground(display, gc, colours.buttonBorder);
  XDrawRectangle(display, window, gc, buttonX, buttonY, static_cast<unsigned>(buttonWidth - 1),
                 static_cast<unsigned>(buttonHeight - 1));
  XSetForeground(display, gc, hover || pressed ? colours.background : colours.text);
  int labelX = buttonX + (buttonWidth - XTextWidth(font, "OK", 2)) / 2;
  int labelY = buttonY + (buttonHeight - lineHeight) / 2 + font->ascent;
  XDrawString(display, window, gc, labelX, labelY, "OK", 2);
  XFlush(display);
}

void MessageBoxWindow::HandleEvent(XEvent& event) {
  switch (event.type) {
  case Expose:
    if (event.xexpose.count == 0)
      Draw();
    break;
  case KeyPress: {
    KeySym key = XLookupKeysym(&event.xkey, 0);
    done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
    break;
  }
  case ButtonPress:
    if (event.xbutton.button == Button1 && OnButton(event.xbutton.x, event.xbutton.y)) {
      pressed = true;
      Draw();
    }
    break;
  case ButtonRelease:
    if (event.xbutton.button == Button1) {
      done = pressed && OnButton(event.xbutton.x, event.xbutton.y);
      pressed = false;
      Draw();
    }
    break;
  case MotionNotify:
  case LeaveNotify: {
    bool over = event.type == MotionNotify && OnButton(event.xmotion.x, event.xmotion.y);
    if (over != hover) {
      hover = over;
      Draw();
    }
    break;
  }
  case ClientMessage:
    done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
    break;
  case DestroyNotify:
    window = 0;
    done = true;
    break;
  default:
    break;
  }
}

void MessageBoxWindow::Run() {
  while (!done && !QuitSignal.received) {
    if (!XPending(display)) {
      pollfd fd = {ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.xany.window == window)
      HandleEvent(event);
  }
}

} // namespace

// ---- SDL windows -------------------------------------------------------------------

void X11WatchSdlWindow(WindowRecord& window) {
  Display* display = nullptr;
  Window x11Window = 0;
  if (!SdlX11Window(window.sdl, &display, &x11Window))
    return;
  window.x11Window = x11Window;
  InstallErrorPolicy();
}

void X11SetOwner(WindowRecord& window, const WindowRecord* owner) {
  Display* display = nullptr;
  Window x11Window = 0;
  if (!SdlX11Window(window.sdl, &display, &x11Window))
    return;
  Window ownerWindow = owner && !owner->lost ? owner->x11Window : 0;
  // SDL makes its windows transient for the root window; a window without an
  // owner is a window of its own.
  if (ownerWindow)
    XSetTransientForHint(display, x11Window, ownerWindow);
  else
    XDeleteProperty(display, x11Window, XA_WM_TRANSIENT_FOR);
}

// ---- Other programs' windows and ours inside them ------------------------------------------

bool X11AttachForeign(WindowRecord& window, unsigned long nativeWindow) {
  Display* display = OwnDisplay();
  if (!display)
    return false;
  XWindowAttributes attributes;
  if (!ReadAttributes(display, nativeWindow, attributes))
    return false;
  window.x11Window = nativeWindow;
  return true;
}

// ---- Host windows: another program's window we draw into -----------------------------

bool X11AttachHost(WindowRecord& window, unsigned long nativeWindow) {
  Display* display = OwnDisplay();
  if (!display || !nativeWindow)
    return false;
  // Only the structure: the host keeps the input (and several clients may
  // watch the structure of one window, where only one may take its buttons).
  // Watched first, so that no resize falls between the size read and the
  // events that follow it.
  WithoutErrors(display, [&] {
    XSelectInput(display, static_cast<Window>(nativeWindow), StructureNotifyMask);
  });
  XWindowAttributes attributes;
  if (!ReadAttributes(display, nativeWindow, attributes))
    return false;
  window.x11Window = nativeWindow;
  window.hostWidth = attributes.width;
  window.hostHeight = attributes.height;
  return true;
}

unsigned long X11RootWindow() {
  Display* display = OwnDisplay();
  return display ? DefaultRootWindow(display) : 0;
}

void* X11CreateGlContext(WindowRecord& window) {
  Display* display = X11.display;
  if (!display || window.lost)
    return nullptr;
  XWindowAttributes attributes;
  if (!ReadAttributes(display, window.x11Window, attributes))
    return nullptr;
  // The context takes the window's own visual: GLX draws into a window only
  // in a visual of its own kind.
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  wanted.screen = XScreenNumberOfScreen(attributes.screen);
  int count = 0;
  XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
  if (!visual) {
    fprintf(stderr, "nimbrel: the host window's visual is unknown\n");
    return nullptr;
  }
  int useGl = 0, doubleBuffered = 0;
  GLXContext context = nullptr;
  if (glXGetConfig(display, visual, GLX_USE_GL, &useGl) == 0 && useGl) {
    glXGetConfig(display, visual, GLX_DOUBLEBUFFER, &doubleBuffered);
    WithoutErrors(display, [&] { context = glXCreateContext(display, visual, nullptr, True); });
  }
  XFree(visual);
  if (!context) {
    fprintf(stderr, "nimbrel: the host window's visual 0x%lx cannot hold OpenGL\n",
            static_cast<unsigned long>(wanted.visualid));
    return nullptr;
  }
  window.singleBuffered = !doubleBuffered;
  if (!X11MakeGlCurrent(&window, context)) {
    glXDestroyContext(display, context);
    fprintf(stderr, "nimbrel: cannot draw with OpenGL into the host window\n");
    return nullptr;
  }
  return context;
}

bool X11MakeGlCurrent(const WindowRecord* window, void* context) {
  Display* display = X11.display;
  if (!display)
    return false;
  if (!window || !context)
    return glXMakeCurrent(display, None, nullptr) == True;
  if (window->lost)
    return false;
  Bool made = False;
  bool clean = WithoutErrors(display, [&] {
    made = glXMakeCurrent(display, static_cast<GLXDrawable>(window->x11Window),
                          static_cast<GLXContext>(context));
  });
  return clean && made;
}

void X11DeleteGlContext(void* context) {
  if (X11.display && context)
    glXDestroyContext(X11.display, static_cast<GLXContext>(context));
}

void X11SwapBuffers(const WindowRecord& window) {
  if (!X11.display || window.lost)
    return;
  if (window.singleBuffered)
    glFlush();
  else
    glXSwapBuffers(X11.display, static_cast<GLXDrawable>(window.x11Window));
}

void* X11GetProcAddress(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool X11CreateChild(WindowRecord& window, const WindowRecord& parent, int x, int y, int width,
                    int height, const char* title) {
  Display* display = OwnDisplay();
  if (!display || !parent.x11Window || parent.lost)
    return false;
  XSetWindowAttributes attributes;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.border_pixel = attributes.background_pixel;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  Window created = 0;
  bool clean = WithoutErrors(display, [&] {
    created = XCreateWindow(display, static_cast<Window>(parent.x11Window), x, y,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  });
  if (!clean || !created)
    return false;
  window.x11Window = created;
  XStoreName(display, created, title ? title : "");
  std::string className = window.className;
  XClassHint classHint{className.data(), className.data()};
  XSetClassHint(display, created, &classHint);
  XSetWMProtocols(display, created, &X11.wmDeleteWindow, 1);
  XFlush(display);
  return true;
}

void X11ShowWindow(WindowRecord& window, bool show) {
  if (!X11.display)
    return;
  if (show)
    XMapWindow(X11.display, static_cast<Window>(window.x11Window));
  else
    XUnmapWindow(X11.display, static_cast<Window>(window.x11Window));
  XFlush(X11.display);
}

void X11DestroyWindow(WindowRecord& window) {
  if (!X11.display)
    return;
  XDestroyWindow(X11.display, static_cast<Window>(window.x11Window));
  XSync(X11.display, False);
}

bool X11GetClientSize(const WindowRecord& window, int* width, int* height) {
  if (!X11.display || window.lost)
    return false;
  if (window.kind == WindowKind::Host) {
    // A host window is asked for its size before every frame: what the
    // server has said since (its ConfigureNotify and DestroyNotify events,
    // read without a round trip) keeps the size and its end current.
    X11TranslateEvents();
    if (window.lost)
      return false;
    *width = window.hostWidth;
    *height = window.hostHeight;
    return true;
  }
  XWindowAttributes attributes;
  if (!ReadAttributes(X11.display, window.x11Window, attributes))
    return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

bool X11ClientToScreen(const WindowRecord& window, int* x, int* y) {
  if (!X11.display || window.lost)
    return false;
  Window child = 0;
  Bool same = False;
  bool clean = WithoutErrors(X11.display, [&] {
    same = XTranslateCoordinates(X11.display, static_cast<Window>(window.x11Window),
                                 DefaultRootWindow(X11.display), 0, 0, x, y, &child);
  });
  return clean && same;
}

bool X11DrawPicture(const WindowRecord& window, int x, int y, const uint8_t* rgb, int width,
                    int height) {
  Display* display = X11.display;
  if (!display)
    return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, static_cast<Window>(window.x11Window), &attributes))
    return false;
  XImage* image = MakeImage(display, attributes.visual, attributes.depth, rgb, width, height);
  if (!image)
    return false;
  GC gc = XCreateGC(display, static_cast<Window>(window.x11Window), 0, nullptr);
  XPutImage(display, static_cast<Window>(window.x11Window), gc, image, 0, 0, x, y,
            static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(display, gc);
  XDestroyImage(image);
  XFlush(display);
  return true;
}

void X11TranslateEvents() {
  Display* display = X11.display;
  if (!display)
    return;
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    WindowRecord* w = FindWatchedRecord(event.xany.window);
    if (!w)
      continue;
    if (w->kind == WindowKind::Host) {
      if (event.type == DestroyNotify && event.xdestroywindow.window == w->x11Window)
        LoseHost(*w);
      else if (event.type == ConfigureNotify && !w->lost) {
        w->hostWidth = event.xconfigure.width;
        w->hostHeight = event.xconfigure.height;
        QueueMessage(w->handle, WM_SIZE, 0,
                     MakeLParam(static_cast<unsigned>(event.xconfigure.width),
                                static_cast<unsigned>(event.xconfigure.height)));
      }
      continue;
    }
    switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0)
        w->invalid = true;
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == w->x11Window && !w->lost) {
        w->lost = true;
        QueueMessage(w->handle, WM_DESTROY, 0, 0);
      }
      break;
    case ClientMessage:
      if (event.xclient.message_type == X11.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == X11.wmDeleteWindow)
        QueueMessage(w->handle, WM_CLOSE, 0, 0);
      break;
    default:
      break;
    }
  }
}

bool X11WaitForEvents(int milliseconds) {
  if (!X11.display || !HasChildWindows())
    return false;
  if (XPending(X11.display))
    return true;
  pollfd fd = {ConnectionNumber(X11.display), POLLIN, 0};
  poll(&fd, 1, milliseconds);
  return true;
}

void X11Shutdown() {
  if (X11.display)
    XCloseDisplay(X11.display);
  X11.display = nullptr;
}

// ---- Message boxes -----------------------------------------------------------------------

int X11ShowMessageBox(const char* caption, const char* text, bool error) {
  (void)error; // the box looks the same either way; the caption says it
  Display* display = OpenDisplay();
  if (!display)
    return 0;
  InstallErrorPolicy();
  XFontStruct* font = XLoadQueryFont(display, "-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1");
  if (!font)
    font = XLoadQueryFont(display, "fixed");
  if (!font) {
    // An X server without core fonts: the line on stderr is the report.
    XCloseDisplay(display);
    return 0;
  }
  {
    MessageBoxWindow box(display, font);
    box.Open(caption ? caption : "", text ? text : "");
    box.Run();
  }
  XFreeFont(display, font);
  XCloseDisplay(display);
  return 1;
}
