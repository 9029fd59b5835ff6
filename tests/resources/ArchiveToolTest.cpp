// nimbrel-archive as a user runs it: pack a directory, list it, cat members.
// Skipped when the tool has not been built next to the tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "resources/RarFormat.h"
#include "resources/RarReader.h"
#include "support/TestArchive.h"

namespace {

// The tool is looked for in the directory given by NIMBREL_TEST_BIN_DIR at build time.
std::string Tool() { return std::string(NIMBREL_TEST_BIN_DIR) + "/nimbrel-archive"; }

// status holds the exit code, or −1 when popen failed or the tool did not exit normally; out holds
// all of its stdout.
struct ToolRun {
  int status;
  std::string out;
};

// Runs the tool through the shell; stdout captured, stderr to errFile.
ToolRun RunTool(const std::string& arguments, const std::string& errFile) {
  // Only the tool path and errFile are quoted here, so callers quote their own paths within
  // arguments. The file errFile is overwritten on each run.
  std::string command = "'" + Tool() + "' " + arguments + " 2>'" + errFile + "'";
  ToolRun r{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return r;
  char buffer[65536];
  size_t n;
  // Reads until fread returns 0. pclose then waits for the shell and gives its wait status.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    r.out.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Makes the parent directories first, so nested paths such as in/textures/b/empty.jpg can be
  // written directly.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class ArchiveTool : public testing::Test {
protected:
  // Skips the test when the tool is absent. The text repeats 17 short lines over 200 rows, and the
  // binary keeps the low 8 bits of (i*7919)>>3. For i = 1 that is 7919>>3 = 989, and 989 − 768 =
  // 221.
  void SetUp() override {
    if (!std::filesystem::exists(Tool()))
      GTEST_SKIP() << "nimbrel-archive not built";
    text = "begin\n  radius 5\nend\n";
    for (int i = 0; i < 200; ++i)
      text += "line " + std::to_string(i % 17) + "\n";
    binary.assign(5000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
      binary[i] = char((i * 7919) >> 3);
    WriteFile(dir.File("in/texture.txt"), text);
    WriteFile(dir.File("in/meshes/env.dat"), binary);
    WriteFile(dir.File("in/textures/b/empty.jpg"), "");
    WriteFile(dir.File("in/Z.txt"), "z");
  }

  TempDir dir;
  std::string text, binary;
};

// The list gives one tab-separated line per member, with the name first, sorted bytewise, so
// "Z.txt" comes before the lowercase names. Directory separators come out as backslashes.
TEST_F(ArchiveTool, PackListCat) {
  std::string err = dir.File("err");
  ToolRun pack = RunTool("pack '" + dir.File("a.sdd") + "' '" + dir.File("in") + "'", err);
  ASSERT_EQ(pack.status, 0) << ReadFile(err);
  ToolRun list = RunTool("list '" + dir.File("a.sdd") + "'", err);
  EXPECT_EQ(list.status, 0);
  // Sorted, backslashes, compressed where smaller.
  std::istringstream lines(list.out);
  std::string l1, l2, l3, l4, extra;
  std::getline(lines, l1);
  std::getline(lines, l2);
  std::getline(lines, l3);
  std::getline(lines, l4);
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(l1.substr(0, l1.find('\t')), "Z.txt");
  EXPECT_EQ(l2.substr(0, l2.find('\t')), "meshes\\env.dat");
  EXPECT_EQ(l3.substr(0, l3.find('\t')), "texture.txt");
  EXPECT_EQ(l4, "textures\\b\\empty.jpg\t0\t0\t0x30\t20");
  EXPECT_NE(l3.find("\t0x33\t20"), std::string::npos) << l3;

  // cat folds case and accepts slashes, returning the exact bytes packed.
  EXPECT_EQ(RunTool("cat '" + dir.File("a.sdd") + "' TEXTURE.TXT", err).out, text);
  EXPECT_EQ(RunTool("cat '" + dir.File("a.sdd") + "' meshes/env.dat", err).out, binary);
  ToolRun empty = RunTool("cat '" + dir.File("a.sdd") + "' 'textures\\b\\empty.jpg'", err);
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");

  // A missing member must exit with 1, print nothing on stdout, and write one stderr line.
  ToolRun missing = RunTool("cat '" + dir.File("a.sdd") + "' nothing.txt", err);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  std::string message = ReadFile(err);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message; // one line
}

TEST_F(ArchiveTool, PackIsDeterministicAndStoreStores) {
  std::string err = dir.File("err");
  ASSERT_EQ(RunTool("pack '" + dir.File("a.sdd") + "' '" + dir.File("in") + "'", err).status, 0);
  ASSERT_EQ(RunTool("pack '" + dir.File("b.sdd") + "' '" + dir.File("in") + "'", err).status, 0);
  EXPECT_EQ(ReadFile(dir.File("a.sdd")), ReadFile(dir.File("b.sdd")));
  ASSERT_EQ(
      RunTool("pack '" + dir.File("s.sdd") + "' '" + dir.File("in") + "' --store", err).status, 0);
  ToolRun list = RunTool("list '" + dir.File("s.sdd") + "'", err);
  EXPECT_EQ(list.out.find("0x33"), std::string::npos) << list.out;
  EXPECT_EQ(RunTool("cat '" + dir.File("s.sdd") + "' texture.txt", err).out, text);
}

// A missing archive, a missing directory and a file that is not an archive each exit with 1. An
// unknown command is required only to be nonzero.
TEST_F(ArchiveTool, BadUse) {
  std::string err = dir.File("err");
  EXPECT_EQ(RunTool("cat '" + dir.File("none.sdd") + "' a", err).status, 1);
  EXPECT_EQ(RunTool("list '" + dir.File("none.sdd") + "'", err).status, 1);
  EXPECT_EQ(RunTool("pack '" + dir.File("x.sdd") + "' '" + dir.File("nodir") + "'", err).status, 1);
  EXPECT_NE(RunTool("frobnicate", err).status, 0);
  WriteFile(dir.File("junk.sdd"), "not an archive at all");
  EXPECT_EQ(RunTool("cat '" + dir.File("junk.sdd") + "' a", err).status, 1);
}

// Control and C1 bytes in names are printed as \xNN, and tabs and newlines too, so each name stays
// one field on one line. UTF-8 "é" and a plain backslash are kept as they are.
TEST_F(ArchiveTool, ListEscapesControlCharactersInNames) {
  std::string err = dir.File("err");
  const std::string archive = dir.File("names.sdd");
  ASSERT_TRUE(WriteTestArchive(archive, {{"clear\x1b[2J\x07.txt", "a"},
                                         {"two\nrows\t4\t4\t0x30\t20", "b"},
                                         {"caf\xc3\xa9\xc2\x9b.txt", "c"},
                                         {"plain\\name.txt", "d"}}));
  ToolRun list = RunTool("list '" + archive + "'", err);
  EXPECT_EQ(list.status, 0) << ReadFile(err);
  EXPECT_EQ(list.out, "clear\\x1b[2J\\x07.txt\t1\t1\t0x30\t20\n"
                      "two\\x0arows\\x094\\x094\\x090x30\\x0920\t1\t1\t0x30\t20\n"
                      "caf\xc3\xa9\\xc2\\x9b.txt\t1\t1\t0x30\t20\n" // UTF-8 kept, C1 escaped
                      "plain\\name.txt\t1\t1\t0x30\t20\n");
}

// A link to a file is stored under the link's own path with the target's bytes. Directory links
// (one outside the tree, one forming a cycle) and a broken link are not listed.
TEST_F(ArchiveTool, PackStoresLinksByTheirOwnPathAndSkipsDirectoryLinks) {
  namespace fs = std::filesystem;
  std::string err = dir.File("err");
  WriteFile(dir.File("outside/secret.txt"), "outside the tree");
  WriteFile(dir.File("outside/deep/x.txt"), "x");
  std::error_code ec;
  fs::create_symlink(dir.File("outside/secret.txt"), dir.File("in/textures/linked.txt"), ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_directory_symlink(dir.File("outside"), dir.File("in/meshes/away"), ec);
  ASSERT_FALSE(ec);
  fs::create_directory_symlink(dir.File("in"), dir.File("in/meshes/loop"), ec); // a cycle
  ASSERT_FALSE(ec);
  fs::create_symlink(dir.File("in/nowhere"), dir.File("in/broken.txt"), ec);
  ASSERT_FALSE(ec);

  ToolRun pack = RunTool("pack '" + dir.File("l.sdd") + "' '" + dir.File("in") + "'", err);
  ASSERT_EQ(pack.status, 0) << ReadFile(err);
  ToolRun list = RunTool("list '" + dir.File("l.sdd") + "'", err);
  std::istringstream lines(list.out);
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);)
    names.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(names, (std::vector<std::string>{"Z.txt", "meshes\\env.dat", "texture.txt",
                                             "textures\\b\\empty.jpg", "textures\\linked.txt"}));
  EXPECT_EQ(RunTool("cat '" + dir.File("l.sdd") + "' textures/linked.txt", err).out,
            "outside the tree");
}

// With --solid, the archive carries rar::ArcSolid and every member after the first carries
// rar::FileSolid. The unknown option --fast must exit with 2.
TEST_F(ArchiveTool, PackSolidMakesOneStream) {
  std::string err = dir.File("err");
  ASSERT_EQ(
      RunTool("pack '" + dir.File("s.sdd") + "' '" + dir.File("in") + "' --solid", err).status, 0)
      << ReadFile(err);
  rar::FileSource source(dir.File("s.sdd").c_str());
  rar::ArchiveInfo info;
  ASSERT_TRUE(rar::ReadArchiveInfo(source, info));
  EXPECT_NE(info.flags & rar::ArcSolid, 0);
  ASSERT_EQ(info.members.size(), 4u);
  for (size_t i = 1; i < info.members.size(); ++i)
    EXPECT_NE(info.members[i].flags & rar::FileSolid, 0) << i;
  EXPECT_EQ(RunTool("cat '" + dir.File("s.sdd") + "' texture.txt", err).out, text);
  EXPECT_EQ(RunTool("pack '" + dir.File("x.sdd") + "' '" + dir.File("in") + "' --fast", err).status,
            2);
}

} // namespace
