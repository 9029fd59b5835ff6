// Loading and saving the settings against a private config folder.
#include "platform/Display.h"
#include "settings/Settings.h"
#include "settings/TempConfigHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a private config folder through `home`. SetUp fakes two display modes with
// 1280x1024 as the desktop mode, which is where the Width and Height defaults come from.
class SettingsTest : public testing::Test {
protected:
  void SetUp() override {
    SetFakeDisplayModes({{640, 480, 32, 60, 0, 0}, {1280, 1024, 32, 60, 0, 0}},
                        {1280, 1024, 32, 60, 0, 0});
    // Settings is a global, so it is reset to keep values from earlier tests out.
    Settings = SettingsRecord{};
  }
  void TearDown() override { ClearFakeDisplays(); }
  TempConfigHome home;
};

TEST_F(SettingsTest, MissingValuesGetDefaultsAndNothingIsWritten) {
  // Filling with 0x55 means any field LoadSettings left unset would show a value that is not its
  // default.
  memset(static_cast<void*>(&Settings), 0x55, sizeof Settings);
  LoadSettings();
  EXPECT_TRUE(Settings.EnableMusic);
  EXPECT_TRUE(Settings.ShowClock);
  EXPECT_FALSE(Settings.ShowFPS);
  EXPECT_FALSE(Settings.VSync);
  EXPECT_TRUE(Settings.UseDesktop);
  EXPECT_FALSE(Settings.MouseExit);
  EXPECT_TRUE(Settings.DefGamma);
  EXPECT_FALSE(Settings.TimeFormat);
  EXPECT_EQ(Settings.Speed, 25u);
  EXPECT_EQ(Settings.Volume, 100u);
  EXPECT_EQ(Settings.Gamma, 50u);
  EXPECT_EQ(Settings.Width, 1280u);
  EXPECT_EQ(Settings.Height, 1024u);
  EXPECT_EQ(Settings.Depth, 32u);
  EXPECT_STREQ(Settings.Path, "");
  // The key exists now, without values.
  EXPECT_EQ(home.ReadSettings(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n");
}

TEST_F(SettingsTest, StoredValuesLoadBooleansAsOneAndDefGammaForcesGamma) {
  // TimeFormat 7 and EnableMusic 0xffffffff are both nonzero dwords, and Path holds escaped
  // quotes.
  home.WriteSettings("\"ShowClock\"=dword:00000000\n"
                     "\"TimeFormat\"=dword:00000007\n"
                     "\"EnableMusic\"=dword:ffffffff\n"
                     "\"DefGamma\"=dword:00000001\n"
                     "\"Gamma\"=dword:00000050\n"
                     "\"Width\"=dword:00000320\n"
                     "\"Speed\"=dword:000003e8\n"
                     "\"Path\"=\"/opt/nimbrel \\\"data\\\"\"\n");
  LoadSettings();
  EXPECT_FALSE(Settings.ShowClock);
  EXPECT_TRUE(Settings.TimeFormat);
  // The stored byte is exactly 1, not the low byte of 7: any nonzero dword becomes true.
  EXPECT_EQ(*reinterpret_cast<const uint8_t*>(&Settings.TimeFormat), 1);
  EXPECT_TRUE(Settings.EnableMusic);
  EXPECT_EQ(Settings.Gamma, 50u); // 80 stored, DefGamma forces 50
  EXPECT_EQ(Settings.Width, 800u);
  EXPECT_EQ(Settings.Speed, 100u); // 1000 stored: clamped to the dialog's range
  EXPECT_STREQ(Settings.Path, "/opt/nimbrel \"data\"");

  // Without DefGamma the stored 0x50 (80) is kept.
  home.WriteSettings("\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000050\n");
  LoadSettings();
  EXPECT_EQ(Settings.Gamma, 80u);
}

TEST_F(SettingsTest, SaveWritesFifteenValuesAndLeavesPathAlone) {
  // Extra is a value the settings do not use.
  home.WriteSettings(
      "\"Path\"=\"C:\\\\Nimbrel\"\n\"Extra\"=\"kept\"\n\"TimeFormat\"=dword:00000005\n");
  LoadSettings();
  Settings.ShowFPS = true;
  Settings.Width = 1024;
  Settings.Height = 768;
  strcpy(Settings.Path, "/somewhere/else");
  // Lines already in the file keep their place (TimeFormat is rewritten as 1) and the rest are
  // appended. That makes fifteen values in all: 1024 = 0x400, 768 = 0x300, Volume 100 = 0x64,
  // Speed 25 = 0x19 and Gamma 50 = 0x32. Path keeps the file's text, not the in-memory change.
  SaveSettings();
  EXPECT_EQ(home.ReadSettings(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n"
                                 "\"Path\"=\"C:\\\\Nimbrel\"\n"
                                 "\"Extra\"=\"kept\"\n"
                                 "\"TimeFormat\"=dword:00000001\n"
                                 "\"ShowClock\"=dword:00000001\n"
                                 "\"EnableMusic\"=dword:00000001\n"
                                 "\"UseDesktop\"=dword:00000001\n"
                                 "\"ShowFlame\"=dword:00000000\n"
                                 "\"DefGamma\"=dword:00000001\n"
                                 "\"Width\"=dword:00000400\n"
                                 "\"Height\"=dword:00000300\n"
                                 "\"Depth\"=dword:00000020\n"
                                 "\"Volume\"=dword:00000064\n"
                                 "\"Speed\"=dword:00000019\n"
                                 "\"Gamma\"=dword:00000032\n"
                                 "\"VSync\"=dword:00000000\n"
                                 "\"MouseExit\"=dword:00000000\n"
                                 "\"ShowFPS\"=dword:00000001\n");
  // And it loads back the same.
  SettingsRecord saved = Settings;
  // Path reloads from the file, so the in-memory change is lost.
  LoadSettings();
  EXPECT_EQ(Settings.Width, saved.Width);
  EXPECT_EQ(Settings.ShowFPS, saved.ShowFPS);
  EXPECT_STREQ(Settings.Path, "C:\\Nimbrel");
}

TEST_F(SettingsTest, MalformedFileLoadsWhatItCan) {
  home.WriteSettings("\"Volume\"=dword:0000002a\n"
                     "\"Width\"=dword:bogus\n"
                     "garbage without quotes\n"
                     "\"Speed\"=\"not a number\"\n"
                     "\"Path\"=\"" +
                     std::string(400, 'p') + "\"\n");
  // Each line is taken alone: the bad dword, the unquoted line and the string given for Speed are
  // skipped, leaving defaults, while 0x2a = 42 loads. The 400-character Path does not fit and
  // leaves the field empty.
  LoadSettings();
  EXPECT_EQ(Settings.Volume, 42u);
  EXPECT_EQ(Settings.Width, 1280u); // default
  EXPECT_EQ(Settings.Speed, 25u);   // default
  EXPECT_STREQ(Settings.Path, "");  // too long for the field: not taken
}

// Numbers stored by other means are pulled into the dialog's ranges when
// read: a camera that never moves, a black or white screen and silence are
// not settings anyone chose.
TEST_F(SettingsTest, OutOfRangeNumbersAreClampedWhenRead) {
  // The ranges these cases show are Speed 0..100, Volume 1..100 and Gamma 0..100. 0xfffffffb is a
  // large unsigned number and goes to 100, 0x65 = 101 goes to 100, Volume 0 goes to 1, 0x1388 =
  // 5000 goes to 100, and Gamma 1000 goes to 100 unless DefGamma forces 50.
  struct Case {
    const char* values;
    uint32_t speed, volume, gamma;
  } cases[] = {
      {"\"Speed\"=dword:fffffffb\n", 100, 100, 50},
      {"\"Speed\"=dword:00000065\n\"Volume\"=dword:00000000\n", 100, 1, 50},
      {"\"Volume\"=dword:00001388\n", 25, 100, 50},
      {"\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:000003e8\n", 25, 100, 100},
      {"\"DefGamma\"=dword:00000001\n\"Gamma\"=dword:000003e8\n", 25, 100, 50},
      {"\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:ffffffff\n", 25, 100, 100},
      // The edges of the ranges stay as they are.
      {"\"Speed\"=dword:00000064\n\"Volume\"=dword:00000001\n"
       "\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000000\n",
       100, 1, 0},
      {"\"Speed\"=dword:00000000\n\"Volume\"=dword:00000064\n"
       "\"DefGamma\"=dword:00000000\n\"Gamma\"=dword:00000064\n",
       0, 100, 100},
  };
  // Each case rewrites the whole file, so values it leaves out fall back to the defaults 25, 100
  // and 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    home.WriteSettings(c.values);
    LoadSettings();
    EXPECT_EQ(Settings.Speed, c.speed);
    EXPECT_EQ(Settings.Volume, c.volume);
    EXPECT_EQ(Settings.Gamma, c.gamma);
  }
}

TEST_F(SettingsTest, SaveWritesClampedNumbers) {
  LoadSettings();
  // Out-of-range values in memory are clamped on save: 100 (0x64), 1 and 100.
  Settings.Speed = 0xFFFFFFFBu;
  Settings.Volume = 0;
  Settings.Gamma = 1000;
  ASSERT_TRUE(SaveSettings());
  const std::string text = home.ReadSettings();
  EXPECT_NE(text.find("\"Speed\"=dword:00000064\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Volume\"=dword:00000001\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Gamma\"=dword:00000064\n"), std::string::npos) << text;
}

// A save goes through a temporary file and a rename: a second name of the
// old file (a hard link) keeps the old text, the settings file has the new.
TEST_F(SettingsTest, SaveReplacesTheFileInsteadOfWritingIntoIt) {
  home.WriteSettings("\"Speed\"=dword:00000005\n");
  const std::string before = home.ReadSettings();
  const std::string link = home.Folder() + "/old.reg";
  // A hard link shares the file's contents, so writing into the file in place would show in
  // `old.reg` too.
  ASSERT_EQ(::link(home.SettingsFile().c_str(), link.c_str()), 0);
  LoadSettings();
  // 77 is 0x4d in the saved text.
  Settings.Speed = 77;
  ASSERT_TRUE(SaveSettings());
  std::ifstream in(link, std::ios::binary);
  std::stringstream old;
  old << in.rdbuf();
  EXPECT_EQ(old.str(), before);
  EXPECT_NE(home.ReadSettings().find("\"Speed\"=dword:0000004d"), std::string::npos);
}

// When the file cannot be written, the save says which file and why, and
// what was there before is still there.
TEST_F(SettingsTest, FailedSaveTellsTheFileAndTheReason) {
  struct Case {
    const char* what;
    const char* plant; // what takes the place the save needs
    int error;
  } cases[] = {
      {"the settings file is a folder", "Corvane/Nimbrel.reg/", EISDIR},
      {"the settings folder is a file", "Corvane", ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempConfigHome other;
    // Puts a folder where the settings file goes, or a file where the settings folder goes; a
    // trailing slash marks the folder case.
    std::string plant = other.Folder() + "/" + c.plant;
    if (plant.back() == '/')
      ASSERT_EQ(system(("mkdir -p '" + plant + "'").c_str()), 0);
    else
      std::ofstream(plant) << "kept";
    SettingsSaveFailure failure;
    // On failure SaveSettings returns false and fills `failure` with the file path and the error
    // number.
    EXPECT_FALSE(SaveSettings(Settings, &failure));
    EXPECT_EQ(failure.file, other.SettingsFile());
    EXPECT_EQ(failure.error, c.error) << strerror(failure.error);
    // The planted folder or file still exists and is still of its kind.
    struct stat st {};
    ASSERT_EQ(stat(plant.c_str(), &st), 0);
    EXPECT_EQ(S_ISDIR(st.st_mode), plant.back() == '/');
  }
}

} // namespace
