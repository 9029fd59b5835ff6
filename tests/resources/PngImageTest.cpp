// PNG reading and writing through libpng: what the writer makes the reader
// gives back exactly, and the reader's limits and refusals.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/PngImage.h"
#include "support/TestArchive.h"

namespace {

// Each byte is i * 37 + (i / 5) * 11 cut to 8 bits, so neighbouring bytes differ and a swapped row
// or channel shows: byte 0 is 0, byte 1 is 37, byte 5 is 185 + 11 = 196.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>(i * 37 + (i / 5) * 11);
  return pixels;
}

// Each channel count goes through memory both ways, then one picture goes through a file on disk.
TEST(PngImage, WhatIsWrittenReadsBackExactly) {
  for (int channels : {3, 4}) {
    SCOPED_TRACE(channels);
    const std::vector<uint8_t> pixels = Pattern(7, 10, channels);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(7, 10, channels, pixels.data(), png));
    const PngImage image = DecodePng(png.data(), png.size());
    ASSERT_TRUE(image.Ok()) << ImageFailureText(image.failure);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 10);
    EXPECT_EQ(image.channels, channels);
    EXPECT_EQ(image.pixels, pixels); // top row first, both ways
  }

  TempDir dir;
  const std::vector<uint8_t> pixels = Pattern(3, 2, 3);
  ASSERT_TRUE(WritePngFile(dir.File("a.png").c_str(), 3, 2, 3, pixels.data()));
  std::vector<uint8_t> file(4096);
  FILE* f = fopen(dir.File("a.png").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The buffer is cut to the count fread returns, so a file over 4096 bytes would be compared only
  // in part.
  file.resize(fread(file.data(), 1, file.size(), f));
  fclose(f);
  EXPECT_EQ(DecodePng(file.data(), file.size()).pixels, pixels);
  // A path into a folder that does not exist must make the writer return false.
  EXPECT_FALSE(WritePngFile(dir.File("no/such/folder.png").c_str(), 3, 2, 3, pixels.data()));
}

TEST(PngImage, WriterRefusesWhatItCannotWrite) {
  const std::vector<uint8_t> pixels = Pattern(2, 2, 4);
  // The output starts as three bytes so the last check can show that a refused call leaves it
  // empty.
  std::vector<uint8_t> png = {1, 2, 3};
  EXPECT_FALSE(EncodePng(0, 2, 3, pixels.data(), png));
  EXPECT_FALSE(EncodePng(2, -1, 3, pixels.data(), png));
  EXPECT_FALSE(EncodePng(2, 2, 2, pixels.data(), png));
  EXPECT_FALSE(EncodePng(2, 2, 3, nullptr, png));
  EXPECT_TRUE(png.empty());
}

TEST(PngImage, ReaderLimitsAndRefusals) {
  const std::vector<uint8_t> pixels = Pattern(64, 32, 4);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(64, 32, 4, pixels.data(), png));

  ImageLimits limits;
  limits.maxSide = 64;
  // Both limits sit exactly at this picture: sides of 64 and 64 * 32 * 4 = 8192 bytes pass, while
  // 63 or 8191 fail as TooLarge.
  limits.maxPixelBytes = 64 * 32 * 4;
  EXPECT_TRUE(DecodePng(png.data(), png.size(), limits).Ok());
  limits.maxSide = 63;
  EXPECT_EQ(DecodePng(png.data(), png.size(), limits).failure, ImageFailure::TooLarge);
  limits.maxSide = 64;
  limits.maxPixelBytes -= 1;
  EXPECT_EQ(DecodePng(png.data(), png.size(), limits).failure, ImageFailure::TooLarge);

  // Other kinds of PNG: the IHDR chunk's fields (16 bytes in) patched and
  // their checksum put right. With the checksum left wrong, libpng refuses
  // the file as damaged.
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } kinds[] = {{"grey", 16 + 9, 0},
               {"grey and alpha", 16 + 9, 4},
               {"16 bits", 16 + 8, 16},
               {"interlaced", 16 + 12, 1}};
  // After the 8-byte signature, IHDR's length and type take 8 more, so its data starts at 16: bit
  // depth at 16 + 8, colour type at 16 + 9, interlace method at 16 + 12.
  for (const auto& k : kinds) {
    std::vector<uint8_t> other = png;
    other[k.at] = k.value;
    EXPECT_EQ(DecodePng(other.data(), other.size()).failure, ImageFailure::Damaged) << k.what;
    // The chunk CRC covers the 4-byte type and the 13 data bytes, 17 bytes from offset 12, and is
    // stored big-endian at 29 to 32.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &other[12], 17));
    for (int i = 0; i < 4; ++i)
      other[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(DecodePng(other.data(), other.size()).failure, ImageFailure::Unsupported) << k.what;
  }

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"cut in the image data", std::vector<uint8_t>(png.begin(), png.end() - 20)},
      {"no end chunk", std::vector<uint8_t>(png.begin(), png.end() - 12)},
      {"not a PNG", std::vector<uint8_t>(png.begin() + 1, png.end())},
  };
  // Each must come back Damaged with no pixels and width 0: "not a PNG" loses the first signature
  // byte, "no end chunk" loses the 12-byte IEND, and the 20-byte cut also takes the last 8 bytes
  // of the chunk before it.
  for (const Case& c : cases) {
    const PngImage image = DecodePng(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(image.failure, ImageFailure::Damaged) << c.what;
    EXPECT_TRUE(image.pixels.empty()) << c.what;
    EXPECT_EQ(image.width, 0) << c.what;
  }
}

} // namespace
