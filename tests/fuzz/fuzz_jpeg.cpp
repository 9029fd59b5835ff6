// The JPEG path: libjpeg's decoder behind our memory source, error handling,
// scan limit and size limits, turned into a bottom-up RGB buffer.
#include "resources/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const JpegImage image = DecodeJpeg(data, size);
  if (image.Ok()) {
    // Touch the last byte the size promises, so a short buffer shows.
    const size_t bytes = size_t(image.rowBytes) * image.height;
    if (bytes) {
      volatile uint8_t last = image.pixels.data()[bytes - 1];
      (void)last;
    }
  }
  return 0;
}
