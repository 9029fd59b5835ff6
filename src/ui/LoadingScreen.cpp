/*
 * Loads the loading screen's two pictures and draws them, the sign above the load picture, into a
 * cleared frame inside the overlay space. Each progress report redraws the whole frame.
 */
#include "ui/LoadingScreen.h"

#include "ui/Overlay.h"

#include <GL/gl.h>

LoadingImageSet LoadingImages;

void LoadLoadingImages() {
  LoadingImages.load.Load("load.jpg");
  LoadingImages.sign.Load("sign.jpg");
}

void DrawLoadingScreen() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, LoadingImages.sign.textureName);
  BeginOverlay();
  const float centre = static_cast<float>(OverlayWidth() / 2.0);
  glColor4f(1, 1, 1, 1);
  DrawCenteredQuad(centre, 350, 110, 110);
  glBindTexture(GL_TEXTURE_2D, LoadingImages.load.textureName);
  DrawCenteredQuad(centre, 140, 100, 100);
  EndOverlay();
}

void HandleLoadProgressMessage(const std::function<void()>& present) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawLoadingScreen();
  // Waits until the frame is fully drawn before present shows it.
  glFinish();
  if (present)
    present();
}
