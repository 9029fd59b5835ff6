/*
 * Runs the configuration dialog on the in-memory dialog model: a control table laid out in dialog
 * units, a template that names it, and a procedure that edits a copy of the settings.
 * WM_INITDIALOG copies Settings into ConfigDialog.edited and sets every control from it. Each
 * later click or trackbar move changes the copy and enables or disables the dependent controls to
 * match. OK reads back the mode list and the clock format, clamps, saves and only then replaces
 * Settings; Cancel ends without touching Settings. RunConfigureDialog builds the Dialog and hands
 * it to the modal loop.
 */
#include "ui/ConfigDialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Display.h"
#include "platform/System.h"
#include "ui/About.h"
#include "ui/Dialog.h"
#include "ui/ImGuiDialog.h"

namespace ui {
namespace {
using K = ControlKind;
// Positions and sizes are dialog units, converted by DluToPixelsX/Y. Order matters to Dialog: the
// first enabled tab stop, OK, takes the initial focus. StyleGroup on "12 Hrs" opens a radio group
// that the "Camera options" box, also StyleGroup, closes, so a click on either hour button
// unchecks only the other. Labels and boxes use IDC_STATIC, which Find never returns, so they
// cannot be changed at run time.
const ControlTemplate kConfigControls[] = {
    {IDOK, K::DefPushButton, "OK", 244, 225, 65, 14, StyleTabStop},
    {IDCANCEL, K::PushButton, "Cancel", 319, 225, 65, 14, StyleTabStop},
    {IDC_STATIC, K::GroupBox, "Video Mode", 6, 2, 93, 68, 0},
    {IDC_MODE_LIST, K::ComboList, "", 12, 14, 82, 70, StyleTabStop},
    {IDC_USE_DESKTOP, K::CheckBox, "Use Desktop Settings", 12, 31, 81, 9, StyleTabStop},
    {IDC_VSYNC, K::CheckBox, "VSync", 12, 45, 81, 9, StyleTabStop},
    {IDC_STATIC, K::GroupBox, "Options", 105, 2, 102, 68, 0},
    {IDC_SHOW_FPS, K::CheckBox, "Show FPS", 111, 17, 48, 9, StyleTabStop},
    {IDC_MOUSE_EXIT, K::CheckBox, "Exit on Mouse move", 111, 31, 78, 9, StyleTabStop},
    {IDC_SHOW_TIME, K::CheckBox, "Show Time", 111, 45, 51, 9, StyleTabStop},
    {IDC_12_HOURS, K::RadioButton, "12 Hrs", 124, 55, 37, 10, StyleTabStop | StyleGroup},
    {IDC_24_HOURS, K::RadioButton, "24 Hrs", 164, 55, 37, 10, 0},
    {IDC_STATIC, K::GroupBox, "Camera options", 6, 73, 201, 43, StyleGroup},
    {IDC_STATIC, K::StaticText, "Camera Speed", 15, 92, 50, 8, 0},
    {IDC_SPEED, K::Trackbar, "", 72, 91, 128, 12, StyleTabStop},
    {IDC_STATIC, K::GroupBox, "Gamma Control", 6, 119, 201, 43, 0},
    {IDC_BRIGHTNESS_LABEL, K::StaticText, "", 12, 130, 57, 8, 0},
    {IDC_BRIGHTNESS, K::Trackbar, "", 72, 130, 128, 12, StyleTabStop},
    {IDC_DEFAULT_GAMMA, K::CheckBox, "Use default gamma", 12, 144, 96, 10, StyleTabStop},
    {IDC_STATIC, K::GroupBox, "Sounds", 213, 119, 177, 43, 0},
    {IDC_VOLUME_LABEL, K::StaticText, "", 220, 130, 50, 8, 0},
    {IDC_VOLUME, K::Trackbar, "", 273, 130, 113, 12, StyleTabStop},
    {IDC_ENABLE_MUSIC, K::CheckBox, "Enable Music", 220, 145, 85, 10, StyleTabStop},
    {IDC_STATIC, K::Picture, "107", 213, 5, 177, 106, 0},
    {IDC_STATIC, K::GroupBox, "Products", 6, 165, 385, 25, 0},
    {IDC_PRODUCTS, K::StaticText, "", 12, 176, 162, 8, 0},
    {IDC_VISIT, K::PushButton, "Visit...", 244, 173, 65, 12, StyleTabStop},
    {IDC_ABOUT, K::PushButton, "About...", 319, 173, 65, 12, StyleTabStop},
    {IDC_RESTORE_DEFAULTS, K::PushButton, "Restore Defaults", 6, 225, 75, 14, StyleTabStop},
};
} // namespace

// Client size in pixels: 397 * 6 / 4 = 595.5 rounds to 596 wide, and 244 * 13 / 8 = 396.5 rounds
// to 397 high. The control count is taken from the array, so adding a row needs no other edit.
const DialogTemplate ConfigTemplate = {
    101, "Nimbrel Configuration", 397,
    244, kConfigControls,         sizeof kConfigControls / sizeof kConfigControls[0]};

// The single instance; the procedure's helpers reach the edited record through it rather than
// through the Dialog.
ConfigDialogState ConfigDialog;

const char* const HomePageAddress = "https://corvane.example.org/nimbrel/";
const char* const ProductsLine = "More from Corvane on our home page";

namespace {
// "%d x %d %d bits", the form of every entry of the mode list.
void FormatMode(char* text, size_t size, unsigned width, unsigned height, unsigned bits) {
  // The same text is parsed back by sscanf in AcceptAndSave and matched as a prefix by
  // ComboSelectString, so all three must keep the same format.
  snprintf(text, size, "%d x %d %d bits", (int)width, (int)height, (int)bits);
}

// Selects the entry that shows the current desktop mode. When the mode cannot be read, or was
// filtered out of the list, the selection stays as it was, because ComboSelectString changes
// nothing without a match.
void SelectDesktopMode(Dialog& dialog) {
  DisplayMode mode;
  if (!EnumDisplayMode(nullptr, CurrentDisplayMode, &mode))
    return;
  char text[64];
  FormatMode(text, sizeof text, mode.width, mode.height, mode.bitsPerPixel);
  dialog.ComboSelectString(IDC_MODE_LIST, text);
}

// Lists modes of at least 640 x 480 and 16 bits. A mode equal in width, height and depth to the
// previously accepted one is skipped, so a run of such modes yields one entry; equal modes that
// are not adjacent in the enumeration would each appear.
void FillModeList(Dialog& dialog) {
  bool havePrevious = false;
  DisplayMode previous;
  DisplayMode mode;
  for (int32_t index = 0; EnumDisplayMode(nullptr, index, &mode); ++index) {
    if (mode.width < 640 || mode.height < 480 || mode.bitsPerPixel < 16)
      continue;
    bool same = havePrevious && mode.width == previous.width && mode.height == previous.height &&
                mode.bitsPerPixel == previous.bitsPerPixel;
    if (!same) {
      char text[64];
      FormatMode(text, sizeof text, mode.width, mode.height, mode.bitsPerPixel);
      dialog.ComboAddString(IDC_MODE_LIST, text);
    }
    previous = mode;
    havePrevious = true;
  }
}

// format takes one int; callers write the percent sign as %%.
void SetPercentLabel(Dialog& dialog, int id, const char* format, int value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  dialog.SetItemText(id, text);
}

void SetVolumeLabel(Dialog& dialog) {
  SetPercentLabel(dialog, IDC_VOLUME_LABEL, "Volume (%d%%)", (int)ConfigDialog.edited.Volume);
}

// Gamma 0..GammaMax is shown shifted by 50: Gamma 50, the default, reads "Brightness (100%)", and
// Gamma 0 reads 50%.
void SetBrightnessLabel(Dialog& dialog) {
  SetPercentLabel(dialog, IDC_BRIGHTNESS_LABEL, "Brightness (%d%%)",
                  (int)ConfigDialog.edited.Gamma + 50);
}

void SetupTrackbar(Dialog& dialog, int id, int min, int max, int pos) {
  dialog.TrackSetRange(id, min, max);
  dialog.TrackSetPos(id, pos);
  dialog.TrackSetPageSize(id, 10);
}

void InitDialog(Dialog& dialog) {
  // The copy comes first: every control below is set from it, and Cancel leaves Settings untouched
  // because only this copy changes.
  ConfigDialog.edited = Settings;
  const SettingsRecord& edited = ConfigDialog.edited;
  FillModeList(dialog);
  // With desktop settings on, the list shows the desktop mode and is disabled; otherwise it shows
  // the stored Width x Height x Depth, and nothing is selected when that mode is not listed.
  if (edited.UseDesktop) {
    SelectDesktopMode(dialog);
    dialog.EnableItem(IDC_MODE_LIST, false);
  } else {
    char text[64];
    FormatMode(text, sizeof text, edited.Width, edited.Height, edited.Depth);
    dialog.ComboSelectString(IDC_MODE_LIST, text);
  }
  dialog.CheckButton(IDC_USE_DESKTOP, edited.UseDesktop);
  dialog.CheckButton(IDC_ENABLE_MUSIC, edited.EnableMusic);

  dialog.EnableItem(IDC_VOLUME, edited.EnableMusic);
  dialog.EnableItem(IDC_VOLUME_LABEL, edited.EnableMusic);
  SetVolumeLabel(dialog);

  dialog.CheckButton(IDC_DEFAULT_GAMMA, edited.DefGamma);
  dialog.EnableItem(IDC_BRIGHTNESS, !edited.DefGamma);
  dialog.EnableItem(IDC_BRIGHTNESS_LABEL, !edited.DefGamma);
  SetBrightnessLabel(dialog);

  dialog.CheckButton(IDC_SHOW_TIME, edited.ShowClock);
  dialog.CheckButton(IDC_SHOW_FPS, edited.ShowFPS);
  dialog.CheckButton(IDC_VSYNC, edited.VSync);
  dialog.CheckButton(IDC_MOUSE_EXIT, edited.MouseExit);
  // TimeFormat true means 12 hours; both radio buttons are set, so exactly one is checked.
  dialog.CheckButton(IDC_12_HOURS, edited.TimeFormat);
  dialog.CheckButton(IDC_24_HOURS, !edited.TimeFormat);
  dialog.EnableItem(IDC_12_HOURS, edited.ShowClock);
  dialog.EnableItem(IDC_24_HOURS, edited.ShowClock);

  dialog.SetItemText(IDC_PRODUCTS, ProductsLine);

  // SetupTrackbar sets the range before the position, so the position is clamped to the new range
  // rather than to the control's initial one.
  SetupTrackbar(dialog, IDC_VOLUME, VolumeMin, VolumeMax, (int)edited.Volume);
  SetupTrackbar(dialog, IDC_BRIGHTNESS, 0, GammaMax, (int)edited.Gamma);
  SetupTrackbar(dialog, IDC_SPEED, 0, SpeedMax, (int)edited.Speed);
}

// OK: the mode list and the clock format count now; the record is clamped to
// the trackbars' ranges and saved. When the file cannot be written the user
// is told which and why, and the dialog stays open.
void AcceptAndSave(Dialog& dialog) {
  SettingsRecord& edited = ConfigDialog.edited;
  std::string text;
  // The mode comes from the list's selected text, parsed with the format FormatMode writes. With
  // no selection or an unparsable entry the record keeps its mode. With desktop settings on, this
  // stores the desktop mode shown.
  if (dialog.ComboGetSelText(IDC_MODE_LIST, text)) {
    int width = 0, height = 0, bits = 0;
    if (sscanf(text.c_str(), "%d x %d %d bits", &width, &height, &bits) == 3 && width > 0 &&
        height > 0 && bits > 0) {
      edited.Width = (uint32_t)width;
      edited.Height = (uint32_t)height;
      edited.Depth = (uint32_t)bits;
    }
  }
  // Clicks on the hour buttons reach Command only to fall through to its default case, so the
  // format is read from the buttons here.
  edited.TimeFormat = dialog.IsButtonChecked(IDC_12_HOURS);
  ClampSettings(edited);
  SettingsSaveFailure failure;
  // On failure the function returns before End, so the dialog stays open with the edits kept and
  // Settings keeps its old value.
  if (!SaveSettings(edited, &failure)) {
    std::string message =
        "The settings could not be saved to " + failure.file + ": " + strerror(failure.error) + ".";
    ShowMessageBox(0, message.c_str(), ConfigTemplate.caption, MB_OK | MB_ICONERROR);
    return;
  }
  Settings = edited;
  dialog.End(IDOK);
}

// Puts back the default record values and the controls that show them: desktop mode, music on at
// volume 100, Gamma 50 with default gamma on, clock shown, and FPS, vsync and mouse exit off. The
// camera speed and the clock format keep their current values.
void RestoreDefaults(Dialog& dialog) {
  SettingsRecord& edited = ConfigDialog.edited;
  SelectDesktopMode(dialog);
  dialog.EnableItem(IDC_MODE_LIST, false);
  edited.UseDesktop = true;
  dialog.CheckButton(IDC_USE_DESKTOP, true);
  edited.EnableMusic = true;
  dialog.CheckButton(IDC_ENABLE_MUSIC, true);
  edited.Volume = 100;
  edited.Gamma = 50;
  dialog.EnableItem(IDC_VOLUME, edited.EnableMusic);
  dialog.EnableItem(IDC_VOLUME_LABEL, edited.EnableMusic);
  SetVolumeLabel(dialog);
  SetBrightnessLabel(dialog);
  edited.ShowClock = true;
  dialog.CheckButton(IDC_SHOW_TIME, true);
  dialog.EnableItem(IDC_12_HOURS, true);
  dialog.EnableItem(IDC_24_HOURS, true);
  edited.ShowFPS = false;
  edited.VSync = false;
  edited.MouseExit = false;
  dialog.CheckButton(IDC_SHOW_FPS, false);
  dialog.CheckButton(IDC_VSYNC, false);
  dialog.CheckButton(IDC_MOUSE_EXIT, false);
  // TrackSetPos sends no notification, so the record fields these sliders show were set by hand
  // above.
  dialog.TrackSetPos(IDC_VOLUME, 100);
  dialog.TrackSetPos(IDC_BRIGHTNESS, 50);
  edited.DefGamma = true;
  dialog.CheckButton(IDC_DEFAULT_GAMMA, true);
  dialog.EnableItem(IDC_BRIGHTNESS, false);
  dialog.EnableItem(IDC_BRIGHTNESS_LABEL, false);
}

// Toggles a setting and shows it in its box.
void Toggle(Dialog& dialog, int id, bool& setting) {
  // The record decides the box: a CheckBox click has already flipped the box in Dialog::UserClick,
  // and this sets the box again from the toggled field, so the two stay equal.
  setting = !setting;
  dialog.CheckButton(id, setting);
}

// Acts on the control id alone; the notification code in wParam's high word is not looked at. Ids
// without a case, such as the hour buttons and the mode list, return false.
bool Command(Dialog& dialog, int id) {
  SettingsRecord& edited = ConfigDialog.edited;
  switch (id) {
  case IDOK:
    AcceptAndSave(dialog);
    return true;
  case IDCANCEL:
    dialog.End(IDCANCEL);
    return true;
  case IDC_USE_DESKTOP:
    Toggle(dialog, id, edited.UseDesktop);
    if (edited.UseDesktop) {
      SelectDesktopMode(dialog);
      dialog.EnableItem(IDC_MODE_LIST, false);
    } else {
      dialog.EnableItem(IDC_MODE_LIST, true);
    }
    return true;
  case IDC_ENABLE_MUSIC:
    Toggle(dialog, id, edited.EnableMusic);
    dialog.EnableItem(IDC_VOLUME, edited.EnableMusic);
    dialog.EnableItem(IDC_VOLUME_LABEL, edited.EnableMusic);
    return true;
  case IDC_SHOW_TIME:
    Toggle(dialog, id, edited.ShowClock);
    dialog.EnableItem(IDC_12_HOURS, edited.ShowClock);
    dialog.EnableItem(IDC_24_HOURS, edited.ShowClock);
    return true;
  case IDC_MOUSE_EXIT:
    Toggle(dialog, id, edited.MouseExit);
    return true;
  case IDC_SHOW_FPS:
    Toggle(dialog, id, edited.ShowFPS);
    return true;
  case IDC_VSYNC:
    Toggle(dialog, id, edited.VSync);
    return true;
  case IDC_DEFAULT_GAMMA:
    Toggle(dialog, id, edited.DefGamma);
    // Either way the gamma goes back to 50, the 100% mark, so turning default gamma off starts the
    // slider from the neutral value.
    edited.Gamma = 50;
    dialog.TrackSetPos(IDC_BRIGHTNESS, 50);
    dialog.EnableItem(IDC_BRIGHTNESS, !edited.DefGamma);
    dialog.EnableItem(IDC_BRIGHTNESS_LABEL, !edited.DefGamma);
    SetBrightnessLabel(dialog);
    return true;
  case IDC_RESTORE_DEFAULTS:
    RestoreDefaults(dialog);
    return true;
  case IDC_VISIT:
    OpenWebAddress(HomePageAddress);
    return true;
  case IDC_ABOUT:
    ShowAboutBox(dialog);
    return true;
  default:
    return false;
  }
}

// Only page steps and thumb tracking update the record. All three trackbars are read on each such
// notification, so whichever one moved, every field matches its bar.
void TrackbarMoved(Dialog& dialog, unsigned code) {
  if (code != TB_PAGEUP && code != TB_PAGEDOWN && code != TB_THUMBTRACK)
    return;
  SettingsRecord& edited = ConfigDialog.edited;
  edited.Volume = (uint32_t)dialog.TrackGetPos(IDC_VOLUME);
  SetVolumeLabel(dialog);
  edited.Gamma = (uint32_t)dialog.TrackGetPos(IDC_BRIGHTNESS);
  SetBrightnessLabel(dialog);
  edited.Speed = (uint32_t)dialog.TrackGetPos(IDC_SPEED);
}
} // namespace
} // namespace ui

// WM_HSCROLL always reports handled, including the codes TrackbarMoved ignores.
bool ConfigDialogProc(ui::Dialog& dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
  case ui::WM_INITDIALOG:
    ui::InitDialog(dialog);
    return true;
  case ui::WM_COMMAND:
    return ui::Command(dialog, (int)ui::LowWord(wParam));
  case ui::WM_HSCROLL:
    ui::TrackbarMoved(dialog, ui::LowWord(wParam));
    return true;
  default:
    return false;
  }
}

namespace ui {
// A fresh Dialog is built from the template on each call, so control state does not carry over
// between runs; the result is whatever End received.
intptr_t RunConfigureDialog(unsigned long owner) {
  Dialog dialog(ConfigTemplate, ConfigDialogProc);
  return RunModalDialog(dialog, owner);
}
} // namespace ui
