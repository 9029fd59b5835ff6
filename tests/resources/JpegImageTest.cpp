// JPEG decoding: layout of the buffer, colour spaces, damaged files, and the
// limits on size, scans and working memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/ImageTestHelpers.h"
#include "resources/JpegImage.h"

using namespace imagetest;

namespace {

JpegImage Decode(const std::string& bytes, const ImageLimits& limits = ImageLimits()) {
  return DecodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limits);
}

// Decodes `bytes` into `image`; true when it decoded. A failed decode leaves
// no pixels.
bool Decode(const std::string& bytes, JpegImage& image) {
  image = Decode(bytes);
  if (!image.Ok()) {
    EXPECT_TRUE(image.pixels.empty());
  }
  return image.Ok();
}

// Expects the pixel at buffer row `row`, column `x` to be near (r, g, b).
void ExpectPixel(const JpegImage& image, int row, int x, int r, int g, int b, int tolerance = 6) {
  const uint8_t* p = image.pixels.data() + row * image.rowBytes + x * 3;
  EXPECT_NEAR(p[0], r, tolerance) << "row " << row << " x " << x;
  EXPECT_NEAR(p[1], g, tolerance) << "row " << row << " x " << x;
  EXPECT_NEAR(p[2], b, tolerance) << "row " << row << " x " << x;
}

// Offset of the SOF marker's height field in a baseline or progressive JPEG.
size_t FrameSizeOffset(const std::string& bytes) {
  for (size_t i = 0; i + 9 < bytes.size(); ++i) {
    const uint8_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    if (a == 0xFF && (b == 0xC0 || b == 0xC2))
      return i + 5;
  }
  return 0;
}

std::string WithSize(std::string bytes, int width, int height) {
  size_t at = FrameSizeOffset(bytes);
  bytes[at] = static_cast<char>(height >> 8);
  bytes[at + 1] = static_cast<char>(height & 0xff);
  bytes[at + 2] = static_cast<char>(width >> 8);
  bytes[at + 3] = static_cast<char>(width & 0xff);
  return bytes;
}

// The 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
std::vector<uint8_t> ThreeByTwo() {
  return {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
}

} // namespace

TEST(JpegImage, ThreeByTwoIsBottomUpRgb) {
  JpegImage image;
  ASSERT_TRUE(Decode(EncodeJpeg(3, 2, ThreeByTwo()), image));
  EXPECT_EQ(image.rowBytes, 9);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  ASSERT_EQ(image.pixels.size(), 18u);
  // The picture's top row is the buffer's second row.
  const int tolerance = 40; // a 3 x 2 picture with hard edges rings a little
  ExpectPixel(image, 1, 0, 255, 0, 0, tolerance);
  ExpectPixel(image, 1, 1, 0, 255, 0, tolerance);
  ExpectPixel(image, 1, 2, 0, 0, 255, tolerance);
  ExpectPixel(image, 0, 0, 255, 255, 255, tolerance);
  ExpectPixel(image, 0, 1, 0, 0, 0, tolerance);
  ExpectPixel(image, 0, 2, 128, 128, 128, tolerance);
}

TEST(JpegImage, RowsOfALargerPictureAreFlipped) {
  // 16 x 24: each band of 8 rows has its own colour, so nothing rings.
  const int w = 16, h = 24;
  const uint8_t bands[3][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
  std::vector<uint8_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels.insert(pixels.end(), bands[y / 8], bands[y / 8] + 3);
  JpegImage image;
  ASSERT_TRUE(Decode(EncodeJpeg(w, h, pixels), image));
  EXPECT_EQ(image.rowBytes, 48);
  for (int row = 0; row < h; ++row) {
    const uint8_t* c = bands[(h - 1 - row) / 8];
    ExpectPixel(image, row, 7, c[0], c[1], c[2]);
  }
}

TEST(JpegImage, ProgressiveDecodesToo) {
  JpegImage image;
  std::vector<uint8_t> pixels(8 * 8 * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = 10;
    pixels[i + 1] = 100;
    pixels[i + 2] = 220;
  }
  ASSERT_TRUE(Decode(EncodeJpeg(8, 8, pixels, JCS_RGB, 3, 100, true), image));
  ExpectPixel(image, 3, 3, 10, 100, 220);
}

TEST(JpegImage, GreyscaleComesOutAsThreeEqualBytes) {
  std::vector<uint8_t> grey(8 * 8, 90);
  JpegImage image;
  ASSERT_TRUE(Decode(EncodeJpeg(8, 8, grey, JCS_GRAYSCALE, 1), image));
  EXPECT_EQ(image.rowBytes, 24);
  ExpectPixel(image, 0, 0, 90, 90, 90, 2);
  ExpectPixel(image, 7, 7, 90, 90, 90, 2);
}

TEST(JpegImage, CmykComesOutAsRgb) {
  // libjpeg writes CMYK with an Adobe marker, inverted: 255 means no ink.
  // Cyan ink only (C stored 0) on full K (stored 255): red 0, green and blue 255.
  std::vector<uint8_t> cmyk;
  for (int i = 0; i < 8 * 8; ++i)
    cmyk.insert(cmyk.end(), {0, 255, 255, 255});
  JpegImage image;
  ASSERT_TRUE(Decode(EncodeJpeg(8, 8, cmyk, JCS_CMYK, 4), image));
  EXPECT_EQ(image.rowBytes, 24);
  ExpectPixel(image, 4, 4, 0, 255, 255, 4);
}

TEST(JpegImage, DamagedFilesFailOrDecodeWithoutCrashing) {
  const std::string good = SolidJpeg(32, 32, 40, 80, 120);
  JpegImage image;

  // Nothing, and bytes that are not a JPEG at all: false.
  EXPECT_EQ(DecodeJpeg(nullptr, 0).failure, ImageFailure::Damaged);
  EXPECT_FALSE(Decode(std::string("not a jpeg at all, just some text"), image));
  EXPECT_EQ(image.failure, ImageFailure::Damaged);
  EXPECT_FALSE(Decode(good.substr(0, 2), image));  // only the start marker
  EXPECT_FALSE(Decode(good.substr(0, 20), image)); // header cut short

  // Every cut of the file: false or a whole buffer, never a read past the end
  // (the sanitizer watches) and never a crash.
  for (size_t n = 1; n < good.size(); n += 7) {
    JpegImage part;
    if (Decode(good.substr(0, n), part)) {
      EXPECT_EQ(part.width, 32);
      EXPECT_EQ(part.height, 32);
      EXPECT_EQ(part.pixels.size(), 32u * 32 * 3);
    }
  }

  // Garbage in the entropy-coded data and in the headers.
  for (size_t at = 2; at < good.size(); at += 5) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    JpegImage part;
    if (Decode(bad, part)) {
      EXPECT_EQ(part.pixels.size(), static_cast<size_t>(part.rowBytes) * part.height);
    }
  }
}

TEST(JpegImage, TruncatedDataCountsAWarning) {
  const std::string good = SolidJpeg(64, 64, 200, 100, 50);
  JpegImage image;
  ASSERT_TRUE(Decode(good.substr(0, good.size() - 40), image));
  EXPECT_GT(image.warnings, 0);
  ASSERT_TRUE(Decode(good, image));
  EXPECT_EQ(image.warnings, 0);
}

TEST(JpegImage, HugeOrEmptyDimensionsAreRefused) {
  const std::string good = SolidJpeg(16, 16, 1, 2, 3);
  ASSERT_NE(FrameSizeOffset(good), 0u);
  JpegImage image;
  EXPECT_FALSE(Decode(WithSize(good, MaxImageSide + 1, 16), image));
  EXPECT_EQ(image.failure, ImageFailure::TooLarge);
  EXPECT_FALSE(Decode(WithSize(good, 16, MaxImageSide + 1), image));
  EXPECT_EQ(image.failure, ImageFailure::TooLarge);
  EXPECT_FALSE(Decode(WithSize(good, 65500, 65500), image));
  EXPECT_EQ(image.failure, ImageFailure::TooLarge);
  // Sides within the limit, but more pixels than one picture may have: a
  // few hundred bytes of such a file once took over a gigabyte to load.
  EXPECT_FALSE(Decode(WithSize(good, 7000, 7000), image));
  EXPECT_EQ(image.failure, ImageFailure::TooLarge);
  EXPECT_FALSE(Decode(WithSize(good, 0, 16), image));
  EXPECT_EQ(image.failure, ImageFailure::Damaged);
  // A size within the limit that the data does not fill: a whole buffer.
  ASSERT_TRUE(Decode(WithSize(good, 16, 64), image));
  EXPECT_EQ(image.height, 64);
  EXPECT_EQ(image.pixels.size(), 16u * 64 * 3);
}

TEST(JpegImage, TheCallersLimitsAreCheckedFromTheHeader) {
  const std::string good = SolidJpeg(64, 32, 1, 2, 3);
  ImageLimits limits;
  limits.maxSide = 64;
  limits.maxPixelBytes = 64 * 32 * 3; // the RGB output, whatever the file holds
  EXPECT_TRUE(Decode(good, limits).Ok());
  limits.maxSide = 63;
  EXPECT_EQ(Decode(good, limits).failure, ImageFailure::TooLarge);
  limits.maxSide = 64;
  limits.maxPixelBytes -= 1;
  EXPECT_EQ(Decode(good, limits).failure, ImageFailure::TooLarge);
  EXPECT_EQ(Decode(EncodeJpeg(64, 32, std::vector<uint8_t>(64 * 32, 9), JCS_GRAYSCALE, 1), limits)
                .failure,
            ImageFailure::TooLarge);
}

TEST(JpegImage, VeryCompressiblePicturesDecode) {
  // Valid files of far more pixels per byte than any damaged one needs: a
  // flat colour with Huffman tables fitted to it, and a flat greyscale.
  const std::string flat = FlatJpeg(2048, 2048, 3, 120);
  const std::string grey = FlatJpeg(1024, 1024, 1, 200);
  EXPECT_GT(2048.0 * 2048 / static_cast<double>(flat.size()), 128.0);
  EXPECT_GT(1024.0 * 1024 / static_cast<double>(grey.size()), 128.0);

  const JpegImage a = Decode(flat);
  ASSERT_TRUE(a.Ok()) << ImageFailureText(a.failure);
  EXPECT_EQ(a.width, 2048);
  ExpectPixel(a, 0, 0, 120, 120, 120, 2);
  ExpectPixel(a, 2047, 2047, 120, 120, 120, 2);
  const JpegImage b = Decode(grey);
  ASSERT_TRUE(b.Ok()) << ImageFailureText(b.failure);
  ExpectPixel(b, 1023, 512, 200, 200, 200, 2);
}

TEST(JpegImage, ProgressiveScansAreLimited) {
  // Empty scans decode (as grey) up to MaxJpegScans; one more is refused
  // while the file is taken in, before any pixel is made.
  const std::string most = ScanBombJpeg(64, 48, MaxJpegScans);
  const JpegImage image = Decode(most);
  ASSERT_TRUE(image.Ok()) << ImageFailureText(image.failure);
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
  EXPECT_GT(image.warnings, 0);

  for (int scans : {MaxJpegScans + 1, 13200}) {
    const JpegImage bomb = Decode(ScanBombJpeg(64, 48, scans));
    EXPECT_EQ(bomb.failure, ImageFailure::TooManyScans) << scans;
    EXPECT_TRUE(bomb.pixels.empty());
  }

  // Pictures above 4096 x 4096 may have fewer scans, so that all of them
  // together never walk more pixels than MaxJpegScans of that size.
  struct Case {
    uint32_t width, height;
    int scans;
  } cases[] = {{1, 1, MaxJpegScans}, {4096, 4096, MaxJpegScans}, {4096, 4097, 499},
               {8192, 8192, 125},    {16384, 16384, 31},         {0, 0, MaxJpegScans}};
  for (const Case& c : cases)
    EXPECT_EQ(JpegScanLimit(c.width, c.height), c.scans) << c.width << " x " << c.height;
}

TEST(JpegImage, ProgressiveWorkingMemoryIsLimited) {
  // A progressive file is held whole as coefficients while its scans come
  // in: 512 x 512 x 3 components x 2 bytes, 1.5 MB, for this one.
  std::vector<uint8_t> rgb(512 * 512 * 3);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = static_cast<uint8_t>(i * 7);
  const std::string progressive = EncodeJpeg(512, 512, rgb, JCS_RGB, 3, 90, true);
  ImageLimits limits;
  limits.maxWorkingBytes = 4 << 20;
  EXPECT_TRUE(Decode(progressive, limits).Ok());
  limits.maxWorkingBytes = 1 << 20;
  EXPECT_EQ(Decode(progressive, limits).failure, ImageFailure::TooLarge);
  // A baseline file needs no such buffer.
  EXPECT_TRUE(Decode(EncodeJpeg(512, 512, rgb), limits).Ok());
}
