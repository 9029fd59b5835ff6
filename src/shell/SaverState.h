// The saver's run state: everything the shell keeps for the process besides
// the settings (settings/Settings.h) and the loaded scene: the command line,
// the timers, the input the rendering window records, the frame counters, the
// current world and its frame lists, the windows, the OpenGL context and the
// gamma ramp to put back. One instance, SaverRun; tests reset it with
// `SaverRun = {}`.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "scene/ObjectList.h"

class World;

// A stopwatch on the performance counter.
class HiResTimer {
public:
  virtual ~HiResTimer() = default;
  // Stores the current counter value.
  void Stamp();
  // Seconds since the last Stamp (also kept in `elapsed`); does not restart.
  double Elapsed();

  uint64_t stamp = 0;
  double elapsed = 0.0;
};

// What the rendering window's procedure records for the frame loop.
struct SaverInput {
  // Entry k is 1 while virtual key k is down; entry 0 becomes 1 at any key
  // press or left or right button press and stays so.
  uint8_t keyState[256] = {};
  // Last cursor offset from the window centre, times 0.3; 0 once consumed.
  float mouseDeltaX = 0.0f;
  float mouseDeltaY = 0.0f;
  // Sum of the sizes of the consumed offsets since the last once-a-second
  // reset.
  float mouseTravel = 0.0f;
};

// The device gamma ramp in force before the saver changed it.
struct SavedGammaRamp {
  bool saved = false; // SaveGammaRamp ran (once per run)
  bool valid = false; // and could read the ramp
  uint16_t ramp[768] = {};
};

struct SaverRunState {
  // The process's command line (GetCommandLineA), set by the entry point.
  std::string commandLine;

  HiResTimer frameTimer;
  HiResTimer fpsTimer;
  // 1 / performance-counter frequency, set before loading.
  double secondsPerTick = 0.0;

  SaverInput input;
  // Camera time scale: Speed / 50 + 0.5.
  float speedFactor = 0.0f;

  World* currentWorld = nullptr;
  // The current world's three lists as copied by the last DrawFrame.
  ObjectList firstPassList;
  ObjectList worldObjectList;
  ObjectList postPassList;

  int frameCount = 0;      // frames drawn since the last frame-rate update
  int framesPerSecond = 0; // what the frame-rate overlay shows
  // Frames presented by the loop since the record was reset (diagnostics,
  // tests).
  uint64_t framesPresented = 0;
  // Test hook: when non-zero the frame loop also stops after this many frames.
  uint64_t frameLoopLimit = 0;
  // Loading-screen redraws of this run's loading, and the counter value at
  // the last one.
  uint64_t loadingRedraws = 0;
  uint64_t loadingDrawnAt = 0;

  // The run draws into a host's window (SaverApp::host): no display mode,
  // gamma or cursor changes, and keys and the mouse do not end it.
  bool hosted = false;
  // The rendering window (the first window made; it holds the OpenGL context)
  // and its context. 0 until made.
  WindowHandle renderingWindow = 0;
  GlContextHandle renderingContext = 0;
  SavedGammaRamp gamma;
};
extern SaverRunState SaverRun;
