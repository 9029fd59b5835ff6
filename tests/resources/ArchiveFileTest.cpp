// ArchiveFile (member lookup, reads, seeks) and ReadLine: the edge cases as tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ImageTestHelpers.h"
#include "RarTestSupport.h"
#include "resources/ArchiveFile.h"
#include "resources/TextureCatalogue.h"
#include "support/TestArchive.h"

namespace {

// Members chosen to exercise lookup: a CRLF text, a name stored with a backslash, an empty member,
// and two names ("env.txt" and "ENV.TXT") that are equal once case is folded, so the archive's
// order decides which one a lookup gets.
TestMembers SceneMembers() {
  return {{"texture.txt", "sun.jpg\r\nEND_TEXT\r\n"},
          {"meshes\\env.dat", std::string("\x01\x02\x03\x04", 4)},
          {"Empty.txt", ""},
          {"env.txt", "first"},
          {"ENV.TXT", "second"}};
}

// One lookup row: the name asked, whether Open should succeed, and the bytes expected. contents is
// null on rows that miss, and it is read only when found is true.
struct LookupCase {
  const char* asked;
  bool found;
  const char* contents;
};

class ArchiveLookup : public testing::TestWithParam<std::tuple<TestArchiveDir::Mode, LookupCase>> {
};

// Whether Open hits or misses, memberName must echo the asked name and cursor must be 0. On a miss
// the holder stays empty, with null data and size 0.
TEST_P(ArchiveLookup, FindsMembersByFoldedName) {
  auto [mode, c] = GetParam();
  TestArchiveDir dir(SceneMembers(), mode);
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  EXPECT_EQ(f.Open(c.asked), c.found) << c.asked;
  EXPECT_STREQ(f.memberName, c.asked);
  EXPECT_EQ(f.cursor, 0u);
  if (c.found) {
    ASSERT_NE(f.data, nullptr);
    // The bytes are compared by f.size rather than up to a NUL, so the empty member compares as an
    // empty string of length 0.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data), f.size), std::string(c.contents));
  } else {
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.size, 0u);
  }
}

// Case is folded, and a slash matches a stored backslash. Only the whole name matches: a shorter
// prefix, a trailing space, the directory alone and the base name alone all miss, and so does the
// empty name. "env.txt" and "Env.Txt" both match two members and get "first".
const LookupCase lookupCases[] = {
    {"texture.txt", true, "sun.jpg\r\nEND_TEXT\r\n"},
    {"TEXTURE.TXT", true, "sun.jpg\r\nEND_TEXT\r\n"},
    {"meshes\\env.dat", true, "\x01\x02\x03\x04"},
    {"meshes/env.dat", true, "\x01\x02\x03\x04"},
    {"MESHES/ENV.DAT", true, "\x01\x02\x03\x04"},
    {"empty.txt", true, ""},
    {"env.txt", true, "first"}, // the first match is taken
    {"Env.Txt", true, "first"},
    {"missing.txt", false, nullptr},
    {"", false, nullptr},
    {"texture.tx", false, nullptr},
    {"texture.txt ", false, nullptr},
    {"meshes", false, nullptr},
    {"env.dat", false, nullptr},
};

// Combine runs every row under each of the three archive modes, so 14 rows give 42 tests, and all
// modes must agree.
INSTANTIATE_TEST_SUITE_P(Table, ArchiveLookup,
                         testing::Combine(testing::Values(TestArchiveDir::Stored,
                                                          TestArchiveDir::Compressed,
                                                          TestArchiveDir::Solid),
                                          testing::ValuesIn(lookupCases)));

// The constructor copies the bytes. Overwriting bytes[0] afterwards must leave the held data
// reading "abc\ndef", and ReadLine stops at the LF, giving "abc".
TEST(ArchiveFile, BuiltFromBytesHoldsItsOwnCopy) {
  std::string bytes = "abc\ndef";
  ArchiveFile f("notes.txt", bytes.data(), bytes.size());
  bytes[0] = 'X';
  EXPECT_STREQ(f.memberName, "notes.txt");
  ASSERT_EQ(f.size, 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data), f.size), "abc\ndef");
  char line[ArchiveFile::LineBufferSize];
  EXPECT_TRUE(f.ReadLine(line));
  EXPECT_STREQ(line, "abc");

  // Hold replaces what is held and starts reading afresh; an empty member is
  // held with size 0 and reads as one.
  EXPECT_TRUE(f.Hold("other", "xy", 2));
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data), f.size), "xy");
  // Null data with size 0 is accepted as an empty member. Reading a line from it gives false at
  // once.
  EXPECT_TRUE(f.Hold("empty", nullptr, 0));
  EXPECT_EQ(f.size, 0u);
  EXPECT_FALSE(f.ReadLine(line));
  EXPECT_FALSE(f.Hold("bad", nullptr, 5)); // no bytes to copy
  // The failed Hold also drops what was held before (the "empty" member), so the holder ends with
  // nothing held.
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0u);
}

// A default holder holds nothing. AtEnd is false because it is true only once cursor passes size
// (see ReadAtEndAndPastIt), and 0 does not pass 0.
TEST(ArchiveFile, ConstructedEmpty) {
  ArchiveFile f;
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0u);
  EXPECT_EQ(f.cursor, 0u);
  EXPECT_FALSE(f.AtEnd());
}

// The temporary directory is empty, so no data.sdd exists there, and OpenFrom fails without
// holding anything.
TEST(ArchiveFile, MissingArchiveGivesFalse) {
  TempDir dir;
  ArchiveFile f;
  EXPECT_FALSE(f.OpenFrom(dir.File("data.sdd").c_str(), "texture.txt"));
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0u);
}

// OpenFrom accepts an archive under any file name, here other.rar, and still folds case, so
// "A.TXT" finds "a.txt".
TEST(ArchiveFile, OpenFromGivenPath) {
  TempDir dir;
  ASSERT_TRUE(WriteTestArchive(dir.File("other.rar"), {{"a.txt", "abc"}}));
  ArchiveFile f;
  ASSERT_TRUE(f.OpenFrom(dir.File("other.rar").c_str(), "A.TXT"));
  EXPECT_EQ(f.size, 3u);
  EXPECT_EQ(std::memcmp(f.data, "abc", 3), 0);
}

// A 150-character name misses, and memberName keeps only its first 99 characters.
TEST(ArchiveFile, LongMemberNameIsCutInMemberName) {
  TestArchiveDir dir({{"a.txt", "x"}});
  ASSERT_TRUE(dir.Ok());
  std::string longName(150, 'q');
  ArchiveFile f;
  EXPECT_FALSE(f.Open(longName.c_str()));
  EXPECT_EQ(std::strlen(f.memberName), 99u);
}

// Reading exactly the 4 remaining bytes leaves cursor equal to size, which is not yet AtEnd. One
// more byte takes cursor to 5 without copying anything, and that makes AtEnd true.
TEST(ArchiveFile, ReadAtEndAndPastIt) {
  TestArchiveDir dir({{"m", "abcd"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("m"));
  char buf[8] = {};
  f.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(f.cursor, 4u);
  EXPECT_FALSE(f.AtEnd());
  char one = 'z';
  f.Read(&one, 1);
  EXPECT_EQ(one, 'z'); // nothing copied from beyond the member
  EXPECT_EQ(f.cursor, 5u);
  EXPECT_TRUE(f.AtEnd());
}

// After Seek to 2, a Read of 6 copies only "cd" into buf[0] and buf[1] and leaves the rest of buf
// as it was. The cursor still advances by the full count, 2 + 6 = 8, not by the bytes copied.
TEST(ArchiveFile, ReadAcrossTheEndCopiesOnlyTheMember) {
  TestArchiveDir dir({{"m", "abcd"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("m"));
  f.Seek(2, 0);
  char buf[6] = {'1', '2', '3', '4', '5', '6'};
  f.Read(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "cd3456");
  EXPECT_EQ(f.cursor, 8u);
  EXPECT_TRUE(f.AtEnd());
}

// ReadChecked advances like Read while the holder is not AtEnd: 2 + 1 = 3. Once AtEnd holds, it
// leaves both the destination and the cursor as they were.
TEST(ArchiveFile, ReadCheckedAfterEndChangesNothing) {
  TestArchiveDir dir({{"m", "ab"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("m"));
  char buf[4] = {};
  f.ReadChecked(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  EXPECT_FALSE(f.AtEnd());
  f.ReadChecked(buf, 1); // past the end: cursor 3, AtEnd
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(f.cursor, 3u);
  char dest[3] = {'x', 'y', 'z'};
  f.ReadChecked(dest, 3);
  EXPECT_EQ(std::string(dest, 3), "xyz");
  EXPECT_EQ(f.cursor, 3u);
}

// start is set by an absolute seek first; then offset is applied from origin. Origin 0 sets the
// cursor to offset, 1 adds offset to the cursor, and 2 sets it to size minus offset, for example
// 10 − 4 = 6.
struct SeekCase {
  uint32_t start;
  int32_t offset;
  int origin;
  uint32_t expected;
};

class ArchiveSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(ArchiveSeek, MovesTheCursor) {
  const SeekCase& c = GetParam();
  // A member of 10 bytes held from memory, so every seek is checked against size 10.
  ArchiveFile f("m", "0123456789", 10);
  f.Seek(int32_t(c.start), 0);
  f.Seek(c.offset, c.origin);
  EXPECT_EQ(f.cursor, c.expected);
}

// 5 − 2 = 3 from the cursor; 7 and 0 are taken as they stand from the start. A seek to 12 is not
// clamped to the size.
INSTANTIATE_TEST_SUITE_P(Table, ArchiveSeek,
                         testing::Values(SeekCase{5, 0, 2, 10}, // the end
                                         SeekCase{2, 3, 1, 5},  // three bytes on
                                         SeekCase{5, -2, 1, 3}, SeekCase{5, 4, 2, 6},
                                         SeekCase{5, 7, 0, 7}, SeekCase{5, 0, 0, 0},
                                         SeekCase{5, 12, 0, 12}, // beyond: AtEnd
                                         SeekCase{5, 1, 3, 5},   // other origins: nothing
                                         SeekCase{5, 1, -1, 5}));

// From the end, 10 − (−5) = 15 is past size 10. A Read there must leave the destination untouched.
TEST(ArchiveFile, SeekBeyondEndThenReadCopiesNothing) {
  TestArchiveDir dir({{"m", "0123456789"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("m"));
  f.Seek(-5, 2); // cursor 15
  EXPECT_TRUE(f.AtEnd());
  char c = 'q';
  f.Read(&c, 1);
  EXPECT_EQ(c, 'q');
}

// Close on a holder with nothing held, called twice, leaves every field at its empty value.
TEST(ArchiveFile, CloseOnEmptyHolderChangesNothing) {
  ArchiveFile f;
  f.Close();
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0u);
  EXPECT_EQ(f.cursor, 0u);
  f.Close();
  EXPECT_EQ(f.data, nullptr);
}

// Close also resets the cursor left at 2 by Seek, and the same object can Open a member again
// afterwards.
TEST(ArchiveFile, CloseFreesAndResets) {
  TestArchiveDir dir({{"m", "abc"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("m"));
  f.Seek(2, 0);
  f.Close();
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0u);
  EXPECT_EQ(f.cursor, 0u);
  ASSERT_TRUE(f.Open("m")); // reusable after Close
  EXPECT_EQ(f.size, 3u);
}

// An empty member is a successful Open with size 0. A one-byte Read moves the cursor past 0, which
// makes AtEnd true.
TEST(ArchiveFile, EmptyMemberIsHeldWithSizeZero) {
  TestArchiveDir dir({{"e", ""}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("e"));
  EXPECT_EQ(f.size, 0u);
  EXPECT_FALSE(f.AtEnd());
  char c;
  f.Read(&c, 1);
  EXPECT_TRUE(f.AtEnd());
}

// A failed Open leaves a default holder. Read copies nothing yet still makes AtEnd true, and
// ReadLine returns false after writing an empty string into a buffer that was never initialised.
TEST(ArchiveFile, ReadingAMissingMemberReadsNothing) {
  TestArchiveDir dir({{"a", "x"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  EXPECT_FALSE(f.Open("b"));
  char buf[4] = {'k', 'k', 'k', 'k'};
  f.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "kkkk");
  EXPECT_TRUE(f.AtEnd());
  char line[ArchiveFile::LineBufferSize];
  EXPECT_FALSE(f.ReadLine(line));
  EXPECT_STREQ(line, "");
}

// ReadLine.

struct LineCase {
  // Used as the gtest name of the row, so it must hold only letters, digits and underscores.
  const char* name;
  std::string member;
  // Each pair is what one successive ReadLine call must leave in the buffer and what it must
  // return.
  std::vector<std::pair<std::string, bool>> lines; // delivered text and result, in order
};

class ReadLineTable : public testing::TestWithParam<LineCase> {};

// The buffer is refilled with '#' before every call, so a call that left the buffer unterminated
// or stale could not pass as a match.
TEST_P(ReadLineTable, DeliversLines) {
  const LineCase& c = GetParam();
  TestArchiveDir dir({{"s.txt", c.member}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("s.txt"));
  for (size_t i = 0; i < c.lines.size(); ++i) {
    char line[ArchiveFile::LineBufferSize];
    std::memset(line, '#', sizeof line);
    bool result = f.ReadLine(line);
    EXPECT_EQ(std::string(line), c.lines[i].first) << c.name << " line " << i;
    EXPECT_EQ(result, c.lines[i].second) << c.name << " line " << i;
  }
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Leading spaces are dropped; a tab stops the dropping and is kept. A CR is removed anywhere in a
// line and does not count toward the 127-character cut. Past 127 characters the rest up to the LF
// is thrown away, so the next call starts on the next line. A call returns true only when an LF
// ended the line; once the member is used up, calls give "" and false.
const LineCase lineCases[] = {
    {"LeadingSpacesDropped", "  radius 5\n", {{"radius 5", true}, {"", false}}},
    {"LeadingTabKept", "\tsize 2\n", {{"\tsize 2", true}}},
    {"SpacesThenTabKeepTab", "  \tmetal\n", {{"\tmetal", true}}},
    {"CrLf", "begin\r\nend\r\n", {{"begin", true}, {"end", true}, {"", false}}},
    {"CrInsideDropped", "ab\rcd\n", {{"abcd", true}}},
    {"LastLineWithoutLf",
     "begin\nend",
     {{"begin", true}, {"end", false}, {"", false}, {"", false}}},
    {"EndsWithLf", "a\nb\n", {{"a", true}, {"b", true}, {"", false}}},
    {"TrailingSpacesKept", "begin  \n", {{"begin  ", true}}},
    {"Empty", "", {{"", false}, {"", false}}},
    {"BlankLines", "\n\n x\n", {{"", true}, {"", true}, {"x", true}, {"", false}}},
    {"OnlySpaces", "    \nnext\n", {{"", true}, {"next", true}}},
    {"OnlySpacesAtEnd", "   ", {{"", false}}},
    {"SingleLf", "\n", {{"", true}, {"", false}}},
    {"SingleChar", "x", {{"x", false}, {"", false}}},
    {"SpacesInsideKept", "V(1 2  3)\n", {{"V(1 2  3)", true}}},
    {"Exactly127", Repeat('a', 127) + "\nb\n", {{Repeat('a', 127), true}, {"b", true}}},
    {"Long128CutAt127", Repeat('a', 128) + "\nb\n", {{Repeat('a', 127), true}, {"b", true}}},
    {"Long500CutAt127", Repeat('c', 500) + "\nb\n", {{Repeat('c', 127), true}, {"b", true}}},
    {"LongAfterSpaces", "   " + Repeat('d', 130) + "\n", {{Repeat('d', 127), true}}},
    {"LongWithoutLf", Repeat('e', 300), {{Repeat('e', 127), false}, {"", false}}},
    {"LongCrsNotCounted", Repeat('\r', 200) + "ab\n", {{"ab", true}}},
    {"NulByteInLine", std::string("a\0b\n", 4), {{"a", true}}},
    {"HighBytes", "\xe9t\xe9\n", {{"\xe9t\xe9", true}}},
};

// Names each instantiated test after its row's name instead of its index.
INSTANTIATE_TEST_SUITE_P(Table, ReadLineTable, testing::ValuesIn(lineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return std::string(info.param.name);
                         });

// The buffer is 16 bytes longer than LineBufferSize and filled with '#'. A 1000-character line
// must give 127 characters, and every byte from LineBufferSize onward must still be '#'.
TEST(ReadLine, NeverWritesPastTheBuffer) {
  TestArchiveDir dir({{"s.txt", Repeat('z', 1000) + "\n"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("s.txt"));
  char buffer[ArchiveFile::LineBufferSize + 16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_TRUE(f.ReadLine(buffer));
  EXPECT_EQ(std::strlen(buffer), 127u);
  for (size_t i = ArchiveFile::LineBufferSize; i < sizeof buffer; ++i)
    EXPECT_EQ(buffer[i], '#');
}

// "a" without an LF comes back with false. Every later call overwrites the buffer ("junk") with an
// empty string and returns false again.
TEST(ReadLine, ExhaustedMemberAdvancesNothingIntoTheBuffer) {
  TestArchiveDir dir({{"s.txt", "a"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveFile f;
  ASSERT_TRUE(f.Open("s.txt"));
  char line[ArchiveFile::LineBufferSize];
  EXPECT_FALSE(f.ReadLine(line));
  EXPECT_STREQ(line, "a");
  for (int i = 0; i < 5; ++i) {
    std::strcpy(line, "junk");
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_STREQ(line, "");
  }
}

// Members that cannot be had: each is noted in ArchiveAccess and said in
// one line on stderr naming it and why; a missing data.sdd is said once,
// with the folder searched. OpenFrom (tools, tests) notes and says nothing.
std::vector<uint8_t> FailingMembersArchive() {
  // Three members: one whose stored CRC is taken over "five" while its bytes are "four", so the
  // check fails; one flagged with rar::FileEncrypted; and a good "env.txt" placed after both.
  std::vector<uint8_t> a = rartest::Start();
  rartest::FileHeader bad;
  bad.name = "meshes\\env.dat";
  bad.packed = rartest::Bytes("four");
  bad.unpackedSize = 4;
  bad.crc = rartest::Crc("five");
  rartest::Add(a, bad);
  rartest::FileHeader locked;
  locked.name = "music.ogg";
  locked.flags = 0x8000 | rar::FileEncrypted;
  locked.packed = rartest::Bytes("????");
  locked.unpackedSize = 4;
  rartest::Add(a, locked);
  rartest::FileHeader good;
  good.name = "env.txt";
  good.packed = rartest::Bytes("ENV_END\n");
  good.unpackedSize = 8;
  good.crc = rartest::Crc("ENV_END\n");
  rartest::Add(a, good);
  return a;
}

struct FailureCase {
  const char* member;
  // The test checks only that the noted reason begins with this text (rfind at position 0), while
  // the stderr line must contain it anywhere.
  const char* reason; // as noted; the stderr line holds it too
};

class ArchiveFailures : public testing::TestWithParam<FailureCase> {};

// OpenFrom on the archive must neither print nor count. Open from inside the directory must note
// exactly one failure and print one line for the failing member, while a later Open of "env.txt"
// succeeds and adds nothing.
TEST_P(ArchiveFailures, AreNotedAndSaidOncePerMember) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::vector<uint8_t> bytes = FailingMembersArchive();
  {
    // The archive is written under the name Open looks for in the current directory, which is why
    // ArchiveAvailable is true after EnterDirectory.
    std::FILE* file = std::fopen(dir.File("data.sdd").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The failures are recorded globally, so they are cleared before each case to make the counts
  // start at zero.
  ArchiveAccess = {};
  ArchiveFile quiet;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(quiet.OpenFrom(dir.File("data.sdd").c_str(), c.member));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ArchiveAccess.failureCount, 0u);

  EnterDirectory enter(dir.Path());
  ASSERT_TRUE(enter.Ok());
  EXPECT_TRUE(ArchiveAvailable());
  ArchiveFile f;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.Open(c.member));
  EXPECT_TRUE(ArchiveFile().Open("env.txt"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ArchiveAccess.failureCount, 1u);
  ASSERT_EQ(ArchiveAccess.failures.size(), 1u);
  EXPECT_STREQ(ArchiveAccess.failures[0].member, c.member);
  EXPECT_EQ(std::string(ArchiveAccess.failures[0].reason).rfind(c.reason, 0), 0u)
      << ArchiveAccess.failures[0].reason;
  // One line means the only newline in the capture is its last character.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said; // one line
  EXPECT_NE(said.find(c.member), std::string::npos) << said;
  EXPECT_NE(said.find(c.reason), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveFailures,
                         testing::Values(FailureCase{"worlds.txt", "missing"},
                                         FailureCase{"meshes\\env.dat", "CRC mismatch"},
                                         FailureCase{"music.ogg", "unsupported"}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           // A gtest name may not contain a space, so "CRC mismatch" becomes
                           // "crc". The names are 0_missing, 1_crc and 2_unsupported.
                           return std::to_string(info.index) + "_" +
                                  (info.param.reason[0] == 'C' ? "crc" : info.param.reason);
                         });

// The asked name holds an ESC and an LF. The stderr line must carry neither raw, and must show
// them as \x1b and \x0a.
TEST(ArchiveFailures, NamesAreEscapedInTheLine) {
  TestArchiveDir dir({{"a.txt", "x"}});
  ASSERT_TRUE(dir.Ok());
  ArchiveAccess = {};
  testing::internal::CaptureStderr();
  ArchiveFile f;
  EXPECT_FALSE(f.Open("evil\x1b[2J\nforged line"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_NE(said.find("evil\\x1b[2J\\x0aforged line"), std::string::npos) << said;
}

// Three Opens with no data.sdd count three failures but print a single line, and that line names
// data.sdd and the folder searched. A data.sdd that is only text behaves the same way: one "not a
// RAR archive" line and two failures.
TEST(ArchiveFailures, NoArchiveIsSaidOnceWithTheFolder) {
  TempDir dir;
  EnterDirectory enter(dir.Path());
  ASSERT_TRUE(enter.Ok());
  ArchiveAccess = {};
  EXPECT_FALSE(ArchiveAvailable());
  testing::internal::CaptureStderr();
  for (const char* member : {"textures\\load.jpg", "textures\\sign.jpg", "texture.txt"}) {
    ArchiveFile f;
    EXPECT_FALSE(f.Open(member));
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ArchiveAccess.failureCount, 3u);
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_NE(said.find("data.sdd"), std::string::npos) << said;
  EXPECT_NE(said.find(dir.Path()), std::string::npos) << said;

  // Not an archive at all: also said once, and not available.
  std::FILE* junk = std::fopen("data.sdd", "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("just some text, no archive", junk);
  std::fclose(junk);
  ArchiveAccess = {};
  EXPECT_FALSE(ArchiveAvailable());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ArchiveFile().Open("a"));
  EXPECT_FALSE(ArchiveFile().Open("b"));
  const std::string junkSaid = testing::internal::GetCapturedStderr();
  EXPECT_EQ(junkSaid.find('\n'), junkSaid.size() - 1) << junkSaid;
  EXPECT_NE(junkSaid.find("not a RAR archive"), std::string::npos) << junkSaid;
  EXPECT_EQ(ArchiveAccess.failureCount, 2u);
}

// With no archive, each texture load leaves textureName at 0 and records no user message at all.
TEST(ArchiveFailures, NoArchiveShowsNoBoxPerTexture) {
  TempDir dir;
  EnterDirectory enter(dir.Path());
  ASSERT_TRUE(enter.Ok());
  imagetest::MessageRecorder messages;
  for (const char* name : {"load.jpg", "sign.jpg", "sun.jpg"}) {
    TextureEntry entry;
    entry.Load(name);
    EXPECT_EQ(entry.textureName, 0u);
  }
  EXPECT_TRUE(messages.messages().empty());
}

} // namespace
