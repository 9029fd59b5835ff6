#include "ui/Preview.h"

#include "platform/System.h"
#include "platform/Window.h"
#include "ui/Pictures.h"

namespace ui {
namespace {

constexpr char PreviewClassName[] = "QZQZPreview";
constexpr char PreviewTitle[] = "QZ3DQZ";

void ReportNoWindow() { ShowMessageBox(0, "Cannot creat window!", "ERROR", MB_OK); }

// The message loop of the preview: until its window goes or a quit comes.
void RunMessageLoop() {
  PlatformMessage message;
  while (PlatformGetMessage(&message)) {
    PlatformTranslateMessage(message);
    PlatformDispatchMessage(message);
  }
}

} // namespace

LResult PreviewWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
  case WM_PAINT: {
    // The whole picture at the top left at its own size; the black class
    // background shows around it.
    const Picture& picture = PreviewPicture();
    PlatformDrawPicture(window, 0, 0, picture.rgb.data(), picture.width, picture.height);
    PlatformValidateWindow(window);
    return 0;
  }
  case WM_CLOSE:
  case WM_DESTROY:
    PlatformPostQuitMessage(0);
    return 0;
  default:
    return PlatformDefWindowProc(window, message, wParam, lParam);
  }
}

void RunPreviewWindow(unsigned long host) {
  PlatformRegisterClass(PreviewClassName, PreviewWindowProc, CS_HREDRAW | CS_VREDRAW);
  // The host's client area gives the window's size; a child window without a
  // menu needs no adjustment of it.
  WindowHandle parent = PlatformAttachForeignWindow(host);
  int width = 0, height = 0;
  WindowHandle window = 0;
  if (parent && PlatformGetClientSize(parent, &width, &height))
    window = PlatformCreateWindow(0, PreviewClassName, PreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0,
                                  width, height, parent);
  if (window) {
    RunMessageLoop();
    PlatformDestroyWindow(window);
  } else {
    ReportNoWindow();
  }
  if (parent)
    PlatformDestroyWindow(parent); // forgets it; the window is the host's
  PlatformUnregisterClass(PreviewClassName);
}

} // namespace ui
