/*
 * Reports messages to the user and opens web addresses through the desktop shell, with one
 * process-wide record holding the message-box switch and the test hook for opening. A message is
 * always echoed to stderr first; a box follows only when DisplayForMessageBox finds a usable
 * display, and the X11 box is tried before SDL's. A web address goes to the hook when one is set,
 * otherwise to xdg-open, found on PATH and started in a detached grandchild.
 */
#include "platform/System.h"
#include "platform/PlatformInternal.h"
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The process's message-box switch and the web opener's test hook.
struct SystemRecord {
  bool boxesEnabled = true;
  bool (*openHook)(const char*) = nullptr;
};
SystemRecord SystemState;

bool DisplayForMessageBox() {
  if (!SystemState.boxesEnabled || getenv("NIMBREL_NO_MESSAGE_BOX") || QuitSignalReceived())
    return false;
  const char* driver = PlatformVideoDriver();
  // Once SDL video is up, its driver decides; before that, only the requested driver and the
  // display variables can tell.
  if (*driver)
    return strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0 &&
           strcmp(driver, "evdev") != 0;
  const char* wanted = getenv("SDL_VIDEODRIVER");
  if (wanted && (strcmp(wanted, "offscreen") == 0 || strcmp(wanted, "dummy") == 0))
    return false;
  return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
}

bool ProgramOnPath(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string candidate = dirs.substr(start, end - start);
    // An empty PATH entry means the current directory: for PATH "/usr/bin:" the second pass checks
    // "./xdg-open".
    candidate = (candidate.empty() ? "." : candidate) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}
} // namespace

int ShowMessageBox(uintptr_t owner, const char* text, const char* caption, uint32_t type) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  fflush(stderr);
  if (!DisplayForMessageBox())
    return IDOK;
  // Our own box on X11, which a quit signal closes; SDL's elsewhere.
  bool error = (type & MB_ICONERROR) != 0;
  if (X11ShowMessageBox(caption ? caption : "", text ? text : "", error))
    return IDOK;
  SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                           caption ? caption : "", text ? text : "", InternalSdlWindow(owner));
  return IDOK;
}

void SetMessageBoxesEnabled(bool enabled) { SystemState.boxesEnabled = enabled; }

bool MessageBoxesEnabled() { return SystemState.boxesEnabled; }

bool OpenWebAddress(const char* url) {
  if (!url || !*url)
    return false;
  if (SystemState.openHook)
    return SystemState.openHook(url);
  if (!ProgramOnPath("xdg-open"))
    return false;
  // Double fork so no child is left to reap.
  pid_t pid = fork();
  if (pid < 0)
    return false;
  if (pid == 0) {
    pid_t grandchild = fork();
    if (grandchild == 0) {
      int fd = ::open("/dev/null", 0);
      if (fd >= 0) {
        dup2(fd, 0);
        close(fd);
      }
      execlp("xdg-open", "xdg-open", url, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The child's exit status only tells whether the grandchild was forked; the exec's own result
    // (127 on failure) is never seen here.
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetOpenWebAddressHook(bool (*hook)(const char* url)) { SystemState.openHook = hook; }
