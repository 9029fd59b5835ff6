#include "scene/ViewShape.h"

#include "settings/Settings.h"

double ViewWidening(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0)
    return 1.0;
  // Both products are exact in a double, so equal ones divide to exactly 1.
  return (3.0 * width) / (4.0 * height);
}

double ViewWidening() { return ViewWidening(Settings.Width, Settings.Height); }
