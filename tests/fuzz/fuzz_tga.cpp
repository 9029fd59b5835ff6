// The TGA decoder on one member's bytes.
#include "resources/TgaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TgaImage image = DecodeTga(data, size);
  if (image.Ok()) {
    // Touch the last byte the header promises, so a short buffer shows.
    const size_t bytes = size_t(image.width) * image.height * image.BytesPerPixel();
    if (bytes) {
      volatile uint8_t last = image.pixels.data()[bytes - 1];
      (void)last;
    }
  }
  return 0;
}
