// The configuration dialog driven by messages on the control model, with a
// fake display-mode list and the settings file in a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "settings/Settings.h"
#include "support/EnvOverride.h"
#include "support/TestArchive.h"
#include "ui/About.h"
#include "ui/ConfigDialog.h"
#include "ui/Dialog.h"
#include "ui/ImGuiDialog.h"

namespace ui {
namespace {

// Builds a mode with just the four fields the mode list tests look at; the rest stay
// default-constructed.
DisplayMode Mode(uint32_t w, uint32_t h, uint32_t bits, uint32_t hz = 60) {
  DisplayMode m;
  m.width = w;
  m.height = h;
  m.bitsPerPixel = bits;
  m.refreshRate = hz;
  return m;
}

// The desktop runs 1280 x 1024 at 32 bits.
const DisplayMode kDesktop = Mode(1280, 1024, 32);

// Every entry of the mode list in order, so a test can compare the whole list at once, duplicates
// included.
std::vector<std::string> Entries(const Dialog& d) {
  std::vector<std::string> entries;
  for (int i = 0; i < d.ComboGetCount(IDC_MODE_LIST); ++i)
    entries.push_back(d.ComboGetString(IDC_MODE_LIST, i));
  return entries;
}

// Gives "(none)" when the list has no selection, so a missing selection can be compared as text.
std::string Selected(const Dialog& d) {
  std::string text;
  return d.ComboGetSelText(IDC_MODE_LIST, text) ? text : std::string("(none)");
}

class ConfigDialogTest : public ::testing::Test {
protected:
  // Each test starts from the same fake mode list and from settings that differ from the defaults
  // in most fields, so a reset or a save shows up as a change.
  void SetUp() override {
    SetFakeDisplayModes({Mode(640, 480, 32), Mode(800, 600, 16), Mode(800, 600, 32),
                         Mode(1024, 768, 32), Mode(1280, 1024, 32)},
                        kDesktop);
    // A user who changed everything from the defaults.
    Settings = SettingsRecord{};
    Settings.UseDesktop = false;
    Settings.EnableMusic = false;
    Settings.ShowClock = false;
    Settings.ShowFPS = true;
    Settings.VSync = true;
    Settings.MouseExit = true;
    Settings.DefGamma = false;
    Settings.TimeFormat = true;
    Settings.Speed = 70;
    Settings.Volume = 40;
    Settings.Gamma = 20;
    Settings.Width = 800;
    Settings.Height = 600;
    Settings.Depth = 16;
  }
  // The hooks are reset so a lambda set by one test does not catch the web or modal calls of the
  // next.
  void TearDown() override {
    ClearFakeDisplays();
    SetOpenWebAddressHook(nullptr);
    SetModalDialogRunner(nullptr);
  }

  // The value the settings file holds, or -1 when it has none.
  long long Stored(const char* name) {
    // Reads the settings file itself rather than the in-memory Settings, so a test sees what OK
    // wrote; -1 tells a missing value apart from a stored 0.
    RegistryKey key;
    key.Create(SettingsKeyName);
    uint32_t v = 0;
    return key.QueryDword(name, &v) ? (long long)v : -1;
  }

  // Init reads Settings as it is at the call, so tests change Settings before calling Open.
  Dialog& Open() {
    dialog.Init();
    return dialog;
  }
  // The copy of the settings the open dialog edits.
  static const SettingsRecord& Edited() { return ConfigDialog.edited; }

  Dialog dialog{ConfigTemplate, ConfigDialogProc};
  // A settings folder of the test's own.
  TempDir configFolder;
  const std::string configDir = configFolder.Path();
  // Sends the settings file into this test's own folder and puts the old XDG_CONFIG_HOME back
  // afterwards; it is declared after configDir because members are built in declaration order and
  // it takes configDir's text.
  EnvOverride configHome{"XDG_CONFIG_HOME", configDir.c_str()};
};

// With the fixture's values: 800 x 600 at 16 bits is selected; music off disables the volume bar
// and label, but the label still shows 40%; the brightness label reads Gamma plus 50, so Gamma 20
// shows 70%.
TEST_F(ConfigDialogTest, OpeningShowsTheSettings) {
  Open();
  EXPECT_EQ(Selected(dialog), "800 x 600 16 bits");
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_MODE_LIST));
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_USE_DESKTOP));
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_ENABLE_MUSIC));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_VOLUME));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_VOLUME_LABEL));
  EXPECT_EQ(dialog.GetItemText(IDC_VOLUME_LABEL), "Volume (40%)");
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_DEFAULT_GAMMA));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_BRIGHTNESS));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_BRIGHTNESS_LABEL));
  EXPECT_EQ(dialog.GetItemText(IDC_BRIGHTNESS_LABEL), "Brightness (70%)");
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_SHOW_TIME));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_SHOW_FPS));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_VSYNC));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_MOUSE_EXIT));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_12_HOURS));
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_24_HOURS));
  // Clock off disables both format buttons; the check still follows TimeFormat, true being 12
  // hours.
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_12_HOURS));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_24_HOURS));
  EXPECT_EQ(dialog.GetItemText(IDC_PRODUCTS), ProductsLine);

  struct Bar {
    int id, min, max, pos;
  } bars[] = {{IDC_VOLUME, 1, 100, 40}, {IDC_BRIGHTNESS, 0, 100, 20}, {IDC_SPEED, 0, 100, 70}};
  for (const Bar& b : bars) {
    int min = -1, max = -1;
    dialog.TrackGetRange(b.id, min, max);
    EXPECT_EQ(min, b.min) << b.id;
    EXPECT_EQ(max, b.max) << b.id;
    EXPECT_EQ(dialog.TrackGetPos(b.id), b.pos) << b.id;
    EXPECT_EQ(dialog.TrackGetPageSize(b.id), 10) << b.id;
  }
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_SPEED));
}

TEST_F(ConfigDialogTest, OpeningWithDesktopSettingsSelectsTheDesktopModeAndLocksTheList) {
  Settings.UseDesktop = true;
  Settings.EnableMusic = true;
  Settings.DefGamma = true;
  Settings.ShowClock = true;
  Open();
  // UseDesktop selects the desktop entry even though Width and Height still say 800 x 600, and
  // DefGamma disables brightness.
  EXPECT_EQ(Selected(dialog), "1280 x 1024 32 bits");
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_MODE_LIST));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_USE_DESKTOP));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_VOLUME));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_VOLUME_LABEL));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_BRIGHTNESS));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_BRIGHTNESS_LABEL));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_12_HOURS));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_24_HOURS));
}

TEST_F(ConfigDialogTest, ModeListSkipsSmallModesAndRepeatsOnlyWhenSomethingLiesBetween) {
  // Modes under 640 wide, under 480 high, or at 8 bits are dropped. A passing mode equal in size
  // and bits to the previous passing one is also dropped, so refresh rate alone never repeats an
  // entry. A failing mode does not reset that comparison, which is why the 320 x 240 between the
  // 800 x 600 modes changes nothing. 1024 x 768 at 32 bits appears twice because the 16-bit mode
  // lies between them.
  SetFakeDisplayModes(
      {
          Mode(320, 200, 32),      // too narrow
          Mode(640, 480, 8),       // too few bits
          Mode(639, 480, 32),      // too narrow
          Mode(640, 479, 32),      // too low
          Mode(640, 480, 16),      // the smallest that passes
          Mode(800, 600, 32, 60),  //
          Mode(800, 600, 32, 75),  // refresh rate only: once
          Mode(320, 240, 32),      // fails, so it is no "previous" mode
          Mode(800, 600, 32, 85),  // still the same as the previous passing mode
          Mode(1024, 768, 32, 60), //
          Mode(1024, 768, 16, 60), //
          Mode(1024, 768, 32, 75), // another passing mode between: again
      },
      kDesktop);
  Open();
  std::vector<std::string> expected = {"640 x 480 16 bits", "800 x 600 32 bits",
                                       "1024 x 768 32 bits", "1024 x 768 16 bits",
                                       "1024 x 768 32 bits"};
  EXPECT_EQ(Entries(dialog), expected);
}

TEST_F(ConfigDialogTest, RestoreDefaultsThenOkStoresTheDefaults) {
  Open();
  dialog.UserClick(IDC_RESTORE_DEFAULTS);
  // The defaults select the desktop mode and lock the list; volume 100, gamma 50 (label 100%) and
  // speed 70.
  EXPECT_EQ(Selected(dialog), "1280 x 1024 32 bits");
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_MODE_LIST));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_USE_DESKTOP));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_ENABLE_MUSIC));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_VOLUME));
  EXPECT_EQ(dialog.TrackGetPos(IDC_VOLUME), 100);
  EXPECT_EQ(dialog.GetItemText(IDC_VOLUME_LABEL), "Volume (100%)");
  EXPECT_EQ(dialog.TrackGetPos(IDC_BRIGHTNESS), 50);
  EXPECT_EQ(dialog.GetItemText(IDC_BRIGHTNESS_LABEL), "Brightness (100%)");
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_BRIGHTNESS));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_DEFAULT_GAMMA));
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_SHOW_TIME));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_12_HOURS));
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_SHOW_FPS));
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_VSYNC));
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_MOUSE_EXIT));
  EXPECT_EQ(dialog.TrackGetPos(IDC_SPEED), 70);

  dialog.UserClick(IDOK);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Result(), IDOK);
  struct Value {
    const char* name;
    long long expected;
  } values[] = {{"Width", 1280},    {"Height", 1024},  {"Depth", 32},    {"UseDesktop", 1},
                {"EnableMusic", 1}, {"Volume", 100},   {"Gamma", 50},    {"ShowClock", 1},
                {"ShowFPS", 0},     {"VSync", 0},      {"MouseExit", 0}, {"DefGamma", 1},
                {"Speed", 70},      {"TimeFormat", 1}, {"ShowFlame", 0}};
  for (const Value& v : values)
    EXPECT_EQ(Stored(v.name), v.expected) << v.name;
}

TEST_F(ConfigDialogTest, UseDefaultGammaResetsBrightnessInBothDirections) {
  Open();
  // A drag sets Gamma to 90, which the label shows as 140%, that is 90 plus 50.
  dialog.UserTrackDrag(IDC_BRIGHTNESS, 90);
  dialog.UserTrackRelease(IDC_BRIGHTNESS);
  EXPECT_EQ(Edited().Gamma, 90u);
  EXPECT_EQ(dialog.GetItemText(IDC_BRIGHTNESS_LABEL), "Brightness (140%)");

  dialog.UserClick(IDC_DEFAULT_GAMMA); // ticked
  EXPECT_TRUE(Edited().DefGamma);
  EXPECT_EQ(Edited().Gamma, 50u);
  EXPECT_EQ(dialog.TrackGetPos(IDC_BRIGHTNESS), 50);
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_BRIGHTNESS));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_BRIGHTNESS_LABEL));

  // Moving it is not possible now; unticking resets it again.
  dialog.UserClick(IDC_DEFAULT_GAMMA);
  EXPECT_FALSE(Edited().DefGamma);
  EXPECT_FALSE(dialog.IsButtonChecked(IDC_DEFAULT_GAMMA));
  EXPECT_EQ(Edited().Gamma, 50u);
  EXPECT_EQ(dialog.TrackGetPos(IDC_BRIGHTNESS), 50);
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_BRIGHTNESS));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_BRIGHTNESS_LABEL));
  EXPECT_EQ(dialog.GetItemText(IDC_BRIGHTNESS_LABEL), "Brightness (100%)");

  dialog.UserClick(IDOK);
  EXPECT_EQ(Stored("Gamma"), 50);
  EXPECT_EQ(Stored("DefGamma"), 0);
}

// Arrow keys and Home/End move the thumbs without changing the settings;
// page steps and dragging change them at once.
TEST_F(ConfigDialogTest, OnlyPageStepsAndThumbDragsChangeTheSettings) {
  Settings.EnableMusic = true;
  struct Case {
    const char* what;
    void (*act)(Dialog&);
    uint32_t volume, gamma, speed;
  } cases[] = {
      {"arrow keys",
       [](Dialog& d) {
         // Five line steps on each bar move the thumbs only; OK then saves the starting 40, 20 and
         // 70.
         for (int id : {IDC_VOLUME, IDC_BRIGHTNESS, IDC_SPEED})
           for (int i = 0; i < 5; ++i)
             d.UserTrackStep(id, TB_LINEDOWN);
       },
       40, 20, 70},
      {"home and end",
       [](Dialog& d) {
         d.UserTrackStep(IDC_VOLUME, TB_BOTTOM);
         d.UserTrackStep(IDC_SPEED, TB_TOP);
       },
       40, 20, 70},
      {"click beside the thumb",
       [](Dialog& d) {
         // A page step of 10 is taken at once: volume 40 to 50, speed 70 to 60.
         d.UserTrackStep(IDC_VOLUME, TB_PAGEDOWN);
         d.UserTrackStep(IDC_SPEED, TB_PAGEUP);
       },
       50, 20, 60},
      {"thumb drag",
       [](Dialog& d) {
         d.UserTrackDrag(IDC_BRIGHTNESS, 33);
         // Only the later position, 35, survives to OK.
         d.UserTrackDrag(IDC_BRIGHTNESS, 35);
         d.UserTrackRelease(IDC_BRIGHTNESS);
       },
       40, 35, 70},
      {"arrows, then a page step reads every position",
       [](Dialog& d) {
         // The line step moves the volume thumb from 40 to 39 without saving; the page step on
         // speed (70 to 80) then reads every thumb, so 39 is saved too.
         d.UserTrackStep(IDC_VOLUME, TB_LINEUP);
         d.UserTrackStep(IDC_SPEED, TB_PAGEDOWN);
       },
       39, 20, 80},
  };
  for (const Case& c : cases) {
    // OK copies the edits into Settings, so each case resets the three values and builds its own
    // dialog from them.
    Settings.Volume = 40;
    Settings.Gamma = 20;
    Settings.Speed = 70;
    Dialog d(ConfigTemplate, ConfigDialogProc);
    d.Init();
    c.act(d);
    d.UserClick(IDOK);
    EXPECT_EQ(Stored("Volume"), c.volume) << c.what;
    EXPECT_EQ(Stored("Gamma"), c.gamma) << c.what;
    EXPECT_EQ(Stored("Speed"), c.speed) << c.what;
  }
}

TEST_F(ConfigDialogTest, TrackbarMovesUpdateTheLabels) {
  Settings.EnableMusic = true;
  Open();
  // A drag changes the edited copy right away, with no release needed.
  dialog.UserTrackDrag(IDC_VOLUME, 75);
  EXPECT_EQ(dialog.GetItemText(IDC_VOLUME_LABEL), "Volume (75%)");
  EXPECT_EQ(Edited().Volume, 75u);
  // A page step moves Gamma from 20 to 30, which the label shows as 80%.
  dialog.UserTrackStep(IDC_BRIGHTNESS, TB_PAGEDOWN);
  EXPECT_EQ(dialog.GetItemText(IDC_BRIGHTNESS_LABEL), "Brightness (80%)");
  dialog.UserTrackStep(IDC_VOLUME, TB_BOTTOM);
  EXPECT_EQ(dialog.GetItemText(IDC_VOLUME_LABEL), "Volume (75%)") << "Home/End change nothing";
}

TEST_F(ConfigDialogTest, ClockFormatButtonsCountAtOkEvenWhenDisabled) {
  Settings.ShowClock = true;
  Settings.TimeFormat = false;
  Open();
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_24_HOURS));
  // The radio choice is read only at OK. After the clock is switched off, a click on the disabled
  // 24-hour button is ignored, so OK stores ShowClock 0 and TimeFormat 1 from the still-checked
  // 12-hour button.
  dialog.UserClick(IDC_12_HOURS);
  EXPECT_FALSE(Edited().TimeFormat) << "the choice counts only at OK";
  dialog.UserClick(IDC_SHOW_TIME); // off
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_12_HOURS));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_24_HOURS));
  dialog.UserClick(IDC_24_HOURS); // disabled: ignored
  EXPECT_TRUE(dialog.IsButtonChecked(IDC_12_HOURS));
  dialog.UserClick(IDOK);
  EXPECT_EQ(Stored("ShowClock"), 0);
  EXPECT_EQ(Stored("TimeFormat"), 1);
}

TEST_F(ConfigDialogTest, UseDesktopSettingsAtOkStoresTheDesktopMode) {
  Open();
  // Index 3 of the fixture list is 1024 x 768; ticking UseDesktop then moves the selection to the
  // desktop entry, and OK stores the desktop mode.
  dialog.UserSelect(IDC_MODE_LIST, 3); // 1024 x 768
  dialog.UserClick(IDC_USE_DESKTOP);
  EXPECT_TRUE(Edited().UseDesktop);
  EXPECT_EQ(Selected(dialog), "1280 x 1024 32 bits");
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_MODE_LIST));
  dialog.UserClick(IDOK);
  EXPECT_EQ(Stored("UseDesktop"), 1);
  EXPECT_EQ(Stored("Width"), 1280);
  EXPECT_EQ(Stored("Height"), 1024);
  EXPECT_EQ(Stored("Depth"), 32);
}

TEST_F(ConfigDialogTest, UntickingDesktopSettingsFreesTheListAndTheSelectionCountsAtOk) {
  Settings.UseDesktop = true;
  Open();
  // Unticking keeps the desktop entry selected. Picking index 0 (640 x 480 at 32 bits) leaves the
  // edited width at 800, and Enter acts as OK and stores the pick.
  dialog.UserClick(IDC_USE_DESKTOP);
  EXPECT_FALSE(Edited().UseDesktop);
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_MODE_LIST));
  EXPECT_EQ(Selected(dialog), "1280 x 1024 32 bits");
  dialog.UserSelect(IDC_MODE_LIST, 0);
  EXPECT_EQ(Edited().Width, 800u) << "the list counts only at OK";
  dialog.UserEnter();
  EXPECT_EQ(Stored("Width"), 640);
  EXPECT_EQ(Stored("Height"), 480);
  EXPECT_EQ(Stored("Depth"), 32);
  EXPECT_EQ(Stored("UseDesktop"), 0);
}

TEST_F(ConfigDialogTest, AStoredModeMissingFromTheListIsKeptAtOk) {
  // 720 x 400 is not in the list, so nothing is selected, and OK keeps the stored mode instead of
  // taking a list entry.
  Settings.Width = 720;
  Settings.Height = 400;
  Settings.Depth = 32;
  Open();
  EXPECT_EQ(Selected(dialog), "(none)");
  dialog.UserClick(IDOK);
  EXPECT_EQ(Stored("Width"), 720);
  EXPECT_EQ(Stored("Height"), 400);
  EXPECT_EQ(Stored("Depth"), 32);
}

TEST_F(ConfigDialogTest, CheckBoxesToggleTheirSettingsAndDependentControls) {
  Open();
  struct Case {
    int id;
    bool* setting;
  } cases[] = {{IDC_ENABLE_MUSIC, &ConfigDialog.edited.EnableMusic},
               {IDC_SHOW_TIME, &ConfigDialog.edited.ShowClock},
               {IDC_MOUSE_EXIT, &ConfigDialog.edited.MouseExit},
               {IDC_SHOW_FPS, &ConfigDialog.edited.ShowFPS},
               {IDC_VSYNC, &ConfigDialog.edited.VSync}};
  for (const Case& c : cases) {
    bool before = *c.setting;
    dialog.UserClick(c.id);
    EXPECT_EQ(*c.setting, !before) << c.id;
    EXPECT_EQ(dialog.IsButtonChecked(c.id), !before) << c.id;
  }
  // Music and clock were off in the fixture and are on after the loop, so their dependent controls
  // are enabled; a second music click disables the volume controls again.
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_VOLUME));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_VOLUME_LABEL));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_12_HOURS));
  EXPECT_TRUE(dialog.IsItemEnabled(IDC_24_HOURS));
  dialog.UserClick(IDC_ENABLE_MUSIC);
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_VOLUME));
  EXPECT_FALSE(dialog.IsItemEnabled(IDC_VOLUME_LABEL));
}

TEST_F(ConfigDialogTest, CancelSavesNothing) {
  Open();
  dialog.UserClick(IDC_RESTORE_DEFAULTS);
  // Escape ends the dialog with IDCANCEL after the reset; the test's config folder started empty,
  // so Stored finds no values.
  dialog.UserEscape();
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Result(), IDCANCEL);
  EXPECT_EQ(Stored("Width"), -1);
  EXPECT_EQ(Stored("UseDesktop"), -1);
}

TEST_F(ConfigDialogTest, OkSavesTheCopyAndCancelLeavesTheSettingsAlone) {
  Open();
  dialog.UserClick(IDC_ENABLE_MUSIC);
  dialog.UserTrackDrag(IDC_VOLUME, 90);
  EXPECT_TRUE(Edited().EnableMusic);
  // Until OK the in-memory Settings stay as they were; Escape drops the edited copy.
  EXPECT_FALSE(Settings.EnableMusic) << "the dialog edits a copy";
  dialog.UserEscape();
  EXPECT_FALSE(Settings.EnableMusic);
  EXPECT_EQ(Settings.Volume, 40u);

  Dialog again(ConfigTemplate, ConfigDialogProc);
  again.Init();
  again.UserClick(IDC_ENABLE_MUSIC);
  again.UserTrackDrag(IDC_VOLUME, 90);
  again.UserClick(IDOK);
  EXPECT_TRUE(Settings.EnableMusic) << "once saved, the copy is the settings";
  EXPECT_EQ(Settings.Volume, 90u);
  EXPECT_EQ(Stored("Volume"), 90);
}

// Numbers that came from elsewhere are pulled into the trackbars' ranges at
// OK, in the file and in memory.
TEST_F(ConfigDialogTest, OkWritesValuesClampedToTheTrackbarRanges) {
  // Speed near the top of uint32_t and 101 both clamp to 100; a volume of 0 rises to its minimum
  // of 1; gamma 1000 falls to 100. Values already at the range ends are kept.
  struct Case {
    uint32_t speed, volume, gamma;
    long long storedSpeed, storedVolume, storedGamma;
  } cases[] = {
      {0xFFFFFFFBu, 0, 1000, 100, 1, 100},
      {101, 101, 101, 100, 100, 100},
      {100, 1, 0, 100, 1, 0},
      {0, 100, 100, 0, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.volume << " " << c.gamma);
    Settings.Speed = c.speed;
    Settings.Volume = c.volume;
    Settings.Gamma = c.gamma;
    Dialog d(ConfigTemplate, ConfigDialogProc);
    d.Init();
    d.UserClick(IDOK);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(Stored("Speed"), c.storedSpeed);
    EXPECT_EQ(Stored("Volume"), c.storedVolume);
    EXPECT_EQ(Stored("Gamma"), c.storedGamma);
    EXPECT_EQ(Settings.Speed, (uint32_t)c.storedSpeed);
    EXPECT_EQ(Settings.Volume, (uint32_t)c.storedVolume);
    EXPECT_EQ(Settings.Gamma, (uint32_t)c.storedGamma);
  }
}

// A settings file that cannot be written: OK says which and why in a message
// box (whose line also goes to stderr) and the dialog stays open, so nothing
// the user chose is lost; once the file can be written, OK saves and closes.
TEST_F(ConfigDialogTest, AFailedSaveNamesTheFileAndTheReasonAndKeepsTheDialogOpen) {
  // The first case makes this path a directory, so it cannot be opened as a file; the second puts
  // the config folder under the regular file "plain", so its folders cannot be made. The reasons
  // are the system's error texts.
  const std::string file = configDir + "/Corvane/Nimbrel.reg";
  struct Case {
    const char* what;
    std::string configHome; // XDG_CONFIG_HOME for the save
    std::string named;      // the file the message names
    const char* reason;
  } cases[] = {
      {"the file is a directory", configDir, file, "Is a directory"},
      {"the folder lies under a regular file", configDir + "/plain/sub",
       configDir + "/plain/sub/Corvane/Nimbrel.reg", "Not a directory"},
  };
  ASSERT_TRUE(std::filesystem::create_directories(file));
  { std::ofstream(configDir + "/plain") << "not a folder"; }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set directly here; the fixture's EnvOverride still puts the old value back at teardown.
    setenv("XDG_CONFIG_HOME", c.configHome.c_str(), 1);
    Dialog d(ConfigTemplate, ConfigDialogProc);
    d.Init();
    d.UserClick(IDC_SHOW_FPS); // off
    // The message box line also goes to stderr, so capturing it around OK shows the file named and
    // the reason.
    testing::internal::CaptureStderr();
    d.UserClick(IDOK);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(d.Ended());
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    // A failed save leaves Settings as they were, because the edited copy is taken only after a
    // successful write.
    EXPECT_TRUE(Settings.ShowFPS) << "nothing saved, nothing taken";
  }
  // Back to the writable folder, with the blocking directory removed, so the fixture's own dialog
  // can save and close.
  setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
  ASSERT_TRUE(std::filesystem::remove(file));
  dialog.Init();
  dialog.UserClick(IDC_SHOW_FPS);
  dialog.UserClick(IDOK);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(Stored("ShowFPS"), 0);
  EXPECT_FALSE(Settings.ShowFPS);
}

// The hooks below are lambdas without captures, so what they see is recorded in these globals.
std::vector<std::string> g_opened;
int g_aboutShown = 0;
Dialog* g_aboutOwner = nullptr;

TEST_F(ConfigDialogTest, VisitOpensTheHomePageAndAboutShowsTheAboutBoxOverTheDialog) {
  g_opened.clear();
  g_aboutShown = 0;
  SetOpenWebAddressHook([](const char* url) {
    g_opened.push_back(url);
    return true;
  });
  // Plays the modal loop for the about box: checks its template, initialises it, presses OK and
  // returns its result; the owner it records must be the config dialog.
  SetModalDialogRunner([](Dialog& about, unsigned long) -> intptr_t {
    ++g_aboutShown;
    g_aboutOwner = about.Owner();
    EXPECT_EQ(about.Template().id, AboutTemplate.id);
    about.Init();
    about.UserClick(IDOK);
    return about.Result();
  });
  Open();
  dialog.UserClick(IDC_VISIT);
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], HomePageAddress);
  dialog.UserClick(IDC_ABOUT);
  EXPECT_EQ(g_aboutShown, 1);
  EXPECT_EQ(g_aboutOwner, &dialog);
  EXPECT_FALSE(dialog.Ended());
}

TEST_F(ConfigDialogTest, OtherMessagesAndCommandsAreLeftToDefaultHandling) {
  Open();
  // 0x0200 is a mouse move. A selection change on the mode list is not handled, because the list
  // is read only at OK; id 4242 belongs to no control. Each returns false and leaves the dialog
  // open.
  EXPECT_FALSE(ConfigDialogProc(dialog, 0x0200 /* mouse move */, 0, 0));
  EXPECT_FALSE(ConfigDialogProc(dialog, WM_COMMAND, MakeWParam(IDC_MODE_LIST, CBN_SELCHANGE), 0));
  EXPECT_FALSE(ConfigDialogProc(dialog, WM_COMMAND, MakeWParam(4242, BN_CLICKED), 0));
  EXPECT_FALSE(dialog.Ended());
}

} // namespace
} // namespace ui
