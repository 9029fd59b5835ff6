// JPEG decoding: bytes in memory into a bottom-up RGB buffer, through
// libjpeg's version-62 interface.
#pragma once
#include "resources/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Most scans a JPEG may have. Real progressive files have about ten; every
// scan, even an empty one of ten bytes, makes the decoder walk the whole
// picture, so a file of thousands of them costs seconds for nothing.
constexpr int MaxJpegScans = 500;

// Most pixels all the scans of a file may walk in all: MaxJpegScans scans of
// a 4096 x 4096 picture. A larger picture may have fewer scans (125 at the
// largest size the texture budget lets through).
constexpr uint64_t MaxJpegScanPixels = uint64_t(MaxJpegScans) * 4096 * 4096;

// The scans allowed for a picture of width x height: MaxJpegScans, or fewer
// so that they walk at most MaxJpegScanPixels.
constexpr int JpegScanLimit(uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t(width) * height;
  if (pixels == 0 || MaxJpegScanPixels / pixels >= uint64_t(MaxJpegScans))
    return MaxJpegScans;
  return int(MaxJpegScanPixels / pixels);
}

struct JpegImage {
  int rowBytes = 0; // width x 3: the output is always RGB
  int width = 0;
  int height = 0;
  // rowBytes x height bytes; row 0 is the bottom row of the picture; R, G, B
  // per pixel. Empty when decoding failed.
  std::vector<uint8_t> pixels;
  // Warnings libjpeg reported (they are only counted): data cut short,
  // bogus progression and the like.
  int warnings = 0;
  ImageFailure failure = ImageFailure::None;

  bool Ok() const { return failure == ImageFailure::None; }
};

// Decodes the JPEG held in `size` bytes at `data`: the whole buffer is the
// input and nothing follows its last byte. Greyscale, CMYK and YCCK files come
// out as RGB too. Fails with Damaged for no bytes or corrupt data (data cut
// short decodes, with the rest of the picture grey), TooLarge when the header
// gives a side or an RGB size beyond `limits` (checked before anything is
// allocated) or the file needs more working memory than
// limits.maxWorkingBytes, and TooManyScans after JpegScanLimit scans.
JpegImage DecodeJpeg(const uint8_t* data, size_t size, const ImageLimits& limits = ImageLimits());
