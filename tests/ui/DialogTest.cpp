// The dialog layer without a window: templates to pixels, the control calls a
// procedure makes, and the messages user actions turn into; then the dialog in
// a window of its own on SDL's offscreen driver, driven by keys.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/Window.h"
#include "ui/About.h"
#include "ui/ConfigDialog.h"
#include "ui/Dialog.h"
#include "ui/ImGuiDialog.h"

namespace ui {
namespace {

// One record per message a recording procedure receives: the message, both halves of wParam as
// LowWord and HighWord split them, and lParam unchanged.
struct Sent {
  unsigned message;
  unsigned low, high;
  intptr_t lParam;
};
// Shared by every test in the file; the fixture and each test clear it before the messages they
// check, so stale records would shift every index.
std::vector<Sent> g_sent;

// Ends the dialog when OK or Cancel is clicked, with the command id as its result, so Result()
// names the button that closed it. Returns true for WM_INITDIALOG alone.
bool RecordingProc(Dialog& dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
  g_sent.push_back({message, LowWord(wParam), HighWord(wParam), lParam});
  if (message == WM_COMMAND && (LowWord(wParam) == IDOK || LowWord(wParam) == IDCANCEL))
    dialog.End((intptr_t)LowWord(wParam));
  return message == WM_INITDIALOG;
}

// Tab stops in order: OK, Cancel, the check box, radio A, radio D, the list, the trackbar.
// StyleGroup on A starts a group that B and C join; StyleGroup on the group box starts another, so
// D is alone in its group.
const ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 10, 10, 50, 14, StyleTabStop},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 70, 10, 50, 14, StyleTabStop},
    {10, ControlKind::CheckBox, "Box", 10, 30, 50, 10, StyleTabStop},
    {20, ControlKind::RadioButton, "A", 10, 40, 30, 10, StyleTabStop | StyleGroup},
    {21, ControlKind::RadioButton, "B", 40, 40, 30, 10, 0},
    {22, ControlKind::RadioButton, "C", 70, 40, 30, 10, 0},
    {IDC_STATIC, ControlKind::GroupBox, "Other group", 5, 50, 100, 30, StyleGroup},
    {23, ControlKind::RadioButton, "D", 10, 60, 30, 10, StyleTabStop},
    {30, ControlKind::ComboList, "", 10, 70, 80, 60, StyleTabStop},
    {40, ControlKind::Trackbar, "", 10, 90, 100, 12, StyleTabStop},
    {50, ControlKind::StaticText, "label", 10, 110, 50, 8, 0},
};
const DialogTemplate kTemplate = {200, "Test",    150,
                                  130, kControls, sizeof kControls / sizeof kControls[0]};

class DialogTest : public ::testing::Test {
protected:
  // Init sends WM_INITDIALOG, so the list is cleared both before and after it; each test sees only
  // the messages its own calls cause, from index 0.
  void SetUp() override {
    g_sent.clear();
    dialog.Init();
    g_sent.clear();
  }
  Dialog dialog{kTemplate, RecordingProc};
};

TEST(DialogUnits, ConvertLikeTheEightPointFontAt96Dpi) {
  int w = 0, h = 0;
  DialogClientSize(ConfigTemplate, w, h);
  EXPECT_EQ(w, 596);
  EXPECT_EQ(h, 397);
  DialogClientSize(AboutTemplate, w, h);
  EXPECT_EQ(w, 279);
  EXPECT_EQ(h, 166);
  // Restore Defaults (6,225 75x14) and OK (244,225 65x14).
  for (size_t i = 0; i < ConfigTemplate.controlCount; ++i) {
    const ControlTemplate& c = ConfigTemplate.controls[i];
    // The expected numbers fit x times 3/2 and y times 13/8, rounded to nearest with halves up: 75
    // x 1.5 = 112.5 gives 113, 225 x 13/8 = 365.625 gives 366, 14 x 13/8 = 22.75 gives 23.
    PixelRect r = ControlRect(c);
    if (c.id == IDC_RESTORE_DEFAULTS) {
      EXPECT_EQ(r.x, 9);
      EXPECT_EQ(r.y, 366);
      EXPECT_EQ(r.w, 113);
      EXPECT_EQ(r.h, 23);
    }
    if (c.id == IDOK) {
      EXPECT_EQ(r.x, 366);
      EXPECT_EQ(r.w, 98);
    }
  }
}

TEST_F(DialogTest, InitSendsInitDialogAndFocusesTheFirstTabStop) {
  // A dialog of its own, since the fixture's is already initialised; Init's argument arrives as
  // WM_INITDIALOG's lParam and the focus goes to the first tab stop.
  Dialog d(kTemplate, RecordingProc);
  g_sent.clear();
  d.Init(77);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].message, WM_INITDIALOG);
  EXPECT_EQ(g_sent[0].lParam, 77);
  EXPECT_EQ(d.FocusId(), IDOK);
}

TEST_F(DialogTest, CheckBoxTogglesItselfBeforeTheCommand) {
  // The box flips its own state before the procedure hears BN_CLICKED, so a handler reading
  // IsButtonChecked sees the new value.
  dialog.UserClick(10);
  EXPECT_TRUE(dialog.IsButtonChecked(10));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].message, WM_COMMAND);
  EXPECT_EQ(g_sent[0].low, 10u);
  EXPECT_EQ(g_sent[0].high, BN_CLICKED);
  dialog.UserClick(10);
  EXPECT_FALSE(dialog.IsButtonChecked(10));
}

TEST_F(DialogTest, RadioButtonsFormOneAutomaticGroup) {
  // D is checked first to show that clicking B clears only A and C, the radios of B's own group.
  dialog.CheckButton(23, true);
  dialog.UserClick(21);
  EXPECT_FALSE(dialog.IsButtonChecked(20));
  EXPECT_TRUE(dialog.IsButtonChecked(21));
  EXPECT_FALSE(dialog.IsButtonChecked(22));
  EXPECT_TRUE(dialog.IsButtonChecked(23)) << "another group keeps its choice";
  dialog.UserClick(20);
  EXPECT_TRUE(dialog.IsButtonChecked(20));
  EXPECT_FALSE(dialog.IsButtonChecked(21));
}

TEST_F(DialogTest, DisabledControlsIgnoreTheUser) {
  for (int id : {IDOK, 10, 21, 30, 40})
    dialog.EnableItem(id, false);
  // With an entry present, index 0 would be in range; the list stays unselected only because it is
  // disabled.
  dialog.ComboAddString(30, "one");
  dialog.UserClick(IDOK);
  dialog.UserClick(10);
  dialog.UserClick(21);
  dialog.UserSelect(30, 0);
  dialog.UserTrackStep(40, TB_PAGEDOWN);
  dialog.UserTrackDrag(40, 50);
  // Enter goes to the default button, OK, which is disabled, so nothing is sent and the dialog
  // stays open.
  dialog.UserEnter();
  EXPECT_TRUE(g_sent.empty());
  EXPECT_FALSE(dialog.IsButtonChecked(10));
  EXPECT_EQ(dialog.ComboGetCurSel(30), -1);
  EXPECT_EQ(dialog.TrackGetPos(40), 0);
  EXPECT_FALSE(dialog.Ended());
  // The procedure itself may still change them.
  dialog.CheckButton(10, true);
  EXPECT_TRUE(dialog.IsButtonChecked(10));
}

TEST_F(DialogTest, EnterIsTheDefaultButtonAndEscapeIsCancel) {
  dialog.UserEnter();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].low, (unsigned)IDOK);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Result(), IDOK);

  // A second dialog, because the first has already ended with OK.
  Dialog other(kTemplate, RecordingProc);
  other.Init();
  other.UserEscape();
  EXPECT_EQ(other.Result(), IDCANCEL);
}

TEST_F(DialogTest, ComboSelectsByCaseInsensitivePrefixAndKeepsTheSelectionOnAMiss) {
  EXPECT_EQ(dialog.ComboAddString(30, "800 x 600 16 bits"), 0);
  EXPECT_EQ(dialog.ComboAddString(30, "800 x 600 32 bits"), 1);
  EXPECT_EQ(dialog.ComboAddString(30, "Lower Case"), 2);
  // A control that is not a list takes no string and answers -1.
  EXPECT_EQ(dialog.ComboAddString(IDOK, "not a list"), -1);
  EXPECT_EQ(dialog.ComboGetCount(30), 3);

  std::string text = "untouched";
  EXPECT_FALSE(dialog.ComboGetSelText(30, text));
  EXPECT_EQ(text, "untouched");

  // "800 x 600 3" is a prefix of entry 1 only; "lower" matches "Lower Case" despite the case.
  EXPECT_EQ(dialog.ComboSelectString(30, "800 x 600 3"), 1);
  EXPECT_EQ(dialog.ComboSelectString(30, "lower"), 2);
  EXPECT_EQ(dialog.ComboSelectString(30, "1024 x 768"), -1);
  EXPECT_EQ(dialog.ComboGetCurSel(30), 2);
  EXPECT_EQ(dialog.ComboSelectString(30, "800"), 0) << "the first entry that starts so";
  ASSERT_TRUE(dialog.ComboGetSelText(30, text));
  EXPECT_EQ(text, "800 x 600 16 bits");

  dialog.UserSelect(30, 1);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].low, 30u);
  EXPECT_EQ(g_sent[0].high, CBN_SELCHANGE);
  // Index 3 equals the entry count, so it is out of range and changes nothing.
  dialog.UserSelect(30, 3); // past the end: nothing
  EXPECT_EQ(dialog.ComboGetCurSel(30), 1);
}

TEST_F(DialogTest, TrackbarKeepsItsPositionInRange) {
  // The position starts at 0, below the new minimum of 1, and is pulled up to it.
  dialog.TrackSetRange(40, 1, 100);
  EXPECT_EQ(dialog.TrackGetPos(40), 1) << "a new range pulls the position in";
  dialog.TrackSetPos(40, 250);
  EXPECT_EQ(dialog.TrackGetPos(40), 100);
  dialog.TrackSetPos(40, -3);
  EXPECT_EQ(dialog.TrackGetPos(40), 1);
  dialog.TrackSetPageSize(40, 10);
  EXPECT_EQ(dialog.TrackGetPageSize(40), 10);
}

TEST_F(DialogTest, TrackbarStepsMoveTheThumbThenNotify) {
  dialog.TrackSetRange(40, 0, 100);
  dialog.TrackSetPageSize(40, 10);
  dialog.TrackSetPos(40, 50);
  struct Case {
    unsigned code;
    int expected;
  } cases[] = {{TB_LINEUP, 49}, {TB_LINEDOWN, 50}, {TB_PAGEUP, 40},  {TB_PAGEDOWN, 50},
               {TB_TOP, 0},     {TB_PAGEUP, 0},    {TB_BOTTOM, 100}, {TB_LINEDOWN, 100}};
  for (const Case& c : cases) {
    g_sent.clear();
    dialog.UserTrackStep(40, c.code);
    EXPECT_EQ(dialog.TrackGetPos(40), c.expected) << "code " << c.code;
    // Each step sends two WM_HSCROLL messages, the step's code then TB_ENDTRACK, with the
    // trackbar's id as lParam.
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].message, WM_HSCROLL);
    EXPECT_EQ(g_sent[0].low, c.code);
    EXPECT_EQ(g_sent[0].lParam, 40);
    EXPECT_EQ(g_sent[1].low, TB_ENDTRACK);
  }
  // Stepping also moves the keyboard focus onto the trackbar.
  EXPECT_EQ(dialog.FocusId(), 40);
}

TEST_F(DialogTest, DraggingTheThumbSendsThumbTrackForEachNewPosition) {
  dialog.TrackSetRange(40, 0, 100);
  dialog.UserTrackDrag(40, 30);
  dialog.UserTrackDrag(40, 30); // no move: nothing
  // 400 is clamped to 100, and THUMBTRACK's high word carries the clamped position.
  dialog.UserTrackDrag(40, 400);
  dialog.UserTrackRelease(40);
  ASSERT_EQ(g_sent.size(), 4u);
  EXPECT_EQ(g_sent[0].low, TB_THUMBTRACK);
  EXPECT_EQ(g_sent[0].high, 30u);
  EXPECT_EQ(g_sent[1].low, TB_THUMBTRACK);
  EXPECT_EQ(g_sent[1].high, 100u);
  EXPECT_EQ(g_sent[2].low, TB_THUMBPOSITION);
  EXPECT_EQ(g_sent[3].low, TB_ENDTRACK);
  EXPECT_EQ(dialog.TrackGetPos(40), 100);
}

TEST_F(DialogTest, TabSkipsDisabledControlsAndSpacePressesTheFocusedButton) {
  dialog.EnableItem(IDCANCEL, false);
  EXPECT_EQ(dialog.FocusId(), IDOK);
  // With Cancel disabled, the tab stop after OK is the check box.
  dialog.FocusNext(false);
  EXPECT_EQ(dialog.FocusId(), 10);
  dialog.UserSpace();
  EXPECT_TRUE(dialog.IsButtonChecked(10));
  dialog.FocusNext(true);
  EXPECT_EQ(dialog.FocusId(), IDOK);
  // Backward from OK, the first tab stop, wraps to the trackbar, the last.
  dialog.FocusNext(true);
  EXPECT_EQ(dialog.FocusId(), 40) << "wraps to the last tab stop";
}

TEST_F(DialogTest, UnknownIdsAreHarmless) {
  // Id 999 matches no control: setters do nothing and getters answer empty, false or 0.
  dialog.SetItemText(999, "x");
  dialog.CheckButton(999, true);
  dialog.TrackSetPos(999, 5);
  EXPECT_EQ(dialog.GetItemText(999), "");
  EXPECT_FALSE(dialog.IsButtonChecked(999));
  EXPECT_FALSE(dialog.IsItemEnabled(999));
  EXPECT_EQ(dialog.TrackGetPos(999), 0);
  EXPECT_EQ(dialog.GetItemText(50), "label");
  dialog.SetItemText(50, "new");
  EXPECT_EQ(dialog.GetItemText(50), "new");
}

TEST(AboutBox, ClosesWithTheCommandIdAsResult) {
  for (int id : {IDOK, IDCANCEL}) {
    Dialog about(AboutTemplate, AboutDialogProc);
    about.Init();
    EXPECT_FALSE(about.Ended());
    // Send returns the procedure's answer: true when it handles the message.
    EXPECT_TRUE(about.Send(WM_COMMAND, MakeWParam((unsigned)id, BN_CLICKED), 0));
    EXPECT_TRUE(about.Ended());
    EXPECT_EQ(about.Result(), id);
  }
  Dialog about(AboutTemplate, AboutDialogProc);
  // This dialog was never initialised; Send still reaches the procedure directly.
  EXPECT_TRUE(about.Send(WM_INITDIALOG, 0, 0));
  EXPECT_FALSE(about.Send(WM_COMMAND, MakeWParam(3, BN_CLICKED), 0));
  EXPECT_FALSE(about.Send(WM_HSCROLL, 0, 0));
  EXPECT_FALSE(about.Ended());
  // Escape still ends it with IDCANCEL, though Init was never called.
  about.UserEscape();
  EXPECT_EQ(about.Result(), IDCANCEL);
}

// ---- In a window --------------------------------------------------------------

struct Key {
  SDL_Scancode scancode;
  bool down;
};
// Set by each window case before its dialog opens; read once, when ScriptedProc gets
// WM_INITDIALOG.
std::vector<Key> g_script;

// Pushes the script's keys when the dialog opens (they reach its window once
// it is up), then records like RecordingProc.
bool ScriptedProc(Dialog& dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_INITDIALOG) {
    // The modifier carries between events: keys pushed between Shift down and Shift up carry
    // KMOD_LSHIFT, which turns the Tab inside shiftTab into a backward Tab.
    uint16_t mod = KMOD_NONE;
    for (const Key& k : g_script) {
      if (k.scancode == SDL_SCANCODE_LSHIFT)
        mod = k.down ? KMOD_LSHIFT : KMOD_NONE;
      // Zero-initialised, so every field not set below is 0.
      SDL_Event e{};
      e.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = k.down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = k.scancode;
      e.key.keysym.sym = SDL_GetKeyFromScancode(k.scancode);
      e.key.keysym.mod = mod;
      SDL_PushEvent(&e);
    }
    // Comes after every message the keys make: a dialog they fail to end
    // ends here (cancelled) instead of waiting for ever.
    PlatformPostQuitMessage(0);
  }
  // Recording is left to RecordingProc, so OK and Cancel end this dialog too.
  return RecordingProc(dialog, message, wParam, lParam);
}

TEST(DialogWindow, KeysBecomeTheUsersActions) {
  // press gives a key's down and up events; join concatenates such sequences in order.
  auto press = [](SDL_Scancode sc) { return std::vector<Key>{{sc, true}, {sc, false}}; };
  auto join = [](std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> all;
    for (const auto& p : parts)
      all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  std::vector<Key> shiftTab = {{SDL_SCANCODE_LSHIFT, true},
                               {SDL_SCANCODE_TAB, true},
                               {SDL_SCANCODE_TAB, false},
                               {SDL_SCANCODE_LSHIFT, false}};
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<std::pair<unsigned, unsigned>> sent; // message, low word
    intptr_t result;
  } cases[] = {
      {"Escape is Cancel", press(SDL_SCANCODE_ESCAPE), {{WM_COMMAND, IDCANCEL}}, IDCANCEL},
      {"Return is the default button wherever the focus is",
       join({press(SDL_SCANCODE_TAB), press(SDL_SCANCODE_RETURN)}),
       {{WM_COMMAND, IDOK}},
       IDOK},
      {"Tab, Tab, Tab and Space click the third tab stop after OK",
       join({press(SDL_SCANCODE_TAB), press(SDL_SCANCODE_TAB), press(SDL_SCANCODE_TAB),
             press(SDL_SCANCODE_SPACE), press(SDL_SCANCODE_ESCAPE)}),
       {{WM_COMMAND, 20}, {WM_COMMAND, IDCANCEL}},
       IDCANCEL},
      {"Shift+Tab goes backwards: three times from OK reach radio D",
       join({shiftTab, shiftTab, shiftTab, press(SDL_SCANCODE_SPACE), press(SDL_SCANCODE_ESCAPE)}),
       {{WM_COMMAND, 23}, {WM_COMMAND, IDCANCEL}},
       IDCANCEL},
      {"an arrow key steps the focused trackbar",
       join({shiftTab, press(SDL_SCANCODE_RIGHT), press(SDL_SCANCODE_ESCAPE)}),
       {{WM_HSCROLL, TB_LINEDOWN}, {WM_HSCROLL, TB_ENDTRACK}, {WM_COMMAND, IDCANCEL}},
       IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = c.keys;
    g_sent.clear();
    Dialog dialog(kTemplate, ScriptedProc);
    EXPECT_EQ(RunModalDialog(dialog, 0), c.result);
    std::vector<std::pair<unsigned, unsigned>> sent;
    // WM_INITDIALOG is dropped so each case lists only what its keys cause.
    for (const Sent& m : g_sent)
      if (m.message != WM_INITDIALOG)
        sent.emplace_back(m.message, m.low);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(PlatformListWindows(nullptr, 0), 0) << "the window is gone";
  }
  PlatformShutdown();
}

} // namespace
} // namespace ui
