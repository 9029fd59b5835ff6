/*
 * Implements the generator helpers: a seeded permutation-and-gradient noise with fractal and
 * ridged sums, piecewise-linear colour ramps, painting into the float RGBA image, and the file
 * writers. Add and Splat sum weighted colour into the first three channels and the weight itself
 * into the fourth; Bytes clamps the channels to 0..1 and rounds them to eight bits. Every writer
 * starts from Bytes: JPEG is compressed by libjpeg into memory, TGA is assembled byte by byte with
 * optional run-length packets, and both end in WriteFile, while PNG goes through WritePngFile.
 */
#include "GenCommon.h"

#include <cstring>
#include <jpeglib.h>

#include "resources/PngImage.h"

namespace gen {

// Fisher-Yates shuffle of 0..255 driven by the seeded Lcg, so one seed always gives the same
// table.
Noise::Noise(uint32_t seed) {
  Lcg rng(seed);
  for (int i = 0; i < 256; ++i)
    perm[i] = i;
  for (int i = 255; i > 0; --i) {
    int j = static_cast<int>(rng.Next() % static_cast<uint32_t>(i + 1));
    int t = perm[i];
    perm[i] = perm[j];
    perm[j] = t;
  }
  for (int i = 0; i < 256; ++i) {
    // The upper half repeats the lower so nested lookups perm[perm[a] + b], with both below 256,
    // reach at most index 510 without wrapping.
    perm[256 + i] = perm[i];
    // Directions spread over the sphere.
    float z = rng.Range(-1, 1), a = rng.Range(0, 2 * Pi);
    float r = std::sqrt(1 - z * z);
    grad[i][0] = r * std::cos(a);
    grad[i][1] = r * std::sin(a);
    grad[i][2] = z;
  }
}

float Noise::At(float x, float y, float z) const {
  float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // Masking repeats the lattice every 256 units and copes with negatives: x = -0.3 gives fx = -1,
  // ix = 255 and dx = 0.7.
  int ix = static_cast<int>(fx) & 255, iy = static_cast<int>(fy) & 255,
      iz = static_cast<int>(fz) & 255;
  float dx = x - fx, dy = y - fy, dz = z - fz;
  // The quintic 6t^5 - 15t^4 + 10t^3 has zero slope and curvature at 0 and 1, so neighbouring
  // cells join smoothly.
  auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  float u = fade(dx), v = fade(dy), w = fade(dz);
  auto corner = [&](int cx, int cy, int cz) {
    // Three chained lookups hash the corner to one of 256 gradients, which is dotted with the
    // offset from that corner.
    const float* g =
        grad[perm[perm[perm[(ix + cx) & 255] + ((iy + cy) & 255)] + ((iz + cz) & 255)]];
    return g[0] * (dx - cx) + g[1] * (dy - cy) + g[2] * (dz - cz);
  };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  float x00 = lerp(corner(0, 0, 0), corner(1, 0, 0), u);
  float x10 = lerp(corner(0, 1, 0), corner(1, 1, 0), u);
  float x01 = lerp(corner(0, 0, 1), corner(1, 0, 1), u);
  float x11 = lerp(corner(0, 1, 1), corner(1, 1, 1), u);
  return 1.4f * lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

float Noise::Fbm(float x, float y, float z, int octaves, float gain) const {
  float sum = 0, amp = 1, norm = 0;
  // Each layer scales coordinates by 2.03 and shifts them so layers' lattices do not line up;
  // dividing by norm, 1.75 for three octaves at gain 0.5, keeps At's scale. With octaves of zero
  // or less norm stays 0, so the result is 0/0.
  for (int i = 0; i < octaves; ++i) {
    sum += amp * At(x, y, z);
    norm += amp;
    amp *= gain;
    x = x * 2.03f + 17.1f, y = y * 2.03f + 5.3f, z = z * 2.03f + 9.7f;
  }
  return sum / norm;
}

float Noise::Ridged(float x, float y, float z, int octaves) const {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // 1 - |n| peaks where the noise crosses zero, and squaring sharpens those crests; the weight
    // halves each octave.
    float n = 1 - std::fabs(At(x, y, z));
    sum += amp * n * n;
    norm += amp;
    amp *= 0.5f;
    x = x * 2.1f + 3.1f, y = y * 2.1f + 7.7f, z = z * 2.1f + 1.3f;
  }
  return sum / norm;
}

Rgb Ramp(const std::vector<RampStop>& stops, float x) {
  // stops must not be empty. Values outside the stops take the end colours; with stops at 0 and 1,
  // x = 0.25 gives t = 0.25. Two stops at one position never divide by zero, since an x that
  // reaches the second also met the first.
  if (x <= stops.front().at)
    return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i)
    if (x <= stops[i].at) {
      float t = (x - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(stops[i - 1].color, stops[i].color, t);
    }
  return stops.back().color;
}

void Image::Add(int x, int y, Rgb c, float weight, bool wrapX) {
  // The double modulo maps negatives into range: width 100, x = -3 gives 97. Only x wraps; points
  // outside in y are dropped.
  if (wrapX)
    x = ((x % width) + width) % width;
  if (x < 0 || y < 0 || x >= width || y >= height)
    return;
  float* p = At(x, y);
  p[0] += c.r * weight, p[1] += c.g * weight, p[2] += c.b * weight;
  p[3] += weight;
}

void Image::Splat(float cx, float cy, float sigma, Rgb c, float weight, bool wrapX, float sx) {
  // The window spans three sigma each side, x stretched by sx, plus one pixel on the high side for
  // the floored centre: sigma 2 loops over 14 x 14 pixels, skipping weights under 0.002.
  int rx = static_cast<int>(std::ceil(3 * sigma * sx)), ry = static_cast<int>(std::ceil(3 * sigma));
  int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
  float inv = 1.0f / (2 * sigma * sigma);
  for (int y = y0 - ry; y <= y0 + ry + 1; ++y)
    for (int x = x0 - rx; x <= x0 + rx + 1; ++x) {
      // Pixel centres lie at +0.5; dividing dx by sx widens the falloff horizontally.
      float dx = (x + 0.5f - cx) / sx, dy = y + 0.5f - cy;
      float w = std::exp(-(dx * dx + dy * dy) * inv);
      if (w > 0.002f)
        Add(x, y, c, weight * w, wrapX);
    }
}

std::vector<uint8_t> Image::Bytes(int channels) const {
  // The source stride is always four floats; three channels drop the fourth.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<uint8_t>(Clamp01(px[i * 4 + c]) * 255.0f + 0.5f);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  // fclose runs even after a short write, and success needs both.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok)
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

bool WriteJpeg(const std::string& path, const Image& image, int quality, bool fullChroma) {
  std::vector<uint8_t> rgb = image.Bytes(3);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // libjpeg grows its own buffer here, reporting it through mem and memSize after finishing; the
  // bytes are copied out before the buffer is freed.
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Must follow jpeg_set_defaults, which sets the sampling factors; 1 x 1 on every component keeps
  // chroma at full resolution.
  if (fullChroma)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  // An extra pass builds Huffman tables for this image: a smaller file, the same pixels.
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * image.width * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return WriteFile(path, bytes);
}

bool WriteTga(const std::string& path, const Image& image, bool rle) {
  std::vector<uint8_t> rgba = image.Bytes(4);
  std::vector<uint8_t> out(18, 0);
  // TGA image type 2 is uncompressed true colour, type 10 the run-length encoded form.
  out[2] = rle ? 10 : 2;
  // Little-endian 16-bit sizes, so dimensions above 65535 do not fit.
  out[12] = image.width & 255, out[13] = image.width >> 8;
  out[14] = image.height & 255, out[15] = image.height >> 8;
  out[16] = 32;
  out[17] = 8; // eight alpha bits, rows bottom-up
  // Pixels as blue, green, red, alpha, bottom row first.
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(image.width) * image.height);
  // Reading the top-down Image from its last row flips it into TGA's bottom-up order.
  for (int y = image.height - 1; y >= 0; --y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      // Blue sits in the low byte, so put's little-endian output gives blue, green, red, alpha.
      pixels.push_back(p[2] | (p[1] << 8) | (p[0] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  if (!rle) {
    for (uint32_t v : pixels)
      put(v);
    return WriteFile(path, out);
  }
  // Run-length packets never cross a row, as most readers expect.
  for (int row = 0; row < image.height; ++row) {
    const uint32_t* p = &pixels[static_cast<size_t>(row) * image.width];
    int x = 0;
    while (x < image.width) {
      int run = 1;
      // Capped at 128 because the packet header holds the count minus one in seven bits.
      while (x + run < image.width && run < 128 && p[x + run] == p[x])
        ++run;
      if (run >= 2) {
        // The high bit marks a repeat packet: a run of 5 writes 0x84 and then one pixel.
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        put(p[x]);
        x += run;
        continue;
      }
      int raw = 1;
      // A raw packet grows until two equal neighbours start, which it leaves for a run packet:
      // pixels A B C C give a raw packet A B (header 0x01), then a run of two C.
      while (x + raw < image.width && raw < 128 &&
             !(x + raw + 1 < image.width && p[x + raw] == p[x + raw + 1]))
        ++raw;
      out.push_back(static_cast<uint8_t>(raw - 1));
      for (int i = 0; i < raw; ++i)
        put(p[x + i]);
      x += raw;
    }
  }
  return WriteFile(path, out);
}

bool WritePng(const std::string& path, const Image& image) {
  std::vector<uint8_t> rgba = image.Bytes(4);
  // Reports its own failure on stderr, as WriteFile does for the other formats.
  if (!WritePngFile(path.c_str(), image.width, image.height, 4, rgba.data())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

} // namespace gen
