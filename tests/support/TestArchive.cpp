// Archives made on the fly for tests; see TestArchive.h.
#include "support/TestArchive.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "resources/RarWriter.h"

namespace {

bool Write(const std::string& path, const TestMembers& members, const RarWriteOptions& options) {
  std::vector<RarInputMember> input;
  input.reserve(members.size());
  for (const auto& [name, bytes] : members)
    input.push_back(RarInputMember{name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  return WriteRarArchive(path, input, options);
}

} // namespace

bool WriteTestArchive(const std::string& path, const TestMembers& members, bool compressed) {
  RarWriteOptions options;
  options.storeOnly = !compressed;
  return Write(path, members, options);
}

bool WriteSolidTestArchive(const std::string& path, const TestMembers& members) {
  RarWriteOptions options;
  options.solid = true;
  return Write(path, members, options);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbrel-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (mkdtemp(buffer.data()))
    path = buffer.data();
}

TempDir::~TempDir() {
  if (path.empty())
    return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

namespace {

// The current directory when the first helper changed it: where a helper
// goes back to when the directory it came from is gone.
const std::string& StartDirectory() {
  static const std::string start = [] {
    char cwd[PATH_MAX];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : "/");
  }();
  return start;
}

bool IsCurrentDirectory(const std::string& path) {
  char cwd[PATH_MAX];
  std::error_code ignored;
  return getcwd(cwd, sizeof cwd) && std::filesystem::equivalent(cwd, path, ignored);
}

// Leaves `own` for `back` (or the start directory when `back` is gone), but
// only while `own` is still the current directory: a helper made later that
// entered another one, and outlives this one (as when a std::unique_ptr to
// one is given a new one), keeps its directory.
void GoBack(const std::string& own, const std::string& back) {
  if (!IsCurrentDirectory(own))
    return;
  if (chdir(back.c_str()) != 0 && chdir(StartDirectory().c_str()) != 0) {
    // Nothing sensible to do in a destructor.
  }
}

} // namespace

EnterDirectory::EnterDirectory(const std::string& path) : path(path) {
  StartDirectory();
  char cwd[PATH_MAX];
  if (path.empty() || !getcwd(cwd, sizeof cwd))
    return;
  oldCwd = cwd;
  ok = chdir(path.c_str()) == 0;
}

EnterDirectory::~EnterDirectory() {
  if (ok)
    GoBack(path, oldCwd);
}

TestArchiveDir::TestArchiveDir(std::initializer_list<std::pair<std::string, std::string>> members,
                               Mode mode) {
  Make(TestMembers(members), mode);
}

TestArchiveDir::TestArchiveDir(const TestMembers& members, Mode mode) { Make(members, mode); }

TestArchiveDir::TestArchiveDir(const std::map<std::string, std::string>& members, Mode mode) {
  Make(TestMembers(members.begin(), members.end()), mode);
}

void TestArchiveDir::Make(const TestMembers& members, Mode mode) {
  if (dir.Path().empty())
    return;
  bool written = mode == Solid ? WriteSolidTestArchive(ArchivePath(), members)
                               : WriteTestArchive(ArchivePath(), members, mode == Compressed);
  if (!written)
    return;
  enter = std::make_unique<EnterDirectory>(dir.Path());
  ok = enter->Ok();
}

TestArchiveDir::~TestArchiveDir() {
  // Back to where it was before the directory (and its archive) goes.
  enter.reset();
}
