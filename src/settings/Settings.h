// The user's settings: one global record, loaded once at start-up from the
// settings store and saved back only by the configuration dialog. This library
// needs only the platform layer, so every subsystem above it may read the
// record.
#pragma once
#include <cstdint>
#include <string>

struct SettingsRecord {
  bool EnableMusic = false;
  bool ShowClock = false;
  bool ShowFlame = false;
  bool ShowFPS = false;
  bool VSync = false;
  bool UseDesktop = false;
  bool MouseExit = false;
  bool DefGamma = false;
  bool TimeFormat = false;
  uint32_t Speed = 0;
  uint32_t Volume = 0;
  uint32_t Gamma = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Depth = 0;
  char Path[255] = {};
};

extern SettingsRecord Settings;

// The store's key under the current user.
constexpr const char* SettingsKeyName = "Software\\Corvane\\Nimbrel";

// The ranges of the dialog's trackbars; numbers outside them are pulled in
// when read and before they are written.
constexpr uint32_t SpeedMax = 100;
constexpr uint32_t VolumeMin = 1;
constexpr uint32_t VolumeMax = 100;
constexpr uint32_t GammaMax = 100;

// Pulls Speed, Volume and Gamma into their ranges.
void ClampSettings(SettingsRecord& record);

// Width, Height and Depth := the current desktop mode of the primary display.
// False (and the record unchanged) when the platform cannot tell it.
bool TakeDesktopMode(SettingsRecord& record);

// Fills Settings from the store (creating the key when absent). A value
// missing there gets its default: EnableMusic 1, ShowClock 1, ShowFPS 0,
// VSync 0, UseDesktop 1, MouseExit 0, DefGamma 1, TimeFormat 0, Speed 25,
// Volume 100, Gamma 50, Width/Height/Depth the current desktop mode, Path
// empty. Numbers out of range are clamped; DefGamma forces Gamma to 50.
void LoadSettings();

// Why a save failed: the file that could not be written and the errno.
struct SettingsSaveFailure {
  std::string file;
  int error = 0;
};

// Writes every value but Path of record (clamped) back to the store. False
// when the file could not be written; failure then says which and why.
bool SaveSettings(const SettingsRecord& record = Settings, SettingsSaveFailure* failure = nullptr);
