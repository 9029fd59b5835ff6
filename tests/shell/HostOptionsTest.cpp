// The hosted variant of the saver mode: the host's window from the command
// line and XSCREENSAVER_WINDOW, and the settings a host passes for the run.
#include "platform/Display.h"
#include "platform/System.h"
#include "settings/Settings.h"
#include "settings/TempConfigHome.h"
#include "shell/SaverApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace {

TEST(HostOptionsTest, WindowNumbers) {
  struct Case {
    const char* text;
    bool read;
    unsigned long number;
  } cases[] = {
      {"4194311", true, 4194311},
      {"0x400007", true, 0x400007},
      {"0X1aF", true, 0x1af},
      {"0x0000ff", true, 255},
      {"0", false, 0},
      {"0x0", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"12ab", false, 0}, // hex digits only after 0x
      {"0x12g", false, 0},
      {"-5", false, 0},
      {"+5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"99999999999999999999999999", false, 0},
      {"0x1ffffffffffffffffff", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned long number = 77;
    EXPECT_EQ(ParseWindowNumber(c.text, &number), c.read);
    EXPECT_EQ(number, c.read ? c.number : 77ul);
  }
  EXPECT_FALSE(ParseWindowNumber(nullptr, nullptr));
}

TEST(HostOptionsTest, HostWindowFromCommandLineAndEnvironment) {
  struct Case {
    const char* text;
    const char* variable; // XSCREENSAVER_WINDOW
    bool hosted, root;
    unsigned long window;
  } cases[] = {
      // The classic switches stay as they were unless a host names a window.
      {"nimbrel /s", nullptr, false, false, 0},
      {"nimbrel -s", "", false, false, 0},
      {"nimbrel /s", "junk", false, false, 0},
      {"nimbrel /s", "0x2a", true, false, 42},
      // -root: the daemon's window when it names one, else the root window.
      {"nimbrel -root", nullptr, true, true, 0},
      {"nimbrel --root", nullptr, true, true, 0},
      {"nimbrel -root", "4194311", true, false, 4194311},
      {"nimbrel -root", "0x400007", true, false, 0x400007},
      {"nimbrel -root", "0x", true, true, 0},
      // -window-id wins over the environment; a bad number leaves no window.
      {"nimbrel -window-id 0x1234", "99", true, false, 0x1234},
      {"nimbrel --window-id 4660 -fps", nullptr, true, false, 4660},
      {"nimbrel -root -window-id nothing", nullptr, true, false, 0},
      {"nimbrel -window-id", "99", true, false, 0},
      // Options alone pick the saver mode but name no window.
      {"nimbrel -fps -speed 5", nullptr, false, false, 0},
      // Other run modes never become hosted.
      {"nimbrel /c", "99", false, false, 0},
      {"nimbrel /p 5 -root", "99", false, false, 0},
      {"nimbrel -clock -root", nullptr, false, false, 0}, // "-c" picks the dialog
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + (c.variable ? c.variable : "(unset)"));
    SaverApp app;
    app.runMode = app.ParseCommandLine(c.text);
    app.ParseHostOptions(c.text, c.variable);
    EXPECT_EQ(app.host.hosted, c.hosted);
    EXPECT_EQ(app.host.useRoot, c.root);
    EXPECT_EQ(app.host.window, c.window);
  }
}

TEST(HostOptionsTest, SettingsForTheRun) {
  struct Case {
    const char* text;
    int fps, clock, clock12, music, volume, speed;
  } cases[] = {
      {"nimbrel -root", -1, -1, -1, -1, -1, -1},
      {"nimbrel -root -fps -clock -12h -music", 1, 1, 1, 1, -1, -1},
      {"nimbrel -root -no-fps -no-clock -24h -no-music", 0, 0, 0, 0, -1, -1},
      {"nimbrel -root --fps --no-clock --12h --no-music", 1, 0, 1, 0, -1, -1},
      {"nimbrel -root -fps -no-fps", 0, -1, -1, -1, -1, -1}, // the last one counts
      {"nimbrel -root -volume 40 -speed 70", -1, -1, -1, -1, 40, 70},
      {"nimbrel -root --volume 0 --speed -3", -1, -1, -1, -1, 1, 0},
      {"nimbrel -root -volume 250 -speed 99999999999999999999", -1, -1, -1, -1, 100, 100},
      // A value that is no number is left for the next option.
      {"nimbrel -root -volume -fps -speed 4x", 1, -1, -1, -1, -1, -1},
      {"nimbrel -root -volume", -1, -1, -1, -1, -1, -1},
      // Unknown words are passed over, and so is -window-id's number.
      {"nimbrel -root -visual 0x21 -fps", 1, -1, -1, -1, -1, -1},
      {"nimbrel -window-id 0x12 -speed 5 stray \"a b\" -geometry=1", -1, -1, -1, -1, -1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SaverApp app;
    app.runMode = app.ParseCommandLine(c.text);
    app.ParseHostOptions(c.text, nullptr);
    ASSERT_TRUE(app.host.hosted);
    EXPECT_EQ(app.host.showFps, c.fps);
    EXPECT_EQ(app.host.showClock, c.clock);
    EXPECT_EQ(app.host.timeFormat, c.clock12);
    EXPECT_EQ(app.host.enableMusic, c.music);
    EXPECT_EQ(app.host.volume, c.volume);
    EXPECT_EQ(app.host.speed, c.speed);
  }
}

class HostStartUpTest : public testing::Test {
protected:
  void SetUp() override {
    SetFakeDisplayModes({{1024, 768, 32, 60, 0, 0}}, {1024, 768, 32, 60, 0, 0});
    Settings = SettingsRecord{};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
  }
  void TearDown() override {
    ClearFakeDisplays();
    unsetenv("XSCREENSAVER_WINDOW");
    SetMessageBoxesEnabled(true);
    EXPECT_EQ(chdir(before), 0);
  }
  TempConfigHome home;
  char before[PATH_MAX] = {};
};

TEST_F(HostStartUpTest, HostSettingsOverTheFileForTheRunOnly) {
  const std::string stored = "\"ShowFPS\"=dword:00000000\n\"ShowClock\"=dword:00000001\n"
                             "\"EnableMusic\"=dword:00000001\n\"Volume\"=dword:00000032\n"
                             "\"Speed\"=dword:00000019\n\"TimeFormat\"=dword:00000000\n";
  home.WriteSettings(stored);
  setenv("XSCREENSAVER_WINDOW", "0x400007", 1);
  const char* argv[] = {"nimbrel",   "-root",   "-fps", "-no-clock", "-12h",
                        "-no-music", "-volume", "7",    "--speed",   "300"};
  SetProcessCommandLine(10, argv);
  SaverApp app;
  ASSERT_TRUE(app.StartUp());
  EXPECT_EQ(app.runMode, RunMode::Saver);
  EXPECT_TRUE(app.host.hosted);
  EXPECT_EQ(app.host.window, 0x400007ul);
  EXPECT_TRUE(Settings.ShowFPS);
  EXPECT_FALSE(Settings.ShowClock);
  EXPECT_TRUE(Settings.TimeFormat);
  EXPECT_FALSE(Settings.EnableMusic);
  EXPECT_EQ(Settings.Volume, 7u);
  EXPECT_EQ(Settings.Speed, 100u);
  EXPECT_FALSE(MessageBoxesEnabled());
  EXPECT_EQ(home.ReadSettings().find("ShowFPS\"=dword:00000001"), std::string::npos);
  EXPECT_NE(home.ReadSettings().find(stored), std::string::npos);

  // Without a host window the same options change nothing.
  const char* plain[] = {"nimbrel", "/s", "-fps", "-volume", "7"};
  SetProcessCommandLine(5, plain);
  unsetenv("XSCREENSAVER_WINDOW");
  SetMessageBoxesEnabled(true);
  SaverApp other;
  other.StartUp();
  EXPECT_FALSE(other.host.hosted);
  EXPECT_FALSE(Settings.ShowFPS);
  EXPECT_EQ(Settings.Volume, 50u);
  EXPECT_TRUE(MessageBoxesEnabled());
}

} // namespace
