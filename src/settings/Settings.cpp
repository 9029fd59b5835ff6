/*
 * Reads and writes the global SettingsRecord through a registry key. LoadSettings fills Settings
 * with stored values or defaults, with the desktop mode supplying the size defaults. SaveSettings
 * writes a clamped copy. ClampSettings runs on both paths, so stored and in-memory numbers stay
 * within the trackbar ranges.
 */
#include "settings/Settings.h"

#include "platform/Display.h"
#include "platform/Registry.h"

SettingsRecord Settings;

namespace {

// Any nonzero stored value reads as true. A missing or unreadable value takes the fallback.
void ReadBool(const RegistryKey& key, const char* name, bool& field, bool fallback) {
  uint32_t v = 0;
  field = key.QueryDword(name, &v) ? v != 0 : fallback;
}

void ReadNumber(const RegistryKey& key, const char* name, uint32_t& field, uint32_t fallback) {
  uint32_t v = 0;
  field = key.QueryDword(name, &v) ? v : fallback;
}

uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high) {
  return value < low ? low : (value > high ? high : value);
}

} // namespace

void ClampSettings(SettingsRecord& record) {
  record.Speed = Clamp(record.Speed, 0, SpeedMax);
  record.Volume = Clamp(record.Volume, VolumeMin, VolumeMax);
  record.Gamma = Clamp(record.Gamma, 0, GammaMax);
}

bool TakeDesktopMode(SettingsRecord& record) {
  DisplayMode desktop;
  if (!EnumDisplayMode(nullptr, CurrentDisplayMode, &desktop))
    return false;
  record.Width = desktop.width;
  record.Height = desktop.height;
  record.Depth = desktop.bitsPerPixel;
  return true;
}

void LoadSettings() {
  // The desktop mode is read here only to supply defaults for Width, Height and Depth. When the
  // platform cannot tell it, 800 x 600 at 32 bits is used.
  SettingsRecord desktop;
  if (!TakeDesktopMode(desktop)) {
    desktop.Width = 800;
    desktop.Height = 600;
    desktop.Depth = 32;
  }
  RegistryKey key;
  key.Create(SettingsKeyName);
  ReadBool(key, "ShowClock", Settings.ShowClock, true);
  ReadBool(key, "TimeFormat", Settings.TimeFormat, false);
  ReadBool(key, "EnableMusic", Settings.EnableMusic, true);
  ReadBool(key, "UseDesktop", Settings.UseDesktop, true);
  ReadBool(key, "DefGamma", Settings.DefGamma, true);
  ReadNumber(key, "Width", Settings.Width, desktop.Width);
  ReadNumber(key, "Height", Settings.Height, desktop.Height);
  ReadNumber(key, "Depth", Settings.Depth, desktop.Depth);
  ReadNumber(key, "Volume", Settings.Volume, 100);
  ReadNumber(key, "Gamma", Settings.Gamma, 50);
  ReadNumber(key, "Speed", Settings.Speed, 25);
  ReadBool(key, "ShowFPS", Settings.ShowFPS, false);
  ReadBool(key, "VSync", Settings.VSync, false);
  ReadBool(key, "MouseExit", Settings.MouseExit, false);
  // The buffer is zeroed first, so copying all of it also copies a terminator whenever the stored
  // string is shorter than the buffer.
  char path[sizeof Settings.Path] = {};
  if (key.QueryString("Path", path, sizeof path))
    for (size_t i = 0; i < sizeof path; ++i)
      Settings.Path[i] = path[i];
  else
    Settings.Path[0] = '\0';
  key.Close();
  // Clamping comes before the DefGamma override, so a default-gamma user gets 50 even if the
  // stored Gamma was out of range.
  ClampSettings(Settings);
  if (Settings.DefGamma)
    Settings.Gamma = 50;
}

bool SaveSettings(const SettingsRecord& record, SettingsSaveFailure* failure) {
  // A copy is clamped, so saving leaves the caller's record unchanged.
  SettingsRecord out = record;
  ClampSettings(out);
  RegistryKey key;
  key.Create(SettingsKeyName);
  key.SetDword("ShowClock", out.ShowClock ? 1 : 0);
  key.SetDword("TimeFormat", out.TimeFormat ? 1 : 0);
  key.SetDword("EnableMusic", out.EnableMusic ? 1 : 0);
  key.SetDword("UseDesktop", out.UseDesktop ? 1 : 0);
  key.SetDword("ShowFlame", out.ShowFlame ? 1 : 0);
  key.SetDword("DefGamma", out.DefGamma ? 1 : 0);
  key.SetDword("Width", out.Width);
  key.SetDword("Height", out.Height);
  key.SetDword("Depth", out.Depth);
  key.SetDword("Volume", out.Volume);
  key.SetDword("Speed", out.Speed);
  key.SetDword("Gamma", out.Gamma);
  key.SetDword("VSync", out.VSync ? 1 : 0);
  key.SetDword("MouseExit", out.MouseExit ? 1 : 0);
  key.SetDword("ShowFPS", out.ShowFPS ? 1 : 0);
  // Success is decided by Close alone; the individual SetDword calls are not checked.
  if (key.Close())
    return true;
  if (failure) {
    failure->file = key.FilePath();
    failure->error = key.SaveError();
  }
  return false;
}
