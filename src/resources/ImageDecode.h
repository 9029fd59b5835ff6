// What the image decoders (JpegImage.h, TgaImage.h, PngImage.h) share: each
// takes bytes and a length and gives its pixels in a std::vector, or no
// pixels and a short reason. They never show anything: the caller decides
// what a failure means (the texture catalogue shows the message boxes).
//
// The limits a decode is held to are checked from the header, before any
// pixel buffer is allocated, so a few hostile bytes never become gigabytes.
#pragma once
#include <cstddef>
#include <cstdint>

enum class ImageFailure : uint8_t {
  None,             // decoded
  Damaged,          // not an image of the format, cut short before the pixels, or corrupt
  Unsupported,      // a kind the decoder does not read (image type, colour map, colour type)
  UnsupportedDepth, // a TGA pixel depth other than 8, 16, 24 or 32 bits
  TooLarge,         // a side over the limit, or more pixel bytes than the limit allows
  TooManyScans,     // a progressive JPEG with more than MaxJpegScans scans
};

// A few words for a failure ("damaged", "too large", ...), for diagnostics.
inline const char* ImageFailureText(ImageFailure failure) {
  switch (failure) {
  case ImageFailure::None:
    return "decoded";
  case ImageFailure::Damaged:
    return "damaged";
  case ImageFailure::Unsupported:
    return "unsupported kind of image";
  case ImageFailure::UnsupportedDepth:
    return "unsupported image depth";
  case ImageFailure::TooLarge:
    return "too large";
  case ImageFailure::TooManyScans:
    return "too many progressive scans";
  }
  return "unknown";
}

// Largest width or height any decoder accepts.
constexpr int MaxImageSide = 16384;

// The most memory all the textures of one run may take once decoded, their
// mipmap chains included (TextureCatalogue.h keeps the account): enough for
// the bundled scene many times over.
constexpr size_t TextureMemoryBudget = size_t(256) << 20;

// Bytes a texture of `pixelBytes` takes with its mipmap chain: the smaller
// levels add a third.
constexpr size_t WithMipmaps(size_t pixelBytes) { return pixelBytes + pixelBytes / 3; }

// The most pixel bytes one picture may decode to, whatever is left of the
// budget: a 4096 x 4096 picture with alpha, four times the sides of the
// largest bundled texture. Decoding and uploading a picture takes several
// times its pixel bytes for a moment (the decoder's buffers, the driver's
// copy and its mipmaps), so one hostile header must not be let near the
// whole budget.
constexpr size_t MaxImagePixelBytes = size_t(64) << 20;

// The most pixel bytes an image may decode to when `bytes` of the budget are
// left: the largest p with WithMipmaps(p) <= bytes.
constexpr size_t PixelBytesWithin(size_t bytes) {
  size_t pixels = bytes - bytes / 4; // within one of the answer
  while (pixels > 0 && WithMipmaps(pixels) > bytes)
    --pixels;
  while (WithMipmaps(pixels + 1) <= bytes)
    ++pixels;
  return pixels;
}

struct ImageLimits {
  // Largest width or height; the texture catalogue lowers it to the OpenGL
  // context's GL_MAX_TEXTURE_SIZE.
  int maxSide = MaxImageSide;
  // Most bytes the decoded pixels may take (width x height x bytes per pixel
  // of the output).
  size_t maxPixelBytes = MaxImagePixelBytes;
  // Most bytes of a decoder's own big buffers besides the pixels (libjpeg's
  // coefficients of a whole progressive file: twice the RGB bytes at full
  // colour resolution, enough for the largest picture let through).
  size_t maxWorkingBytes = 2 * MaxImagePixelBytes;
};

// True when an image of width x height pixels of `pixelSize` bytes is within
// `limits` (both sides at least 1).
constexpr bool FitsImageLimits(uint32_t width, uint32_t height, size_t pixelSize,
                               const ImageLimits& limits) {
  if (width == 0 || height == 0 || limits.maxSide <= 0 ||
      width > static_cast<uint32_t>(limits.maxSide) ||
      height > static_cast<uint32_t>(limits.maxSide))
    return false;
  // Both sides are at most 2^31 here, so the product cannot overflow 64 bits
  // before the division.
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  return pixels <= limits.maxPixelBytes / pixelSize;
}
