// SDL's input and window events as Windows-style messages: keys with their
// virtual-key codes (the key map below), system keys as Windows reports them,
// mouse buttons, motion and wheel with the key-state flags of the moment, and
// the window events the message loop cares about.
#include "platform/PlatformInternal.h"

#include <SDL2/SDL.h>

namespace {

// What the translation remembers between events: the modifiers as the key
// events reported them (SDL's modifier state may lag behind Alt held down
// alone) and the mouse buttons as the button events reported them.
struct InputRecord {
  // These flags follow the key events for VK_MENU and VK_CONTROL. They are cleared on focus loss
  // and by ResetInputTranslation.
  bool altHeld = false;
  bool ctrlHeld = false;
  // This mask is updated even for button events whose window is unknown. Button and wheel messages
  // take their MK_ flags from it.
  uint32_t buttons = 0; // SDL_BUTTON_LMASK etc.
};
InputRecord Input;

// ---- The key map ------------------------------------------------------------------

// Runs of scancodes whose virtual-key codes run alongside.
struct KeyRun {
  // Both ends of a run are included. The code for a key is its offset from first: for example,
  // SDL_SCANCODE_C is two past A and gives 'A' + 2. F13 gives VK_F1 + 12.
  SDL_Scancode first, last;
  unsigned firstKey;
};
constexpr KeyRun KeyRuns[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, 'A'},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, '1'},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, VK_F1},
    {SDL_SCANCODE_F13, SDL_SCANCODE_F24, VK_F1 + 12},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, VK_NUMPAD0 + 1},
};

struct KeyPair {
  SDL_Scancode scancode;
  unsigned key;
};
// SDL places 0 after 9 (and keypad 0 after keypad 9), but the codes put 0 before 1, so both zeros
// are single pairs here. Some codes are shared: both Ctrl keys give VK_CONTROL, keypad Enter gives
// VK_RETURN, and backslash and the non-US hash key both give VK_OEM_5.
constexpr KeyPair KeyPairs[] = {
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
    {SDL_SCANCODE_SLEEP, VK_SLEEP},
};

// The virtual-key code of a key by where it sits (layout-independent); 0xFF
// for keys Windows has no code for.
unsigned VirtualKey(SDL_Scancode scancode) {
  // The runs are searched first, then the pairs, and the first match wins.
  for (const KeyRun& run : KeyRuns)
    if (scancode >= run.first && scancode <= run.last)
      return run.firstKey + static_cast<unsigned>(scancode - run.first);
  for (const KeyPair& pair : KeyPairs)
    if (pair.scancode == scancode)
      return pair.key;
  return 0xFF;
}

// ---- Messages of the events ----------------------------------------------------------

// The MK_ flags of a mouse message: the buttons as of this event, the
// modifiers as of now.
unsigned MouseKeyFlags(uint32_t buttons) {
  // The button bits come from the argument, but Shift and Ctrl are read from SDL's modifier state
  // when the event is translated.
  unsigned flags = 0;
  if (buttons & SDL_BUTTON_LMASK)
    flags |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK)
    flags |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK)
    flags |= MK_MBUTTON;
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT)
    flags |= MK_SHIFT;
  if (mod & KMOD_CTRL)
    flags |= MK_CONTROL;
  return flags;
}

// The window that keyboard input goes to: SDL's focus window, else the first.
WindowHandle KeyboardTarget(uint32_t windowId) {
  // The target is the event's own window if known, else SDL's keyboard-focus window, else the
  // first window that is not Foreign. With no window at all, the message is queued for handle 0.
  if (WindowRecord* w = FindWindowBySdlId(windowId))
    return w->handle;
  if (SDL_Window* f = SDL_GetKeyboardFocus())
    if (WindowRecord* w = FindWindowBySdlId(SDL_GetWindowID(f)))
      return w->handle;
  for (auto& [h, w] : WindowSystem.windows)
    if (w->kind != WindowKind::Foreign)
      return h;
  return 0;
}

void TranslateKey(const SDL_KeyboardEvent& key, bool down) {
  unsigned vk = VirtualKey(key.keysym.scancode);
  SDL_Keymod mod = static_cast<SDL_Keymod>(key.keysym.mod);
  bool isAlt = vk == VK_MENU;
  if (isAlt)
    Input.altHeld = down;
  if (vk == VK_CONTROL)
    Input.ctrlHeld = down;
  // A modifier counts as held if either SDL's modifiers on the event or the remembered key state
  // say so.
  bool altHeld = (mod & KMOD_ALT) != 0 || Input.altHeld;
  bool ctrlHeld = (mod & KMOD_CTRL) != 0 || Input.ctrlHeld;
  // Windows reports Alt, Alt combinations (without Ctrl) and F10 as system keys.
  bool system = vk == VK_F10 || isAlt || (altHeld && !ctrlHeld);
  if (isAlt && !down)
    system = !ctrlHeld;
  // The repeat count of 1 goes in bits 0 to 15. The low 8 bits of SDL's scancode go in bits 16 to
  // 23. Bit 29 marks Alt with a system key, bit 30 is set on release or auto-repeat, and bit 31 on
  // release. The value passes through int32_t so that bit 31 sign-extends into LParam.
  uint32_t lp = 1u | ((static_cast<uint32_t>(key.keysym.scancode) & 0xffu) << 16);
  if (altHeld && system)
    lp |= 1u << 29;
  if (!down || key.repeat)
    lp |= 1u << 30;
  if (!down)
    lp |= 1u << 31;
  unsigned msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  QueueMessage(KeyboardTarget(key.windowID), msg, vk,
               static_cast<LParam>(static_cast<int32_t>(lp)));
}

void TranslateButton(const SDL_MouseButtonEvent& button, bool down) {
  // The mask is updated before the window lookup, so a release over an unknown window still clears
  // its button.
  uint32_t mask = SDL_BUTTON(button.button);
  Input.buttons = down ? (Input.buttons | mask) : (Input.buttons & ~mask);
  WindowRecord* w = FindWindowBySdlId(button.windowID);
  if (!w)
    return;
  unsigned msg = 0;
  WParam extra = 0;
  switch (button.button) {
  case SDL_BUTTON_LEFT:
    msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    break;
  case SDL_BUTTON_RIGHT:
    msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    break;
  case SDL_BUTTON_MIDDLE:
    msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    break;
  case SDL_BUTTON_X1:
    msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    // The XBUTTON number goes in the high word of wParam: 1 for X1, 2 for X2.
    extra = 1u << 16;
    break;
  case SDL_BUTTON_X2:
    msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    extra = 2u << 16;
    break;
  default:
    return;
  }
  // The flags are built after the mask update, so they include a button just pressed and leave out
  // a button just released.
  QueueMessage(w->handle, msg, MouseKeyFlags(Input.buttons) | extra,
               MakeLParam(static_cast<unsigned>(button.x), static_cast<unsigned>(button.y)));
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  WindowRecord* w = FindWindowBySdlId(event.windowID);
  if (!w)
    return;
  switch (event.event) {
  case SDL_WINDOWEVENT_CLOSE:
    QueueMessage(w->handle, WM_CLOSE, 0, 0);
    break;
  case SDL_WINDOWEVENT_EXPOSED:
  // Exposure only marks the window invalid; no message is queued here.
  case SDL_WINDOWEVENT_SHOWN:
    w->invalid = true;
    break;
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    QueueMessage(w->handle, WM_SETFOCUS, 0, 0);
    break;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    // Held modifiers are cleared on focus loss, so a key released while another window has focus
    // does not stay held here.
    Input.altHeld = Input.ctrlHeld = false;
    QueueMessage(w->handle, WM_KILLFOCUS, 0, 0);
    break;
  case SDL_WINDOWEVENT_LEAVE:
    QueueMessage(w->handle, WM_MOUSELEAVE, 0, 0);
    break;
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    // The window is marked invalid, and WM_SIZE carries the width in the low word and the height
    // in the high word.
    w->invalid = true;
    QueueMessage(
        w->handle, WM_SIZE, 0,
        MakeLParam(static_cast<unsigned>(event.data1), static_cast<unsigned>(event.data2)));
    break;
  default:
    break;
  }
}

void TranslateEvent(const SDL_Event& e) {
  switch (e.type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    TranslateKey(e.key, e.type == SDL_KEYDOWN);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    TranslateButton(e.button, e.type == SDL_MOUSEBUTTONDOWN);
    break;
  case SDL_MOUSEMOTION: {
    // Motion that SDL synthesizes from touch input is dropped.
    if (e.motion.which == SDL_TOUCH_MOUSEID)
      break;
    WindowRecord* w = FindWindowBySdlId(e.motion.windowID);
    if (!w)
      break;
    // Motion takes its button flags from the event's own state, not from Input.buttons.
    QueueMessage(w->handle, WM_MOUSEMOVE, MouseKeyFlags(e.motion.state),
                 MakeLParam(static_cast<unsigned>(e.motion.x), static_cast<unsigned>(e.motion.y)));
    break;
  }
  case SDL_MOUSEWHEEL: {
    WindowRecord* w = FindWindowBySdlId(e.wheel.windowID);
    if (!w)
      break;
    int mx = 0, my = 0;
    // The wheel message carries global screen coordinates of the mouse, while button and motion
    // messages carry the event's window coordinates.
    SDL_GetGlobalMouseState(&mx, &my);
    // Each notch is 120. For example, one notch down (y = -1) gives -120, which is stored as
    // 0xFF88 in the high word.
    int delta = e.wheel.y * 120;
    QueueMessage(w->handle, WM_MOUSEWHEEL,
                 MouseKeyFlags(Input.buttons) | (static_cast<WParam>(delta & 0xffff) << 16),
                 MakeLParam(static_cast<unsigned>(mx), static_cast<unsigned>(my)));
    break;
  }
  case SDL_WINDOWEVENT:
    TranslateWindowEvent(e.window);
    break;
  default:
    break;
  }
}

} // namespace

void TranslateSdlEvents() {
  // Each call drains every pending event before it returns.
  SDL_Event e;
  while (SDL_PollEvent(&e))
    TranslateEvent(e);
}

// The held modifiers and the button mask are all set back to their defaults.
void ResetInputTranslation() { Input = {}; }
