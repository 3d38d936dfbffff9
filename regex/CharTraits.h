// What differs between the narrow and the wide instance at the level of single characters.
#pragma once

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <class CharT>
struct RegexTraits;

template <>
struct RegexTraits<char> {
  static constexpr bool wide = false;
  static constexpr int hexDigits = 2;
  static std::uint32_t code(char c) { return static_cast<unsigned char>(c); }
  // tolower in the default locale, which the program never changes: only A-Z fold.
  static char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  static std::uint32_t foldCode(std::uint32_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; }
  static const std::vector<std::uint32_t>& highFolds() {
    static const std::vector<std::uint32_t> none;
    return none;
  }
  static int findLast(const char* in, int lo, int hi, char c) {
    // Greatest p in [lo, hi] with in[p] == c, or -1.
    if (hi < lo) return -1;
    const void* p = memrchr(in + lo, c, static_cast<std::size_t>(hi - lo + 1));
    return p ? static_cast<int>(static_cast<const char*>(p) - in) : -1;
  }
  static int findFirst(const char* in, int lo, int len, char c) {
    if (lo >= len) return -1;
    const void* p = std::memchr(in + lo, c, static_cast<std::size_t>(len - lo));
    return p ? static_cast<int>(static_cast<const char*>(p) - in) : -1;
  }
};

template <>
struct RegexTraits<wchar_t> {
  static constexpr bool wide = true;
  static constexpr int hexDigits = 4;
  static std::uint32_t code(wchar_t c) { return static_cast<std::uint32_t>(c); }
  static wchar_t fold(wchar_t c) {
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  }
  static std::uint32_t foldCode(std::uint32_t u) {
    return static_cast<std::uint32_t>(std::towlower(static_cast<wint_t>(u)));
  }
  // The codes above 255 that foldCode changes in the current locale, ascending (none in the
  // default locale). Found once per locale, so folding a class costs its exceptions only.
  static const std::vector<std::uint32_t>& highFolds();
  static int findLast(const wchar_t* in, int lo, int hi, wchar_t c) {
    int p = hi;
#if defined(__SSE2__)
    // Eight characters per round, compared as two vectors of four, as memrchr does for bytes.
    static_assert(sizeof(wchar_t) == 4);
    const __m128i want = _mm_set1_epi32(static_cast<int>(c));
    for (; p - 7 >= lo; p -= 8) {
      const wchar_t* b = in + p - 7;
      __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), want);
      __m128i high =
          _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4)), want);
      int hit =
          _mm_movemask_ps(_mm_castsi128_ps(low)) | (_mm_movemask_ps(_mm_castsi128_ps(high)) << 4);
      if (hit) return p - 7 + (31 - __builtin_clz(static_cast<unsigned>(hit)));
    }
#endif
    for (; p >= lo; --p)
      if (in[p] == c) return p;
    return -1;
  }
  static int findFirst(const wchar_t* in, int lo, int len, wchar_t c) {
    if (lo >= len) return -1;
    const wchar_t* p = std::wmemchr(in + lo, c, static_cast<std::size_t>(len - lo));
    return p ? static_cast<int>(p - in) : -1;
  }
};

// Case-insensitive comparison of n characters, folding as the instance does.
template <class CharT>
bool foldedEqual(const CharT* a, const CharT* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i] && RegexTraits<CharT>::fold(a[i]) != RegexTraits<CharT>::fold(b[i]))
      return false;
  return true;
}
