/*
 * Answers display queries (devices, modes, monitor rectangles, refresh rate, gamma and cursor)
 * either from SDL or from fake displays that tests install in DisplayState. Devices are named
 * DISPLAY1, DISPLAY2 and so on by position. For real displays, SDL display 0 is the primary, and
 * its top-left corner is the origin of every coordinate here. ChangeDisplayMode only records a
 * chosen mode; InternalSwitchedSdlMode later turns it into an SDL mode. Setting or clearing fake
 * displays drops any recorded switch.
 */
#include "platform/Display.h"
#include "platform/PlatformInternal.h"
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The display side of the platform: the fake displays and gamma ramp of the
// tests, the mode switch in force and the cursor.
struct DisplayStateRecord {
  std::vector<FakeDisplay> fakeDisplays;
  bool fakeActive = false;

  bool switched = false;
  DisplayMode switchedMode;

  bool fakeGamma = false;
  uint16_t fakeRamp[768] = {};
  int fakeGammaWrites = 0;

  int cursorCount = 0; // ShowCursor's counter: hidden while below 0
  bool cursorMoved = false;
  int cursorX = 0, cursorY = 0;
};
DisplayStateRecord DisplayState;

// SDL counts 32-bit formats with 8 unused bits as 24 bits. With 4 bytes per pixel they are
// reported as 32.
uint32_t BitsOf(uint32_t format) {
  uint32_t bits = SDL_BITSPERPIXEL(format);
  if (bits == 24 && SDL_BYTESPERPIXEL(format) == 4)
    return 32;
  return bits;
}

// Index of the named device (nullptr or "" = the primary), -1 if unknown.
int DeviceIndex(const char* name) {
  // With fakes, an unnamed device is the first primary, else the first listed, and names must
  // match exactly.
  if (DisplayState.fakeActive) {
    if (!name || !*name) {
      for (size_t i = 0; i < DisplayState.fakeDisplays.size(); ++i)
        if (DisplayState.fakeDisplays[i].device.stateFlags & DisplayDevicePrimary)
          return static_cast<int>(i);
      return DisplayState.fakeDisplays.empty() ? -1 : 0;
    }
    for (size_t i = 0; i < DisplayState.fakeDisplays.size(); ++i)
      if (strcmp(DisplayState.fakeDisplays[i].device.name, name) == 0)
        return static_cast<int>(i);
    return -1;
  }
  if (!PlatformInit())
    return -1;
  int n = SDL_GetNumVideoDisplays();
  // With real displays, DISPLAYn is SDL display n-1, and the primary is display 0.
  if (!name || !*name)
    return n > 0 ? 0 : -1;
  for (int i = 0; i < n; ++i) {
    char buf[32];
    snprintf(buf, sizeof buf, "DISPLAY%d", i + 1);
    if (strcmp(buf, name) == 0)
      return i;
  }
  return -1;
}

// The real modes of display d, smallest first as Windows lists them.
std::vector<DisplayMode> RealModes(int d) {
  std::vector<DisplayMode> modes;
  int n = SDL_GetNumDisplayModes(d);
  // SDL lists modes largest first, so walking backward gives the smallest first.
  for (int i = n - 1; i >= 0; --i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(d, i, &m) != 0)
      continue;
    DisplayMode dm;
    dm.width = static_cast<uint32_t>(m.w);
    dm.height = static_cast<uint32_t>(m.h);
    dm.bitsPerPixel = BitsOf(m.format);
    dm.refreshRate = static_cast<uint32_t>(m.refresh_rate);
    modes.push_back(dm);
  }
  return modes;
}

// Desktop rectangles in our coordinates (primary at 0, 0).
struct Rect {
  int left, top, right, bottom;
};

// One rectangle per display, in index order, so index i matches monitor handle i + 1. Detached and
// mirroring fake displays get an empty rectangle that no area can overlap.
std::vector<Rect> DisplayRects() {
  std::vector<Rect> rects;
  if (DisplayState.fakeActive) {
    for (auto& f : DisplayState.fakeDisplays) {
      if (!(f.device.stateFlags & DisplayDeviceAttachedToDesktop) ||
          (f.device.stateFlags & DisplayDeviceMirroringDriver)) {
        rects.push_back(Rect{0, 0, 0, 0});
        continue;
      }
      int x = (f.device.stateFlags & DisplayDevicePrimary) ? 0 : f.current.x;
      int y = (f.device.stateFlags & DisplayDevicePrimary) ? 0 : f.current.y;
      rects.push_back(Rect{x, y, x + static_cast<int>(f.current.width),
                           y + static_cast<int>(f.current.height)});
    }
    return rects;
  }
  if (!PlatformInit())
    return rects;
  // Real bounds are moved so that display 0 sits at 0, 0.
  int ox = 0, oy = 0;
  InternalDesktopOrigin(&ox, &oy);
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b{};
    SDL_GetDisplayBounds(i, &b);
    rects.push_back(Rect{b.x - ox, b.y - oy, b.x - ox + b.w, b.y - oy + b.h});
  }
  return rects;
}

} // namespace

bool InternalFakeDisplays() { return DisplayState.fakeActive; }

void InternalDesktopOrigin(int* x, int* y) {
  int ox = 0, oy = 0;
  if (!DisplayState.fakeActive && PlatformInit()) {
    SDL_Rect b{};
    if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDisplayBounds(0, &b) == 0) {
      ox = b.x;
      oy = b.y;
    }
  }
  if (x)
    *x = ox;
  if (y)
    *y = oy;
}

bool EnumDisplayDevice(uint32_t index, DisplayDevice* device) {
  if (DisplayState.fakeActive) {
    if (index >= DisplayState.fakeDisplays.size())
      return false;
    if (device)
      *device = DisplayState.fakeDisplays[index].device;
    return true;
  }
  if (!PlatformInit())
    return false;
  int n = SDL_GetNumVideoDisplays();
  if (n < 0 || index >= static_cast<uint32_t>(n))
    return false;
  if (device) {
    *device = DisplayDevice{};
    snprintf(device->name, sizeof device->name, "DISPLAY%u", index + 1);
    const char* desc = SDL_GetDisplayName(static_cast<int>(index));
    snprintf(device->description, sizeof device->description, "%s", desc ? desc : "display");
    device->stateFlags = DisplayDeviceAttachedToDesktop | (index == 0 ? DisplayDevicePrimary : 0);
  }
  return true;
}

bool EnumDisplayMode(const char* deviceName, int32_t index, DisplayMode* mode) {
  int d = DeviceIndex(deviceName);
  if (d < 0)
    return false;
  if (DisplayState.fakeActive) {
    const FakeDisplay& f = DisplayState.fakeDisplays[static_cast<size_t>(d)];
    // The fake primary's current mode always reports position 0, 0.
    if (index == CurrentDisplayMode) {
      if (mode) {
        *mode = f.current;
        if (f.device.stateFlags & DisplayDevicePrimary)
          mode->x = mode->y = 0;
      }
      return true;
    }
    if (index < 0 || static_cast<size_t>(index) >= f.modes.size())
      return false;
    if (mode)
      *mode = f.modes[static_cast<size_t>(index)];
    return true;
  }
  // The current mode is the desktop mode, placed by DisplayRects.
  if (index == CurrentDisplayMode) {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(d, &m) != 0)
      return false;
    if (mode) {
      *mode = DisplayMode{};
      mode->width = static_cast<uint32_t>(m.w);
      mode->height = static_cast<uint32_t>(m.h);
      mode->bitsPerPixel = BitsOf(m.format);
      mode->refreshRate = static_cast<uint32_t>(m.refresh_rate);
      std::vector<Rect> rects = DisplayRects();
      if (static_cast<size_t>(d) < rects.size()) {
        mode->x = rects[static_cast<size_t>(d)].left;
        mode->y = rects[static_cast<size_t>(d)].top;
      }
    }
    return true;
  }
  if (index < 0)
    return false;
  std::vector<DisplayMode> modes = RealModes(d);
  if (static_cast<size_t>(index) >= modes.size())
    return false;
  if (mode)
    *mode = modes[static_cast<size_t>(index)];
  return true;
}

std::vector<DisplayMode> ListDisplayModes() {
  std::vector<DisplayMode> modes;
  DisplayMode m;
  // Stops at the first index EnumDisplayMode rejects, which collects every mode the primary lists.
  for (int32_t i = 0; EnumDisplayMode(nullptr, i, &m); ++i)
    modes.push_back(m);
  return modes;
}

// Returns the handle (i + 1) of the display with the largest overlap, or 0 when none overlaps.
// Ties go to the first. For example, (0, 0, 100, 100) against a display at (0, 0, 1920, 1080)
// overlaps 100 × 100 = 10000.
MonitorHandle MonitorFromRectangle(int left, int top, int right, int bottom) {
  std::vector<Rect> rects = DisplayRects();
  long best = 0;
  MonitorHandle result = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    long w = std::min(right, r.right) - std::max(left, r.left);
    long h = std::min(bottom, r.bottom) - std::max(top, r.top);
    if (w <= 0 || h <= 0)
      continue;
    if (w * h > best) {
      best = w * h;
      result = static_cast<MonitorHandle>(i + 1);
    }
  }
  return result;
}

int PickDisplayMode(const std::vector<DisplayMode>& modes, const DisplayMode& wanted,
                    const DisplayMode& desktop) {
  // Only modes of exactly the wanted size count, and -1 means none matched. With 32 bits wanted
  // and a 32-bit 60 Hz desktop, 32 bits at 60 Hz ranks 7, at 75 Hz ranks 6, and 16 bits at 60 Hz
  // ranks 1. Any rank beats the starting -1, so modes[best] is read only after best is set.
  int best = -1;
  int bestRank = -1;
  for (size_t i = 0; i < modes.size(); ++i) {
    const DisplayMode& m = modes[i];
    if (m.width != wanted.width || m.height != wanted.height)
      continue;
    // Depth first, then the desktop's depth, then its refresh rate; the
    // highest rate breaks what is left, and the first listed of equals wins.
    int rank = (wanted.bitsPerPixel != 0 && m.bitsPerPixel == wanted.bitsPerPixel) ? 4 : 0;
    rank += m.bitsPerPixel == desktop.bitsPerPixel ? 2 : 0;
    rank += m.refreshRate == desktop.refreshRate ? 1 : 0;
    if (rank > bestRank ||
        (rank == bestRank && m.refreshRate > modes[static_cast<size_t>(best)].refreshRate)) {
      best = static_cast<int>(i);
      bestRank = rank;
    }
  }
  return best;
}

int ChangeDisplayMode(const DisplayMode* mode, uint32_t flags) {
  // A null mode ends the switch. The real desktop mode is put back only when a real switch was
  // recorded.
  if (!mode) {
    bool was = DisplayState.switched;
    DisplayState.switched = false;
    if (was && !DisplayState.fakeActive)
      InternalRestoreWindowsDisplayMode();
    return 0;
  }
  // The mode must be one the primary device lists (or its current one), in
  // the depth asked for.
  DisplayMode desktop;
  if (!EnumDisplayMode(nullptr, CurrentDisplayMode, &desktop))
    return -2;
  std::vector<DisplayMode> modes = ListDisplayModes();
  // The desktop's own mode is a candidate even when the list lacks it.
  modes.push_back(desktop);
  int pick = PickDisplayMode(modes, *mode, desktop);
  if (pick < 0)
    return -2; // DISP_CHANGE_BADMODE
  const DisplayMode& chosen = modes[static_cast<size_t>(pick)];
  // When a depth is asked for, a mode of any other depth is refused.
  if (mode->bitsPerPixel != 0 && chosen.bitsPerPixel != mode->bitsPerPixel)
    return -2;
  // Records the choice without touching the display.
  DisplayState.switched = true;
  DisplayState.switchedMode = chosen;
  DisplayState.switchedMode.x = DisplayState.switchedMode.y = 0;
  (void)flags;
  return 0;
}

bool InternalSwitchedSdlMode(int display, SDL_DisplayMode* sdlMode) {
  if (!DisplayState.switched || DisplayState.fakeActive)
    return false;
  const DisplayMode& want = DisplayState.switchedMode;
  int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m{};
    // Matches width, height, depth and refresh rate exactly.
    if (SDL_GetDisplayMode(display, i, &m) == 0 && static_cast<uint32_t>(m.w) == want.width &&
        static_cast<uint32_t>(m.h) == want.height && BitsOf(m.format) == want.bitsPerPixel &&
        static_cast<uint32_t>(m.refresh_rate) == want.refreshRate) {
      *sdlMode = m;
      return true;
    }
  }
  // Not among the display's modes (the desktop's own, say): the closest of
  // its size.
  SDL_DisplayMode asked{};
  asked.w = static_cast<int>(want.width);
  asked.h = static_cast<int>(want.height);
  // False when SDL finds no mode of that size to offer.
  return SDL_GetClosestDisplayMode(display, &asked, sdlMode) != nullptr;
}

bool DisplayModeSwitched(DisplayMode* mode) {
  if (DisplayState.switched && mode)
    *mode = DisplayState.switchedMode;
  return DisplayState.switched;
}

uint32_t DisplayRefreshRate() {
  if (DisplayState.fakeActive) {
    if (DisplayState.switched)
      return DisplayState.switchedMode.refreshRate;
    DisplayMode current;
    return EnumDisplayMode(nullptr, CurrentDisplayMode, &current) ? current.refreshRate : 0;
  }
  // 0 means unknown, which includes SDL reporting a rate of 0.
  if (!PlatformInit() || SDL_GetNumVideoDisplays() < 1)
    return 0;
  SDL_DisplayMode m{};
  if (SDL_GetCurrentDisplayMode(0, &m) != 0 || m.refresh_rate <= 0)
    return 0;
  return static_cast<uint32_t>(m.refresh_rate);
}

bool GetDeviceGammaRamp(uintptr_t window, uint16_t ramp[768]) {
  // The 768 entries are three 256-entry channels: red, green, blue. Window 0 means the first
  // window.
  if (DisplayState.fakeGamma) {
    memcpy(ramp, DisplayState.fakeRamp, sizeof DisplayState.fakeRamp);
    return true;
  }
  SDL_Window* w = InternalSdlWindow(window ? window : InternalFirstWindow());
  if (!w)
    return false;
  return SDL_GetWindowGammaRamp(w, ramp, ramp + 256, ramp + 512) == 0;
}

bool SetDeviceGammaRamp(uintptr_t window, const uint16_t ramp[768]) {
  if (DisplayState.fakeGamma) {
    memcpy(DisplayState.fakeRamp, ramp, sizeof DisplayState.fakeRamp);
    ++DisplayState.fakeGammaWrites;
    return true;
  }
  SDL_Window* w = InternalSdlWindow(window ? window : InternalFirstWindow());
  if (!w)
    return false;
  return SDL_SetWindowGammaRamp(w, ramp, ramp + 256, ramp + 512) == 0;
}

int ShowMouseCursor(bool show) {
  // The cursor is shown while the count is 0 or more. From 0, two hides make -2 and one show then
  // leaves -1, still hidden. The count changes even when SDL cannot be reached.
  DisplayState.cursorCount += show ? 1 : -1;
  if (PlatformInit())
    SDL_ShowCursor(DisplayState.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return DisplayState.cursorCount;
}

void SetCursorPosition(int x, int y) {
  // The position is recorded even with fake displays so tests can read it back. Real moves add
  // display 0's origin to reach SDL's global coordinates.
  DisplayState.cursorMoved = true;
  DisplayState.cursorX = x;
  DisplayState.cursorY = y;
  if (DisplayState.fakeActive || !PlatformInit())
    return;
  int ox = 0, oy = 0;
  InternalDesktopOrigin(&ox, &oy);
  SDL_WarpMouseGlobal(x + ox, y + oy);
}

bool LastCursorPosition(int* x, int* y) {
  if (!DisplayState.cursorMoved)
    return false;
  if (x)
    *x = DisplayState.cursorX;
  if (y)
    *y = DisplayState.cursorY;
  return true;
}

void SetFakeDisplays(const std::vector<FakeDisplay>& displays) {
  DisplayState.fakeDisplays = displays;
  // Unnamed fake displays are named by position, DISPLAY1 upward, the names DeviceIndex matches.
  for (size_t i = 0; i < DisplayState.fakeDisplays.size(); ++i)
    if (!DisplayState.fakeDisplays[i].device.name[0])
      snprintf(DisplayState.fakeDisplays[i].device.name,
               sizeof DisplayState.fakeDisplays[i].device.name, "DISPLAY%zu", i + 1);
  // An empty list turns fake displays off.
  DisplayState.fakeActive = !DisplayState.fakeDisplays.empty();
  DisplayState.switched = false;
}

void SetFakeDisplayModes(const std::vector<DisplayMode>& modes, const DisplayMode& current) {
  FakeDisplay f;
  // A single primary display placed at 0, 0.
  f.device.stateFlags = DisplayDeviceAttachedToDesktop | DisplayDevicePrimary;
  snprintf(f.device.description, sizeof f.device.description, "fake display");
  f.current = current;
  f.current.x = f.current.y = 0;
  f.modes = modes;
  SetFakeDisplays({f});
}

void ClearFakeDisplays() {
  DisplayState.fakeDisplays.clear();
  DisplayState.fakeActive = false;
  DisplayState.switched = false;
}

void UseFakeGammaRamp(bool on, const uint16_t* initial) {
  DisplayState.fakeGamma = on;
  DisplayState.fakeGammaWrites = 0;
  // Without an initial ramp every channel is linear: entry i is 256 i, running from 0 to 65280.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i)
      DisplayState.fakeRamp[c * 256 + i] =
          initial ? initial[c * 256 + i] : static_cast<uint16_t>(256 * i);
}

int FakeGammaRampWrites() { return DisplayState.fakeGammaWrites; }

const uint16_t* FakeGammaRamp() { return DisplayState.fakeRamp; }
