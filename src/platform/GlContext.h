// Pixel formats, OpenGL rendering contexts and the buffer swap: our stand-in
// for ChoosePixelFormat, DescribePixelFormat, SetPixelFormat, wglCreateContext,
// wglMakeCurrent, wglDeleteContext, SwapBuffers and wglGetProcAddress, on SDL2.
// A window can hold a context when its class has CS_OWNDC (Window.h).
#pragma once
#include "platform/WindowMessages.h"

// PIXELFORMATDESCRIPTOR, trimmed to what the saver asks for.
constexpr uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_MAIN_PLANE = 0;
struct PixelFormat {
  uint16_t size = 40;
  uint16_t version = 1;
  uint32_t flags = 0;
  uint8_t pixelType = PFD_TYPE_RGBA;
  uint8_t colorBits = 0;
  uint8_t alphaBits = 0;
  uint8_t depthBits = 0;
  uint8_t stencilBits = 0;
  uint8_t layerType = PFD_MAIN_PLANE;
};

// ChoosePixelFormat: the number (1 or more) of the closest format, 0 when the
// window cannot hold OpenGL. DescribePixelFormat: that format's description.
// SetPixelFormat: makes it the window's format (the context made next uses
// it: colour, depth and stencil sizes, double buffering).
int PlatformChoosePixelFormat(WindowHandle window, const PixelFormat& wanted);
bool PlatformDescribePixelFormat(WindowHandle window, int format, PixelFormat* description);
bool PlatformSetPixelFormat(WindowHandle window, int format, const PixelFormat& description);

// An OpenGL rendering context (compatibility profile): 0 is none. It can be
// made current with any window of the same pixel format; it goes when it is
// deleted or when the window it was made for is destroyed.
using GlContextHandle = uintptr_t;
GlContextHandle PlatformCreateGlContext(WindowHandle window);
// window 0 / context 0: make no context current.
bool PlatformMakeCurrent(WindowHandle window, GlContextHandle context);
bool PlatformDeleteGlContext(GlContextHandle context);
// The window whose context is current (0 if none).
WindowHandle PlatformCurrentGlWindow();
// SwapBuffers.
bool PlatformSwapBuffers(WindowHandle window);
// wglGetProcAddress: answers "wglSwapIntervalEXT" (int (*)(int)) and
// "wglGetSwapIntervalEXT" (int (*)()) with our swap-control functions when the
// driver has swap control, nullptr otherwise; other names go to the GL loader.
void* PlatformGetProcAddress(const char* name);
// Test hook: 1 = swap control exists, 0 = it does not, -1 = ask the driver.
void SetSwapControlOverride(int available);
// The last interval set through "wglSwapIntervalEXT" (-1: never set).
int LastSwapInterval();
