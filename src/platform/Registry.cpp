/*
 * Keeps a registry key as a .reg text file under the user's configuration folder. Create maps the
 * key path to a file and parses it into Line records, or writes a new empty key at once. Queries
 * search those lines, the setters rewrite them in memory and mark the key dirty, and Close writes
 * the whole text back. Lines outside the key's section, and values of types not read, keep their
 * text so a save writes them out unchanged. Saving follows symbolic links to the real file, then
 * writes a per-process temporary file, syncs it and renames it over the target.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The section header is this root, a backslash and the subkey.
constexpr const char* RootName = "HKEY_CURRENT_USER";

// XDG_CONFIG_HOME counts only when it is absolute. Otherwise the folder is HOME, then the password
// entry's folder, then /tmp, each followed by "/.config".
std::string ConfigDir() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/')
    return xdg;
  const char* home = getenv("HOME");
  if (!home || !*home) {
    struct passwd* pw = getpwuid(getuid());
    home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config";
}

// Creates each prefix ending before a slash and then the whole path, so "/a/b" gives "/a" then
// "/a/b". Folders that already exist are accepted.
bool MakeDirs(const std::string& dir) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty())
      continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

// Reads a quoted text starting at s[i] == '"' with \\ and \" escapes. On
// success i is past the closing quote.
bool ReadQuoted(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"')
    return false;
  out.clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      if (i + 1 >= s.size())
        return false;
      out += s[++i];
    } else if (c == '"') {
      ++i;
      return true;
    } else {
      out += c;
    }
  }
  return false;
}

// The inverse of ReadQuoted: escapes backslash and quote, then wraps the text in quotes.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"')
      out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

bool OnlySpaceFrom(const std::string& s, size_t i) {
  for (; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '\t')
      return false;
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t'))
    ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
    --e;
  return s.substr(b, e - b);
}

// Temporary files of a save are "<file>.tmp.<pid>".
constexpr const char* TempInfix = ".tmp.";

// "x" gives ".", "/x" gives "/", and "a/b" gives "a".
std::string FolderOf(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Follows symbolic links from file to what they finally name (which need not
// exist yet). False, with errno set, for a link loop or an unreadable link.
bool ResolveLinks(const std::string& file, std::string& target) {
  target = file;
  // At most 40 links are followed. A relative link is taken from the folder of the link itself.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return true;
    char link[4096];
    // readlink does not terminate the text, so one byte is kept back for the terminator.
    ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0)
      return false;
    link[n] = '\0';
    target = link[0] == '/' ? std::string(link) : FolderOf(target) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// Removes "<file>.tmp.<pid>" files whose process is gone: what a save that
// crashed between writing and renaming leaves behind.
void RemoveStaleTemporaries(const std::string& file) {
  std::string folder = FolderOf(file);
  size_t slash = file.rfind('/');
  std::string prefix = (slash == std::string::npos ? file : file.substr(slash + 1)) + TempInfix;
  DIR* d = opendir(folder.c_str());
  if (!d)
    return;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (strncmp(name, prefix.c_str(), prefix.size()) != 0)
      continue;
    const char* digits = name + prefix.size();
    // Only all-digit suffixes of up to 9 characters are read, so atol's result fits a pid.
    if (!*digits || strspn(digits, "0123456789") != strlen(digits) || strlen(digits) > 9)
      continue;
    pid_t pid = static_cast<pid_t>(atol(digits));
    // The own pid counts as gone because this process is not in the middle of writing that file.
    // EPERM from kill means the process exists, so its file is kept.
    bool gone = pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH);
    if (gone)
      unlink((folder + "/" + name).c_str());
  }
  closedir(d);
}

// Makes a rename in the file's folder durable (best effort).
void SyncFolderOf(const std::string& file) {
  int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return;
  fsync(fd);
  ::close(fd);
}

} // namespace

RegistryKey::~RegistryKey() { Close(); }

// Drops a leading "Software\" in any case, turns backslashes into slashes and removes empty, "."
// and ".." parts. For example, "Software\Foo\..\Bar" becomes ConfigDir/Foo/Bar.reg, and an empty
// key becomes default.reg.
std::string RegistryKey::FileForKey(const char* subKey) {
  std::string key = subKey ? subKey : "";
  const char* prefix = "Software\\";
  if (strncasecmp(key.c_str(), prefix, strlen(prefix)) == 0)
    key = key.substr(strlen(prefix));
  std::string rel;
  for (char c : key) {
    if (c == '\\')
      c = '/';
    // Skips a leading slash and doubled slashes.
    if (c == '/' && (rel.empty() || rel.back() == '/'))
      continue;
    rel += c;
  }
  // No way out of the configuration folder.
  std::string safe;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos)
      end = rel.size();
    std::string part = rel.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      if (!safe.empty())
        safe += '/';
      safe += part;
    }
    start = end + 1;
  }
  if (safe.empty())
    safe = "default";
  return ConfigDir() + "/" + safe + ".reg";
}

bool RegistryKey::Create(const char* subKey) {
  Close();
  path = FileForKey(subKey);
  // The section keeps the subkey as given, with backslashes and any Software prefix, unlike the
  // file path.
  section = std::string(RootName) + "\\" + (subKey ? subKey : "");
  lines.clear();
  open = true;
  dirty = false;

  FILE* f = fopen(path.c_str(), "rb");
  if (f) {
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      text.append(buf, n);
    fclose(f);
    Parse(text);
    return true;
  }
  // The key does not exist yet: create it (an empty key).
  lines.push_back(Line{"REGEDIT4"});
  lines.push_back(Line{""});
  Line header;
  header.text = "[" + section + "]";
  lines.push_back(header);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos)
    MakeDirs(path.substr(0, slash));
  dirty = true;
  bool saved = Close();
  open = true;
  return saved;
}

void RegistryKey::Parse(const std::string& text) {
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    Line line;
    line.text = text.substr(start, end - start);
    // Lines ending in CRLF are read like LF lines.
    if (!line.text.empty() && line.text.back() == '\r')
      line.text.pop_back();
    start = end + 1;

    std::string t = Trim(line.text);
    if (!t.empty() && t.front() == '[' && t.back() == ']') {
      std::string name = t.substr(1, t.size() - 2);
      // Sections match case-insensitively. Every line up to the next header of any name belongs to
      // the section or not accordingly.
      inSection = strcasecmp(name.c_str(), section.c_str()) == 0;
      lines.push_back(line);
      continue;
    }
    line.inSection = inSection;
    if (inSection && !t.empty() && t.front() == '"') {
      size_t i = 0;
      std::string name;
      if (ReadQuoted(t, i, name) && i < t.size() && t[i] == '=') {
        ++i;
        std::string rest = t.substr(i);
        if (strncasecmp(rest.c_str(), "dword:", 6) == 0) {
          std::string hex = Trim(rest.substr(6));
          // A dword needs 1 to 8 hex digits, so "dword:0000001f" gives 31. A bad one keeps its
          // name but neither flag, so queries skip it while SetLine still replaces it.
          bool ok = !hex.empty() && hex.size() <= 8;
          uint32_t v = 0;
          for (char c : hex) {
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) {
              ok = false;
              break;
            }
            v = v * 16 + static_cast<uint32_t>(d);
          }
          line.name = name;
          if (ok) {
            line.isDword = true;
            line.dword = v;
          }
        } else if (!rest.empty() && rest.front() == '"') {
          size_t j = 0;
          std::string value;
          line.name = name;
          // A string value must close its quotes with only blanks after them.
          if (ReadQuoted(rest, j, value) && OnlySpaceFrom(rest, j)) {
            line.isString = true;
            line.string = value;
          }
        } else {
          line.name = name; // another type: kept, not read
        }
      }
    }
    lines.push_back(line);
  }
}

// Searches from the end, so among duplicate names the last readable one wins.
const RegistryKey::Line* RegistryKey::FindValue(const char* name) const {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->inSection && !it->name.empty() && strcasecmp(it->name.c_str(), name) == 0 &&
        (it->isDword || it->isString))
      return &*it;
  return nullptr;
}

bool RegistryKey::QueryDword(const char* name, uint32_t* value) const {
  if (!open || !name)
    return false;
  const Line* l = FindValue(name);
  if (!l || !l->isDword)
    return false;
  if (value)
    *value = l->dword;
  return true;
}

bool RegistryKey::QueryString(const char* name, char* buffer, size_t size) const {
  if (!open || !name)
    return false;
  const Line* l = FindValue(name);
  if (!l || !l->isString)
    return false;
  // The buffer needs room for the terminator ("abc" needs size 4). A value holding a NUL byte is
  // refused.
  if (!buffer || l->string.size() + 1 > size || l->string.find('\0') != std::string::npos)
    return false;
  memcpy(buffer, l->string.c_str(), l->string.size() + 1);
  return true;
}

void RegistryKey::SetLine(const char* name, const std::string& text, bool isDword, uint32_t dword,
                          const std::string& string) {
  Line line;
  line.text = text;
  line.inSection = true;
  line.name = name;
  line.isDword = isDword;
  line.dword = dword;
  line.isString = !isDword;
  line.string = string;
  dirty = true;

  // Replace the first line naming this value; drop later ones.
  bool placed = false;
  // The first line with the name, readable or not, is replaced in place, and every later one is
  // erased, so only one remains.
  for (size_t i = 0; i < lines.size();) {
    Line& l = lines[i];
    if (l.inSection && !l.name.empty() && strcasecmp(l.name.c_str(), name) == 0) {
      if (!placed) {
        l = line;
        placed = true;
        ++i;
      } else {
        lines.erase(lines.begin() + static_cast<long>(i));
      }
      continue;
    }
    ++i;
  }
  if (placed)
    return;
  // After the last value of our section, or right after its header.
  long insertAt = -1;
  // Ends up just after the last non-blank line of the section, or just after its header when the
  // section is empty.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = Trim(lines[i].text);
    bool header = !t.empty() && t.front() == '[' && t.back() == ']';
    if (header && strcasecmp(t.substr(1, t.size() - 2).c_str(), section.c_str()) == 0)
      insertAt = static_cast<long>(i) + 1;
    else if (lines[i].inSection && !t.empty())
      insertAt = static_cast<long>(i) + 1;
  }
  // Without a header, a blank separator line and a new header are appended, and the value goes
  // last.
  if (insertAt < 0) {
    if (!lines.empty() && !Trim(lines.back().text).empty())
      lines.push_back(Line{""});
    lines.push_back(Line{"[" + section + "]"});
    insertAt = static_cast<long>(lines.size());
  }
  lines.insert(lines.begin() + insertAt, line);
}

void RegistryKey::SetDword(const char* name, uint32_t value) {
  if (!open || !name)
    return;
  char buf[32];
  // Always eight lowercase hex digits.
  snprintf(buf, sizeof buf, "=dword:%08x", value);
  SetLine(name, Quote(name) + buf, true, value, "");
}

void RegistryKey::SetString(const char* name, const char* value) {
  if (!open || !name)
    return;
  std::string v = value ? value : "";
  SetLine(name, Quote(name) + "=" + Quote(v), false, 0, v);
}

// open is cleared even if the save fails. saveError then holds the errno, and a key with no
// changes writes nothing.
bool RegistryKey::Close() {
  if (!open)
    return true;
  open = false;
  if (!dirty)
    return true;
  dirty = false;
  saveError = 0;

  std::string text;
  std::string first = lines.empty() ? "" : Trim(lines.front().text);
  // A text that does not start with a known header line gets REGEDIT4 in front.
  if (first != "REGEDIT4" && first != "Windows Registry Editor Version 5.00")
    text += "REGEDIT4\n";
  for (const Line& l : lines)
    text += l.text + "\n";

  size_t slash = path.rfind('/');
  if (slash != std::string::npos)
    MakeDirs(path.substr(0, slash));
  std::string target;
  if (!ResolveLinks(path, target)) {
    saveError = errno;
    return false;
  }
  RemoveStaleTemporaries(target);

  // The file keeps its permission bits; a new one gets 0644 less the umask.
  struct stat st {};
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    saveError = EISDIR;
    return false;
  }
  std::string temp = target + TempInfix + std::to_string(getpid());
  // O_NOFOLLOW refuses a link at the temporary name. O_TRUNC reuses a leftover file of this same
  // pid.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    saveError = errno;
    return false;
  }
  // The replacement takes the old file's permission bits, because rename would otherwise leave it
  // with 0644 less the umask.
  bool ok = !exists || fchmod(fd, st.st_mode & 07777) == 0;
  const char* p = text.data();
  size_t left = text.size();
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // An interrupted write is retried, and partial writes advance through the text.
      if (errno == EINTR)
        continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0)
    ok = false;
  // errno is taken before close can change it.
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // rename replaces the target in one step, so a reader sees either the old text or the new one.
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    // EIO stands in when no errno was recorded.
    saveError = error ? error : EIO;
    return false;
  }
  SyncFolderOf(target);
  return true;
}
