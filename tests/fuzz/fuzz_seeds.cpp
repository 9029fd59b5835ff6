// Writes the seed corpora and dictionaries of the fuzz targets: small valid
// inputs of every format, made here so a fresh clone needs no data files.
//   fuzz_seeds <dir>   ->  <dir>/<target>/seed-N and <dir>/<target>.dict
#include <cstdio>
#include <cstdlib>
// After <cstdio>: jpeglib.h uses FILE and size_t without including them.
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/RarFormat.h"
#include "resources/JpegImage.h"
#include "resources/RarPack20.h"
#include "resources/RarWriter.h"
#include "scene/DatMesh.h"

namespace fs = std::filesystem;
using Bytes = std::string;

// Root directory given on the command line; main sets it once before any Save or SaveDict call,
// and both build every output path from it.
static fs::path OutDir;

// Appends one seed file for a target. It scans seed-0, seed-1, ... for the first name not yet on
// disk, so repeated calls for the same target, in this run or a later run into the same directory,
// add files instead of overwriting them. Example: after three Save("dat", ...) calls the directory
// holds seed-0 to seed-2.
static void Save(const std::string& target, const Bytes& bytes) {
  fs::path dir = OutDir / target;
  fs::create_directories(dir);
  int n = 0;
  while (fs::exists(dir / ("seed-" + std::to_string(n))))
    ++n;
  FILE* f = fopen((dir / ("seed-" + std::to_string(n))).c_str(), "wb");
  // A failed open or a short write stops the whole program with status 1 and the system error
  // text, so a partial corpus does not end with a success status.
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    perror("fuzz_seeds");
    exit(1);
  }
  fclose(f);
}

// Writes one dictionary in the libFuzzer format, one double-quoted token per line. The file is
// opened in "w" mode, so each call replaces that target's previous dictionary.
static void SaveDict(const std::string& target, const std::vector<std::string>& words) {
  fs::create_directories(OutDir);
  FILE* f = fopen((OutDir / (target + ".dict")).c_str(), "w");
  if (!f)
    exit(1);
  for (const std::string& w : words) {
    fputc('"', f);
    for (unsigned char c : w) {
      // Quote, backslash, control and non-ASCII bytes become \xNN hex escapes, because a bare
      // quote or backslash would break the quoted token; the tab in "\tsize " is written as
      // \x09size.
      if (c == '"' || c == '\\' || c < 32 || c > 126)
        fprintf(f, "\\x%02X", c);
      else
        fputc(c, f);
    }
    fputs("\"\n", f);
  }
  fclose(f);
}

// Little-endian 16-bit write, the byte order of the TGA header fields and of the length field in
// the rar_unpack seeds; Put16(b, 0x1234) appends 0x34 then 0x12, and bits above 16 are dropped.
static void Put16(Bytes& b, unsigned v) {
  b += char(v & 0xff);
  b += char((v >> 8) & 0xff);
}

// --- TGA ---------------------------------------------------------------------

static Bytes TgaHeader(int type, int depth, int w, int h, int mapLength = 0, int mapEntry = 0,
                       int descriptor = 0, const Bytes& id = "") {
  // Builds the 18-byte TGA header field by field, then the image ID: ID length, colour-map type,
  // image type, colour-map first index, colour-map length, colour-map entry size, x and y origin,
  // width, height, pixel depth, image descriptor.
  Bytes b;
  b += char(id.size());
  // The colour-map type byte is 1 exactly when a map length is given, so callers pass mapLength
  // only for colour-mapped images.
  b += char(mapLength ? 1 : 0);
  b += char(type);
  Put16(b, 0);
  Put16(b, mapLength);
  b += char(mapEntry);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, w);
  Put16(b, h);
  b += char(depth);
  b += char(descriptor);
  b += id;
  return b;
}

// Returns depth/8 bytes of a colour that varies with i, so neighbouring pixels and packets differ;
// 16 bits gives two bytes and 8 bits gives one.
static Bytes Pixel(int depth, int i) {
  Bytes p;
  for (int c = 0; c < depth / 8; ++c)
    p += char((i * 37 + c * 91) & 0xff);
  return p;
}

static Bytes TgaRaw(int type, int depth, int w, int h, int descriptor = 0) {
  // Greyscale images (type 3) carry no image ID, while the others carry the two-byte ID "id",
  // which a reader has to skip before the pixels. Example: TgaRaw(2, 24, 4, 3) is 18 + 2 + 4*3*3 =
  // 56 bytes.
  Bytes b = TgaHeader(type, depth, w, h, 0, 0, descriptor, type == 3 ? "" : "id");
  for (int i = 0; i < w * h; ++i)
    b += Pixel(depth, i);
  return b;
}

static Bytes TgaRle(int type, int depth, int w, int h) {
  Bytes b = TgaHeader(type, depth, w, h);
  // Packets alternate, starting with a raw one: even packet indices write up to 3 literal pixels
  // and odd ones a run of up to 5 copies. For 4 x 4 pixels that is raw 3, run 5, raw 3, run 5,
  // which covers all 16.
  int left = w * h, i = 0;
  while (left > 0) {
    int run = std::min(left, (i % 2) ? 5 : 3);
    if (i % 2) { // a repeated pixel
      // The high bit marks a run packet and the low seven bits hold the count minus one; runs here
      // are at most 5 long, so the count always fits.
      b += char(0x80 | (run - 1));
      b += Pixel(depth, i);
    } else { // raw pixels
      b += char(run - 1);
      for (int k = 0; k < run; ++k)
        b += Pixel(depth, i + k);
    }
    left -= run;
    ++i;
  }
  return b;
}

static Bytes TgaMapped(int type, int w, int h, int entryBits) {
  // A colour-mapped image with 8-bit indices and a 4-entry map, each entry entryBits wide, written
  // straight after the header.
  Bytes b = TgaHeader(type, 8, w, h, 4, entryBits);
  for (int i = 0; i < 4; ++i)
    b += Pixel(entryBits, i * 3 + 1);
  // Type 1 stores one index per pixel, cycling 0..3. The other type used here gets a single run
  // packet with index 2 for every pixel, which fits only while w*h is at most 128; for 2 x 2 it
  // writes 0x83 then 2.
  if (type == 1) {
    for (int i = 0; i < w * h; ++i)
      b += char(i % 4);
  } else {
    b += char(0x80 | (w * h - 1));
    b += char(2);
  }
  return b;
}

static std::vector<Bytes> TgaSeeds() {
  // Covers 8, 16, 24 and 32-bit pixels in raw, RLE and colour-mapped types. main picks some of
  // these by position (tgas[0] raw 24-bit, tgas[4] RLE 24-bit, tgas[8] mapped), so reordering the
  // list changes those seeds. The descriptor 0x28 sets TGA's top-left origin bit and eight
  // attribute bits.
  return {TgaRaw(2, 24, 4, 3),    TgaRaw(2, 32, 3, 2, 0x28), TgaRaw(2, 16, 2, 2),
          TgaRaw(3, 8, 5, 1),     TgaRle(10, 24, 4, 4),      TgaRle(10, 32, 3, 3),
          TgaRle(11, 8, 4, 2),    TgaRle(10, 16, 2, 3),      TgaMapped(1, 3, 3, 24),
          TgaMapped(9, 2, 2, 32), TgaMapped(1, 2, 2, 16)};
}

// --- JPEG --------------------------------------------------------------------

static Bytes Jpeg(int w, int h, int components, bool progressive, int quality) {
  // With the standard error manager, a libjpeg error ends the process, so a bad parameter here
  // aborts the seed run instead of returning a partial image.
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // jpeg_mem_dest allocates the output buffer itself and updates out and outSize as compression
  // proceeds; the buffer is released with free() below.
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  // The colour space must be set before jpeg_set_defaults, which picks its defaults from it;
  // quality and progression are applied afterwards so the defaults do not overwrite them.
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive)
    jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Writes one scanline at a time, filled with a position-dependent pattern so the DCT blocks
  // carry non-zero AC coefficients.
  std::vector<unsigned char> row(size_t(w) * components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * components; ++x)
      row[x] = (unsigned char)((x * 13 + y * 29) & 0xff);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The encoded bytes are copied out before the libjpeg buffer is released.
  Bytes b(reinterpret_cast<char*>(out), outSize);
  free(out);
  return b;
}

static std::vector<Bytes> JpegSeeds() {
  // Sizes that are not multiples of 8 (17 x 5, 4 x 9) and a 1 x 1 image give partial blocks at the
  // edges, alongside greyscale, baseline and progressive output.
  return {Jpeg(8, 8, 3, false, 75), Jpeg(17, 5, 3, true, 50), Jpeg(4, 9, 1, false, 90),
          Jpeg(1, 1, 3, false, 10)};
}

// --- .dat meshes -------------------------------------------------------------

// A tetrahedron in the .dat layout: counts, vertices, vertex indices,
// texture indices, texture coordinates, corner normals.
static Bytes DatMeshBytes(bool badIndex) {
  // Four vertices and four faces. Every face uses the same three texture coordinates, and each
  // corner's normal is its vertex position.
  const float v[4][3] = {{0, 0, 1}, {1, 0, -1}, {-1, 1, -1}, {-1, -1, -1}};
  const uint32_t tri[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  const float uv[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
  DatMesh mesh;
  for (auto& p : v)
    mesh.AddVertex(p[0], p[1], p[2]);
  for (auto& t : uv)
    mesh.AddTexCoord(t[0], t[1]);
  for (auto& t : tri) {
    uint32_t corners[3], texCoords[3] = {0, 1, 2};
    float normals[9];
    for (int c = 0; c < 3; ++c) {
      // With badIndex set, every reference to vertex 3 becomes 77, past the four vertices, which
      // gives the reader an out-of-range index.
      corners[c] = badIndex && t[c] == 3 ? 77 : t[c];
      for (int k = 0; k < 3; ++k)
        normals[3 * c + k] = v[t[c]][k];
    }
    mesh.AddTriangle(corners, texCoords, normals);
  }
  // Serialises through WriteDatMesh, so the seed follows the mesh writer's layout rather than a
  // hand-built byte list.
  std::vector<uint8_t> bytes = WriteDatMesh(mesh);
  return Bytes(bytes.begin(), bytes.end());
}

// --- scripts -----------------------------------------------------------------

static const char* Sep = "\n----\n";

// Blocks of six object kinds with many of their keywords, ending in ENDWORLD. The scene and
// archive seeds reuse it, and its geometry line names meshes\m.dat, the same name the archive
// seeds give the mesh member.
static const char* ObjectFile = "dir objects of one world\n"
                                "sphere\n"
                                "begin earth\n"
                                "  radius 2.5\n"
                                "  position V(0 0 -40)\n"
                                "  texture sun.jpg\n"
                                "  rotation 1.5 2\n"
                                "  period 30\n"
                                "  FOV 45\n"
                                "  alpha 0.8\n"
                                "  tiling 2\n"
                                "  detiling 0.5\n"
                                "  light\n"
                                "  specular\n"
                                "  atmo\n"
                                "  noised\n"
                                "  moon\n"
                                "  orbit V(0 1 0) 20\n"
                                "  parent earth V(1 2 3)\n"
                                "end\n"
                                "sphere\n"
                                "begin ring\n"
                                "ring\n"
                                "parent earth\n"
                                "scatter\n"
                                "env\n"
                                "sys\n"
                                "uranmoon\n"
                                "farpos\n"
                                "mask\n"
                                "wire\n"
                                "depth\n"
                                "geo\n"
                                "end\n"
                                "billboard\n"
                                "begin\n"
                                "size 3\n"
                                "position V(1 2 3)\n"
                                "texture flare.tga\n"
                                "rotation 10 5\n"
                                "parent earth V(0 1 0)\n"
                                "orient off\n"
                                "blend\n"
                                "env V(1 0 0)\n"
                                "oreol V(0 0 1) 4\n"
                                "flash 1 2 3)\n"
                                "up V(0 1 0)\n"
                                "right V(1 0 0)\n"
                                "color V(1 0.5 0.2)\n"
                                "xy 0.5\n"
                                "end\n"
                                "flare\n"
                                "begin\n"
                                "size 2\n"
                                "flash 0.3)\n"
                                "lumin 0.7)\n"
                                "focus 0.2)\n"
                                "alpha 0.5 fade: 1 2\n"
                                "texture star.TGA\n"
                                "lenseffect\n"
                                "\tsize 0.5\n"
                                "\ttexture flare.tga\n"
                                "\tsize 1.5\n"
                                "\ttexture sun.jpg\n"
                                "rotation 3 4\n"
                                "orient V(0 0 1)\n"
                                "position V(0 0 -100)\n"
                                "end\n"
                                "geometry meshes\\m.dat\n"
                                "mesh\n"
                                "begin station\n"
                                "position V(5 0 -20)\n"
                                "look V(0 0 1)\n"
                                "right V(1 0 0)\n"
                                "orient V(0 1 0) 30\n"
                                "material\n"
                                "\tmetal\n"
                                "\tmap1 sun.jpg\n"
                                "scale 2\n"
                                "light\n"
                                "illum\n"
                                "blend\n"
                                "color V(0.5 1 1)\n"
                                "end\n"
                                "flame\n"
                                "begin\n"
                                "texture flare.tga\n"
                                "size 4\n"
                                "angle 20\n"
                                "ell 1.5\n"
                                "offset 0.2\n"
                                "orient V(0 1 0)\n"
                                "colorfrom V(1 1 0)\n"
                                "colorto V(1 0 0)\n"
                                "parent station\n"
                                "end\n"
                                "ps\n"
                                "begin\n"
                                "texture star.TGA\n"
                                "size 0.3\n"
                                "line\n"
                                "circ\n"
                                "flash\n"
                                "time 0.1\n"
                                "dens 20\n"
                                "point1 V(0 0 0)\n"
                                "rot V(0 1 0)\n"
                                "parent earth\n"
                                "position V(0 1 0)\n"
                                "end\n"
                                "ENDWORLD\n";

// The smallest object file used here: one sphere and one billboard, each with a single keyword.
static Bytes SmallObjects() {
  return "sphere\nbegin sun\nradius 1\nend\nbillboard\nbegin\nsize 1\nend\n";
}

// --- Progressive JPEG ----------------------------------------------------------

// A progressive JPEG of w x h: libjpeg's standard progression, or with
// `singleCoefficients` a scan script of one scan per coefficient band and
// bit (many small scans), with arithmetic coding or restart markers when asked.
static Bytes ProgressiveJpeg(int w, int h, int components, bool singleCoefficients, bool arithmetic,
                             int restartRows) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 80, TRUE);
  // arith_code and restart_in_rows are set after jpeg_set_defaults, which would reset them; a
  // restartRows of 0 means no restart markers.
  c.arith_code = arithmetic ? TRUE : FALSE;
  c.restart_in_rows = restartRows;
  std::vector<jpeg_scan_info> script;
  // The hand-written script is used only for greyscale; colour inputs fall back to the standard
  // progression even when singleCoefficients is set.
  if (singleCoefficients && components == 1) {
    // DC first and refinement, then each AC coefficient on its own: the
    // first pass at bit 1 and the refinement at bit 0.
    script.push_back({1, {0}, 0, 0, 0, 1});
    for (int k = 1; k < 64; k += 7)
      script.push_back({1, {0}, k, std::min(k + 6, 63), 0, 1});
    script.push_back({1, {0}, 0, 0, 1, 0});
    for (int k = 1; k < 64; k += 7)
      script.push_back({1, {0}, k, std::min(k + 6, 63), 1, 0});
    // libjpeg reads scan_info during compression, so script has to outlive jpeg_finish_compress;
    // it does, as a local of this function.
    c.scan_info = script.data();
    c.num_scans = int(script.size());
  } else {
    jpeg_simple_progression(&c);
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(w) * components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * components; ++x)
      row[x] = (unsigned char)((x * 7 + y * 11 + ((x ^ y) & 8) * 9) & 0xff);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(reinterpret_cast<char*>(out), outSize);
  free(out);
  return b;
}

// A progressive greyscale JPEG whose picture is `scans` DC scans without any
// coded data (the scan bomb: every scan is a pass over the whole picture).
static Bytes EmptyScansJpeg(int w, int h, int scans) {
  // Keeps everything before the first start-of-scan marker (FF DA): the headers, tables and frame
  // header of a real progressive image.
  Bytes jpeg = ProgressiveJpeg(w, h, 1, false, false, 0);
  Bytes bomb = jpeg.substr(0, jpeg.find("\xff\xda"));
  for (int i = 0; i < scans; ++i)
    bomb += Bytes("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10);
  return bomb + "\xff\xd9";
}

static std::vector<Bytes> ProgressiveJpegSeeds() {
  // The first seed restarts every MCU row at an odd 33 x 17 size, and the fourth uses arithmetic
  // coding. The last has MaxJpegScans + 1 empty scans, one past the limit that header exposes,
  // next to a seed with 40.
  return {ProgressiveJpeg(33, 17, 3, false, false, 1),
          ProgressiveJpeg(16, 16, 1, false, false, 0),
          ProgressiveJpeg(24, 8, 1, true, false, 0),
          ProgressiveJpeg(20, 12, 3, false, true, 0),
          EmptyScansJpeg(16, 16, 40),
          EmptyScansJpeg(8, 8, MaxJpegScans + 1)};
}

int main(int argc, char** argv) {
  // A usage error returns 2, which is distinct from the status 1 of a failed write.
  if (argc != 2) {
    fprintf(stderr, "usage: fuzz_seeds <corpus directory>\n");
    return 2;
  }
  OutDir = argv[1];

  // The images are built once and reused by index below, inside the catalogue, scene and archive
  // seeds.
  std::vector<Bytes> tgas = TgaSeeds();
  std::vector<Bytes> jpegs = JpegSeeds();
  Bytes dat = DatMeshBytes(false);

  for (const Bytes& t : tgas)
    Save("tga", t);
  for (const Bytes& j : jpegs)
    Save("jpeg", j);
  Save("dat", dat);
  Save("dat", DatMeshBytes(true));
  // The first 40 bytes of the valid mesh give a truncated member.
  Save("dat", dat.substr(0, 40));

  // Texture catalogue: the list, then the three images it can name.
  Save("texture_catalogue",
       Bytes("a.tga\nb.jpg\nc.TGA\nEND_TEXT\n") + Sep + tgas[0] + Sep + jpegs[0] + Sep + tgas[4]);
  // Leading spaces, trailing words, a blank line, a CRLF ending, a name with no matching image and
  // an unsupported extension, all with no END_TEXT; the images follow after separators.
  Save("texture_catalogue", Bytes("  a.tga extra words\n\nb.jpg\r\nmissing.jpg\nc.TGA\nd.png\n") +
                                Sep + tgas[8] + Sep + jpegs[1] + Sep + tgas[5]);
  // No END_TEXT and no newline after the last name.
  Save("texture_catalogue", Bytes("b.jpg\na.tga") + Sep + tgas[6] + Sep + jpegs[2]);
  // Tiny images whose headers claim 16384 x 16384 pixels (once held gigabytes).
  {
    // An 18-byte header claiming 16384 x 16384 pixels at 32 bits, which is 1 GiB of pixels,
    // followed by only four bytes.
    Bytes hugeTga = TgaHeader(2, 32, 16384, 16384) + "\x01\x02\x03\x04";
    Bytes hugeJpeg = jpegs[0];
    // Patches the baseline frame header (FF C0). After the marker, a 2-byte length and a 1-byte
    // precision, the height sits at offset 5 and the width at 7, both big-endian, so 0x40 0x00
    // makes each 16384. The bounds check skips the patch if the marker is absent or too close to
    // the end.
    size_t sof = hugeJpeg.find("\xff\xc0");
    if (sof != Bytes::npos && sof + 9 <= hugeJpeg.size())
      for (size_t at : {sof + 5, sof + 7}) {
        hugeJpeg[at] = char(0x40);
        hugeJpeg[at + 1] = char(0x00);
      }
    Save("tga", hugeTga);
    Save("jpeg", hugeJpeg);
    Save("texture_catalogue", Bytes("a.tga\nb.jpg\nEND_TEXT\n") + Sep + hugeTga + Sep + hugeJpeg);
  }

  // Object files, environments, worlds.
  Save("objects", Bytes(ObjectFile) + Sep + dat);
  Save("objects", SmallObjects());
  // Environment seeds, one with ENV_END appearing inside a block before the real terminator,
  // followed by two object files.
  Save("env", Bytes("Environments\nenv space\nfirstpass a.txt\npostpass b.txt\nend\n"
                    "env nebula\npostpass a.txt\nENV_END inside\nend\nENV_END\n") +
                  Sep + ObjectFile + Sep + SmallObjects());
  // An empty environment, a repeated firstpass line and no final newline.
  Save("env", Bytes("env empty\nend\nenv two\nfirstpass a.txt\nfirstpass a.txt\nend") + Sep +
                  SmallObjects());
  // One world marked as a system, and one naming the environment "nowhere", which is not defined.
  Save("worlds", Bytes("Worlds\nworld earth\nenv space\nobjects a.txt\nsystem\nscenedir earth\n"
                       "end\nworld moon\nenv nowhere\nscenedir moon\nend\nWORLD_END\n") +
                     Sep + ObjectFile);
  Save("worlds",
       Bytes("world a\nobjects a.txt\nobjects a.txt\nenv nebula\nend") + Sep + SmallObjects());

  // Whole scenes: texture list, environments, worlds, one object file and two
  // pictures; the second asks for many particle systems at once.
  Save("scene", Bytes("a.tga\nb.jpg\nEND_TEXT\n") + Sep +
                    "env space\nfirstpass a.txt\nend\nENV_END\n" + Sep +
                    "world world\nenv space\nobjects a.txt\nend\nWORLD_END\n" + Sep +
                    ObjectFile + Sep + tgas[0] + Sep + jpegs[0]);
  {
    // Forty particle systems, each asking for density 100000, to exercise the particles allocated
    // at once.
    Bytes many;
    for (int i = 0; i < 40; ++i)
      many += "ps\nbegin\ndens 100000\nend\n";
    Save("scene", Bytes("a.tga\n") + Sep + "env space\npostpass a.txt\nend\n" + Sep +
                      "world world\nenv space\nobjects a.txt\nend\n" + Sep + many + Sep +
                      tgas[0] + Sep);
  }

  // Archives: stored, compressed, solid, with several members.
  std::vector<RarInputMember> members = {
      {"texture.txt", {'a', '.', 't', 'g', 'a', '\n'}},
      {"textures\\a.tga", std::vector<uint8_t>(tgas[0].begin(), tgas[0].end())},
      {"worlds.txt", std::vector<uint8_t>(ObjectFile, ObjectFile + strlen(ObjectFile))},
      {"meshes\\m.dat", std::vector<uint8_t>(dat.begin(), dat.end())},
      {"empty.txt", {}},
      {"objects.txt", std::vector<uint8_t>(4 * strlen(ObjectFile))}};
  // The last member is ObjectFile repeated four times, filled byte by byte, so the compressor gets
  // a longer, repetitive input.
  for (size_t i = 0; i < members.back().data.size(); ++i)
    members.back().data[i] = uint8_t(ObjectFile[i % strlen(ObjectFile)]);
  // archive is the output buffer of every BuildRarArchive call below and is saved only when the
  // call reports success.
  std::vector<uint8_t> archive;
  RarWriteOptions stored;
  stored.storeOnly = true;
  RarWriteOptions packed;
  RarWriteOptions solid;
  solid.solid = true;
  // The same six members written stored, compressed and solid.
  for (const RarWriteOptions& options : {stored, packed, solid}) {
    if (BuildRarArchive(members, options, archive))
      Save("archive", Bytes(archive.begin(), archive.end()));
  }
  // A single stored member.
  if (BuildRarArchive({members[0]}, stored, archive))
    Save("archive", Bytes(archive.begin(), archive.end()));

  // Raw RAR 2.0 streams from our encoder, one member and a solid pair.
  {
    // The text is repeated twice so the encoder finds long back-references.
    Bytes text = Bytes(ObjectFile) + ObjectFile;
    rar::Encoder20 encoder;
    std::vector<uint8_t> a =
        encoder.Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
    Bytes one;
    // Stream layout of these seeds: a mode byte, the unpacked size as three little-endian bytes,
    // then the compressed data. Example: a 5000-byte text writes 0x88 0x13 0x00.
    one += char(1); // version 20, one member
    one += char(text.size() & 0xff);
    one += char((text.size() >> 8) & 0xff);
    one += char((text.size() >> 16) & 0xff);
    one += Bytes(a.begin(), a.end());
    Save("rar_unpack", one);

    // (i * i) >> 3, truncated to a byte, gives data that neither repeats simply nor looks random.
    Bytes blob;
    for (int i = 0; i < 3000; ++i)
      blob += char((i * i) >> 3);
    // One encoder compresses both members. The second call passes true, so it may refer back to
    // the first member's data, which the reader has to keep between the two.
    rar::Encoder20 pair;
    std::vector<uint8_t> first =
        pair.Compress(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), false);
    std::vector<uint8_t> second =
        pair.Compress(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), true);
    Bytes two;
    two += char(1 | 4 | 8); // version 20, solid pair
    two += char(blob.size() & 0xff);
    two += char((blob.size() >> 8) & 0xff);
    two += char((blob.size() >> 16) & 0xff);
    // The first member's compressed length lets the two compressed blocks be told apart; the
    // unpacked size above holds for both, since each is blob.
    Put16(two, unsigned(first.size()));
    two += Bytes(first.begin(), first.end());
    two += Bytes(second.begin(), second.end());
    Save("rar_unpack", two);
    // The same bytes read as RAR 1.5 and 2.6 data.
    one[0] = 0;
    Save("rar_unpack", one);
    one[0] = 2;
    Save("rar_unpack", one);
  }

  // Archive regressions: a solid stream that opens with a megabyte of zeros no
  // one asks for, and a member of a few bytes that declares 256 MB.
  {
    // A megabyte of zeros comes first in a solid archive and has to be unpacked to reach
    // texture.txt.
    std::vector<RarInputMember> zeros = {{"padding.bin", std::vector<uint8_t>(1 << 20, 0)},
                                         {"texture.txt", {'a', '.', 't', 'g', 'a', '\n'}}};
    if (BuildRarArchive(zeros, solid, archive))
      Save("archive", Bytes(archive.begin(), archive.end()));
    // The size check keeps the fixed offsets used below inside the buffer.
    if (BuildRarArchive({members[2]}, packed, archive) && archive.size() > 40) {
      // The offset of the first file header, just past the marker and the archive header.
      const size_t header = rar::MarkerSize + rar::ArchiveHeaderSize;
      const uint32_t declared = 256u << 20;
      // Bytes 11..14 of that header take the declared size, written little-endian: 256u << 20 =
      // 268435456.
      for (int i = 0; i < 4; ++i)
        archive[header + 11 + i] = uint8_t(declared >> (8 * i));
      // The header CRC is the low 16 bits of the CRC-32 over the header from its third byte,
      // skipping the CRC field, for head size minus 2 bytes. Recomputing it keeps the patched
      // header from failing its check, so the declared size itself is what gets exercised.
      const size_t headSize = rar::Get16(archive.data() + header + 5);
      const uint32_t crc = rar::Crc32(archive.data() + header + 2, headSize - 2) & 0xffff;
      archive[header] = uint8_t(crc);
      archive[header + 1] = uint8_t(crc >> 8);
      Save("archive", Bytes(archive.begin(), archive.end()));
    }
  }

  // Dictionaries: the keywords of each script.
  std::vector<std::string> objectWords = {
      "sphere",    "billboard",   "flare",         "mesh",         "flame",      "ps",
      "ENDWORLD",  "geometry ",   "dir",           "begin ",       "end",        "radius ",
      "FOV ",      "alpha ",      "tiling ",       "detiling ",    "period ",    "env",
      "geo",       "light",       "specular",      "depth",        "wire",       "sys",
      "noised",    "uranmoon",    "farpos",        "mask",         "list",       "ring",
      "moon",      "atmo",        "scatter",       "orbit ",       "parent ",    "texture ",
      "rotation ", "position V(", "color V(",      "size ",        "orient off", "blend",
      "oreol V(",  "flash ",      "up V(",         "right V(",     "xy ",        "lumin ",
      "focus ",    "fade: ",      "lenseffect",    "\tsize ",      "\ttexture ", "orient V(",
      "look V(",   "material",    "\tmetal",       "\tmap1 ",      "scale ",     "illum",
      "angle ",    "ell ",        "offset ",       "colorfrom V(", "colorto V(", "line",
      "circ",      "time ",       "dens ",         "point1 V(",    "rot V(",     "sun.jpg",
      "flare.tga", "star.TGA",    "meshes\\m.dat", " 1e38",        " -1e38",     " nan",
      " inf",      " 2147483647", " -2147483648",  "\n----\n"};
  // Keywords keep the trailing space or "V(" the scripts write after them, so an inserted token is
  // followed by a value in the expected form. The numeric extremes, nan and inf exercise value
  // parsing, and the separator lets mutations split or join members.
  SaveDict("objects", objectWords);
  // The environment and world dictionaries extend the object one, since those inputs carry object
  // files as members.
  std::vector<std::string> envWords = objectWords;
  for (const char* w : {"env ", "ENV_END", "firstpass ", "postpass ", "a.txt", "b.txt"})
    envWords.push_back(w);
  SaveDict("env", envWords);
  std::vector<std::string> worldWords = objectWords;
  for (const char* w :
       {"world ", "WORLD_END", "objects ", "system", "scenedir ", "space", "nebula", "a.txt"})
    worldWords.push_back(w);
  SaveDict("worlds", worldWords);
  SaveDict("texture_catalogue",
           {"END_TEXT", "a.tga", "b.jpg", "c.TGA", ".jpg", ".JPG", ".tga", ".TGA", "\n----\n"});

  // Progressive JPEGs (restart markers, arithmetic coding, many small scans,
  // empty scans up to one more than the decoder takes), also in a catalogue
  // that names the same file twice.
  std::vector<Bytes> progressive = ProgressiveJpegSeeds();
  for (const Bytes& j : progressive)
    Save("jpeg", j);
  // The catalogue names b.jpg twice, with a progressive JPEG in the second image slot.
  Save("texture_catalogue", Bytes("b.jpg\nb.jpg\na.tga\nEND_TEXT\n") + Sep + tgas[1] + Sep +
                                progressive[0] + Sep + tgas[2]);
  // The last progressive seed, the one with a scan too many, as the catalogue's second image.
  Save("texture_catalogue", Bytes("b.jpg\nc.TGA\nEND_TEXT\n") + Sep + tgas[0] + Sep +
                                progressive.back() + Sep + tgas[3]);
  return 0;
}
