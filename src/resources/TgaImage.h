// TGA decoding: our own decoder, image types 1, 2, 3, 9, 10 and 11 with
// depths 8, 16, 24 and 32, rows in the order of the file (bottom-up for the
// usual files).
#pragma once
#include "resources/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TgaImage {
  // The header fields, as in the file (the depth after decoding: see below).
  uint8_t idLength = 0;
  uint8_t colorMapType = 0;
  uint8_t imageType = 0;
  uint16_t colorMapStart = 0;
  uint16_t colorMapLength = 0;
  uint8_t colorMapEntrySize = 0;
  uint16_t xOrigin = 0;
  uint16_t yOrigin = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixelDepth = 0;
  uint8_t imageDescriptor = 0;

  // The decoded image: width x height pixels of pixelDepth / 8 bytes: 4 bytes
  // R, G, B, A for 32 bits; 3 bytes B, G, R for 24 bits (also colour-mapped
  // and 16-bit files, which decode to 24); 1 grey byte for 8 bits. Empty when
  // decoding failed.
  std::vector<uint8_t> pixels;
  ImageFailure failure = ImageFailure::None;

  bool Ok() const { return failure == ImageFailure::None; }
  int BytesPerPixel() const { return pixelDepth / 8; }
};

// Decodes the TGA held in `size` bytes at `data`. Fails with Unsupported for
// an image type or colour map it does not read, or a depth and type that do
// not go together; UnsupportedDepth for a depth other than 8, 16, 24 or 32;
// Damaged for a width or height of 0; TooLarge when
// the header gives a side or a decoded size beyond `limits` (checked before
// anything is allocated). Never reads past the buffer: bytes missing at its
// end read as zero, so a file cut short leaves the rest of the image zero.
TgaImage DecodeTga(const uint8_t* data, size_t size, const ImageLimits& limits = ImageLimits());
