// The frame loop with messages injected into the queue: what ends the saver
// and what does not, the frame-rate bookkeeping, and whole saver runs on an
// empty data folder.
#include "support/TestArchive.h"
#include "motion/Camera.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "resources/ImageTestHelpers.h"
#include "resources/LoadProgress.h"
#include "resources/TextureCatalogue.h"
#include "scene/Scene.h"
#include "shell/DisplaySetup.h"
#include "shell/SaverApp.h"
#include "shell/SaverLoop.h"
#include "settings/Settings.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <unistd.h>

namespace {

constexpr int W = 320, H = 240;

void UseOneFakeDisplay() { SetFakeDisplayModes({{W, H, 32, 60, 0, 0}}, {W, H, 32, 60, 0, 0}); }

void DefaultTestSettings() {
  Settings = SettingsRecord{};
  Settings.Width = W;
  Settings.Height = H;
  Settings.Depth = 32;
  Settings.DefGamma = true;
  Settings.Gamma = 50;
  Settings.Speed = 25;
  Settings.Volume = 100;
}

void DestroyAllWindows() {
  WindowHandle list[32];
  int n = PlatformListWindows(list, 32);
  for (int i = 0; i < n && i < 32; ++i)
    PlatformDestroyWindow(list[i]);
  UnregisterSaverClasses();
  SaverRun = {};
}

class SaverLoopTest : public testing::Test {
protected:
  void SetUp() override {
    SaverRun = {};
    ASSERT_TRUE(PlatformInit());
    UseOneFakeDisplay();
    DefaultTestSettings();
    EnumerateMonitors(app);
    RegisterSaverClasses();
    SwitchDisplayMode();
    ASSERT_TRUE(CreateSaverWindows(app));
    PlatformShowWindow(SaverRun.renderingWindow, SW_SHOW);
    InitGLState();
    UseFakePerformanceCounter(true);
    SaverRun.secondsPerTick = 1.0 / static_cast<double>(PerformanceFrequency());
    MainCamera.position = Vec3(0.0f, 0.0f, 1500.0f);
    MainCamera.look = Vec3(0.0f, 0.0f, -1.0f);
    MainCamera.up = Vec3(0.0f, 1.0f, 0.0f);
    MainCamera.Start();
    SaverRun.frameTimer.Stamp();
    SaverRun.fpsTimer.Stamp();
    PlatformClearMessageQueue();
  }
  void TearDown() override {
    SaverRun.frameLoopLimit = 0;
    SaverRun.currentWorld = nullptr;
    ShutdownSaver(app);
    DestroyAllWindows();
    ClearFakeDisplays();
    UseFakePerformanceCounter(false);
    PlatformClearMessageQueue();
  }
  // Frames the loop presents before it stops (at most `limit`).
  uint64_t RunFrames(uint64_t limit) {
    SaverRun.frameLoopLimit = limit;
    uint64_t before = SaverRun.framesPresented;
    RunFrameLoop();
    SaverRun.frameLoopLimit = 0;
    return SaverRun.framesPresented - before;
  }
  void Post(unsigned message, WParam wParam = 0, LParam lParam = 0) {
    PlatformPostMessage(SaverRun.renderingWindow, message, wParam, lParam);
  }

  SaverApp app;
};

TEST_F(SaverLoopTest, KeysAndLeftRightButtonsEndTheLoopAfterTheirFrame) {
  struct Case {
    unsigned message;
    WParam wParam;
  } cases[] = {{WM_KEYDOWN, 'A'},
               {WM_KEYDOWN, VK_ESCAPE},
               {WM_LBUTTONDOWN, MK_LBUTTON},
               {WM_RBUTTONDOWN, MK_RBUTTON}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ResetSaverInput();
    Post(c.message, c.wParam, MakeLParam(10, 10));
    // The message is handled in a pass without a frame; the next pass sees
    // the stop, still draws and presents its frame, and the loop ends.
    EXPECT_EQ(RunFrames(10), 1u);
  }
  ResetSaverInput();
  Post(WM_KEYDOWN, VK_ESCAPE);
  RunFrames(1);
  EXPECT_EQ(SaverRun.input.keyState[VK_ESCAPE], 1);
  Post(WM_KEYUP, VK_ESCAPE);
  RunFrames(1);
  EXPECT_EQ(SaverRun.input.keyState[VK_ESCAPE], 0);
  EXPECT_EQ(SaverRun.input.keyState[0], 1); // never cleared
}

// Hosted in another program's window, the host owns the input: keys, buttons
// and mouse travel pass without ending the run, and the picture takes the
// window's size (here: after a size set for another drawable).
TEST_F(SaverLoopTest, HostedRunIgnoresInputAndFollowsTheWindowSize) {
  SaverRun.hosted = true;
  Settings.MouseExit = true;
  int width = 0, height = 0;
  ASSERT_TRUE(PlatformGetClientSize(SaverRun.renderingWindow, &width, &height));
  SetDrawableSize(width / 2, height / 3);
  Post(WM_KEYDOWN, VK_ESCAPE);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 10));
  Post(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(10, 10));
  Post(WM_MOUSEMOVE, 0, MakeLParam(0, 0));
  EXPECT_EQ(RunFrames(5), 5u);
  EXPECT_EQ(Settings.Width, static_cast<uint32_t>(width));
  EXPECT_EQ(Settings.Height, static_cast<uint32_t>(height));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], width);
  EXPECT_EQ(viewport[3], height);
  Post(WM_DESTROY); // the host window's end
  EXPECT_EQ(RunFrames(5), 0u);
  SaverRun.hosted = false;
}

TEST_F(SaverLoopTest, MiddleButtonSystemKeysAndSystemCommandsDoNotEndIt) {
  Post(WM_MBUTTONDOWN, MK_MBUTTON, MakeLParam(10, 10));
  Post(WM_MBUTTONUP, 0, MakeLParam(10, 10));
  Post(WM_SYSKEYDOWN, VK_MENU, static_cast<LParam>(1u << 29));
  Post(WM_SYSKEYDOWN, VK_F10, 0);
  Post(WM_SYSKEYUP, VK_F10, 0); // the default procedure asks for the menu: swallowed
  Post(WM_SYSKEYDOWN, VK_F4, static_cast<LParam>(1u << 29)); // Alt+F4: SC_CLOSE, swallowed
  Post(WM_SYSCOMMAND, SC_SCREENSAVE);
  Post(WM_SYSCOMMAND, SC_MONITORPOWER);
  EXPECT_EQ(RunFrames(5), 5u);
  EXPECT_EQ(SaverRun.input.keyState[0], 0);
  EXPECT_TRUE(PlatformIsWindow(SaverRun.renderingWindow));
}

TEST_F(SaverLoopTest, QuitAndCloseEndTheLoopWithoutAFrame) {
  PlatformPostQuitMessage(0);
  EXPECT_EQ(RunFrames(5), 0u);
  Post(WM_CLOSE);
  EXPECT_EQ(RunFrames(5), 0u);
  EXPECT_TRUE(PlatformIsWindow(SaverRun.renderingWindow)); // closing only asks to quit
}

TEST_F(SaverLoopTest, MouseTravelRuleInEveryDirection) {
  struct Case {
    int dx, dy;
    bool mouseExit;
    bool stops;
  } cases[] = {
      {24, 0, true, true},   {23, 0, true, false},     {-24, 0, true, true}, {-23, 0, true, false},
      {0, 24, true, true},   {0, 23, true, false},     {0, -24, true, true}, {0, -23, true, false},
      {17, -17, true, true}, {200, 200, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " exit " << c.mouseExit);
    Settings.MouseExit = c.mouseExit;
    ResetSaverInput();
    Post(WM_MOUSEMOVE, 0, MakeLParam(W / 2 + c.dx, H / 2 + c.dy));
    EXPECT_EQ(RunFrames(3), c.stops ? 1u : 3u);
    EXPECT_EQ(SaverRun.input.mouseDeltaX, 0.0f); // consumed
    EXPECT_EQ(SaverRun.input.mouseDeltaY, 0.0f);
  }
  // The cursor goes back to the centre of the window after each offset.
  int x = 0, y = 0;
  ASSERT_TRUE(LastCursorPosition(&x, &y));
  EXPECT_EQ(x, W / 2);
  EXPECT_EQ(y, H / 2);
}

TEST_F(SaverLoopTest, TravelCountsOnlyWithinOneFramePeriod) {
  World world; // the period bookkeeping runs only while a world is drawn
  SaverRun.currentWorld = &world;
  Settings.MouseExit = true;
  Post(WM_MOUSEMOVE, 0, MakeLParam(W / 2 + 15, H / 2)); // 4.5
  EXPECT_EQ(RunFrames(2), 2u);
  AdvanceFakePerformanceCounter(1000001);
  EXPECT_EQ(RunFrames(1), 1u);                          // this frame's bookkeeping resets the count
  Post(WM_MOUSEMOVE, 0, MakeLParam(W / 2 - 15, H / 2)); // 4.5 again, but after the reset
  EXPECT_EQ(RunFrames(3), 3u);
  Post(WM_MOUSEMOVE, 0, MakeLParam(W / 2, H / 2 + 10)); // 3 more within the period: 7.5
  EXPECT_EQ(RunFrames(3), 1u);
}

TEST_F(SaverLoopTest, FrameRateBookkeeping) {
  World world;
  SaverRun.currentWorld = &world;
  EXPECT_EQ(RunFrames(3), 3u);
  EXPECT_EQ(SaverRun.frameCount, 3);
  EXPECT_EQ(SaverRun.framesPerSecond, 0); // nothing shown before the first second
  AdvanceFakePerformanceCounter(1000000); // exactly one second: not yet
  RunFrames(1);
  EXPECT_EQ(SaverRun.framesPerSecond, 0);
  EXPECT_EQ(SaverRun.frameCount, 4);
  AdvanceFakePerformanceCounter(1);
  SaverRun.input.mouseTravel = 5.0f;
  RunFrames(1);
  EXPECT_EQ(SaverRun.framesPerSecond, 4);
  EXPECT_EQ(SaverRun.frameCount, 1);
  EXPECT_EQ(SaverRun.input.mouseTravel, 0.0f);
}

// The loop sleeps the rest of the display's refresh interval after each
// frame but the last, and not at all in passes that only take messages.
TEST_F(SaverLoopTest, FramesArePacedToTheDisplaysRefreshRate) {
  struct Case {
    uint32_t refreshHz;
    uint64_t interval;
  } cases[] = {{50, 20000}, {0, 16666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refreshHz);
    SetFakeDisplayModes({{W, H, 32, c.refreshHz, 0, 0}}, {W, H, 32, c.refreshHz, 0, 0});
    UseFakePerformanceCounter(true); // the counter stands still: each frame takes no time
    EXPECT_EQ(RunFrames(3), 3u);
    EXPECT_EQ(FakeSleptMicroseconds(), 2 * c.interval);
  }
  UseFakePerformanceCounter(true);
  PlatformPostQuitMessage(0);
  EXPECT_EQ(RunFrames(3), 0u);
  EXPECT_EQ(FakeSleptMicroseconds(), 0u);
}

TEST_F(SaverLoopTest, WithoutAWorldFramesAreBlackAndNotCounted) {
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  DrawFrame();
  uint8_t pixel[4] = {9, 9, 9, 9};
  glReadBuffer(GL_BACK);
  glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
  EXPECT_EQ(SaverRun.frameCount, 0);
}

// A scene that gives nine progress reports: four textures, then the two sky
// objects of the environment and the three objects of the world.
TestMembers LoadingScene() {
  auto spheres = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += "sphere\nbegin s" + std::to_string(i) + "\nend\n";
    return text;
  };
  return {{"texture.txt", "t.jpg\nt.jpg\nt.jpg\nt.jpg\nEND_TEXT\n"},
          {"textures\\t.jpg", imagetest::SolidJpeg(8, 8, 0, 0, 255)},
          {"env.txt", "env space\nfirstpass sky.txt\nend\nENV_END\n"},
          {"sky.txt", spheres(2)},
          {"worlds.txt", "world world\nenv space\nobjects a.txt\nend\nWORLD_END\n"},
          {"a.txt", spheres(3)}};
}

void ForgetLoadedScene() { LoadedScene = {}; }

// A quit request that comes while the scene loads (posted, or a quit signal)
// stops the loading at the next progress report: no later texture or object
// is read, and the saver goes straight to its shutdown.
TEST_F(SaverLoopTest, QuitDuringLoadingStopsAtTheNextReport) {
  TestArchiveDir dir(LoadingScene());
  ASSERT_TRUE(dir.Ok());
  InstallQuitSignalHandlers();
  static int reports, quitAt;
  static bool bySignal;
  struct Case {
    int quitAt; // the report during which the quit comes (0: before loading)
    bool bySignal;
    size_t textures;
    size_t worlds; // read before the stop (worlds.txt is not opened after one)
  } cases[] = {
      {0, false, 1, 0}, {2, false, 2, 0}, {6, false, 4, 0}, {8, true, 4, 1}, {99, false, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "quit at report " << c.quitAt << (c.bySignal ? " (signal)" : ""));
    PlatformClearMessageQueue();
    reports = 0;
    quitAt = c.quitAt;
    bySignal = c.bySignal;
    if (c.quitAt == 0)
      PlatformPostQuitMessage(0);
    LoadProgress = LoadProgressHooks{};
    LoadProgress.sink = [] {
      if (++reports == quitAt) {
        if (bySignal)
          raise(SIGTERM);
        else
          PlatformPostQuitMessage(0);
      }
      ReportLoadProgressToWindow();
    };
    const bool quits = c.quitAt <= 9;
    EXPECT_EQ(LoadSceneData(true), !quits);
    // Every texture and object read reports, so no report after the one
    // that saw the quit means nothing more was read.
    EXPECT_EQ(reports, quits ? std::max(c.quitAt, 1) : 9);
    EXPECT_EQ(LoadedScene.textures.Size(), c.textures);
    EXPECT_EQ(LoadedScene.worlds.size(), c.worlds);
    EXPECT_EQ(PlatformQuitPending(), quits) << "the request stays for the frame loop";
    ForgetLoadedScene();
  }
  LoadProgress = LoadProgressHooks{};
}

// The loading screen is redrawn on the first report, then at most ten times
// a second; every report still looks for a quit request.
TEST_F(SaverLoopTest, LoadingScreenRedrawsAreSpacedButQuitsAreSeenAtEveryReport) {
  PlatformClearMessageQueue();
  LoadProgress = LoadProgressHooks{};
  SaverRun.loadingRedraws = 0;
  ReportLoadProgressToWindow();
  EXPECT_EQ(SaverRun.loadingRedraws, 1u);
  SaverRun.loadingDrawnAt = PerformanceCounter(); // as if it had just been drawn
  for (int i = 0; i < 5; ++i)
    ReportLoadProgressToWindow();
  EXPECT_EQ(SaverRun.loadingRedraws, 1u);

  PlatformPostQuitMessage(0);
  ReportLoadProgressToWindow();
  EXPECT_TRUE(LoadProgress.stopRequested);
  EXPECT_EQ(SaverRun.loadingRedraws, 1u);

  SaverRun.loadingDrawnAt -= PerformanceFrequency() / LoadingRedrawsPerSecond;
  ReportLoadProgressToWindow();
  EXPECT_EQ(SaverRun.loadingRedraws, 2u);
  PlatformClearMessageQueue();
  LoadProgress = LoadProgressHooks{};
}

TEST(SpeedFactorTest, CameraTimeScale) {
  EXPECT_FLOAT_EQ(ComputeSpeedFactor(25), 1.0f);
  EXPECT_FLOAT_EQ(ComputeSpeedFactor(0), 0.5f);
  EXPECT_FLOAT_EQ(ComputeSpeedFactor(100), 2.5f);
  EXPECT_FLOAT_EQ(ComputeSpeedFactor(50), 1.5f);
}

// Whole saver runs in an empty data folder.
class SaverRunTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInit());
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(chdir(data.Path().c_str()), 0);
    UseOneFakeDisplay();
    DefaultTestSettings();
    EnumerateMonitors(app);
    PlatformClearMessageQueue();
    for (int i = 0; i < 768; ++i)
      original[i] = static_cast<uint16_t>(i * 80);
    UseFakeGammaRamp(true, original);
  }
  void TearDown() override {
    UseFakeGammaRamp(false);
    DestroyAllWindows();
    ClearFakeDisplays();
    PlatformClearMessageQueue();
    EXPECT_EQ(chdir(oldCwd), 0);
  }
  // The cursor is shown when hiding it once more gives -1.
  static bool CursorShown() {
    bool shown = ShowMouseCursor(false) == -1;
    ShowMouseCursor(true);
    return shown;
  }

  TempDir data;
  char oldCwd[PATH_MAX];
  SaverApp app;
  uint16_t original[768];
};

TEST_F(SaverRunTest, QuitMessageShutsDownAndRestoresTheGammaRamp) {
  Settings.DefGamma = false;
  Settings.Gamma = 80;
  Settings.EnableMusic = true; // no music.ogg: silent, nothing else changes
  PlatformPostQuitMessage(0);
  RunSaver(app);
  EXPECT_EQ(SaverRun.currentWorld, nullptr); // no world named "world"
  EXPECT_EQ(FakeGammaRampWrites(), 2);       // set, then put back
  EXPECT_EQ(memcmp(FakeGammaRamp(), original, sizeof original), 0);
  EXPECT_FALSE(DisplayModeSwitched());
  EXPECT_TRUE(CursorShown());
  EXPECT_EQ(SaverRun.renderingContext, 0u);
  EXPECT_EQ(PlatformCurrentGlWindow(), 0u);
}

TEST_F(SaverRunTest, KeyPressedWhileLoadingEndsTheSaverAtOnce) {
  // A key that arrives before the loop starts waits in the queue and ends the
  // saver with the first frame; DefGamma leaves the ramp alone throughout.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = SDL_SCANCODE_SPACE;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  uint64_t before = SaverRun.framesPresented;
  RunSaver(app);
  EXPECT_EQ(SaverRun.framesPresented - before, 1u);
  EXPECT_EQ(SaverRun.input.keyState[VK_SPACE], 1);
  EXPECT_EQ(FakeGammaRampWrites(), 0);
}

TEST_F(SaverRunTest, QuitWhileLoadingEndsWithoutAFrame) {
  TestArchiveDir scene(LoadingScene());
  ASSERT_TRUE(scene.Ok());
  Settings.DefGamma = false;
  Settings.Gamma = 80;
  PlatformPostQuitMessage(0);
  uint64_t before = SaverRun.framesPresented;
  RunSaver(app);
  EXPECT_EQ(SaverRun.framesPresented, before);
  EXPECT_EQ(LoadedScene.textures.Size(), 1u) << "loading stopped at the first report";
  EXPECT_EQ(SaverRun.currentWorld, nullptr);
  EXPECT_EQ(memcmp(FakeGammaRamp(), original, sizeof original), 0);
  EXPECT_FALSE(DisplayModeSwitched());
  EXPECT_TRUE(CursorShown());
  EXPECT_EQ(SaverRun.renderingContext, 0u);
  EXPECT_EQ(LoadProgress.sink, nullptr);
  ForgetLoadedScene();
}

LResult RefuseCreation(WindowHandle, unsigned message, WParam, LParam) {
  return message == WM_CREATE ? -1 : 0;
}

TEST_F(SaverRunTest, FailedWindowCreationUndoesModeSwitchAndShowsTheCursor) {
  SetFakeDisplays({FakeDisplay{{"", "", DisplayDevicePrimary | DisplayDeviceAttachedToDesktop},
                               {W, H, 32, 60, 0, 0},
                               {{W, H, 32, 60, 0, 0}}},
                   FakeDisplay{{"", "", DisplayDeviceAttachedToDesktop},
                               {200, 100, 32, 60, W, 0},
                               {{200, 100, 32, 60, 0, 0}}}});
  EnumerateMonitors(app);
  ASSERT_EQ(app.monitorCount, 2u);
  // The cover window's class is taken by one whose windows cannot be made.
  PlatformRegisterClass("FakeMonitor", RefuseCreation);
  Settings.DefGamma = false;
  RunSaver(app);
  EXPECT_FALSE(DisplayModeSwitched());
  EXPECT_TRUE(CursorShown());
  EXPECT_EQ(FakeGammaRampWrites(), 0);
}

} // namespace
