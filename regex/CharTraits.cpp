// The case-folding exceptions of the wide instance, from the C library's tables.
#include "regex/CharTraits.h"

#include <clocale>
#include <string>

const std::vector<std::uint32_t>& RegexTraits<wchar_t>::highFolds() {
  struct Cache {
    std::string locale;
    std::vector<std::uint32_t> codes;
    bool filled = false;
  };
  thread_local Cache cache;
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  std::string now = name ? name : "";
  if (!cache.filled || cache.locale != now) {
    cache.codes.clear();
    // No locale folds codes beyond the last Unicode character.
    for (std::uint32_t u = 256; u <= 0x10FFFF; ++u)
      if (foldCode(u) != u) cache.codes.push_back(u);
    cache.locale = now;
    cache.filled = true;
  }
  return cache.codes;
}
