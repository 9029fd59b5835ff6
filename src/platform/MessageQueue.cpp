// The thread's message queue, the default window procedure and the quit
// signals. What the display reports is turned into messages by the input
// translation (SDL events) and the X11 unit (its own X windows) whenever the
// queue is looked at.
#include "platform/MessageQueue.h"
#include "platform/PlatformInternal.h"

#include <SDL2/SDL.h>

// The one queue record and the one quit-signal record that the functions below share.
MessageQueueRecord MessageQueue;
QuitSignalRecord QuitSignal;

namespace {

// Messages are stamped 0 while SDL's video is not up.
uint32_t Now() { return WindowSystem.videoReady ? SDL_GetTicks() : 0; }

// The handler only sets received. The quit message itself is posted later, outside signal context,
// by PumpDisplayEvents or PlatformQuitPending.
void OnQuitSignal(int) { QuitSignal.received = 1; }

// Everything the display has to say, as queued messages.
void PumpDisplayEvents() {
  // The posted flag turns a signal into a single quit request however often it repeats, and
  // PlatformQuitPending shares this flag.
  if (QuitSignal.received && !QuitSignal.posted) {
    QuitSignal.posted = true;
    PlatformPostQuitMessage(0);
  }
  if (WindowSystem.videoReady)
    TranslateSdlEvents();
  X11TranslateEvents();
}

// Waits a little for the display to have something to say.
void WaitForDisplayEvents() {
  // Waits on the X11 unit's windows when it has any. Otherwise it waits up to 50 ms for an SDL
  // event, or pauses 10 ms when there is no video.
  if (X11WaitForEvents(50))
    return;
  if (WindowSystem.videoReady)
    SDL_WaitEventTimeout(nullptr, 50);
  else
    SDL_Delay(10);
}

// GetKeyState follows the key messages as they are taken; keys released
// while another window had the keyboard never say so, so losing it clears all.
void NoteKeyMessage(const PlatformMessage& m) {
  if (m.message == WM_KILLFOCUS) {
    for (uint8_t& held : MessageQueue.keyHeld)
      held = 0;
    return;
  }
  // keyHeld has 256 slots, so larger key codes are not tracked.
  if (m.wParam > 0xFF)
    return;
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
    MessageQueue.keyHeld[m.wParam] = 1;
  else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
    MessageQueue.keyHeld[m.wParam] = 0;
}

PlatformMessage MakeMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  PlatformMessage m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Now();
  return m;
}

} // namespace

void QueueMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  MessageQueue.posted.push_back(MakeMessage(window, message, wParam, lParam));
}

// erase returns the next element, so the iterator only advances when nothing was removed.
void DropWindowMessages(WindowHandle window) {
  auto& q = MessageQueue.posted;
  for (auto it = q.begin(); it != q.end();)
    it = it->window == window ? q.erase(it) : it + 1;
}

// Runs the procedure synchronously and bypasses the queue.
LResult PlatformSendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  WindowRecord* w = FindWindowRecord(window);
  if (!w || !w->procedure)
    return 0;
  return w->procedure(window, message, wParam, lParam);
}

bool PlatformPostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  if (window && !FindWindowRecord(window))
    return false;
  // A posted WM_QUIT becomes the quit flag rather than a queued message, so it is answered after
  // everything in the queue.
  if (message == WM_QUIT) {
    PlatformPostQuitMessage(static_cast<int>(wParam));
    return true;
  }
  QueueMessage(window, message, wParam, lParam);
  return true;
}

void PlatformPostQuitMessage(int exitCode) {
  MessageQueue.quitPending = true;
  MessageQueue.quitCode = exitCode;
}

// Answers in a fixed order: the oldest posted message, then the quit request, then a made-up
// WM_PAINT.
bool PlatformPeekMessage(PlatformMessage* message, bool remove) {
  PumpDisplayEvents();
  if (!MessageQueue.posted.empty()) {
    PlatformMessage m = MessageQueue.posted.front();
    if (remove) {
      MessageQueue.posted.pop_front();
      // Key state changes only when a message is removed, so peeking leaves PlatformKeyHeld as it
      // was.
      NoteKeyMessage(m);
    }
    if (message)
      *message = m;
    return true;
  }
  // Quit waits for an empty queue. PostQuitMessage followed by posting B returns B first, then
  // WM_QUIT.
  if (MessageQueue.quitPending) {
    if (message)
      *message = MakeMessage(0, WM_QUIT, static_cast<WParam>(MessageQueue.quitCode), 0);
    if (remove)
      MessageQueue.quitPending = false;
    return true;
  }
  // WM_PAINT is made up here and never stored, so remove has no effect on it. The map's handle
  // order picks the lowest-numbered invalid window first.
  for (auto& [h, w] : WindowSystem.windows) {
    if (w->invalid && w->visible && w->kind != WindowKind::Foreign) {
      if (message)
        *message = MakeMessage(h, WM_PAINT, 0, 0);
      return true;
    }
  }
  return false;
}

bool PlatformGetMessage(PlatformMessage* message) {
  PlatformMessage m;
  // Blocks by alternating pumping and waiting. WM_QUIT ends the loop like any other message, and
  // the return value tells it apart.
  while (!PlatformPeekMessage(&m, true))
    WaitForDisplayEvents();
  if (message)
    *message = m;
  return m.message != WM_QUIT;
}

bool PlatformTranslateMessage(const PlatformMessage& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
    return false;
  unsigned vk = static_cast<unsigned>(m.wParam);
  bool shift = PlatformKeyHeld(VK_SHIFT);
  int ch = 0;
  // For letters, 'A' (65) gives 'A' with Shift held and 97 ('a') without. Digits ignore Shift, and
  // VK_NUMPAD0 + 3 gives '3'.
  if (vk >= 'A' && vk <= 'Z')
    ch = shift ? static_cast<int>(vk) : static_cast<int>(vk) + 32;
  else if (vk >= '0' && vk <= '9')
    ch = static_cast<int>(vk);
  else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    ch = '0' + static_cast<int>(vk - VK_NUMPAD0);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
    ch = static_cast<int>(vk);
  if (!ch)
    return false;
  // The character goes to the back of the queue, after anything already waiting, and keeps the
  // key's lParam.
  QueueMessage(m.window, m.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WParam>(ch),
               m.lParam);
  return true;
}

LResult PlatformDispatchMessage(const PlatformMessage& m) {
  if (!m.window)
    return 0;
  return PlatformSendMessage(m.window, m.message, m.wParam, m.lParam);
}

LResult PlatformDefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
  case WM_CLOSE:
    PlatformDestroyWindow(window);
    return 0;
  case WM_PAINT:
    PlatformValidateWindow(window);
    return 0;
  case WM_SYSKEYDOWN:
    // Bit 29 of lParam marks Alt as held. Each step from Alt+F4 to SC_CLOSE to WM_CLOSE to
    // destruction passes through the window's procedure, so the chain continues only if the
    // procedure hands the message back here.
    if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29)))
      PlatformSendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  case WM_SYSKEYUP:
    if (wParam == VK_F10 || wParam == VK_MENU)
      PlatformSendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    return 0;
  case WM_SYSCOMMAND:
    // The low four bits of wParam are masked off before comparing with SC_CLOSE.
    if ((wParam & 0xFFF0) == SC_CLOSE)
      PlatformSendMessage(window, WM_CLOSE, 0, 0);
    return 0;
  default:
    return 0;
  }
}

void PlatformClearMessageQueue() {
  if (WindowSystem.videoReady) {
    SDL_Event e;
    // Drained SDL events are discarded, not translated.
    while (SDL_PollEvent(&e)) {
    }
  }
  MessageQueue.posted.clear();
  MessageQueue.quitPending = false;
}

int PlatformPendingMessages() { return static_cast<int>(MessageQueue.posted.size()); }

bool PlatformKeyHeld(unsigned virtualKey) {
  return virtualKey <= 0xFF && MessageQueue.keyHeld[virtualKey] != 0;
}

uint32_t PlatformTickCount() { return SDL_GetTicks(); }

void PlatformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

void InstallQuitSignalHandlers() {
  if (QuitSignal.installed)
    return;
  QuitSignal.installed = true;
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

bool QuitSignalReceived() { return QuitSignal.received != 0; }

bool PlatformQuitPending() {
  // Does the same signal-to-quit conversion as PumpDisplayEvents but reads no display events and
  // never waits.
  if (QuitSignal.received && !QuitSignal.posted) {
    QuitSignal.posted = true;
    PlatformPostQuitMessage(0);
  }
  return MessageQueue.quitPending;
}
