// The application object: run mode, parent window, show command and the
// monitor table, and the start-up that every run mode shares.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Display.h"
#include "platform/Window.h"

enum class RunMode : int { Configure = 0, Preview = 1, Saver = 2 };

// One display device of the monitor table.
struct DisplayEntry {
  MonitorHandle monitor = 0; // 0 when the device is not on the desktop
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  WindowHandle window = 0; // the saver's window for it, 0 until made
};

constexpr uint32_t MaxMonitors = 9;

// The hosted variant of the saver mode: a screensaver daemon (XScreenSaver)
// names the window to draw into, and passes settings for the run.
struct HostOptions {
  // Draw into a host's window (window, or the root window when useRoot)
  // instead of windows of our own. A hosted run whose window number was not
  // readable has neither: it says so and ends.
  bool hosted = false;
  bool useRoot = false;
  unsigned long window = 0;
  // Settings for this run only (never saved); -1 where none was given.
  int showFps = -1;
  int showClock = -1;
  int timeFormat = -1; // 1: 12-hour clock
  int enableMusic = -1;
  int volume = -1; // clamped to 1-100
  int speed = -1;  // clamped to 0-100
};

// An X window number as a host gives it: decimal, or hexadecimal after 0x
// (or 0X); the whole text, not 0, no sign, no overflow. False otherwise.
bool ParseWindowNumber(const char* text, unsigned long* number);

struct SaverApp {
  SaverApp() = default;
  SaverApp(const SaverApp&) = delete;
  SaverApp& operator=(const SaverApp&) = delete;
  virtual ~SaverApp() = default;

  // Picks the run mode from the whole command line (program name first) and
  // sets parentWindow from the number after /c or /p (0 without one).
  RunMode ParseCommandLine(const char* text);

  // The host window and the settings a host passes, from the whole command
  // line (program name first) and the value of XSCREENSAVER_WINDOW (nullptr
  // when unset). Hosted: the mode is Saver and -root, -window-id ID (also
  // --window-id) or a readable XSCREENSAVER_WINDOW is there; the window is
  // -window-id's, else XSCREENSAVER_WINDOW's, else the root window. A hosted
  // run reads the options -fps/-no-fps, -clock/-no-clock, -12h/-24h,
  // -music/-no-music, -volume N and -speed N (each also with "--"); anything
  // else, and a bad value, is passed over with one line on stderr. Sets host.
  void ParseHostOptions(const char* text, const char* hostWindowVariable);

  // Parses the process's command line, loads the settings, surveys the
  // monitors, takes the desktop mode when UseDesktop is set and changes into
  // the data directory. A hosted run also applies the host's settings over
  // the loaded ones and shows no message boxes. Always succeeds.
  bool StartUp();

  // Runs the chosen mode to its end: RunSaver, RunConfigure or RunPreview.
  void Run();

  RunMode runMode = RunMode::Configure;
  uintptr_t instance = 0;
  uintptr_t parentWindow = 0;
  int showCommand = SW_SHOWNORMAL;
  DisplayEntry monitors[MaxMonitors];
  uint32_t monitorCount = 0;
  HostOptions host;
};

// Puts the settings a host passed over Settings (in memory only).
void ApplyHostSettings(const HostOptions& host);

// The process's command line as one text (GetCommandLineA): the program name,
// quoted when it holds a space, then the arguments separated by spaces (each
// quoted when it holds a space).
void SetProcessCommandLine(int argc, const char* const* argv);
const char* ProcessCommandLine();

// The directory taken when the Path setting is empty: the build tree's data
// directory when it holds data.sdd, else share/nimbrel beside the
// executable's bin folder, else the configured install location. A Path that
// cannot be entered keeps the current directory (this one is not tried).
std::string BundledDataDirectory();

// The entry point's work: StartUp, then the mode. Returns the exit code: 0, or 1
// when no display can be opened.
int SaverMain(int argc, const char* const* argv);

// The full-screen saver mode.
void RunSaver(SaverApp& app);
