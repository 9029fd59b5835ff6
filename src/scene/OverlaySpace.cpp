/*
 * Switches OpenGL into a flat orthographic space and back. BeginOverlaySpace pushes projection,
 * then modelview; EndOverlay pops them in reverse order and ends with modelview current.
 */
#include "scene/OverlaySpace.h"

#include <GL/gl.h>

void BeginOverlaySpace(double right, double top, int viewportWidth, int viewportHeight) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The depth range -1..1 takes in flat drawing at z = 0.
  glOrtho(0, right, 0, top, -1, 1);
  glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void BeginPixelOverlay(int width, int height) { BeginOverlaySpace(width, height, width, height); }

void EndOverlay() {
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}
