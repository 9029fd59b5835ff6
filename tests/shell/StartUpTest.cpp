// The start-up every run mode shares: settings, desktop mode, data folder.
#include "platform/Display.h"
#include "settings/Settings.h"
#include "settings/TempConfigHome.h"
#include "shell/SaverApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace {

class StartUpTest : public testing::Test {
protected:
  void SetUp() override {
    // Two fake modes with the larger as desktop, so taking the desktop mode shows as 1280 rather
    // than the stored 640.
    SetFakeDisplayModes({{640, 480, 32, 60, 0, 0}, {1280, 1024, 32, 60, 0, 0}},
                        {1280, 1024, 32, 60, 0, 0});
    // Settings is shared global state; resetting it keeps an earlier test's values out of this
    // one.
    Settings = SettingsRecord{};
  }
  void TearDown() override { ClearFakeDisplays(); }
  TempConfigHome home;
};

TEST_F(StartUpTest, TakesDesktopModeAndEntersPath) {
  TempDir data;
  // Width 0x280 is 640; with UseDesktop set, StartUp replaces it with the fake desktop's 1280.
  home.WriteSettings("\"UseDesktop\"=dword:00000001\n\"Width\"=dword:00000280\n"
                     "\"Path\"=\"" +
                     data.Path() + "\"\n");
  char before[PATH_MAX];
  // The directory before StartUp, to compare with and to go back to, because StartUp enters Path
  // and data is deleted when the test ends.
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  const char* argv[] = {"nimbrel", "/p", "9"};
  SetProcessCommandLine(3, argv);
  SaverApp app;
  EXPECT_TRUE(app.StartUp());
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  ASSERT_EQ(chdir(before), 0);
  EXPECT_EQ(app.runMode, RunMode::Preview);
  EXPECT_EQ(app.parentWindow, 9u);
  EXPECT_EQ(Settings.Width, 1280u); // desktop, in memory only
  EXPECT_EQ(std::string(now), data.Path());
  EXPECT_EQ(app.monitorCount, 1u);
  // The file still holds 640: the desktop width is not written back.
  EXPECT_NE(home.ReadSettings().find("dword:00000280"), std::string::npos);

  // A Path that cannot be entered leaves the current directory alone.
  home.WriteSettings("\"UseDesktop\"=dword:00000000\n\"Width\"=dword:00000280\n"
                     "\"Path\"=\"/no/such/dir\"\n");
  SaverApp other;
  other.StartUp();
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_STREQ(now, before);
  // With UseDesktop off, the stored width of 640 is kept.
  EXPECT_EQ(Settings.Width, 640u);
}

} // namespace
