// The loading screen: two pictures, "sign.jpg" above "load.jpg",
// centred on black and redrawn at every progress report of the loaders
// (resources/LoadProgress.h).
#pragma once
#include "resources/TextureCatalogue.h"

#include <functional>

// The loading screen's own two textures (not in the catalogue's list). One
// instance, LoadingImages.
struct LoadingImageSet {
  TextureEntry sign; // "sign.jpg"
  TextureEntry load; // "load.jpg"
};
extern LoadingImageSet LoadingImages;

// Loads "load.jpg" and "sign.jpg" from the archive's "textures" folder.
// Once, right after the windows and the OpenGL context exist.
void LoadLoadingImages();

// Draws the two pictures in the virtual overlay space (800 x 600 on a 4:3
// window), centred across it: "sign.jpg" as 220 x 220 centred at height
// 350, "load.jpg" as 200 x 200 centred at height 140 (x 400 on a 4:3
// window), white, with the blend function in force. Leaves 2D texturing on
// and "load.jpg" bound.
void DrawLoadingScreen();

// What the rendering window does on LoadProgressMessage (WM_USER + 2): clear
// the colour and depth buffers, DrawLoadingScreen, glFinish, then `present`
// (the window's SwapBuffers). The window procedure returns 0 after it.
void HandleLoadProgressMessage(const std::function<void()>& present);
