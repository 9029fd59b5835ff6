// The TGA decoder on one member's bytes.
#include <cstdlib>
#include <cstring>

#include "resources/ArchiveFile.h"
#include "resources/TgaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArchiveFile file("fuzz", data, size);

  TgaImage image;
  if (DecodeTga(file, image) && image.pixels) {
    // Touch the last byte the header promises, so a short buffer shows.
    size_t bytes = size_t(image.width) * image.height * (image.pixelDepth / 8);
    if (bytes) {
      volatile uint8_t last = image.pixels[bytes - 1];
      (void)last;
    }
  }
  free(image.pixels);
  return 0;
}
