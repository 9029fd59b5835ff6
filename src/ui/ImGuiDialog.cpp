#include "ui/ImGuiDialog.h"

#include <GL/gl.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Window.h"
#include "ui/Pictures.h"

namespace ui {
namespace {

// The window class of the dialog windows.
constexpr char DialogClassName[] = "NimbrelDialog";

// The dialog font: DejaVu Sans at the size that fits the controls as the
// dialogs' 8-point font does; ImGui's own font when it is not installed.
constexpr char DialogFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float DialogFontSize = 11.0f;

// Classic dialog colours.
constexpr ImU32 FaceColour = IM_COL32(212, 208, 200, 255);
constexpr ImU32 ShadowColour = IM_COL32(128, 128, 128, 255);
constexpr ImU32 DarkShadowColour = IM_COL32(64, 64, 64, 255);
constexpr ImU32 HighlightColour = IM_COL32(255, 255, 255, 255);
constexpr ImU32 TextColour = IM_COL32(0, 0, 0, 255);
constexpr ImU32 GreyTextColour = IM_COL32(128, 128, 128, 255);

// A trackbar's thumb and the margin of its channel, in pixels.
constexpr int ThumbWidth = 11;
constexpr int ChannelMargin = ThumbWidth / 2 + 3;

// An idle dialog is drawn again this often (milliseconds).
constexpr uint32_t IdleFrameInterval = 250;

ImVec2 Point(int x, int y) { return ImVec2(static_cast<float>(x), static_cast<float>(y)); }
// The mouse where no control is.
ImVec2 NoMouse() { return ImVec2(-FLT_MAX, -FLT_MAX); }

int ThumbCentre(const Control& c, const PixelRect& r) {
  int span = std::max(1, r.w - 2 * ChannelMargin);
  int range = std::max(1, c.rangeMax - c.rangeMin);
  return r.x + ChannelMargin +
         static_cast<int>(static_cast<long long>(c.pos - c.rangeMin) * span / range);
}

int PositionAt(const Control& c, const PixelRect& r, float x) {
  int span = std::max(1, r.w - 2 * ChannelMargin);
  float t = (x - static_cast<float>(r.x + ChannelMargin)) / static_cast<float>(span);
  int pos =
      c.rangeMin + static_cast<int>(std::lround(t * static_cast<float>(c.rangeMax - c.rangeMin)));
  return std::clamp(pos, c.rangeMin, c.rangeMax);
}

// What a frame's drawing asked for; done after the frame, so a procedure that
// opens another dialog does so outside any ImGui frame.
struct Action {
  enum Kind { Click, Select, Step, Drag, Release } kind;
  int id;
  int value;
};

class DialogWindow;

// The dialog layer's windows: the test runner, the open dialog windows (the
// active one last), the OpenGL context they share, and whether a quit signal
// (or quit message) is ending them all.
struct DialogSystemRecord {
  ModalDialogRunner runner = nullptr;
  std::vector<DialogWindow*> stack;
  GlContextHandle glContext = 0;
  bool quit = false;
};
DialogSystemRecord DialogSystem;

LResult DialogWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

class DialogWindow {
public:
  explicit DialogWindow(Dialog& d) : dialog(d) {}
  ~DialogWindow() { Close(); }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Opens the window, in steps; false (and nothing left open) when it cannot.
  bool Open(WindowHandle hostOwner);
  void Show();
  void Close();

  LResult HandleMessage(unsigned message, WParam wParam, LParam lParam);
  void Render(bool active);
  void RunActions();
  WindowHandle Handle() const { return window; }
  bool MouseHeld() const { return mouseDown; }

private:
  bool Active() const { return !DialogSystem.stack.empty() && DialogSystem.stack.back() == this; }
  // The opening steps.
  WindowHandle Owner(WindowHandle hostOwner) const;
  bool CreateDialogWindow(WindowHandle owner);
  bool AttachGlContext();
  void ApplyClassicStyle();
  void UploadDecorationPicture();

  void KeyDown(unsigned virtualKey);
  void DrawControl(Control& c, bool active);
  void DrawButton(Control& c, const PixelRect& r, bool focused);
  void DrawCheck(Control& c, const PixelRect& r, bool focused);
  void DrawCombo(Control& c, const PixelRect& r, bool focused);
  void DrawTrackbar(Control& c, const PixelRect& r);
  void DrawGroupBox(const Control& c, const PixelRect& r);
  void DrawStatic(const Control& c, const PixelRect& r);
  void DrawPicture(const PixelRect& r);
  void DrawFocus(const PixelRect& r);

  Dialog& dialog;
  WindowHandle window = 0;
  ImGuiContext* imgui = nullptr;
  GLuint pictureTexture = 0;
  int width = 0, height = 0;
  std::vector<Action> actions;
  // Mouse state for ImGui, one button change a frame so quick clicks count.
  ImVec2 mouse = NoMouse();
  bool mouseDown = false;
  // Trackbar in hand: id, and whether the thumb is being dragged.
  int trackId = 0;
  bool trackDragging = false;
  float trackGrab = 0; // mouse x minus the thumb centre at the grab
  double trackRepeatAt = 0;
  // Drop-down list state.
  bool comboOpen = false;
  bool closeCombo = false;
};

// ---- Opening and closing -------------------------------------------------------------

// The owner dialog's window, else the host's window.
WindowHandle DialogWindow::Owner(WindowHandle hostOwner) const {
  for (DialogWindow* w : DialogSystem.stack)
    if (dialog.Owner() && &w->dialog == dialog.Owner())
      return w->window;
  return hostOwner;
}

// A captioned window at the client size of the template, centred over the
// owner dialog or on the screen, owned by owner (transient for it).
bool DialogWindow::CreateDialogWindow(WindowHandle owner) {
  PlatformRegisterClass(DialogClassName, DialogWindowProc, CS_OWNDC); // false: it already is
  DialogClientSize(dialog.Template(), width, height);
  int x = WindowCentred, y = WindowCentred;
  int ownerWidth = 0, ownerHeight = 0;
  bool ownerDialog = owner && PlatformWindowProcedure(owner) == DialogWindowProc;
  if (ownerDialog && PlatformGetClientSize(owner, &ownerWidth, &ownerHeight)) {
    x = (ownerWidth - width) / 2;
    y = (ownerHeight - height) / 2;
    PlatformClientToScreen(owner, &x, &y);
  }
  window = PlatformCreateWindow(0, DialogClassName, dialog.Template().caption,
                                WS_CAPTION | WS_SYSMENU, x, y, width, height, owner, this);
  if (!window) {
    fprintf(stderr, "nimbrel: cannot open the dialog window \"%s\"\n", dialog.Template().caption);
    return false;
  }
  const Picture& icon = IconPicture();
  PlatformSetWindowIcon(window, icon.rgb.data(), icon.width, icon.height);
  return true;
}

// The dialog windows share one context, made with the first of them.
bool DialogWindow::AttachGlContext() {
  if (!DialogSystem.glContext)
    DialogSystem.glContext = PlatformCreateGlContext(window);
  if (!DialogSystem.glContext || !PlatformMakeCurrent(window, DialogSystem.glContext)) {
    fprintf(stderr, "nimbrel: no OpenGL for the dialog window\n");
    return false;
  }
  using SwapInterval = int (*)(int);
  if (auto setInterval =
          reinterpret_cast<SwapInterval>(PlatformGetProcAddress("wglSwapIntervalEXT")))
    setInterval(1);
  return true;
}

// An ImGui context of its own, dressed as a classic dialog.
void DialogWindow::ApplyClassicStyle() {
  imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  if (FILE* f = fopen(DialogFontFile, "rb")) {
    fclose(f);
    io.Fonts->AddFontFromFileTTF(DialogFontFile, DialogFontSize);
  } else {
    io.Fonts->AddFontDefault();
  }
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.WindowPadding = ImVec2(0, 0);
  style.FrameRounding = 0;
  style.FrameBorderSize = 1;
  style.PopupRounding = 0;
  style.PopupBorderSize = 1;
  style.ItemInnerSpacing = ImVec2(4, 4);
  style.DisabledAlpha = 0.5f;
  style.Colors[ImGuiCol_WindowBg] = ImGui::ColorConvertU32ToFloat4(FaceColour);
  style.Colors[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
  style.Colors[ImGuiCol_Button] = ImGui::ColorConvertU32ToFloat4(FaceColour);
  style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.88f, 0.87f, 0.84f, 1);
  style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.75f, 0.74f, 0.71f, 1);
  style.Colors[ImGuiCol_Border] = ImGui::ColorConvertU32ToFloat4(DarkShadowColour);
  style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
  style.Colors[ImGuiCol_FrameBgHovered] = ImVec4(1, 1, 1, 1);
  style.Colors[ImGuiCol_FrameBgActive] = ImVec4(0.9f, 0.9f, 0.9f, 1);
  style.Colors[ImGuiCol_CheckMark] = ImVec4(0, 0, 0, 1);
  style.Colors[ImGuiCol_PopupBg] = ImVec4(1, 1, 1, 1);
  style.Colors[ImGuiCol_Header] = ImVec4(0.04f, 0.14f, 0.42f, 1);
  style.Colors[ImGuiCol_HeaderHovered] = ImVec4(0.04f, 0.14f, 0.42f, 1);
  style.Colors[ImGuiCol_HeaderActive] = ImVec4(0.04f, 0.14f, 0.42f, 1);
  ImGui_ImplOpenGL2_Init();
}

// The picture controls' bitmap (there is one: the decoration), as a texture.
void DialogWindow::UploadDecorationPicture() {
  const Picture& deco = DecorationPicture();
  glGenTextures(1, &pictureTexture);
  glBindTexture(GL_TEXTURE_2D, pictureTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, deco.width, deco.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               deco.rgb.data());
}

bool DialogWindow::Open(WindowHandle hostOwner) {
  if (!CreateDialogWindow(Owner(hostOwner)))
    return false;
  if (!AttachGlContext()) {
    Close();
    return false;
  }
  ApplyClassicStyle();
  UploadDecorationPicture();
  return true;
}

void DialogWindow::Show() {
  PlatformShowWindow(window, SW_SHOW);
  PlatformBringWindowToTop(window);
  Render(true);
}

void DialogWindow::Close() {
  if (imgui) {
    PlatformMakeCurrent(window, DialogSystem.glContext);
    ImGui::SetCurrentContext(imgui);
    if (pictureTexture)
      glDeleteTextures(1, &pictureTexture);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext(imgui);
    imgui = nullptr;
  }
  if (window) {
    // The shared context goes with the window it was made for.
    PlatformDestroyWindow(window);
    window = 0;
  }
}

// ---- Messages ---------------------------------------------------------------------------

LResult DialogWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  auto* w = static_cast<DialogWindow*>(PlatformWindowUserData(window));
  if (!w || message == WM_CREATE || message == WM_DESTROY)
    return 0;
  return w->HandleMessage(message, wParam, lParam);
}

LResult DialogWindow::HandleMessage(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_PAINT) {
    PlatformValidateWindow(window); // frames are drawn by the modal loop
    return 0;
  }
  if (!Active()) {
    // Owners of an open dialog take no input; clicking one raises the dialog.
    if (message == WM_SETFOCUS && !DialogSystem.stack.empty())
      PlatformBringWindowToTop(DialogSystem.stack.back()->window);
    return 0;
  }
  switch (message) {
  case WM_CLOSE:
    dialog.UserEscape();
    return 0;
  case WM_MOUSEMOVE:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
    mouse = Point(MouseX(lParam), MouseY(lParam));
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
    mouse = Point(MouseX(lParam), MouseY(lParam));
    mouseDown = message == WM_LBUTTONDOWN;
    return 0;
  case WM_MOUSELEAVE:
    mouse = NoMouse();
    return 0;
  case WM_KEYDOWN:
    KeyDown(static_cast<unsigned>(wParam));
    return 0;
  default:
    return PlatformDefWindowProc(window, message, wParam, lParam);
  }
}

void DialogWindow::KeyDown(unsigned virtualKey) {
  switch (virtualKey) {
  case VK_RETURN:
    if (comboOpen)
      closeCombo = true;
    else
      dialog.UserEnter();
    return;
  case VK_ESCAPE:
    if (comboOpen)
      closeCombo = true;
    else
      dialog.UserEscape();
    return;
  case VK_TAB:
    if (!comboOpen)
      dialog.FocusNext(PlatformKeyHeld(VK_SHIFT));
    return;
  case VK_SPACE:
    if (!comboOpen)
      dialog.UserSpace();
    return;
  default:
    break;
  }
  unsigned code = ~0u;
  switch (virtualKey) {
  case VK_LEFT:
  case VK_UP:
    code = TB_LINEUP;
    break;
  case VK_RIGHT:
  case VK_DOWN:
    code = TB_LINEDOWN;
    break;
  case VK_PRIOR:
    code = TB_PAGEUP;
    break;
  case VK_NEXT:
    code = TB_PAGEDOWN;
    break;
  case VK_HOME:
    code = TB_TOP;
    break;
  case VK_END:
    code = TB_BOTTOM;
    break;
  default:
    return;
  }
  Control* focused = dialog.Find(dialog.FocusId());
  if (!focused)
    return;
  if (focused->tmpl->kind == ControlKind::Trackbar) {
    dialog.UserTrackStep(focused->tmpl->id, code);
  } else if (focused->tmpl->kind == ControlKind::ComboList && focused->enabled &&
             !focused->items.empty()) {
    int last = static_cast<int>(focused->items.size()) - 1;
    int sel = focused->selection;
    if (code == TB_LINEUP || code == TB_PAGEUP)
      sel = std::max(0, sel - (code == TB_PAGEUP ? 8 : 1));
    else if (code == TB_LINEDOWN || code == TB_PAGEDOWN)
      sel = std::min(last, sel + (code == TB_PAGEDOWN ? 8 : 1));
    else
      sel = code == TB_TOP ? 0 : last;
    if (sel != focused->selection)
      dialog.UserSelect(focused->tmpl->id, sel);
  }
}

void DialogWindow::RunActions() {
  std::vector<Action> todo;
  todo.swap(actions);
  for (const Action& a : todo) {
    if (dialog.Ended())
      break;
    switch (a.kind) {
    case Action::Click:
      dialog.UserClick(a.id);
      break;
    case Action::Select:
      dialog.UserSelect(a.id, a.value);
      break;
    case Action::Step:
      dialog.UserTrackStep(a.id, static_cast<unsigned>(a.value));
      break;
    case Action::Drag:
      dialog.UserTrackDrag(a.id, a.value);
      break;
    case Action::Release:
      dialog.UserTrackRelease(a.id);
      break;
    }
  }
}

// ---- Drawing ------------------------------------------------------------------------------

void DialogWindow::DrawFocus(const PixelRect& r) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 a = Point(r.x - 1, r.y - 1), b = Point(r.x + r.w + 1, r.y + r.h + 1);
  // A dotted frame, as focus is shown on these controls.
  for (float x = a.x; x < b.x; x += 2) {
    dl->AddRectFilled(ImVec2(x, a.y), ImVec2(x + 1, a.y + 1), TextColour);
    dl->AddRectFilled(ImVec2(x, b.y - 1), ImVec2(x + 1, b.y), TextColour);
  }
  for (float y = a.y; y < b.y; y += 2) {
    dl->AddRectFilled(ImVec2(a.x, y), ImVec2(a.x + 1, y + 1), TextColour);
    dl->AddRectFilled(ImVec2(b.x - 1, y), ImVec2(b.x, y + 1), TextColour);
  }
}

void DialogWindow::DrawGroupBox(const Control& c, const PixelRect& r) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float fh = ImGui::GetFontSize();
  float top = static_cast<float>(r.y) + fh / 2;
  ImVec2 a(static_cast<float>(r.x), top), b = Point(r.x + r.w - 1, r.y + r.h - 1);
  dl->AddRect(a, b, ShadowColour);
  dl->AddRect(ImVec2(a.x + 1, a.y + 1), ImVec2(b.x + 1, b.y + 1), HighlightColour);
  if (!c.text.empty()) {
    ImVec2 size = ImGui::CalcTextSize(c.text.c_str());
    ImVec2 at = Point(r.x + 8, r.y);
    dl->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + size.x + 2, at.y + fh), FaceColour);
    dl->AddText(at, c.enabled ? TextColour : GreyTextColour, c.text.c_str());
  }
}

void DialogWindow::DrawStatic(const Control& c, const PixelRect& r) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 colour = c.enabled ? TextColour : GreyTextColour;
  float fh = ImGui::GetFontSize();
  // Labels may run a little past their box, as long as they stay in the window.
  ImVec4 clip(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(width),
              static_cast<float>(r.y + r.h + 2));
  float y = static_cast<float>(r.y);
  const char* text = c.text.c_str();
  while (*text) {
    const char* end = strchr(text, '\n');
    if (!end)
      end = text + strlen(text);
    float x = static_cast<float>(r.x);
    if (c.tmpl->style & StyleCentre)
      x += std::floor((static_cast<float>(r.w) - ImGui::CalcTextSize(text, end).x) / 2);
    dl->AddText(nullptr, 0, ImVec2(x, y), colour, text, end, 0, &clip);
    y += fh + 2;
    text = *end ? end + 1 : end;
  }
}

void DialogWindow::DrawPicture(const PixelRect& r) {
  // The control takes the bitmap's own size, as picture controls do.
  const Picture& p = DecorationPicture();
  ImGui::GetWindowDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<intptr_t>(pictureTexture)), Point(r.x, r.y),
      Point(r.x + p.width, r.y + p.height));
}

void DialogWindow::DrawTrackbar(Control& c, const PixelRect& r) {
  int id = c.tmpl->id;
  ImGui::SetCursorPos(Point(r.x, r.y));
  ImGui::InvisibleButton("##trackbar", Point(r.w, r.h));
  bool activated = ImGui::IsItemActivated();
  bool active = ImGui::IsItemActive();
  bool deactivated = ImGui::IsItemDeactivated();
  float mx = ImGui::GetIO().MousePos.x;
  int thumb = ThumbCentre(c, r);
  float thumbX = static_cast<float>(thumb);
  constexpr float HalfThumb = ThumbWidth / 2;
  if (activated) {
    trackId = id;
    if (std::abs(mx - thumbX) <= HalfThumb + 1) {
      trackDragging = true;
      trackGrab = mx - thumbX;
    } else {
      trackDragging = false;
      actions.push_back(
          {Action::Step, id, static_cast<int>(mx < thumbX ? TB_PAGEUP : TB_PAGEDOWN)});
      trackRepeatAt = ImGui::GetTime() + 0.4;
    }
  } else if (active && trackId == id) {
    if (trackDragging) {
      int pos = PositionAt(c, r, mx - trackGrab);
      if (pos != c.pos)
        actions.push_back({Action::Drag, id, pos});
    } else if (ImGui::GetTime() >= trackRepeatAt) {
      // Held beside the thumb: page steps until the thumb reaches the mouse.
      trackRepeatAt = ImGui::GetTime() + 0.1;
      if (mx < thumbX - HalfThumb)
        actions.push_back({Action::Step, id, static_cast<int>(TB_PAGEUP)});
      else if (mx > thumbX + HalfThumb)
        actions.push_back({Action::Step, id, static_cast<int>(TB_PAGEDOWN)});
    }
  }
  if (deactivated && trackId == id) {
    if (trackDragging)
      actions.push_back({Action::Release, id, 0});
    trackId = 0;
    trackDragging = false;
  }

  ImDrawList* dl = ImGui::GetWindowDrawList();
  float cy = static_cast<float>(r.y) + static_cast<float>(r.h) / 2.0f;
  // The channel: a sunken groove.
  ImVec2 a(static_cast<float>(r.x + ChannelMargin - 2), cy - 2),
      b(static_cast<float>(r.x + r.w - ChannelMargin + 2), cy + 2);
  dl->AddRectFilled(a, b, HighlightColour);
  dl->AddLine(a, ImVec2(b.x, a.y), ShadowColour);
  dl->AddLine(a, ImVec2(a.x, b.y), ShadowColour);
  dl->AddLine(ImVec2(a.x + 1, a.y + 1), ImVec2(b.x - 1, a.y + 1), DarkShadowColour);
  // The thumb: a raised block, flat grey when disabled.
  float tx = static_cast<float>(thumb - ThumbWidth / 2);
  float th = std::min(static_cast<float>(r.h), 18.0f);
  ImVec2 ta(tx, cy - th / 2), tb(tx + ThumbWidth, cy + th / 2);
  dl->AddRectFilled(ta, tb, FaceColour);
  dl->AddLine(ta, ImVec2(tb.x - 1, ta.y), HighlightColour);
  dl->AddLine(ta, ImVec2(ta.x, tb.y - 1), HighlightColour);
  dl->AddLine(ImVec2(tb.x - 1, ta.y), ImVec2(tb.x - 1, tb.y), DarkShadowColour);
  dl->AddLine(ImVec2(ta.x, tb.y - 1), ImVec2(tb.x, tb.y - 1), DarkShadowColour);
  if (!c.enabled) {
    for (float y = ta.y + 3; y < tb.y - 3; y += 2)
      dl->AddLine(ImVec2(ta.x + 3, y), ImVec2(tb.x - 3, y), ShadowColour);
  }
}

void DialogWindow::DrawButton(Control& c, const PixelRect& r, bool focused) {
  ImGui::SetCursorPos(Point(r.x, r.y));
  if (ImGui::Button(c.text.c_str(), Point(r.w, r.h)))
    actions.push_back({Action::Click, c.tmpl->id, 0});
  if (c.tmpl->kind == ControlKind::DefPushButton)
    ImGui::GetWindowDrawList()->AddRect(Point(r.x - 1, r.y - 1),
                                        Point(r.x + r.w + 1, r.y + r.h + 1), TextColour);
  if (focused)
    DrawFocus({r.x + 3, r.y + 3, r.w - 6, r.h - 6});
}

void DialogWindow::DrawCheck(Control& c, const PixelRect& r, bool focused) {
  float box = ImGui::GetFontSize() + 2;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
  ImGui::SetCursorPos(
      ImVec2(static_cast<float>(r.x),
             std::floor(static_cast<float>(r.y) + (static_cast<float>(r.h) - box) / 2)));
  bool clicked;
  if (c.tmpl->kind == ControlKind::CheckBox) {
    bool v = c.checked;
    clicked = ImGui::Checkbox(c.text.c_str(), &v);
  } else {
    clicked = ImGui::RadioButton(c.text.c_str(), c.checked);
  }
  ImGui::PopStyleVar();
  if (clicked)
    actions.push_back({Action::Click, c.tmpl->id, 0});
  if (focused) {
    int tw = static_cast<int>(ImGui::CalcTextSize(c.text.c_str()).x);
    DrawFocus({r.x + static_cast<int>(box) + 3, r.y, tw + 2, r.h});
  }
}

void DialogWindow::DrawCombo(Control& c, const PixelRect& r, bool focused) {
  int id = c.tmpl->id;
  int count = static_cast<int>(c.items.size());
  // The closed box is one line high; the template's height is the open list's.
  float lineHeight = ImGui::GetFontSize() + 10;
  float listHeight = std::max(static_cast<float>(r.h) - lineHeight, lineHeight);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 5));
  ImGui::SetCursorPos(Point(r.x, r.y));
  ImGui::SetNextItemWidth(static_cast<float>(r.w));
  ImGui::SetNextWindowSizeConstraints(ImVec2(static_cast<float>(r.w), 0),
                                      ImVec2(static_cast<float>(r.w), listHeight));
  const char* preview = c.selection >= 0 && c.selection < count ? c.items[c.selection].c_str() : "";
  if (ImGui::BeginCombo("##list", preview)) {
    comboOpen = true;
    if (dialog.FocusId() != id)
      dialog.SetFocus(id);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 1));
    for (int i = 0; i < count; ++i) {
      bool selected = i == c.selection;
      if (selected)
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
      if (ImGui::Selectable(c.items[i].c_str(), selected) && !selected)
        actions.push_back({Action::Select, id, i});
      if (selected) {
        ImGui::PopStyleColor();
        if (ImGui::IsWindowAppearing())
          ImGui::SetScrollHereY();
      }
    }
    ImGui::PopStyleColor();
    if (closeCombo)
      ImGui::CloseCurrentPopup();
    ImGui::EndCombo();
  }
  ImGui::PopStyleVar();
  if (focused && !comboOpen) {
    int line = static_cast<int>(lineHeight);
    DrawFocus({r.x + 2, r.y + 2, r.w - line - 2, line - 4});
  }
}

void DialogWindow::DrawControl(Control& c, bool active) {
  const ControlTemplate& t = *c.tmpl;
  PixelRect r = ControlRect(t);
  bool focused = active && t.id != IDC_STATIC && dialog.FocusId() == t.id;
  // An owner under an open dialog looks as usual but gets no mouse (see Render).
  ImGui::BeginDisabled(!c.enabled);
  switch (t.kind) {
  case ControlKind::DefPushButton:
  case ControlKind::PushButton:
    DrawButton(c, r, focused);
    break;
  case ControlKind::CheckBox:
  case ControlKind::RadioButton:
    DrawCheck(c, r, focused);
    break;
  case ControlKind::ComboList:
    DrawCombo(c, r, focused);
    break;
  case ControlKind::Trackbar:
    DrawTrackbar(c, r);
    if (focused)
      DrawFocus(r);
    break;
  case ControlKind::GroupBox:
    DrawGroupBox(c, r);
    break;
  case ControlKind::StaticText:
    DrawStatic(c, r);
    break;
  case ControlKind::Picture:
    DrawPicture(r);
    break;
  }
  ImGui::EndDisabled();
}

void DialogWindow::Render(bool active) {
  PlatformMakeCurrent(window, DialogSystem.glContext);
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = Point(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  io.MousePos = active ? mouse : NoMouse();
  io.MouseDown[0] = active && mouseDown;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoNav);
  comboOpen = false;
  for (size_t i = 0; i < dialog.Controls().size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    DrawControl(dialog.Controls()[i], active);
    ImGui::PopID();
  }
  closeCombo = false;
  ImGui::End();
  ImGui::Render();
  glViewport(0, 0, width, height);
  glClearColor(212 / 255.0f, 208 / 255.0f, 200 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  PlatformSwapBuffers(window);
}

// ---- The modal loop -----------------------------------------------------------------------

// A mouse message after which the controls must see a frame: a button change,
// or a move while the left button drags.
bool NeedsFrame(const PlatformMessage& m) {
  switch (m.message) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
    return true;
  case WM_MOUSEMOVE:
    return (m.wParam & MK_LBUTTON) != 0;
  default:
    return false;
  }
}

// Collects the waiting messages (waiting a little when there are none) and
// routes them to their windows, up to and including the next one that needs a
// frame, so the controls see every step however fast the input came. Returns
// whether any message came.
bool CollectAndRouteMessages(Dialog& dialog) {
  // Polling with a short sleep, not waiting on the display: a wait makes SDL
  // wake the window with X events later, and once the window is gone such a
  // wake-up is an X error at SDL's shutdown.
  if (!PlatformPeekMessage(nullptr, false)) {
    PlatformSleep(10);
    if (!PlatformPeekMessage(nullptr, false))
      return false;
  }
  PlatformMessage m;
  while (!dialog.Ended() && PlatformPeekMessage(&m, true)) {
    if (m.message == WM_QUIT) {
      DialogSystem.quit = true;
      break;
    }
    PlatformDispatchMessage(m);
    if (m.message == WM_PAINT)
      PlatformValidateWindow(m.window); // whatever the procedure did
    if (NeedsFrame(m))
      break;
  }
  return true;
}

// Draws every open dialog, the active one last.
void RenderStack(DialogWindow& active) {
  for (DialogWindow* other : DialogSystem.stack)
    if (other != &active)
      other->Render(false);
  active.Render(true);
}

// Runs the active dialog until it ends or a quit ends them all.
void RunModalLoop(Dialog& dialog, DialogWindow& window) {
  uint32_t lastFrame = PlatformTickCount();
  while (!dialog.Ended()) {
    if (QuitSignalReceived())
      DialogSystem.quit = true;
    if (DialogSystem.quit) {
      dialog.UserEscape();
      if (!dialog.Ended())
        dialog.End(IDCANCEL);
      break;
    }
    bool anyMessage = CollectAndRouteMessages(dialog);
    if (dialog.Ended())
      break;
    // Idle: a frame now and then is enough (a held button repeats, so it
    // keeps the frames coming).
    if (!anyMessage && !window.MouseHeld() && PlatformTickCount() - lastFrame < IdleFrameInterval)
      continue;
    lastFrame = PlatformTickCount();
    RenderStack(window);
    window.RunActions();
  }
}

intptr_t RunInWindow(Dialog& dialog, unsigned long hostOwner) {
  if (!PlatformInit()) {
    fprintf(stderr, "nimbrel: no display for the dialog \"%s\"\n", dialog.Template().caption);
    return IDCANCEL;
  }
  WindowHandle host = hostOwner ? PlatformAttachForeignWindow(hostOwner) : 0;
  intptr_t result = IDCANCEL;
  {
    DialogWindow w(dialog);
    dialog.Init();
    if (!dialog.Ended() && w.Open(host)) {
      DialogSystem.stack.push_back(&w);
      w.Show();
      RunModalLoop(dialog, w);
      DialogSystem.stack.pop_back();
      // The owner is active again, with the keyboard.
      if (!DialogSystem.stack.empty())
        PlatformSetFocus(DialogSystem.stack.back()->Handle());
    }
    result = dialog.Result();
  }
  if (DialogSystem.stack.empty())
    DialogSystem.glContext = 0; // gone with the first dialog's window
  if (host)
    PlatformDestroyWindow(host); // forgets it; the window is the host's
  return dialog.Ended() ? result : IDCANCEL;
}

} // namespace

intptr_t RunModalDialog(Dialog& dialog, unsigned long hostOwner) {
  if (DialogSystem.runner)
    return DialogSystem.runner(dialog, hostOwner);
  return RunInWindow(dialog, hostOwner);
}

void SetModalDialogRunner(ModalDialogRunner runner) { DialogSystem.runner = runner; }

} // namespace ui
