// The shape of the picture. The scene keeps one vertical field of view on
// every screen and its horizontal extent follows the drawable's width to
// height ratio, so a sphere seen straight on is as tall as it is wide on a
// 16:9 screen, a 5:4 one or a preview pane alike. The frusta were first made
// for 4:3 screens: each one widens its 4:3 horizontal extent by ViewWidening.
#pragma once
#include <cstdint>

// 3 width / (4 height): exactly 1 for every 4:3 size, so a 4:3 screen keeps
// its picture bit for bit; above 1 on wider drawables, below on narrower
// ones; 1 when either size is 0.
double ViewWidening(uint32_t width, uint32_t height);
// The drawable's: Settings.Width x Settings.Height, which the shell keeps at
// the size of what it draws into.
double ViewWidening();
