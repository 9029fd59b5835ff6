// What every script loader shares on top of ArchiveFile::ReadLine: the
// keyword test, the bounded reading of the word or number after a keyword,
// the name on a "begin" line, and the lines of one block up to its "end".
#pragma once
#include <cstddef>
#include <cstdint>

#include "resources/ArchiveFile.h"

// Script keyword test: strncmp(keyword, line, strlen(keyword)) == 0. Only the
// keyword's length is compared: "colorfrom" begins with "color".
bool LineBegins(const char* line, const char* keyword);

// The bounded form of sscanf(line, "<keyword> %s", field): skips the keyword's
// characters (the line is known to begin with it), then white space, then
// copies the following word (up to the next white space) into field, cut at
// size - 1 characters. Returns false (field unchanged) when there is no word.
bool ReadWordAfter(const char* line, const char* keyword, char* field, size_t size);

// The overflow-safe form of sscanf(line, "<keyword> %d", &value): skips the
// keyword's characters and white space, then reads an optional sign and
// decimal digits. A number beyond the range of int32_t gives the nearest end
// of that range. Returns false (value unchanged) when no digit follows.
bool ReadIntAfter(const char* line, const char* keyword, int32_t& value);

// "begin" lines of named blocks: when the line is longer than "begin", the
// word after it becomes name (cut at size - 1); otherwise name is unchanged.
void ReadBlockName(const char* line, char* name, size_t size);

// The lines of one block, read from a member. Typical use:
//
//   BlockLines block(file);
//   if (!block.FindBegin()) return;          // no "begin" before the end
//   ... block.BeginLine() names the object ...
//   char line[ArchiveFile::LineBufferSize];
//   while (block.Next(line)) { keyword tests on line ... }
//
// Next delivers every line up to and including the first that begins with
// "end"; when the member ends first, its last line is the block's last.
class BlockLines {
public:
  explicit BlockLines(ArchiveFile& file) : file(file) {}

  // Skips lines up to the first that begins with "begin" and keeps it as
  // BeginLine(). False when the member ended without one.
  bool FindBegin();
  const char* BeginLine() const { return begin; }

  // Reads the next line of the block into line; false once the block is over.
  bool Next(char* line);

  // Reads the next line of the member into line whatever it holds, for the
  // lines some keywords take by position ("material" in a mesh, "lenseffect"
  // in a flare). Like every line, it decides whether the block goes on: the
  // block is over after it when it begins with "end" or is the member's last.
  void NextRaw(char* line);

private:
  ArchiveFile& file;
  char begin[ArchiveFile::LineBufferSize] = {};
  bool done = false;
};
