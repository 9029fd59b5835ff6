// 2D drawing spaces over the 3D picture, for anything drawn flat on the
// window: the lens flares' glows and streaks, and the overlays of the user
// interface. The caller gives the viewport, so nothing here reads the
// settings.
#pragma once

// Enters a 2D space of right x top units (origin bottom left) stretched over
// a viewport of viewportWidth x viewportHeight pixels: depth test and
// lighting off, projection and modelview pushed, both loaded for the space.
void BeginOverlaySpace(double right, double top, int viewportWidth, int viewportHeight);
// The same in window pixels: width x height units over as many pixels.
void BeginPixelOverlay(int width, int height);
// Leaves either space: pops both matrices, modelview current, depth test and
// lighting on.
void EndOverlay();
