#include "resources/TgaImage.h"

#include <cstring>

namespace {

// A cursor over the file's bytes. Reading past the end yields nothing (the
// destination keeps its zeroes) and still moves the cursor, so every later
// read finds the file ended.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool HasMore() const { return at < size; }

  // Copies up to n bytes (fewer at the end of the file) and moves by n.
  void Read(uint8_t* dest, size_t n) {
    if (at < size && n > 0) {
      const size_t left = size - at;
      memcpy(dest, data + at, n < left ? n : left);
    }
    Skip(n);
  }

  void Skip(size_t n) { at = n > SIZE_MAX - at ? SIZE_MAX : at + n; }

  uint8_t Byte() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
  }

  uint16_t Word() {
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }

  // Reads up to n bytes, stopping at the end of the file; returns the number
  // read.
  size_t ReadUpTo(uint8_t* dest, size_t n) {
    if (!HasMore())
      return 0;
    const size_t left = size - at;
    const size_t take = n < left ? n : left;
    Read(dest, take);
    return take;
  }
};

// Writes one 16-bit value as the three bytes blue, green, red.
void Expand16(uint16_t v, uint8_t* out) {
  out[0] = static_cast<uint8_t>((v & 31) * 8);
  out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
  out[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
}

// Run-length decoding of `count` pixels for pixel depth `depth` into out (which
// holds count x outBytes bytes, zeroed). Each packet byte gives 1 to 128
// pixels; a packet never writes past the last pixel, and decoding stops at the
// end of the file, leaving the rest zero. Returns the pixels produced.
size_t DecodeRle(ByteReader& in, int depth, size_t count, uint8_t* out) {
  const size_t inBytes = static_cast<size_t>(depth / 8);
  const size_t outBytes = depth == 16 ? 3 : inBytes;
  size_t done = 0;
  uint8_t value[4];
  while (done < count && in.HasMore()) {
    const uint8_t packet = in.Byte();
    size_t run = static_cast<size_t>(packet & 127) + 1;
    if (run > count - done)
      run = count - done;
    if (packet & 128) {
      memset(value, 0, sizeof value);
      in.Read(value, inBytes);
      uint8_t pixel[4];
      if (depth == 16)
        Expand16(static_cast<uint16_t>(value[0] | (value[1] << 8)), pixel);
      else
        memcpy(pixel, value, inBytes);
      for (size_t i = 0; i < run; ++i)
        memcpy(out + (done + i) * outBytes, pixel, outBytes);
      done += run;
    } else {
      for (size_t i = 0; i < run && in.HasMore(); ++i) {
        memset(value, 0, sizeof value);
        in.Read(value, inBytes);
        uint8_t* dest = out + done * outBytes;
        if (depth == 16)
          Expand16(static_cast<uint16_t>(value[0] | (value[1] << 8)), dest);
        else
          memcpy(dest, value, inBytes);
        ++done;
      }
    }
  }
  return done;
}

void ReadHeader(ByteReader& in, TgaImage& image) {
  image.idLength = in.Byte();
  image.colorMapType = in.Byte();
  image.imageType = in.Byte();
  image.colorMapStart = in.Word();
  image.colorMapLength = in.Word();
  image.colorMapEntrySize = in.Byte();
  image.xOrigin = in.Word();
  image.yOrigin = in.Word();
  image.width = in.Word();
  image.height = in.Word();
  image.pixelDepth = in.Byte();
  image.imageDescriptor = in.Byte();
  in.Skip(image.idLength);
}

// What the header allows, in the order the checks were always made: the type
// and colour map, the depth, the two together, then the size.
ImageFailure CheckHeader(const TgaImage& image, const ImageLimits& limits) {
  const int type = image.imageType;
  const bool mapped = type == 1 || type == 9;
  if (mapped) {
    if (image.colorMapType != 1 || image.colorMapEntrySize != 24)
      return ImageFailure::Unsupported;
  } else if (type != 2 && type != 3 && type != 10 && type != 11) {
    return ImageFailure::Unsupported;
  }
  const int depth = image.pixelDepth;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return ImageFailure::UnsupportedDepth;
  const bool grey = type == 3 || type == 11;
  const bool trueColour = type == 2 || type == 10;
  if (depth == 8 ? !(mapped || grey) : !trueColour)
    return ImageFailure::Unsupported;
  if (image.width == 0 || image.height == 0)
    return ImageFailure::Damaged;
  // The decoded size: colour-mapped and 16-bit files become 3 bytes a pixel.
  const size_t outBytes = mapped || depth == 16 ? 3 : static_cast<size_t>(depth / 8);
  if (!FitsImageLimits(image.width, image.height, outBytes, limits))
    return ImageFailure::TooLarge;
  return ImageFailure::None;
}

void DecodeMapped(ByteReader& in, bool rle, size_t count, TgaImage& image) {
  const size_t mapBytes = static_cast<size_t>(image.colorMapLength) * 3;
  std::vector<uint8_t> palette(mapBytes, 0);
  std::vector<uint8_t> indices(count, 0);
  image.pixels.assign(count * 3, 0);
  in.ReadUpTo(palette.data(), mapBytes);
  const size_t decoded =
      rle ? DecodeRle(in, 8, count, indices.data()) : in.ReadUpTo(indices.data(), count);
  // Pixel index i takes colour-map entry i (the first-index field is
  // ignored); an index beyond the map gives black, and so do the pixels a
  // truncated file does not hold.
  for (size_t i = 0; i < decoded; ++i) {
    if (indices[i] < image.colorMapLength)
      memcpy(image.pixels.data() + i * 3, palette.data() + indices[i] * 3u, 3);
  }
  image.pixelDepth = 24;
}

void DecodeTrueColourOrGrey(ByteReader& in, bool rle, size_t count, TgaImage& image) {
  const int depth = image.pixelDepth;
  const size_t outBytes = depth == 16 ? 3 : static_cast<size_t>(depth / 8);
  image.pixels.assign(count * outBytes, 0);
  uint8_t* out = image.pixels.data();

  size_t decoded = 0; // pixels the file held (the rest stay zero)
  if (rle) {
    decoded = DecodeRle(in, depth, count, out);
  } else if (depth == 16) {
    for (; decoded < count && in.HasMore(); ++decoded)
      Expand16(in.Word(), out + decoded * 3);
  } else {
    decoded = (in.ReadUpTo(out, count * outBytes) + outBytes - 1) / outBytes;
  }

  if (depth == 16) {
    image.pixelDepth = 24;
  } else if (depth == 32) {
    // Stored blue, green, red, alpha; OpenGL takes red, green, blue, alpha.
    for (size_t i = 0; i < decoded; ++i) {
      uint8_t* p = out + i * 4;
      const uint8_t t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }
}

} // namespace

TgaImage DecodeTga(const uint8_t* data, size_t size, const ImageLimits& limits) {
  TgaImage image;
  ByteReader in{data, data ? size : 0};
  ReadHeader(in, image);
  image.failure = CheckHeader(image, limits);
  if (!image.Ok())
    return image;

  const int type = image.imageType;
  const bool rle = type == 9 || type == 10 || type == 11;
  const size_t count = static_cast<size_t>(image.width) * image.height;
  if (type == 1 || type == 9)
    DecodeMapped(in, rle, count, image);
  else
    DecodeTrueColourOrGrey(in, rle, count, image);
  return image;
}
