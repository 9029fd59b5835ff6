/*
 * Models a dialog box in memory from a DialogTemplate: one Control per template row holds its
 * text, check, enabled flag, list items and selection, or trackbar range and position. The item
 * methods read and change that state directly and send nothing; a procedure uses them to set up
 * its controls. The User methods stand in for input: they change the control's state, move the
 * focus and then send WM_COMMAND or WM_HSCROLL to the procedure, which may call End. Once the
 * dialog has ended, later input is dropped. Dialog units convert to pixels with fixed ratios.
 */
#include "ui/Dialog.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {
// Rounds v * num / den to the nearest integer, halves away from zero.
int MulDivRound(int v, int num, int den) {
  // The product is taken in long long so a large value times the ratio cannot overflow int.
  // Example: 5 * 6 / 4 = 7.5 gives 8, and -5 gives -8, because the negative case rounds its
  // magnitude.
  long long p = static_cast<long long>(v) * num;
  long long q = p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
  return static_cast<int>(q);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size())
      return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}
} // namespace

// Fixed scale of 1.5 pixels per horizontal unit and 1.625 per vertical unit, rounded per value: an
// x of 244 is 366 pixels, and a height of 14 is 23 (from 22.75).
int DluToPixelsX(int units) { return MulDivRound(units, 6, 4); }
int DluToPixelsY(int units) { return MulDivRound(units, 13, 8); }

// Each of the four values is rounded on its own, so a right or bottom edge can differ by a pixel
// from rounding x + cx as a whole.
PixelRect ControlRect(const ControlTemplate& c) {
  return {DluToPixelsX(c.x), DluToPixelsY(c.y), DluToPixelsX(c.cx), DluToPixelsY(c.cy)};
}

void DialogClientSize(const DialogTemplate& t, int& width, int& height) {
  width = DluToPixelsX(t.cx);
  height = DluToPixelsY(t.cy);
}

// controls is filled once here and never resized afterwards. This keeps the Control pointers that
// Find returns valid and lets UserClick find a button's index by pointer subtraction. A Picture's
// text is not copied, so GetItemText returns it empty.
Dialog::Dialog(const DialogTemplate& t, DialogProc p, Dialog* o) : tmpl(t), proc(p), owner(o) {
  controls.reserve(t.controlCount);
  for (size_t i = 0; i < t.controlCount; ++i) {
    Control c;
    c.tmpl = &t.controls[i];
    if (c.tmpl->kind != ControlKind::Picture && c.tmpl->text)
      c.text = c.tmpl->text;
    c.enabled = !(c.tmpl->style & StyleDisabled);
    controls.push_back(std::move(c));
  }
}

// The first enabled tab stop with a real id takes the focus before WM_INITDIALOG; a procedure that
// disables that control there moves the focus on through EnableItem.
void Dialog::Init(intptr_t param) {
  focus = 0;
  for (const Control& c : controls)
    if ((c.tmpl->style & StyleTabStop) && c.enabled && c.tmpl->id != IDC_STATIC) {
      focus = c.tmpl->id;
      break;
    }
  Send(WM_INITDIALOG, 0, param);
}

bool Dialog::Send(unsigned message, uintptr_t wParam, intptr_t lParam) {
  return proc ? proc(*this, message, wParam, lParam) : false;
}

// IDC_STATIC is shared by every label and box, so it never resolves; when an id is repeated, the
// first control with it wins.
Control* Dialog::Find(int id) {
  if (id == IDC_STATIC)
    return nullptr;
  for (Control& c : controls)
    if (c.tmpl->id == id)
      return &c;
  return nullptr;
}

const Control* Dialog::Find(int id) const { return const_cast<Dialog*>(this)->Find(id); }

void Dialog::SetItemText(int id, const char* text) {
  if (Control* c = Find(id))
    c->text = text ? text : "";
}

std::string Dialog::GetItemText(int id) const {
  const Control* c = Find(id);
  return c ? c->text : std::string();
}

void Dialog::CheckButton(int id, bool checked) {
  Control* c = Find(id);
  // Other kinds ignore the call, so checking a push button has no effect.
  if (c && (c->tmpl->kind == ControlKind::CheckBox || c->tmpl->kind == ControlKind::RadioButton))
    c->checked = checked;
}

bool Dialog::IsButtonChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked;
}

void Dialog::EnableItem(int id, bool enabled) {
  if (Control* c = Find(id)) {
    c->enabled = enabled;
    // Disabling the focused control passes the focus forward, or to 0 when no tab stop is left.
    if (!enabled && focus == id)
      FocusNext(false);
  }
}

bool Dialog::IsItemEnabled(int id) const {
  const Control* c = Find(id);
  return c && c->enabled;
}

int Dialog::ComboAddString(int id, const char* text) {
  Control* c = Find(id);
  if (!c || c->tmpl->kind != ControlKind::ComboList)
    return -1;
  c->items.emplace_back(text ? text : "");
  return static_cast<int>(c->items.size()) - 1;
}

int Dialog::ComboSelectString(int id, const char* prefix) {
  Control* c = Find(id);
  // Selection is by case-insensitive prefix: "800 x 600" selects the first item that starts with
  // those characters. With no match the current selection stays and -1 is returned.
  if (!c || c->tmpl->kind != ControlKind::ComboList || !prefix)
    return -1;
  for (size_t i = 0; i < c->items.size(); ++i)
    if (StartsWithNoCase(c->items[i], prefix)) {
      c->selection = static_cast<int>(i);
      return static_cast<int>(i);
    }
  return -1;
}

int Dialog::ComboGetCurSel(int id) const {
  const Control* c = Find(id);
  return c ? c->selection : -1;
}

void Dialog::ComboSetCurSel(int id, int index) {
  Control* c = Find(id);
  if (!c || c->tmpl->kind != ControlKind::ComboList)
    return;
  // An index outside the list clears the selection to -1 instead of keeping the old one.
  c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

int Dialog::ComboGetCount(int id) const {
  const Control* c = Find(id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

bool Dialog::ComboGetSelText(int id, std::string& text) const {
  const Control* c = Find(id);
  if (!c || c->selection < 0 || c->selection >= static_cast<int>(c->items.size()))
    return false;
  text = c->items[c->selection];
  return true;
}

std::string Dialog::ComboGetString(int id, int index) const {
  const Control* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
    return std::string();
  return c->items[index];
}

void Dialog::TrackSetRange(int id, int min, int max) {
  Control* c = Find(id);
  if (!c || c->tmpl->kind != ControlKind::Trackbar)
    return;
  c->rangeMin = min;
  // A max below min collapses the range to min; the position is clamped to the new bounds.
  c->rangeMax = std::max(min, max);
  c->pos = std::clamp(c->pos, c->rangeMin, c->rangeMax);
}

void Dialog::TrackSetPos(int id, int pos) {
  Control* c = Find(id);
  if (c && c->tmpl->kind == ControlKind::Trackbar)
    c->pos = std::clamp(pos, c->rangeMin, c->rangeMax);
}

void Dialog::TrackSetPageSize(int id, int size) {
  Control* c = Find(id);
  if (c && c->tmpl->kind == ControlKind::Trackbar)
    c->pageSize = size;
}

int Dialog::TrackGetPos(int id) const {
  const Control* c = Find(id);
  return c ? c->pos : 0;
}

int Dialog::TrackGetPageSize(int id) const {
  const Control* c = Find(id);
  return c ? c->pageSize : 0;
}

void Dialog::TrackGetRange(int id, int& min, int& max) const {
  const Control* c = Find(id);
  min = c ? c->rangeMin : 0;
  max = c ? c->rangeMax : 0;
}

void Dialog::End(intptr_t r) {
  // Only the first End counts; a later call from the procedure cannot overwrite the result.
  if (ended)
    return;
  ended = true;
  result = r;
}

void Dialog::Command(int id, unsigned code) {
  // The id goes in wParam's low word and the notification code in the high word; lParam is 0.
  Send(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), code), 0);
}

// A CheckBox flips before the procedure hears of it, push buttons change nothing, and any other
// kind returns without a focus change or a notification.
void Dialog::UserClick(int id) {
  Control* c = Find(id);
  if (!Usable(c))
    return;
  switch (c->tmpl->kind) {
  case ControlKind::CheckBox:
    c->checked = !c->checked;
    break;
  case ControlKind::RadioButton: {
    // The group: from the nearest group start at or before this button up to
    // the next group start.
    size_t index = static_cast<size_t>(c - controls.data());
    size_t first = index;
    // In the configuration dialog, clicking "24 Hrs" walks back to "12 Hrs", which carries
    // StyleGroup, then forward until the "Camera options" box, also StyleGroup; only the clicked
    // button ends up checked.
    while (first > 0 && !(controls[first].tmpl->style & StyleGroup))
      --first;
    for (size_t i = first; i < controls.size(); ++i) {
      if (i > first && (controls[i].tmpl->style & StyleGroup))
        break;
      if (controls[i].tmpl->kind == ControlKind::RadioButton)
        controls[i].checked = (i == index);
    }
    break;
  }
  case ControlKind::DefPushButton:
  case ControlKind::PushButton:
    break;
  default:
    return;
  }
  focus = id;
  Command(id, BN_CLICKED);
}

void Dialog::UserSelect(int id, int index) {
  Control* c = Find(id);
  if (!Usable(c) || c->tmpl->kind != ControlKind::ComboList)
    return;
  // An invalid index is ignored before the focus or the selection changes.
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    return;
  focus = id;
  c->selection = index;
  Command(id, CBN_SELCHANGE);
}

void Dialog::Scroll(Control& c, unsigned code) {
  // The position goes in wParam's high word only for the two thumb codes; other codes carry 0, so
  // the procedure must read the control. lParam carries the trackbar's id.
  unsigned position =
      code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<unsigned>(c.pos) : 0;
  Send(WM_HSCROLL, MakeWParam(code, position), c.tmpl->id);
}

void Dialog::UserTrackStep(int id, unsigned code) {
  Control* c = Find(id);
  if (!Usable(c) || c->tmpl->kind != ControlKind::Trackbar)
    return;
  int pos = c->pos;
  switch (code) {
  case TB_LINEUP:
    pos -= c->lineSize;
    break;
  case TB_LINEDOWN:
    pos += c->lineSize;
    break;
  case TB_PAGEUP:
    pos -= c->pageSize;
    break;
  case TB_PAGEDOWN:
    pos += c->pageSize;
    break;
  case TB_TOP:
    pos = c->rangeMin;
    break;
  case TB_BOTTOM:
    pos = c->rangeMax;
    break;
  default:
    return;
  }
  focus = id;
  // Example: at 95 with a page size of 10 in 0..100, TB_PAGEDOWN gives 105, stored as 100. The
  // position is stored before the notification, so the procedure reads the new value with
  // TrackGetPos.
  c->pos = std::clamp(pos, c->rangeMin, c->rangeMax);
  Scroll(*c, code);
  // TB_ENDTRACK follows unless the procedure ended the dialog in response to the step.
  if (!ended)
    Scroll(*c, TB_ENDTRACK);
}

void Dialog::UserTrackDrag(int id, int pos) {
  Control* c = Find(id);
  if (!Usable(c) || c->tmpl->kind != ControlKind::Trackbar)
    return;
  focus = id;
  // dragging is set even when the clamped position is unchanged, so a later release still sends
  // TB_THUMBPOSITION and TB_ENDTRACK.
  dragging = true;
  pos = std::clamp(pos, c->rangeMin, c->rangeMax);
  if (pos == c->pos)
    return;
  c->pos = pos;
  Scroll(*c, TB_THUMBTRACK);
}

void Dialog::UserTrackRelease(int id) {
  Control* c = Find(id);
  // Nothing is sent unless a drag is in progress.
  if (!dragging || !c || ended)
    return;
  dragging = false;
  Scroll(*c, TB_THUMBPOSITION);
  if (!ended)
    Scroll(*c, TB_ENDTRACK);
}

void Dialog::UserEnter() {
  if (ended)
    return;
  // Only the first DefPushButton is considered: when it is disabled, Enter does nothing; when
  // there is none, IDOK is sent.
  for (const Control& c : controls)
    if (c.tmpl->kind == ControlKind::DefPushButton) {
      if (c.enabled)
        Command(c.tmpl->id, BN_CLICKED);
      return;
    }
  Command(IDOK, BN_CLICKED);
}

void Dialog::UserEscape() {
  if (!ended)
    Command(IDCANCEL, BN_CLICKED);
}

void Dialog::SetFocus(int id) {
  const Control* c = Find(id);
  if (c && c->enabled)
    focus = id;
}

void Dialog::FocusNext(bool backwards) {
  int n = static_cast<int>(controls.size());
  if (n == 0)
    return;
  // Without a focused control the search starts after index 0 and reaches index 0 last.
  int start = 0;
  for (int i = 0; i < n; ++i)
    if (controls[i].tmpl->id == focus && focus != 0)
      start = i;
  for (int step = 1; step <= n; ++step) {
    // Adding n * 2 keeps the backwards index non-negative: with 29 controls and a start of 0, step
    // 1 gives index 28.
    int i = backwards ? (start - step + n * 2) % n : (start + step) % n;
    const Control& c = controls[i];
    if ((c.tmpl->style & StyleTabStop) && c.enabled && c.tmpl->id != IDC_STATIC) {
      focus = c.tmpl->id;
      return;
    }
  }
  // When no enabled tab stop exists, no control has the focus (0).
  focus = 0;
}

// Space acts only on buttons and boxes, through UserClick, so a focused list or trackbar ignores
// it.
void Dialog::UserSpace() {
  Control* c = Find(focus);
  if (!Usable(c))
    return;
  switch (c->tmpl->kind) {
  case ControlKind::DefPushButton:
  case ControlKind::PushButton:
  case ControlKind::CheckBox:
  case ControlKind::RadioButton:
    UserClick(focus);
    break;
  default:
    break;
  }
}

} // namespace ui
