// The settings store file: creation, reading, writing back without losing
// what it does not know, and surviving malformed files.
#include "platform/Registry.h"
#include "support/TestArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <string>

namespace {

// Key paths use backslash separators; FileForKey turns this one into <config>/Corvane/Nimbrel.reg,
// the path File() rebuilds below.
constexpr const char* Key = "Software\\Corvane\\Nimbrel";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode writes "\r\n" bodies to disk unchanged, so the tests can check that a save turns
// them into plain "\n".
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Each test gets a private store: XDG_CONFIG_HOME points at a fresh temporary folder for the test
// and is put back afterwards.
class RegistryTest : public testing::Test {
protected:
  void SetUp() override {
    // The old value is saved before setenv replaces it. hadOld tells "unset" apart from "set to
    // empty", so TearDown can unset the variable rather than leave it empty.
    const char* old = getenv("XDG_CONFIG_HOME");
    hadOld = old != nullptr;
    if (old)
      oldValue = old;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadOld)
      setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string File() const { return dir.Path() + "/Corvane/Nimbrel.reg"; }
  // Creates the Corvane folder with a shell mkdir -p, quoting the path so spaces survive, and then
  // writes the raw body. A failed ASSERT here only returns from Prepare, not from the test.
  void Prepare(const std::string& body) {
    std::string folder = dir.Path() + "/Corvane";
    std::string cmd = "mkdir -p '" + folder + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    WriteText(File(), body);
  }

  TempDir dir;
  bool hadOld = false;
  std::string oldValue;
};

// The ".." parts of the key name do not climb; "Software\..\..\etc\x" lands at <config>/etc/x.reg.
// With a relative XDG_CONFIG_HOME the store falls back to $HOME/.config.
TEST_F(RegistryTest, FileLivesUnderTheConfigDirectory) {
  EXPECT_EQ(RegistryKey::FileForKey(Key), File());
  // No way out of the configuration folder through the key name.
  EXPECT_EQ(RegistryKey::FileForKey("Software\\..\\..\\etc\\x"), dir.Path() + "/etc/x.reg");
  // A relative XDG_CONFIG_HOME is not used.
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  setenv("HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(RegistryKey::FileForKey(Key), dir.Path() + "/.config/Corvane/Nimbrel.reg");
}

// Create writes a missing file with only the REGEDIT4 header and the section line. A value that is
// not there makes QueryDword return false and leave the output alone, so v keeps 7.
TEST_F(RegistryTest, OpeningCreatesTheKeyFile) {
  RegistryKey key;
  ASSERT_TRUE(key.Create(Key));
  uint32_t v = 7;
  EXPECT_FALSE(key.QueryDword("ShowClock", &v));
  EXPECT_EQ(v, 7u);
  key.Close();
  EXPECT_EQ(ReadText(File()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n");
}

// Values are saved in the order they were set. A dword is written as eight lowercase hex digits
// (1280 = 0x500 gives 00000500). In strings each backslash and quote gets a backslash in front of
// it, and reading the value back removes those escapes.
TEST_F(RegistryTest, ValuesRoundTripInExportFormat) {
  {
    RegistryKey key;
    key.Create(Key);
    key.SetDword("Width", 1280);
    key.SetDword("ShowClock", 1);
    key.SetString("Path", "C:\\Games\\\"Nimbrel\"");
  } // the destructor saves
  EXPECT_EQ(ReadText(File()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n"
                              "\"Width\"=dword:00000500\n"
                              "\"ShowClock\"=dword:00000001\n"
                              "\"Path\"=\"C:\\\\Games\\\\\\\"Nimbrel\\\"\"\n");
  RegistryKey key;
  key.Create(Key);
  uint32_t w = 0;
  EXPECT_TRUE(key.QueryDword("Width", &w));
  EXPECT_EQ(w, 1280u);
  char path[64] = {};
  EXPECT_TRUE(key.QueryString("Path", path, sizeof path));
  EXPECT_STREQ(path, "C:\\Games\\\"Nimbrel\"");
  // A string is not a number and the other way round.
  EXPECT_FALSE(key.QueryDword("Path", &w));
  EXPECT_FALSE(key.QueryString("Width", path, sizeof path));
}

// A saved file comes back with its CRLF line ends turned into LF. Other sections, the hex value
// and the comment line are kept as they stand. Width (0x320 = 800) is rewritten in place as
// 00000400. Height is new, so it goes at the end of the section, before its blank line, as
// 00000300 for 768.
TEST_F(RegistryTest, SaveKeepsWhatItDoesNotKnowAndReplacesInPlace) {
  Prepare("REGEDIT4\r\n"
          "\r\n"
          "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
          "\"Width\"=dword:00000001\r\n"
          "\r\n"
          "[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\r\n"
          "\"Gamma\"=dword:00000010\r\n"
          "\"Blob\"=hex:01,02,03\r\n"
          "; a note\r\n"
          "\"Width\"=dword:00000320\r\n"
          "\r\n"
          "[HKEY_CURRENT_USER\\Software\\Later]\r\n"
          "\"Keep\"=\"me\"\r\n");
  {
    RegistryKey key;
    key.Create(Key);
    uint32_t w = 0;
    ASSERT_TRUE(key.QueryDword("Width", &w));
    EXPECT_EQ(w, 800u); // from our section, not the other one
    key.SetDword("Width", 1024);
    key.SetDword("Height", 768);
  }
  EXPECT_EQ(ReadText(File()), "REGEDIT4\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Other]\n"
                              "\"Width\"=dword:00000001\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n"
                              "\"Gamma\"=dword:00000010\n"
                              "\"Blob\"=hex:01,02,03\n"
                              "; a note\n"
                              "\"Width\"=dword:00000400\n"
                              "\"Height\"=dword:00000300\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Later]\n"
                              "\"Keep\"=\"me\"\n");
  // No temporary file is left behind.
  DIR* d = opendir((dir.Path() + "/Corvane").c_str());
  ASSERT_NE(d, nullptr);
  int entries = 0;
  // Only names not starting with a dot are counted, which leaves out "." and "..". A single entry
  // means only Nimbrel.reg is left.
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.')
      ++entries;
  closedir(d);
  EXPECT_EQ(entries, 1);
}

// These lines are rejected: "zz" is not hex, "123456789" has nine digits, "dword:" has none, one
// string has no closing quote and one name is never closed. Trailing spaces are allowed (Speed
// reads 10), but other trailing text is not (Gamma). The file does not start with REGEDIT4, so a
// save puts the header in front and keeps the unknown text.
TEST_F(RegistryTest, MalformedLinesAreIgnored) {
  std::string body = "this is not a registry file\n"
                     "[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n"
                     "\"Width\"=dword:zz\n"
                     "\"Height\"=dword:123456789\n"
                     "\"Depth\"=dword:\n"
                     "\"Path\"=\"unterminated\n"
                     "\"Volume\"=dword:00000040\n"
                     "\"Unclosed=dword:00000001\n"
                     "=\n"
                     "\"";
  // The explicit length of 12 keeps the embedded NUL and the two high bytes. Building the string
  // from a plain char pointer would stop at the NUL.
  body += std::string("\0\xff\xfe garbage\n", 12);
  body += "\"Speed\"=dword:0000000a   \n"
          "\"Gamma\"=dword:00000001 trailing\n";
  Prepare(body);
  RegistryKey key;
  ASSERT_TRUE(key.Create(Key));
  uint32_t v = 0;
  EXPECT_FALSE(key.QueryDword("Width", &v));
  EXPECT_FALSE(key.QueryDword("Height", &v));
  EXPECT_FALSE(key.QueryDword("Depth", &v));
  EXPECT_FALSE(key.QueryDword("Gamma", &v));
  char path[16] = {};
  EXPECT_FALSE(key.QueryString("Path", path, sizeof path));
  ASSERT_TRUE(key.QueryDword("Volume", &v));
  EXPECT_EQ(v, 64u);
  ASSERT_TRUE(key.QueryDword("Speed", &v));
  EXPECT_EQ(v, 10u);
  // Writing over a malformed value gives a readable one.
  key.SetDword("Width", 640);
  key.Close();
  RegistryKey again;
  again.Create(Key);
  ASSERT_TRUE(again.QueryDword("Width", &v));
  EXPECT_EQ(v, 640u);
  std::string text = ReadText(File());
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u); // the header is put in front
  EXPECT_NE(text.find("this is not a registry file"), std::string::npos);
}

// 300 characters plus the terminator need 301 bytes, and the buffer has 255. The query fails and
// writes nothing: buffer[0] stays '\0' and buffer[1] stays 'q'. The 400-byte buffer is large
// enough.
TEST_F(RegistryTest, StringTooLongForTheBufferIsNotTaken) {
  {
    RegistryKey key;
    key.Create(Key);
    key.SetString("Path", std::string(300, 'x').c_str());
  }
  RegistryKey key;
  key.Create(Key);
  char buffer[255];
  memset(buffer, 'q', sizeof buffer);
  buffer[0] = '\0';
  EXPECT_FALSE(key.QueryString("Path", buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'q');
  char big[400];
  EXPECT_TRUE(key.QueryString("Path", big, sizeof big));
  EXPECT_EQ(strlen(big), 300u);
}

// Value names compare without case, so "SPEED" finds both lines, and the later line wins with 2.
// Setting the value leaves a single line. The header with no blank line after it is kept as
// written.
TEST_F(RegistryTest, DuplicateValuesReadTheLastAndCollapseOnWrite) {
  Prepare("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n"
          "\"Speed\"=dword:00000001\n\"speed\"=dword:00000002\n");
  {
    RegistryKey key;
    key.Create(Key);
    uint32_t v = 0;
    ASSERT_TRUE(key.QueryDword("SPEED", &v));
    EXPECT_EQ(v, 2u);
    key.SetDword("Speed", 3);
  }
  EXPECT_EQ(
      ReadText(File()),
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n\"Speed\"=dword:00000003\n");
}

// Saving writes what a symbolic link names and leaves the link in place, keeps
// the file's permission bits, and clears away the temporary files of saves
// that crashed.
TEST_F(RegistryTest, SaveKeepsLinksAndModeAndClearsStaleTemporaries) {
  Prepare("");
  const std::string real = dir.Path() + "/elsewhere/Real.reg";
  ASSERT_EQ(system(("mkdir -p '" + dir.Path() + "/elsewhere'").c_str()), 0);
  WriteText(real, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Nimbrel]\n");
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  ASSERT_EQ(unlink(File().c_str()), 0);
  // The link target is relative, so it resolves from the Corvane folder to elsewhere/Real.reg.
  ASSERT_EQ(symlink("../elsewhere/Real.reg", File().c_str()), 0);

  // A crashed save of a process that is gone, and one of a live process.
  pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = real + ".tmp." + std::to_string(gone);
  const std::string live = real + ".tmp." + std::to_string(getppid());
  const std::string other = real + ".tmp.notapid";
  for (const std::string& f : {stale, live, other})
    WriteText(f, "half a file");

  {
    RegistryKey key;
    ASSERT_TRUE(key.Create(Key));
    key.SetDword("Speed", 9);
    EXPECT_TRUE(key.Close());
    EXPECT_EQ(key.SaveError(), 0);
  }
  // lstat checks that the link itself is still a link. The later stat follows it to check that the
  // target's 0600 mode was kept.
  struct stat st {};
  ASSERT_EQ(lstat(File().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(ReadText(real).find("\"Speed\"=dword:00000009"), std::string::npos);
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(access(stale.c_str(), F_OK), 0) << "a dead process's temporary goes";
  EXPECT_EQ(access(live.c_str(), F_OK), 0) << "a live process's temporary stays";
  EXPECT_EQ(access(other.c_str(), F_OK), 0) << "not ours";
}

// When a folder stands where the file should be, Close returns false and SaveError keeps errno,
// EISDIR here. A link that points at itself gives ELOOP. In both cases no ".tmp." file may be left
// in the folder.
TEST_F(RegistryTest, FailedSaveTellsWhyAndLeavesNoTemporary) {
  Prepare("");
  ASSERT_EQ(unlink(File().c_str()), 0);
  ASSERT_EQ(mkdir(File().c_str(), 0755), 0);
  RegistryKey key;
  key.Create(Key);
  key.SetDword("Speed", 9);
  EXPECT_FALSE(key.Close());
  EXPECT_EQ(key.SaveError(), EISDIR);

  // A link loop is no file to write.
  ASSERT_EQ(rmdir(File().c_str()), 0);
  ASSERT_EQ(symlink("Nimbrel.reg", File().c_str()), 0);
  RegistryKey looped;
  looped.Create(Key);
  looped.SetDword("Speed", 9);
  EXPECT_FALSE(looped.Close());
  EXPECT_EQ(looped.SaveError(), ELOOP);

  DIR* d = opendir((dir.Path() + "/Corvane").c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d))
    EXPECT_EQ(strstr(e->d_name, ".tmp."), nullptr) << e->d_name;
  closedir(d);
}

} // namespace
