/*
 * Manages one hidden SDL window and its OpenGL context. Create first tears down any earlier pair,
 * requests the pixel format, then builds the window and the context in that order. Destroy
 * releases them in reverse order.
 */
#include "platform/OffscreenGl.h"

#include <SDL2/SDL.h>
#include <cstdlib>

OffscreenGlError OffscreenGl::Create(int width, int height, const char* title) {
  Destroy();
  // The overwrite flag is 0, so an SDL_VIDEODRIVER already set in the environment wins.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return OffscreenGlError::Video;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window)
    context = SDL_GL_CreateContext(window);
  // A failed window leaves the context null too, so this one check covers both failures, and
  // Destroy frees whichever half was made.
  if (!context) {
    Destroy();
    return OffscreenGlError::Context;
  }
  SDL_GL_MakeCurrent(window, context);
  return OffscreenGlError::None;
}

void OffscreenGl::Destroy() {
  if (context) {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  if (window) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
}

void OffscreenGl::Swap() {
  if (window)
    SDL_GL_SwapWindow(window);
}

const char* OffscreenGl::ErrorText() { return SDL_GetError(); }
