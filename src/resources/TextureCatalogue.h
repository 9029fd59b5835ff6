// The texture catalogue and texture upload: "texture.txt" lists the
// image members of the archive's "textures" folder; each is decoded (JpegImage.h, TgaImage.h),
// uploaded with a full chain of mipmaps, and kept as one TextureEntry.
#pragma once
#include "resources/ImageDecode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveFile;

// Longest file name a catalogue line may give: "textures\" takes 9 of the
// 31 characters of TextureEntry::path.
constexpr int MaxTextureFileName = 22;

// The account of decoded texture memory: what the textures loaded so far take
// with their mipmap chains, against a limit (TextureMemoryBudget for a run).
struct TextureBudget {
  size_t limit = TextureMemoryBudget;
  size_t used = 0;

  // The limits for the next image: its sides within the OpenGL context's
  // largest texture (when a context is current) and MaxImageSide, its pixels
  // and their mipmap chain within what is left.
  ImageLimits NextImageLimits() const;
  // Counts a decoded image of `pixelBytes` and its mipmap chain.
  void Charge(size_t pixelBytes) { used += WithMipmaps(pixelBytes); }
};

// The part of a texture that can add light: the rectangle, in texture
// coordinates, outside which every texel is dark (no colour channel, scaled
// by the texel's alpha, above LitThreshold), with its corners cut off along
// the texel diagonals where they hold only dark texels (the corners of a
// round glow), widened by a margin of texels for the blur of the smaller
// mipmap levels. A sprite drawn with additive blending may be cut down to it
// without a visible change. By default the whole texture.
struct TextureExtent {
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  // Each corner's cut, corners in the order (u0, v0), (u1, v0), (u0, v1),
  // (u1, v1): how far from the corner it meets the corner's edge along u
  // (cutU) and along v (cutV); 0 keeps the corner.
  float cutU[4] = {}, cutV[4] = {};

  bool Cut() const;
  bool Whole() const { return u0 == 0.0f && v0 == 0.0f && u1 == 1.0f && v1 == 1.0f && !Cut(); }
  // The outline's points, anticlockwise in texture space from the bottom
  // edge, each once: 4 for a rectangle, up to 8 with cut corners; fewer than
  // 3 for an empty extent.
  int Outline(float u[8], float v[8]) const;
};
constexpr int LitThreshold = 3;

// A texture's lit extents for sprites of less and less brightness. A sprite
// whose colour and alpha scale the texture by b adds v * b of a texel v, so
// at b <= 2^-k what is dark is every texel up to LitThreshold << k: level k
// bounds the texels above that. Level 0 is the lit extent itself; a faint
// sprite (a fading particle, a lens streak) is cut down to its bright core.
struct LitExtents {
  static constexpr int Levels = 7;
  TextureExtent level[Levels];
  // The extent for a sprite drawn additively in colour r, g, b and alpha a
  // (clamped to 0..1, as GL clamps them): an empty one when it adds nothing.
  TextureExtent ForColor(float r, float g, float b, float a) const;
};

// The lit extents of width x height texels of bytesPerTexel bytes each (1:
// luminance; 3: colour; 4: colour and alpha last), rows in upload order. A
// level with no texel above its threshold is an empty extent at the centre.
LitExtents LitExtentsOf(const uint8_t* texels, int width, int height, int bytesPerTexel);
// Their level 0.
TextureExtent LitExtent(const uint8_t* texels, int width, int height, int bytesPerTexel);

class TextureEntry {
public:
  TextureEntry() = default;
  virtual ~TextureEntry();

  // Forms `path` = "textures\<fileName>" and uploads the member: "jpg"/"JPG"
  // endings as JPEG, "tga"/"TGA" as TGA (UploadTga); any other ending (or a
  // name longer than MaxTextureFileName, which leaves `path` empty) loads
  // nothing and textureName stays 0. The image is held to `budget`'s limits
  // and charged to it. A JPEG member that cannot be read, or an image over the
  // limits, shows "ARCH:Can't load JPG file: <path>" (caption "Error"); a TGA
  // of unsupported depth shows "Unsupported image depth." (caption "TGA");
  // other damaged images show nothing. Every image that does not decode is
  // also noted as a failed member (NoteUnusableMember: a line on stderr).
  // Needs a current OpenGL context.
  void Load(const char* fileName, TextureBudget& budget);
  // The same with a budget of its own (the loading screen's pictures).
  void Load(const char* fileName);

  uint32_t textureName = 0; // OpenGL texture name; 0 when nothing was uploaded
  char path[32] = {};       // member path, the key of catalogue lookups
  LitExtents lit;           // what of the uploaded image can add light
};

// The ordered, non-owning list of entries, in the order of "texture.txt",
// and the budget its textures are held to. Entries are created with new and
// live until the program ends.
class TextureCatalogue {
public:
  void PushBack(TextureEntry* entry) { entries.push_back(entry); }
  // First entry whose path equals `path` exactly (strcmp), or null.
  TextureEntry* Find(const char* path) const;
  // Drops the pointers (shutdown) and the budget's account; the entries are
  // not destroyed.
  void Clear() {
    entries.clear();
    budget.used = 0;
  }
  size_t Size() const { return entries.size(); }
  TextureEntry* operator[](size_t i) const { return entries[i]; }
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }

  std::vector<TextureEntry*> entries;
  TextureBudget budget;
};

// The file names of a texture list read into `list`, in order: the first
// word of each line; a line that begins with "END_TEXT" ends the list, and so
// does the member's last line. A line without a word, or whose first word is
// longer than MaxTextureFileName, gives none.
std::vector<std::string> TextureListNames(ArchiveFile& list);

// Reads the script member `memberName` and appends one entry per file line.
// A line that begins with "END_TEXT" ends the list, and so does the member's
// last line. A line without a word, or whose first word is longer than
// MaxTextureFileName, is skipped (no entry, no progress report). A name
// already in the catalogue is not loaded again: its new entry shares the
// first one's texture. Images are held to the catalogue's budget; one over it
// is refused with its message and the rest loads. With `progress` set,
// SendLoadProgress() (resources/LoadProgress.h) is called after each texture
// is uploaded and before its entry joins the catalogue; when it asks to stop,
// that entry is the last one read. Each image's member is read on the calling
// (GL) thread and decoded on a worker thread while the image before it is
// uploaded; messages, charges and uploads keep the list's order.
void LoadTextureCatalogue(TextureCatalogue& catalogue, const char* memberName, bool progress);

// Decodes the TGA member `path` and uploads it, held to `budget` and charged
// to it; 0 when it cannot be read, is damaged or over the limits (with the
// messages of TextureEntry::Load). 32-bit images go up as RGBA, 24-bit ones
// (and colour-mapped and 16-bit files, which decode to 24) as BGR, 8-bit grey
// ones as luminance.
uint32_t UploadTga(const char* path, TextureBudget& budget);
// The same with a budget of its own.
uint32_t UploadTga(const char* path);

// The upload both formats share: a new texture name, unpack alignment 1,
// gluBuild2DMipmaps with the given internal components and pixel format
// (GL_UNSIGNED_BYTE), minification GL_LINEAR_MIPMAP_NEAREST (bilinear in the
// nearest level: a software renderer samples half as many texels as with the
// blend of two levels, for a picture the eye cannot tell apart) and
// magnification GL_LINEAR. Leaves the new texture bound. Returns the texture
// name.
uint32_t UploadImage(int components, uint32_t format, int width, int height, const uint8_t* pixels);
