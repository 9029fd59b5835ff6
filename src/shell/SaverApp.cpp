#include "shell/SaverApp.h"

#include "platform/System.h"
#include "settings/Settings.h"
#include "shell/Configure.h"
#include "shell/DisplaySetup.h"
#include "shell/PreviewMode.h"
#include "shell/SaverLoop.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the decimal number at the first digit from p on (0 without one).
uintptr_t NumberAfter(const char* p) {
  while (*p && !isdigit(static_cast<unsigned char>(*p)))
    ++p;
  uintptr_t n = 0;
  while (isdigit(static_cast<unsigned char>(*p)))
    n = n * 10 + static_cast<uintptr_t>(*p++ - '0');
  return n;
}

// The words of a command line as SetProcessCommandLine joins them: separated
// by spaces, a word that begins with a double quote runs to the next one.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  const char* p = text ? text : "";
  while (*p) {
    while (*p == ' ')
      ++p;
    if (!*p)
      break;
    const char* start = p;
    if (*p == '"') {
      start = ++p;
      while (*p && *p != '"')
        ++p;
      words.emplace_back(start, p);
      if (*p == '"')
        ++p;
    } else {
      while (*p && *p != ' ')
        ++p;
      words.emplace_back(start, p);
    }
  }
  return words;
}

// An option's name without its one or two leading '-' (nullptr when the word
// is no option).
const char* OptionName(const std::string& word) {
  if (word.size() < 2 || word[0] != '-')
    return nullptr;
  return word[1] == '-' ? word.c_str() + 2 : word.c_str() + 1;
}

// A line on stderr about a word of the command line, shown at most this long.
constexpr int ShownWordLength = 80;

void PassOver(const char* what, const std::string& word) {
  fprintf(stderr, "nimbrel: %s \"%.*s\" passed over\n", what, ShownWordLength, word.c_str());
}

// The options a host passes that switch a setting on or off.
struct SwitchOption {
  const char* name;
  int HostOptions::*field;
  int value;
};
constexpr SwitchOption SwitchOptions[] = {
    {"fps", &HostOptions::showFps, 1},       {"no-fps", &HostOptions::showFps, 0},
    {"clock", &HostOptions::showClock, 1},   {"no-clock", &HostOptions::showClock, 0},
    {"12h", &HostOptions::timeFormat, 1},    {"24h", &HostOptions::timeFormat, 0},
    {"music", &HostOptions::enableMusic, 1}, {"no-music", &HostOptions::enableMusic, 0},
};

// The options a host passes with a number, and the number's range.
struct NumberOption {
  const char* name;
  int HostOptions::*field;
  int low, high;
};
constexpr NumberOption NumberOptions[] = {
    {"volume", &HostOptions::volume, static_cast<int>(VolumeMin), static_cast<int>(VolumeMax)},
    {"speed", &HostOptions::speed, 0, static_cast<int>(SpeedMax)},
};

// A whole decimal number, optionally signed, clamped to low..high.
bool ReadClampedNumber(const std::string& text, int low, int high, int* value) {
  if (text.empty())
    return false;
  char* end = nullptr;
  long n = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || !isdigit(static_cast<unsigned char>(end[-1])))
    return false;
  if (n < low)
    n = low;
  if (n > high)
    n = high;
  *value = static_cast<int>(n);
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

RunMode SaverApp::ParseCommandLine(const char* text) {
  parentWindow = 0;
  const char* p = text ? text : "";
  // The program name, quoted or up to the first space.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"')
      ++p;
    if (*p == '"')
      ++p;
  } else {
    while (*p && *p != ' ')
      ++p;
    if (*p == ' ')
      ++p;
  }
  while (*p && *p != '/' && *p != '-')
    ++p;
  if (!*p)
    return RunMode::Configure;
  char letter = p[1];
  switch (letter) {
  case 'c':
  case 'C':
    parentWindow = NumberAfter(p + 2);
    return RunMode::Configure;
  case 'p':
  case 'P':
    parentWindow = NumberAfter(p + 2);
    return RunMode::Preview;
  default:
    return RunMode::Saver;
  }
}

bool ParseWindowNumber(const char* text, unsigned long* number) {
  if (!text || !number)
    return false;
  int base = 10;
  const char* p = text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!*p)
    return false;
  unsigned long n = 0;
  for (; *p; ++p) {
    int digit;
    unsigned char c = static_cast<unsigned char>(*p);
    if (isdigit(c))
      digit = c - '0';
    else if (base == 16 && isxdigit(c))
      digit = tolower(c) - 'a' + 10;
    else
      return false;
    if (n > (ULONG_MAX - static_cast<unsigned long>(digit)) / static_cast<unsigned long>(base))
      return false;
    n = n * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
  }
  if (n == 0)
    return false;
  *number = n;
  return true;
}

void SaverApp::ParseHostOptions(const char* text, const char* hostWindowVariable) {
  host = HostOptions{};
  if (runMode != RunMode::Saver)
    return;
  std::vector<std::string> words = SplitWords(text);
  // First the host's window: the words that name it, and the environment.
  bool root = false, windowIdGiven = false, windowIdRead = false;
  for (size_t i = 1; i < words.size(); ++i) {
    const char* name = OptionName(words[i]);
    if (!name)
      continue;
    if (strcmp(name, "root") == 0) {
      root = true;
    } else if (strcmp(name, "window-id") == 0) {
      windowIdGiven = true;
      unsigned long number = 0;
      windowIdRead = i + 1 < words.size() && ParseWindowNumber(words[i + 1].c_str(), &number);
      host.window = windowIdRead ? number : 0;
      if (i + 1 < words.size())
        ++i;
    }
  }
  bool variableRead = false;
  unsigned long variableWindow = 0;
  if (hostWindowVariable && *hostWindowVariable) {
    variableRead = ParseWindowNumber(hostWindowVariable, &variableWindow);
    if (!variableRead)
      PassOver("XSCREENSAVER_WINDOW is no window number:", hostWindowVariable);
  }
  if (windowIdGiven) {
    host.hosted = true; // with no window when its number was not readable
    if (!windowIdRead)
      fprintf(stderr, "nimbrel: -window-id wants a window number (decimal or 0x hex)\n");
  } else if (variableRead) {
    host.hosted = true;
    host.window = variableWindow;
  } else if (root) {
    host.hosted = true;
    host.useRoot = true;
  }
  if (!host.hosted)
    return;

  // Then the settings for the run.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const char* name = OptionName(word);
    // The mode switches (/s, -s, /x:N ...) are no options.
    if (word[0] == '/' || (word[0] == '-' && word.size() == 2))
      continue;
    if (!name) {
      PassOver("unknown argument", word);
      continue;
    }
    if (strcmp(name, "root") == 0)
      continue;
    if (strcmp(name, "window-id") == 0) {
      if (i + 1 < words.size())
        ++i;
      continue;
    }
    bool known = false;
    for (const SwitchOption& option : SwitchOptions) {
      if (strcmp(name, option.name) == 0) {
        host.*option.field = option.value;
        known = true;
      }
    }
    for (const NumberOption& option : NumberOptions) {
      if (strcmp(name, option.name) != 0)
        continue;
      known = true;
      int value = 0;
      if (i + 1 < words.size() &&
          ReadClampedNumber(words[i + 1], option.low, option.high, &value)) {
        host.*option.field = value;
        ++i;
      } else {
        PassOver("option without a number:", word);
      }
    }
    if (!known)
      PassOver("unknown option", word);
  }
}

void ApplyHostSettings(const HostOptions& host) {
  if (host.showFps >= 0)
    Settings.ShowFPS = host.showFps != 0;
  if (host.showClock >= 0)
    Settings.ShowClock = host.showClock != 0;
  if (host.timeFormat >= 0)
    Settings.TimeFormat = host.timeFormat != 0;
  if (host.enableMusic >= 0)
    Settings.EnableMusic = host.enableMusic != 0;
  // The numbers were held to their ranges as they were read.
  if (host.volume >= 0)
    Settings.Volume = static_cast<uint32_t>(host.volume);
  if (host.speed >= 0)
    Settings.Speed = static_cast<uint32_t>(host.speed);
}

bool SaverApp::StartUp() {
  runMode = ParseCommandLine(ProcessCommandLine());
  ParseHostOptions(ProcessCommandLine(), getenv("XSCREENSAVER_WINDOW"));
  if (host.hosted)
    SetMessageBoxesEnabled(false); // the host's window is all the user sees
  LoadSettings();
  if (host.hosted)
    ApplyHostSettings(host);
  EnumerateMonitors(*this);
  if (Settings.UseDesktop)
    TakeDesktopMode(Settings);
  if (Settings.Path[0]) {
    if (chdir(Settings.Path) != 0) {
      // The current directory stays as it was.
    }
  } else {
    std::string dir = BundledDataDirectory();
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      // Likewise.
    }
  }
  return true;
}

void SaverApp::Run() {
  switch (runMode) {
  case RunMode::Saver:
    RunSaver(*this);
    break;
  case RunMode::Configure:
    RunConfigure(*this);
    break;
  case RunMode::Preview:
    RunPreview(*this);
    break;
  }
}

void SetProcessCommandLine(int argc, const char* const* argv) {
  std::string& commandLine = SaverRun.commandLine;
  commandLine.clear();
  for (int i = 0; i < argc; ++i) {
    if (i > 0)
      commandLine += ' ';
    const char* a = argv[i] ? argv[i] : "";
    if (strchr(a, ' ') || (i == 0 && !*a))
      commandLine += std::string("\"") + a + "\"";
    else
      commandLine += a;
  }
}

const char* ProcessCommandLine() { return SaverRun.commandLine.c_str(); }

std::string BundledDataDirectory() {
  std::string build = NIMBREL_BUILD_DATA_DIR;
  std::string installed = NIMBREL_DATA_DIR;
  // Run from the build tree: the executable lies under the build directory.
  char exe[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string buildRoot = build.substr(0, build.rfind('/'));
  std::string exePath = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  if (!exePath.empty() && exePath.rfind(buildRoot + "/", 0) == 0 && FileExists(build + "/data.sdd"))
    return build;
  // Installed: data.sdd sits in share/nimbrel beside the bin folder, wherever
  // the prefix was chosen at install time.
  size_t slash = exePath.rfind('/');
  if (slash != std::string::npos) {
    std::string prefix = exePath.substr(0, slash);
    prefix = prefix.substr(0, prefix.rfind('/'));
    std::string beside = prefix + "/share/nimbrel";
    if (FileExists(beside + "/data.sdd"))
      return beside;
  }
  return installed;
}

int SaverMain(int argc, const char* const* argv) {
  SetProcessCommandLine(argc, argv);
  InstallQuitSignalHandlers();
  if (!PlatformInit())
    return 1; // no display: it said so
  SaverApp app;
  app.StartUp();
  app.Run();
  PlatformShutdown();
  return 0;
}
