/*
 * Decodes 8-bit RGB or RGBA PNGs from memory and encodes pixel buffers to PNG bytes or a file,
 * through libpng. Each public entry creates a libpng read or write struct whose error handler
 * longjmps back. It installs a memory read callback or a vector-appending write callback, then
 * calls a small helper that holds the setjmp point and makes the libpng calls. The helpers own
 * nothing a jump could skip: the row-pointer vector, the pixel buffer and the output belong to the
 * caller. The caller destroys the struct and cleans up the result in one place, whatever the
 * outcome.
 */
#include "resources/PngImage.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

// libpng reports through these: a fatal error returns to the setjmp point of
// the call in progress; warnings are dropped. Nothing is printed.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// The memory source: libpng asks for exact byte counts; asking beyond the
// end of the buffer is an error (a file cut short).
struct MemorySource {
  const uint8_t* data;
  size_t size;
  // The next unread offset. It never passes size, because ReadFromMemory checks before it
  // advances.
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  MemorySource* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // Written as count > size - at rather than at + count > size, so a huge count cannot wrap the
  // sum; at <= size keeps the subtraction from underflowing. E.g. size 100, at 96, count 8: 8 > 4,
  // so png_error longjmps and the decode ends as Damaged.
  if (count > source->size - source->at)
    png_error(png, "read past the end of the data");
  memcpy(out, source->data + source->at, count);
  source->at += count;
}

void WriteToVector(png_structp png, png_bytep data, size_t count) {
  std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  // The encoder hands over its output in pieces; each is appended, so the vector holds the whole
  // file once png_write_end returns.
  out->insert(out->end(), data, data + count);
}

// The output goes to memory, so a flush has nothing to do.
void FlushNothing(png_structp) {}

// The decode proper, between setjmp and libpng's longjmp: it holds no object
// of its own that a jump could skip; the buffers belong to the caller.
ImageFailure Read(png_structp png, png_infop info, const ImageLimits& limits, PngImage& image,
                  std::vector<png_bytep>& rows) {
  // setjmp returns nonzero when OnPngError longjmps back, including from png_error in
  // ReadFromMemory. Any libpng failure after this point therefore ends here as Damaged.
  if (setjmp(png_jmpbuf(png)))
    return ImageFailure::Damaged;

  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  // Only the format EncodePng writes is accepted. No transforms are requested, so png_read_image
  // fills rows exactly as stored, one byte per channel.
  if (depth != 8 || (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGBA) ||
      interlace != PNG_INTERLACE_NONE)
    return ImageFailure::Unsupported;
  const int channels = colour == PNG_COLOR_TYPE_RGBA ? 4 : 3;
  // The size is checked from the header, before the pixel buffer is allocated, so a huge declared
  // size fails without allocating anything.
  if (!FitsImageLimits(width, height, static_cast<size_t>(channels), limits))
    return ImageFailure::TooLarge;

  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  // Rows point into image.pixels, top row first. E.g. 100 x 50 RGBA gives a stride of 400 and
  // 20000 bytes, with row 7 starting at byte 2800.
  image.pixels.assign(stride * height, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = image.pixels.data() + y * stride;
  png_read_image(png, rows.data());
  // Reading through to the end chunk means a file without one, or cut short after the pixels,
  // still fails as Damaged.
  png_read_end(png, nullptr);

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.channels = channels;
  return ImageFailure::None;
}

ImageFailure Write(png_structp png, png_infop info, int width, int height, int channels,
                   std::vector<png_bytep>& rows) {
  // The same setjmp pattern as Read: a libpng error anywhere in the writing comes back here as
  // Damaged.
  if (setjmp(png_jmpbuf(png)))
    return ImageFailure::Damaged;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return ImageFailure::None;
}

} // namespace

PngImage DecodePng(const uint8_t* data, size_t size, const ImageLimits& limits) {
  PngImage image;
  // Starts as Damaged so that every early return below reports it.
  image.failure = ImageFailure::Damaged;
  // The 8-byte signature is checked before any libpng struct exists: no data, fewer than 8 bytes
  // or a wrong signature fail at once.
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
    return image;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both creation failures: png null (and so info null), or info alone null.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return image;
  }
  // libpng keeps the address of `source` as its io pointer, so it must stay alive on this frame
  // until Read returns.
  MemorySource source{data, size, 0};
  png_set_read_fn(png, &source, ReadFromMemory);

  std::vector<png_bytep> rows;
  const ImageFailure failure = Read(png, info, limits, image, rows);
  // Destroyed after Read returns, whether it returned normally or through a longjmp.
  png_destroy_read_struct(&png, &info, nullptr);
  // On failure, whatever Read filled in is discarded, so pixels is empty and the sizes are zero;
  // only the failure is set afterwards.
  if (failure != ImageFailure::None)
    image = PngImage{};
  image.failure = failure;
  return image;
}

bool EncodePng(int width, int height, int channels, const uint8_t* pixels,
               std::vector<uint8_t>& png) {
  png.clear();
  // Bad sizes, channel counts or a null buffer are refused before libpng is involved.
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || !pixels)
    return false;
  png_structp writer =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  if (!info) {
    png_destroy_write_struct(&writer, nullptr);
    return false;
  }
  png_set_write_fn(writer, &png, WriteToVector, FlushNothing);
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride);
  const ImageFailure failure = Write(writer, info, width, height, channels, rows);
  png_destroy_write_struct(&writer, &info);
  if (failure != ImageFailure::None) {
    // A failure midway may have appended part of a file, so the output is cleared.
    png.clear();
    return false;
  }
  return true;
}

bool WritePngFile(const char* path, int width, int height, int channels, const uint8_t* pixels) {
  std::vector<uint8_t> png;
  if (!EncodePng(width, height, channels, pixels, png))
    return false;
  FILE* f = fopen(path, "wb");
  if (!f)
    return false;
  bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first in the && so it always runs; its failure, e.g. buffered bytes that could
  // not be written, also makes the result false.
  ok = (fclose(f) == 0) && ok;
  return ok;
}
