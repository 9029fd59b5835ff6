// The script conventions every loader shares: keyword tests, the bounded word
// and the overflow-safe number after a keyword, and the lines of a block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "resources/ArchiveFile.h"
#include "resources/BlockLines.h"
#include "support/TestArchive.h"

namespace {

TEST(ScriptWords, BoundedWordAfterAKeyword) {
  char field[6] = "xxxxx";
  EXPECT_TRUE(ReadWordAfter("texture   abcdefgh rest", "texture", field, sizeof field));
  EXPECT_STREQ(field, "abcde");
  EXPECT_TRUE(ReadWordAfter("texture\ttab", "texture", field, sizeof field));
  EXPECT_STREQ(field, "tab");
  strcpy(field, "keep");
  EXPECT_FALSE(ReadWordAfter("texture   ", "texture", field, sizeof field));
  EXPECT_STREQ(field, "keep");
  EXPECT_TRUE(LineBegins("colorfrom", "color"));
  EXPECT_FALSE(LineBegins("colo", "color"));
  EXPECT_TRUE(LineBegins("anything", ""));
}

// "dens %d" without its undefined behaviour: what sscanf reads in range, the
// nearest end of the range beyond it.
TEST(ScriptWords, IntegerAfterAKeywordSaturates) {
  const struct {
    const char* line;
    bool read;
    int32_t value;
  } cases[] = {
      {"dens 48", true, 48},
      {"dens\t  -5 particles", true, -5},
      {"dens +7", true, 7},
      {"dens12", true, 12}, // the pattern's space matches no space too
      {"dens 2147483647", true, INT32_MAX},
      {"dens 2147483648", true, INT32_MAX},
      {"dens 99999999999999999999", true, INT32_MAX},
      {"dens -2147483648", true, INT32_MIN},
      {"dens -99999999999999999999999999999999", true, INT32_MIN},
      {"dens 0000000000000000000000000000000042", true, 42},
      {"dens", false, 0},
      {"dens x", false, 0},
      {"dens -", false, 0},
      {"dens - 3", false, 0},
      {"den", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    int32_t value = 1234;
    EXPECT_EQ(ReadIntAfter(c.line, "dens", value), c.read);
    EXPECT_EQ(value, c.read ? c.value : 1234);
  }
}

TEST(ScriptWords, BlockNameOnlyAfterALongerBeginLine) {
  char name[15] = "old";
  ReadBlockName("begin", name, sizeof name);
  EXPECT_STREQ(name, "old");
  ReadBlockName("begin averyveryverylongname", name, sizeof name);
  EXPECT_STREQ(name, "averyveryveryl");
}

// Reads the member's first block the way the object-file loader and a mesh
// reader do: after a "material" line the next rawAfterMaterial lines are
// taken by position (marked "raw:"). `after` gets the line after the block.
std::vector<std::string> BlockOf(const std::string& text, int rawAfterMaterial = 0,
                                 std::string* after = nullptr) {
  TestArchiveDir dir({{"o.txt", text}});
  EXPECT_TRUE(dir.Ok());
  ArchiveFile file;
  EXPECT_TRUE(file.Open("o.txt"));
  BlockLines block(file);
  std::vector<std::string> lines;
  if (!block.FindBegin())
    return lines;
  lines.push_back(block.BeginLine());
  char line[ArchiveFile::LineBufferSize];
  while (block.Next(line)) {
    lines.push_back(line);
    if (strcmp(line, "material") == 0)
      for (int i = 0; i < rawAfterMaterial; ++i) {
        block.NextRaw(line);
        lines.push_back(std::string("raw:") + line);
      }
  }
  if (after) {
    file.ReadLine(line);
    *after = line;
  }
  return lines;
}

TEST(BlockLines, FromBeginUpToTheFirstEndLine) {
  std::string after;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(BlockOf("mesh\nnote\nbegin  \na\nendless\nb\n", 0, &after),
            (Lines{"begin  ", "a", "endless"}));
  EXPECT_EQ(after, "b");
  EXPECT_EQ(BlockOf("begin\na"), (Lines{"begin", "a"})) << "the member's last line ends it";
  // A "begin" on the member's last line: one empty line follows, and the end.
  EXPECT_EQ(BlockOf("no\nbegin here"), (Lines{"begin here", ""}));
  EXPECT_TRUE(BlockOf("mesh\nnothing\n").empty());
}

// Lines taken by position go on whatever they hold, and the last of them
// decides whether the block goes on.
TEST(BlockLines, RawLinesAndTheEndOfTheBlock) {
  std::string after;
  using Lines = std::vector<std::string>;
  EXPECT_EQ(BlockOf("begin\nmaterial\nend\nx\nscale 2\nend\nnext\n", 3, &after),
            (Lines{"begin", "material", "raw:end", "raw:x", "raw:scale 2", "end"}));
  EXPECT_EQ(after, "next");
  EXPECT_EQ(BlockOf("begin\nmaterial\na\nb\nend\nnext\n", 3, &after),
            (Lines{"begin", "material", "raw:a", "raw:b", "raw:end"}));
  EXPECT_EQ(after, "next");
  EXPECT_EQ(BlockOf("begin\nmaterial\n\tmetal\n", 3, &after),
            (Lines{"begin", "material", "raw:\tmetal", "raw:", "raw:"}));
  EXPECT_EQ(after, "");
}

} // namespace
