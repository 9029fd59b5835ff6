// The display side of the saver: the monitor survey, the full-screen mode
// switch, the window classes and one window per monitor, the pixel format and
// OpenGL context of the rendering window, the fixed OpenGL state and the
// device gamma ramp.
#pragma once
#include <cstdint>

#include "platform/Window.h"

struct SaverApp;

// The rendering window and its context are SaverRun.renderingWindow and
// SaverRun.renderingContext (shell/SaverState.h).

// Fills the monitor table of app: one entry per display device that is not a
// mirroring driver, at most 9; attached devices get their desktop rectangle
// (the primary at 0, 0) and monitor.
void EnumerateMonitors(SaverApp& app);

// Switches the display to Width x Height x Depth as a temporary full-screen
// mode and hides the cursor. A mode the display cannot take (not one it
// lists) gives way to the desktop mode, which then becomes Width, Height and
// Depth in memory.
void SwitchDisplayMode();

// Registers "MyWindow" (SaverWindowProc, own device context, so it can hold
// the OpenGL context) and "FakeMonitor" (the default procedure).
void RegisterSaverClasses();
void UnregisterSaverClasses();

// One window per monitor-bearing entry: the first is the rendering window
// "MyWindow" at (0, 0), Width x Height, not yet visible; the others are
// visible black "FakeMonitor" windows over their monitor. Each gets the
// program's icon. False when a creation fails or no entry has a monitor.
bool CreateSaverWindows(SaverApp& app);

// The hosted run's rendering window: "MyWindow" over the host's window
// (app.host: its number, or the root window), holding the OpenGL context;
// Width and Height become the window's size. False, said on stderr, when the
// window names none or cannot hold OpenGL.
bool CreateHostedWindow(SaverApp& app);

// Sets the pixel format of the rendering window: 32-bit colour, 24-bit depth,
// 8-bit stencil, double buffered; format 1 when none matches.
bool SetupPixelFormat();

// The fixed OpenGL state: enables, additive blending, the viewport and the
// main frustum for Width x Height (SetDrawableSize), lights, swap interval,
// clear colour and the gamma ramp (not in a hosted run). Always true.
bool InitGLState();

// The picture follows a drawable of width x height pixels (each taken as at
// least 1): Width and Height become that size for this run (the overlays,
// the lens flares and the background frusta read them), the viewport covers
// it, and the projection matrix gets the main frustum: top 40 and bottom -40
// at near 80 (far 5000000), right and left +-40 x 4/3 x ViewWidening, so a
// 4:3 drawable gets the 4:3 view and a wider one sees further to the sides.
// The modelview matrix is current afterwards and keeps its value. A frame
// driver whose drawable changes size calls it again before the next frame.
void SetDrawableSize(int width, int height);

// Gamma exponent of a Gamma setting: 1 - (gamma - 50) / 50 * 0.5.
double GammaExponent(uint32_t gamma);
// Entry i of a channel with exponent e: pow(i / 256, e) * 65536, truncated.
void BuildGammaRamp(double red, double green, double blue, uint16_t ramp[768]);
// Loads such a ramp into the rendering window's display; whether it took.
bool ApplyGammaRamp(double red, double green, double blue);

// The ramp in force before the saver changed it: SaveGammaRamp keeps it in
// SaverRun.gamma (once per run), RestoreGammaRamp puts it back (the identity ramp when none could
// be read). Used only when DefGamma is off.
void SaveGammaRamp();
void RestoreGammaRamp();
