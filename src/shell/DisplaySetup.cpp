/*
 * Prepares the display. EnumerateMonitors records each monitor's rectangle, and CreateSaverWindows
 * or CreateHostedWindow makes the rendering window. SetupPixelFormat and InitGLState then ready
 * that window for OpenGL. All of these share Settings.Width and Height, which are rewritten here
 * when a display mode or host size takes over. The device gamma ramp is saved once before any
 * change, so RestoreGammaRamp can put it back.
 */
#include "shell/DisplaySetup.h"

#include "platform/Display.h"
#include "scene/ViewShape.h"
#include "settings/Settings.h"
#include "shell/SaverApp.h"
#include "shell/SaverLoop.h"
#include "ui/Pictures.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

// Mirroring drivers take no slot. A detached device, or one whose mode cannot be read, keeps a
// null monitor, so CreateSaverWindows skips it. The primary monitor sits at 0,0.
void EnumerateMonitors(SaverApp& app) {
  app.monitorCount = 0;
  DisplayDevice device;
  for (uint32_t index = 0; EnumDisplayDevice(index, &device); ++index) {
    if (device.stateFlags & DisplayDeviceMirroringDriver)
      continue;
    DisplayEntry& entry = app.monitors[app.monitorCount];
    entry = DisplayEntry{};
    if (device.stateFlags & DisplayDeviceAttachedToDesktop) {
      DisplayMode mode;
      if (EnumDisplayMode(device.name, CurrentDisplayMode, &mode)) {
        bool primary = (device.stateFlags & DisplayDevicePrimary) != 0;
        entry.left = primary ? 0 : mode.x;
        entry.top = primary ? 0 : mode.y;
        entry.right = entry.left + static_cast<int32_t>(mode.width);
        entry.bottom = entry.top + static_cast<int32_t>(mode.height);
        entry.monitor = MonitorFromRectangle(entry.left, entry.top, entry.right, entry.bottom);
      }
    }
    if (++app.monitorCount >= MaxMonitors)
      break;
  }
}

namespace {
int ChangeToSettingsMode() {
  DisplayMode mode;
  mode.width = Settings.Width;
  mode.height = Settings.Height;
  mode.bitsPerPixel = Settings.Depth;
  return ChangeDisplayMode(&mode, ChangeDisplayFullScreen);
}
} // namespace

// A nonzero ChangeDisplayMode result counts as failure. The retry runs only when the desktop mode
// is known, and Settings then keeps that mode for the frustum.
void SwitchDisplayMode() {
  // A stored mode the display cannot take (say 0 x 1000000000) would leave
  // nothing to see: the desktop mode takes its place.
  if (ChangeToSettingsMode() != 0 && TakeDesktopMode(Settings))
    ChangeToSettingsMode();
  ShowMouseCursor(false);
}

void RegisterSaverClasses() {
  PlatformRegisterClass("MyWindow", SaverWindowProc, CS_HREDRAW | CS_VREDRAW | CS_OWNDC);
  PlatformRegisterClass("FakeMonitor", PlatformDefWindowProc, CS_HREDRAW | CS_VREDRAW);
}

void UnregisterSaverClasses() {
  PlatformUnregisterClass("MyWindow");
  PlatformUnregisterClass("FakeMonitor");
}

// The first monitor with a handle gets the rendering window, sized from Settings and made without
// WS_VISIBLE. Each later monitor gets a visible plain window over its rectangle. One failed
// creation fails the whole call.
bool CreateSaverWindows(SaverApp& app) {
  SaverRun.renderingWindow = 0;
  bool haveRendering = false;
  for (uint32_t i = 0; i < app.monitorCount; ++i) {
    DisplayEntry& entry = app.monitors[i];
    if (!entry.monitor)
      continue;
    WindowHandle w;
    if (!haveRendering) {
      w = PlatformCreateWindow(WS_EX_TOPMOST | WS_EX_APPWINDOW, "MyWindow", "Nimbrel",
                               WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                               static_cast<int>(Settings.Width), static_cast<int>(Settings.Height),
                               0);
      if (w) {
        SaverRun.renderingWindow = w;
        haveRendering = true;
      }
    } else {
      w = PlatformCreateWindow(WS_EX_TOPMOST | WS_EX_APPWINDOW, "FakeMonitor", "Nimbrel",
                               WS_POPUP | WS_VISIBLE, entry.left, entry.top,
                               entry.right - entry.left, entry.bottom - entry.top, 0);
    }
    entry.window = w;
    if (!w)
      return false;
    const ui::Picture& icon = ui::IconPicture();
    PlatformSetWindowIcon(w, icon.rgb.data(), icon.width, icon.height);
  }
  return haveRendering;
}

// Both are cleared first, so a nonzero rendering context afterwards can only have been set while
// PlatformCreateHostWindow ran.
bool CreateHostedWindow(SaverApp& app) {
  SaverRun.renderingWindow = 0;
  SaverRun.renderingContext = 0;
  unsigned long native = app.host.useRoot ? PlatformRootWindow() : app.host.window;
  WindowHandle w = native ? PlatformCreateHostWindow("MyWindow", native) : 0;
  if (!w) {
    if (native)
      fprintf(stderr, "nimbrel: the host window 0x%lx cannot be drawn into\n", native);
    else
      fprintf(stderr, "nimbrel: no host window to draw into\n");
    return false;
  }
  if (!SaverRun.renderingContext) {
    // It said why.
    PlatformDestroyWindow(w);
    SaverRun.renderingWindow = 0;
    return false;
  }
  int width = 1, height = 1;
  PlatformGetClientSize(w, &width, &height);
  Settings.Width = static_cast<uint32_t>(width < 1 ? 1 : width);
  Settings.Height = static_cast<uint32_t>(height < 1 ? 1 : height);
  return true;
}

// When no format matches, format 1 is described into wanted, replacing the requested fields, and
// is set as it is.
bool SetupPixelFormat() {
  PixelFormat wanted;
  wanted.size = 40;
  wanted.version = 1;
  wanted.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  wanted.pixelType = PFD_TYPE_RGBA;
  wanted.colorBits = 32;
  wanted.depthBits = 24;
  wanted.stencilBits = 8;
  wanted.layerType = PFD_MAIN_PLANE;
  int format = PlatformChoosePixelFormat(SaverRun.renderingWindow, wanted);
  if (format == 0) {
    format = 1;
    if (!PlatformDescribePixelFormat(SaverRun.renderingWindow, format, &wanted))
      return false;
  }
  return PlatformSetPixelFormat(SaverRun.renderingWindow, format, wanted);
}

// The blend adds alpha-scaled source color onto what is already drawn, so overlapping glows
// brighten instead of covering each other.
bool InitGLState() {
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  SetDrawableSize(static_cast<int>(std::min<uint32_t>(Settings.Width, INT_MAX)),
                  static_cast<int>(std::min<uint32_t>(Settings.Height, INT_MAX)));
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glLoadIdentity();
  // LIGHT0 ends disabled. Its spotlight parameters below, and LIGHT2's attenuation, still take
  // effect whenever those lights are enabled.
  glDisable(GL_LIGHT0);

  const GLfloat ambient[] = {0.0f, 0.0f, 0.07f, 0.0f};
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

  // LIGHT1 is positional (w = 1), 9100 units along +z in the identity modelview just loaded.
  const GLfloat light1Position[] = {0.0f, 0.0f, 9100.0f, 1.0f};
  const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT1, GL_POSITION, light1Position);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT1, GL_SPECULAR, white);

  const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat grey[] = {0.3f, 0.3f, 0.3f, 1.0f};
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
  glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 3.0f);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60.0f);

  glLightf(GL_LIGHT2, GL_LINEAR_ATTENUATION, 0.006f);

  // Swap interval, only where the driver has swap control.
  using SwapIntervalFn = int (*)(int);
  // The interval is set only when both entry points exist. An interval of 1 ties buffer swaps to
  // the display refresh.
  auto setInterval = reinterpret_cast<SwapIntervalFn>(PlatformGetProcAddress("wglSwapIntervalEXT"));
  void* getInterval = PlatformGetProcAddress("wglGetSwapIntervalEXT");
  if (getInterval && setInterval)
    setInterval(Settings.VSync ? 1 : 0);

  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glLineWidth(1.0f);
  glDisable(GL_LIGHT2);

  // A hosted window never touches the device ramp. Gamma 50 would give exponent 1.
  if (!Settings.DefGamma && !SaverRun.hosted) {
    double e = GammaExponent(Settings.Gamma);
    SaveGammaRamp();
    ApplyGammaRamp(e, e, e);
  }
  return true;
}

// Sizes below 1 become 1 and are stored in Settings before ViewWidening reads them for the
// frustum.
void SetDrawableSize(int width, int height) {
  Settings.Width = static_cast<uint32_t>(width < 1 ? 1 : width);
  Settings.Height = static_cast<uint32_t>(height < 1 ? 1 : height);
  glViewport(0, 0, static_cast<GLsizei>(Settings.Width), static_cast<GLsizei>(Settings.Height));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 40 times the single-precision 4/3, 1 and 2, the width widened by the
  // drawable's shape (exactly 1 on a 4:3 one).
  const float aspect = 4.0f / 3.0f;
  // On 1920 x 1080, ViewWidening is 5760 / 4320 = 1.333, so right is 53.33 x 1.333 = 71.1. On 800
  // x 600 it stays 53.33. Top 40 at near 80 keeps the vertical view at about 53 degrees.
  const double right = static_cast<double>(aspect) * 40.0 * ViewWidening();
  glFrustum(-right, right, -40.0, 40.0, 80.0, 5000000.0);
  glMatrixMode(GL_MODELVIEW);
}

// Slider 0 gives exponent 1.5, 50 gives 1.0 and 100 gives 0.5. Lower exponents brighten the mid
// tones.
double GammaExponent(uint32_t gamma) {
  return 1.0 - (static_cast<double>(gamma) - 50.0) / 50.0 * 0.5;
}

// Builds red, green and blue tables of 256 entries each. With exponent 1, entry 128 is 32768 and
// entry 255 is 65280. The clamp keeps the cast within uint16_t.
void BuildGammaRamp(double red, double green, double blue, uint16_t ramp[768]) {
  const double exponents[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) {
      double v = std::pow(i / 256.0, exponents[c]) * 65536.0;
      if (v > 65535.0)
        v = 65535.0;
      ramp[c * 256 + i] = static_cast<uint16_t>(v);
    }
}

bool ApplyGammaRamp(double red, double green, double blue) {
  uint16_t ramp[768];
  BuildGammaRamp(red, green, blue, ramp);
  return SetDeviceGammaRamp(SaverRun.renderingWindow, ramp);
}

// Once a ramp is saved, later calls do nothing until RestoreGammaRamp clears the flag, so an
// altered ramp never replaces the original.
void SaveGammaRamp() {
  SavedGammaRamp& gamma = SaverRun.gamma;
  if (gamma.saved)
    return;
  gamma.saved = true;
  gamma.valid = GetDeviceGammaRamp(SaverRun.renderingWindow, gamma.ramp);
}

// Without a valid saved ramp, exponent 1 is applied on each channel. Clearing both flags lets the
// next SaveGammaRamp read the ramp afresh.
void RestoreGammaRamp() {
  SavedGammaRamp& gamma = SaverRun.gamma;
  if (gamma.saved && gamma.valid)
    SetDeviceGammaRamp(SaverRun.renderingWindow, gamma.ramp);
  else
    ApplyGammaRamp(1.0, 1.0, 1.0);
  gamma.saved = false;
  gamma.valid = false;
}
