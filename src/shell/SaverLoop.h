// The full-screen saver: loading, the timed frame loop, input through the
// rendering window's procedure, drawing one frame, and the shutdown.
#pragma once
#include <cstdint>

#include "platform/Window.h"
#include "shell/SaverState.h"

struct SaverApp;

// The full-screen saver mode, start to shutdown.
void RunSaver(SaverApp& app);
// What RunSaver does after the frame loop: music off, the gamma ramp and the
// display mode back as they were (a hosted run changed neither), lists
// emptied, context deleted, cursor shown, windows minimised, classes
// unregistered.
void ShutdownSaver(SaverApp& app);
// Camera time scale of a Speed setting: Speed / 50 + 0.5.
float ComputeSpeedFactor(uint32_t speed);
// Procedure of the "MyWindow" class.
LResult SaverWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Draws one frame into the back buffer (no presentation).
void DrawFrame();
// Loads the scene from data.sdd in the saver's order: the texture catalogue
// (reporting progress when asked), the clock glyphs, the shared geometry, the
// camera's starting pose, the environments and the worlds. Returns false when
// a progress report asked to stop (LoadProgress.stopRequested): what was read
// until then stays loaded, the rest is not read. Everything goes into
// LoadedScene (scene/Scene.h), which is emptied first.
bool LoadSceneData(bool reportProgress);
// The saver's progress sink: redraws the loading screen through the rendering
// window (LoadProgressMessage, sent synchronously), then asks the loaders to
// stop when a quit request waits (a quit signal or PostQuitMessage), so a
// quit during loading ends the saver within one texture or object.
// The loading screen does not change while the scene loads, so it is redrawn
// on the first report and then at most LoadingRedrawsPerSecond times a
// second (SaverRun.loadingRedraws counts them): each redraw clears the whole
// window and waits for the renderer, and one after every texture and object
// took close to half of the start-up with a software renderer.
void ReportLoadProgressToWindow();
constexpr uint64_t LoadingRedrawsPerSecond = 10;
// One frame's work after the time is measured: advances the camera by the
// scaled time, updates the three frame lists with the unscaled time, draws.
void AdvanceAndDrawFrame(double elapsed);

// The frame loop on its own (the windows, the context and the timers must be
// set up): drains messages, else measures, updates, draws and presents one
// frame; returns when a quit message, a key or button, the mouse rule or
// SaverRun.frameLoopLimit stops it. A hosted run (SaverRun.hosted) ends only
// on a quit message (a quit signal, or its window gone) or the limit, and
// follows its window's size before each frame.
void RunFrameLoop();
// A hosted run's picture follows its window: when the rendering window's
// size differs from Width x Height, SetDrawableSize takes it. False when the
// window is gone.
bool FollowHostWindowSize();
// Puts the cursor on the centre of the rendering window's client area.
void CentreCursor();
// Clears the saver's input state (key table, mouse offsets and travel) and
// the frame counters.
void ResetSaverInput();
