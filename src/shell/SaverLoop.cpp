/*
 * Runs the saver mode, unhosted or inside a host's window, and shares its state through SaverRun.
 * RunSaver gets the rendering window and OpenGL context ready, sets the GL state and loads the
 * scene while the loading screen draws through the rendering window. It then starts music if
 * allowed, runs RunFrameLoop and ends with ShutdownSaver. SaverWindowProc turns window messages
 * into SaverRun.input. The frame loop reads that input to decide when to stop, advances the camera
 * and object lists, draws, swaps buffers and paces the frames.
 */
#include "shell/SaverLoop.h"

#include "motion/Camera.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Random.h"
#include "resources/ArchiveFile.h"
#include "resources/LoadProgress.h"
#include "resources/TextureCatalogue.h"
#include "objects/DrawHelpers.h"
#include "objects/ObjectKinds.h"
#include "scene/Scene.h"
#include "settings/Settings.h"
#include "shell/DisplaySetup.h"
#include "shell/FramePacer.h"
#include "shell/SaverApp.h"
#include "ui/LoadingScreen.h"
#include "ui/Overlay.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The audio device is started and set to the volume before the music is opened, so a missing
// music.ogg leaves audio running with nothing playing; ShutdownSaver still stops and frees it
// whenever EnableMusic is set.
void StartMusic() {
  AudioInit(1, 44100, 0, SaverRun.renderingWindow);
  AudioStart();
  AudioSetVolume(Settings.Volume);
  ArchiveFile music;
  if (!music.Open("music.ogg"))
    return;
  AudioSample sample = AudioSampleLoad(music.data, music.size, 1, 0x20000);
  AudioSamplePlay(sample, Settings.Volume, true);
}

// A hosted run plays only in the process holding the music lock: the
// daemon starts one process per monitor.
bool MayPlayMusic() {
  if (!Settings.EnableMusic)
    return false;
  return !SaverRun.hosted || AudioTakeMusicLock();
}

void UpdateList(const ObjectList& list, double elapsed) {
  for (SceneObject* object : list)
    object->Update(elapsed);
}

void RenderList(const ObjectList& list) {
  for (SceneObject* object : list)
    object->Render(MainCamera);
}

} // namespace

// Clears keys, mouse offsets and travel along with the frame counters, so a new run neither ends
// at once on a stale key nor shows an old frame rate.
void ResetSaverInput() {
  SaverRun.input = SaverInput{};
  SaverRun.frameCount = 0;
  SaverRun.framesPerSecond = 0;
}

// False when the window's size cannot be read, which callers take to mean the host's window is
// gone; otherwise the drawable is resized only when the size changed, e.g. a 1920x1080 window
// after 1280x720.
bool FollowHostWindowSize() {
  int width = 0, height = 0;
  if (!PlatformGetClientSize(SaverRun.renderingWindow, &width, &height))
    return false;
  // Clamped as SetDrawableSize clamps, so a 0-high window compares equal to the 1 already set and
  // is not resized again on every frame.
  if (width < 1)
    width = 1;
  if (height < 1)
    height = 1;
  if (static_cast<uint32_t>(width) != Settings.Width ||
      static_cast<uint32_t>(height) != Settings.Height)
    SetDrawableSize(width, height);
  return true;
}

// Putting the pointer back at the centre makes the next WM_MOUSEMOVE offset measure only new
// motion.
void CentreCursor() {
  int w = 0, h = 0;
  if (!PlatformGetClientSize(SaverRun.renderingWindow, &w, &h))
    return;
  int x = w / 2, y = h / 2;
  PlatformClientToScreen(SaverRun.renderingWindow, &x, &y);
  SetCursorPosition(x, y);
}

LResult SaverWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  SaverInput& input = SaverRun.input;
  switch (message) {
  case WM_CREATE:
    // RunSaver checks renderingWindow after CreateSaverWindows, and InitGLState needs this context
    // to be current.
    SaverRun.renderingWindow = window;
    SetupPixelFormat();
    SaverRun.renderingContext = PlatformCreateGlContext(window);
    PlatformMakeCurrent(window, SaverRun.renderingContext);
    return 0;
  case WM_CLOSE:
  case WM_DESTROY:
    // Close and destroy both end the frame loop through the WM_QUIT they post.
    PlatformPostQuitMessage(0);
    return 0;
  case WM_SYSCOMMAND:
    // Returning here without PlatformDefWindowProc lets no system command act on the window.
    return 0;
  case WM_KEYDOWN:
    // Slot 0 means any key was pressed; the code is masked to 0..255 so it stays inside the table.
    input.keyState[0] = 1;
    input.keyState[wParam & 0xff] = 1;
    return 0;
  case WM_KEYUP:
    // Only the key's own slot is cleared, so slot 0 keeps the press that ends an unhosted run.
    input.keyState[wParam & 0xff] = 0;
    return 0;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    input.keyState[0] = 1;
    return 0;
  case WM_MOUSEMOVE: {
    int x = static_cast<int>(LowWord(static_cast<uintptr_t>(lParam)));
    int y = static_cast<int>(HighWord(static_cast<uintptr_t>(lParam)));
    int w = 0, h = 0;
    PlatformGetClientSize(window, &w, &h);
    int cx = w / 2, cy = h / 2;
    // Both points in screen coordinates.
    PlatformClientToScreen(window, &x, &y);
    PlatformClientToScreen(window, &cx, &cy);
    // Offset from the centre scaled by 0.3: a pointer 10 px right of centre gives mouseDeltaX 3.0,
    // which the loop adds to mouseTravel.
    input.mouseDeltaX = static_cast<float>(x - cx) * 0.3f;
    input.mouseDeltaY = static_cast<float>(y - cy) * 0.3f;
    return 0;
  }
  case LoadProgressMessage:
    // The handler gets this window's buffer swap so it can present the loading screen.
    HandleLoadProgressMessage([window] { PlatformSwapBuffers(window); });
    return 0;
  default:
    return PlatformDefWindowProc(window, message, wParam, lParam);
  }
}

void DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SaverRunState& run = SaverRun;
  const World* world = run.currentWorld;
  // With no world the frame stays cleared to black, and neither frameCount nor the overlays
  // advance.
  if (!world)
    return;
  // The pass lists are copied from the world on each frame; AdvanceAndDrawFrame updates them
  // before this copy, so it works on the lists of the previous frame.
  run.firstPassList = *world->firstPass;
  run.postPassList = *world->postPass;
  run.worldObjectList = world->objects;

  glLoadIdentity();
  MainCamera.LookAt();
  // Positions go through the camera modelview, so LIGHT1 sits at the world origin here, while
  // without a system both lights sit far along +z.
  if (world->system) {
    const GLfloat origin[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, origin);
  } else {
    const GLfloat far[] = {0.0f, 0.0f, 1000000.0f, 1.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, far);
    glLightfv(GL_LIGHT0, GL_POSITION, far);
  }
  RenderList(run.firstPassList);
  RenderList(run.worldObjectList);
  RenderList(run.postPassList);

  glLoadIdentity();
  MainCamera.LookAt();
  // Once a second the frame count becomes the FPS shown, and mouseTravel is reset, so only motion
  // within one second adds toward the mouse exit.
  if (run.fpsTimer.Elapsed() > 1.0) {
    run.framesPerSecond = run.frameCount;
    run.frameCount = 0;
    run.input.mouseTravel = 0.0f;
    run.fpsTimer.Stamp();
  }
  glFlush();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  BeginOverlay();
  glLoadIdentity();
  drawhelpers::ResetTextureMatrix();
  if (Settings.ShowFPS)
    DrawFps(run.framesPerSecond);
  EndOverlay();
  if (Settings.ShowClock)
    DrawClock();
  glEnable(GL_BLEND);
  // Counts only frames that had a world.
  ++run.frameCount;
  glFlush();
}

// One message is handled per turn, followed by continue, so a frame is drawn only once the queue
// is empty.
void RunFrameLoop() {
  SaverRunState& run = SaverRun;
  SaverInput& input = run.input;
  bool running = true;
  uint64_t framesThisRun = 0;
  FramePacer pacer;
  pacer.Start(DisplayRefreshRate());
  while (running) {
    PlatformMessage message;
    if (PlatformPeekMessage(&message, true)) {
      if (message.message == WM_QUIT) {
        running = false;
      } else {
        PlatformTranslateMessage(message);
        PlatformDispatchMessage(message);
      }
      continue;
    }
    if (run.hosted) {
      // The host owns the input and ends the run; the picture follows the
      // size of its window, and the run ends with it.
      if (!FollowHostWindowSize())
        break;
    } else {
      if (input.keyState[0])
        running = false;
      // Each consumed offset counts by its size, so travel in any direction
      // ends the saver past the same threshold.
      if (input.mouseDeltaX != 0.0f) {
        input.mouseTravel += std::fabs(input.mouseDeltaX);
        input.mouseDeltaX = 0.0f;
        CentreCursor();
      }
      if (input.mouseDeltaY != 0.0f) {
        input.mouseTravel += std::fabs(input.mouseDeltaY);
        input.mouseDeltaY = 0.0f;
        CentreCursor();
      }
      // More than 7 travel units end the run: at the 0.3 scale that is about 24 px of pointer
      // motion within one second.
      if (Settings.MouseExit && input.mouseTravel > 7.0f)
        running = false;
    }

    double elapsed = run.frameTimer.Elapsed();
    // Restamped at once, so drawing time counts toward the next frame's elapsed.
    run.frameTimer.Stamp();
    AdvanceAndDrawFrame(elapsed);
    PlatformSwapBuffers(run.renderingWindow);
    ++run.framesPresented;
    // A frameLoopLimit of 0 means no limit.
    if (run.frameLoopLimit && ++framesThisRun >= run.frameLoopLimit)
      running = false;
    // The rest of the refresh interval, unless this was the last frame.
    if (running)
      pacer.Pace();
  }
}

// Progress sink for the loaders: redraws at most LoadingRedrawsPerSecond times a second, with the
// first call always drawing, and turns a pending quit into a stop request.
void ReportLoadProgressToWindow() {
  // A host's window that is gone ends the loading as a quit would.
  if (SaverRun.hosted && !FollowHostWindowSize()) {
    LoadProgress.stopRequested = true;
    return;
  }
  SaverRunState& run = SaverRun;
  const uint64_t now = PerformanceCounter();
  if (run.loadingRedraws == 0 ||
      now - run.loadingDrawnAt >= PerformanceFrequency() / LoadingRedrawsPerSecond) {
    // Sent, not posted, so the loading screen is drawn now while loading keeps the message loop
    // from running.
    PlatformSendMessage(run.renderingWindow, LoadProgressMessage, 0, 0);
    run.loadingDrawnAt = now;
    ++run.loadingRedraws;
  }
  if (PlatformQuitPending())
    LoadProgress.stopRequested = true;
}

// Stages run in order and stop between them on a request; false leaves a partly filled
// LoadedScene.
bool LoadSceneData(bool reportProgress) {
  LoadedScene = {}; // a scene loaded before is freed: this one replaces it
  LoadSceneTextures(LoadedScene, "texture.txt", reportProgress);
  if (LoadStopRequested())
    return false;
  BuildDigitGlyphs();
  LoadSharedGeometry(LoadedScene.geometry);
  MainCamera.position = Vec3(0.0f, 0.0f, 1500.0f);
  MainCamera.look = Vec3(0.0f, 0.0f, -1.0f);
  MainCamera.up = Vec3(0.0f, 1.0f, 0.0f);
  LoadEnvironments(LoadedScene, ObjectKinds, "env.txt");
  if (LoadStopRequested())
    return false;
  LoadWorlds(LoadedScene, ObjectKinds, "worlds.txt");
  return !LoadStopRequested();
}

void AdvanceAndDrawFrame(double elapsed) {
  const SaverRunState& run = SaverRun;
  // Only the camera is scaled by speedFactor; objects update with the real elapsed time.
  MainCamera.Advance(static_cast<double>(run.speedFactor) * elapsed);
  UpdateList(run.firstPassList, elapsed);
  UpdateList(run.worldObjectList, elapsed);
  UpdateList(run.postPassList, elapsed);
  DrawFrame();
}

// Speed 0 gives 0.5, 50 gives 1.5 and 100 gives 2.5.
float ComputeSpeedFactor(uint32_t speed) { return static_cast<float>(speed) / 50.0f + 0.5f; }

void ShutdownSaver(SaverApp& app) {
  SaverRunState& run = SaverRun;
  if (Settings.EnableMusic) {
    AudioStop();
    AudioFree();
  }
  // The gamma ramp was only changed in an unhosted run with DefGamma off.
  if (!Settings.DefGamma && !run.hosted)
    RestoreGammaRamp();
  // Drops the progress sink so that no later load reports to a window being torn down.
  LoadProgress = LoadProgressHooks{};
  run.firstPassList.Clear();
  run.worldObjectList.Clear();
  run.postPassList.Clear();
  if (!run.hosted)
    ChangeDisplayMode(nullptr, 0);
  if (run.renderingContext) {
    // The context is released from the thread before it is deleted.
    PlatformMakeCurrent(0, 0);
    PlatformDeleteGlContext(run.renderingContext);
    run.renderingContext = 0;
  }
  if (!run.hosted)
    ShowMouseCursor(true);
  // The windows are minimized, not destroyed.
  for (uint32_t i = 0; i < app.monitorCount; ++i)
    if (app.monitors[i].window)
      PlatformMinimizeWindow(app.monitors[i].window);
  UnregisterSaverClasses();
}

void RunSaver(SaverApp& app) {
  SaverRunState& run = SaverRun;
  run.currentWorld = nullptr;
  run.input.mouseDeltaX = run.input.mouseDeltaY = 0.0f;

  run.hosted = app.host.hosted;
  RegisterSaverClasses();
  if (run.hosted) {
    // The host's window at its size: no display mode, no windows of our own.
    if (!CreateHostedWindow(app)) {
      UnregisterSaverClasses();
      return;
    }
  } else {
    // The mode switches before the windows are made, so they take the new Width x Height.
    SwitchDisplayMode();
    // renderingWindow is only set by WM_CREATE, so it is null when the rendering window never got
    // it.
    if (!CreateSaverWindows(app) || !run.renderingWindow) {
      // Leave the display as it was found.
      ChangeDisplayMode(nullptr, 0);
      ShowMouseCursor(true);
      return;
    }
  }

  // Converts counter ticks into seconds.
  run.secondsPerTick = 1.0 / static_cast<double>(PerformanceFrequency());
  LoadLoadingImages();
  // Forgets keys pressed during window creation so they do not end the run before it starts.
  memset(run.input.keyState, 0, sizeof run.input.keyState);
  if (!run.hosted) {
    for (uint32_t i = 0; i < app.monitorCount; ++i)
      if (app.monitors[i].window)
        PlatformShowWindow(app.monitors[i].window, app.showCommand);
    PlatformSetFocus(run.renderingWindow);
  }
  InitGLState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Fresh hooks carry no stop request from an earlier load.
  LoadProgress = LoadProgressHooks{};
  LoadProgress.sink = ReportLoadProgressToWindow;
  // Zero makes the first progress report draw at once.
  run.loadingRedraws = 0;
  if (!LoadSceneData(true)) {
    // A quit request came while loading: straight to the shutdown.
    ShutdownSaver(app);
    return;
  }

  if (MayPlayMusic())
    StartMusic();
  ReleaseArchiveCache();

  run.frameTimer.Stamp();
  SRand(static_cast<uint32_t>(run.frameTimer.stamp));
  run.fpsTimer.Stamp();
  run.speedFactor = ComputeSpeedFactor(Settings.Speed);
  // A missing "world" leaves currentWorld null, and DrawFrame then shows black frames.
  run.currentWorld = FindWorld(LoadedScene.worlds, "world");
  if (!run.currentWorld)
    fprintf(stderr, "nimbrel: no world named \"world\" in worlds.txt; showing black frames\n");
  if (!run.hosted)
    CentreCursor();
  MainCamera.Start();

  // Returns on a quit, key, mouse travel, frame limit or vanished host window; ShutdownSaver
  // follows in each case.
  RunFrameLoop();
  ShutdownSaver(app);
}
