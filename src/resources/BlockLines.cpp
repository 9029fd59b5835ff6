#include "resources/BlockLines.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// The text after the keyword, past white space (sscanf's literal part: the
// space after the keyword in a pattern matches any amount of white space, or
// none); null when the line is shorter than the keyword.
const char* AfterKeyword(const char* line, const char* keyword) {
  size_t k = strlen(keyword);
  if (strnlen(line, k) < k)
    return nullptr;
  const char* p = line + k;
  while (*p && IsSpace(*p))
    ++p;
  return p;
}

} // namespace

bool LineBegins(const char* line, const char* keyword) {
  return strncmp(keyword, line, strlen(keyword)) == 0;
}

bool ReadWordAfter(const char* line, const char* keyword, char* field, size_t size) {
  const char* p = AfterKeyword(line, keyword);
  if (!p || !*p || size == 0)
    return false;
  size_t n = 0;
  while (p[n] && !IsSpace(p[n]))
    ++n;
  if (n > size - 1)
    n = size - 1;
  memcpy(field, p, n);
  field[n] = '\0';
  return true;
}

bool ReadIntAfter(const char* line, const char* keyword, int32_t& value) {
  const char* p = AfterKeyword(line, keyword);
  if (!p)
    return false;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  if (!isdigit(static_cast<unsigned char>(*p)))
    return false;
  // Accumulate as a magnitude that stops just past the range.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t magnitude = 0;
  for (; isdigit(static_cast<unsigned char>(*p)); ++p)
    if (magnitude <= limit)
      magnitude = magnitude * 10 + (*p - '0');
  if (magnitude > limit)
    magnitude = limit;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

void ReadBlockName(const char* line, char* name, size_t size) {
  if (strlen(line) > 5)
    ReadWordAfter(line, "begin", name, size);
}

bool BlockLines::FindBegin() {
  for (;;) {
    bool more = file.ReadLine(begin);
    if (LineBegins(begin, "begin"))
      return true;
    if (!more) {
      done = true;
      return false;
    }
  }
}

bool BlockLines::Next(char* line) {
  if (done)
    return false;
  NextRaw(line);
  return true;
}

void BlockLines::NextRaw(char* line) {
  bool more = file.ReadLine(line);
  done = !more || LineBegins(line, "end");
}
