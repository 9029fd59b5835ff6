// PNG reading and writing through libpng: the one place that does it, for the
// program's built-in pictures, nimbrel-render's output and the data
// generators (which compile this unit on its own: it needs nothing else of
// the program).
#pragma once
#include "resources/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 0; // 3 (R, G, B) or 4 (R, G, B, A)
  // width x height x channels bytes, the top row first. Empty when decoding
  // failed.
  std::vector<uint8_t> pixels;
  ImageFailure failure = ImageFailure::None;

  bool Ok() const { return failure == ImageFailure::None; }
};

// Decodes the PNG held in `size` bytes at `data`: 8-bit RGB or RGBA, not
// interlaced, as the writer below makes them. Fails with Unsupported for any
// other kind (palette, grey, 16 bits, interlaced), TooLarge for a size beyond
// `limits` (checked from the header), Damaged for anything libpng refuses: no
// PNG signature, a bad checksum in a critical chunk, data cut short or
// missing, no end chunk.
PngImage DecodePng(const uint8_t* data, size_t size, const ImageLimits& limits = ImageLimits());

// Encodes width x height pixels of `channels` bytes (3: RGB, 4: RGBA), the
// top row first, as an 8-bit PNG. False for sizes or channels it cannot write.
bool EncodePng(int width, int height, int channels, const uint8_t* pixels,
               std::vector<uint8_t>& png);

// EncodePng, written to the file `path`. False when it cannot be written.
bool WritePngFile(const char* path, int width, int height, int channels, const uint8_t* pixels);
