// Format strings the compiler checks.
//
// NANDALG_PRINTF(f, a) marks a printf-like function so every caller's
// arguments are checked against a literal format: f is the format's parameter
// position and a the first argument's (the implicit `this` of a member
// function counts as 1). Empty on compilers without the attribute.
//
// Texts kept in tables (policy records that give each scheme its own lines)
// are no literals at the call, so the attribute cannot see them. Such a text
// is held as a Fmt<A...>: its conversions are checked against A... when the
// table is built (a mismatch in a constexpr table does not compile; tables
// are constexpr for that), and the call passes its arguments through the
// declared types, so the text and what the call hands printf cannot drift
// apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
#define NANDALG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define NANDALG_PRINTF(f, a)
#endif

namespace fmtcheck {

// The printf argument class of a declared type: 'i' int or smaller after
// promotion (int, unsigned), 'l' long, 'L' long long, 's' a C string,
// 'p' any other pointer, 'f' double; 0 for a type printf cannot take.
template <class T>
constexpr char KindOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    return 's';
  } else if constexpr (std::is_pointer_v<U>) {
    return 'p';
  } else if constexpr (std::is_same_v<U, double>) {
    return 'f';
  } else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>) {
    return 'l';  // whatever its width on the target: %l takes it, %d does not
  } else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>) {
    return 'L';
  } else if constexpr (std::is_integral_v<U> && sizeof(U) <= sizeof(int)) {
    return 'i';
  } else {
    return 0;
  }
}

// Walks `text`'s conversions and checks each against kinds[0..n). Returns
// true when every conversion takes the next kind. A text may stop short of
// the last kinds (printf evaluates and ignores arguments a format leaves
// over): one field serves the schemes whose line shows fewer of the values a
// call passes. A null text (a line a scheme does not post) takes none.
constexpr bool Matches(const char* text, const char* kinds, size_t n) {
  if (text == nullptr) return true;
  size_t next = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
    if (*p == '*') {  // width from an int argument
      if (next >= n || kinds[next] != 'i') return false;
      ++next, ++p;
    }
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        if (next >= n || kinds[next] != 'i') return false;
        ++next, ++p;
      }
      while (*p >= '0' && *p <= '9') ++p;
    }
    char want = 'i';
    if (*p == 'h') {
      ++p;
      if (*p == 'h') ++p;
    } else if (*p == 'l') {
      ++p;
      want = 'l';
      if (*p == 'l') ++p, want = 'L';
    } else if (*p == 'z') {
      ++p;
      want = KindOf<size_t>();
    }
    switch (*p) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'c': break;
      case 's':
        if (want != 'i') return false;
        want = 's';
        break;
      case 'p':
        if (want != 'i') return false;
        want = 'p';
        break;
      case 'f':
      case 'e':
      case 'g':
      case 'E':
      case 'G':
        if (want != 'i') return false;
        want = 'f';
        break;
      default: return false;  // an incomplete or unknown conversion
    }
    if (next >= n) return false;
    const char k = kinds[next++];
    if (k != want && !(want == 'p' && k == 's')) return false;
  }
  return true;
}

template <class T>
struct Same {
  using type = T;
};

}  // namespace fmtcheck

// A table's format text taking arguments of the types A... in order.
template <class... A>
class Fmt {
 public:
  constexpr Fmt() = default;
  constexpr Fmt(std::nullptr_t) {}
  // Not explicit: tables are written as lists of literals.
  constexpr Fmt(const char* text) : m_text(text) {
    if (!fmtcheck::Matches(text, kKinds, sizeof...(A))) throw "format text does not take its declared arguments";
  }
  constexpr const char* text() const { return m_text; }
  constexpr explicit operator bool() const { return m_text != nullptr; }

 private:
  static_assert(((fmtcheck::KindOf<A>() != 0) && ...), "a declared argument type printf cannot take");
  static constexpr char kKinds[sizeof...(A) + 1] = {fmtcheck::KindOf<A>()..., 0};
  const char* m_text = nullptr;
};

namespace fmtcheck {
template <class T, size_t>
using Repeat = T;
template <class Seq>
struct IntsOf;
template <size_t... I>
struct IntsOf<std::index_sequence<I...>> {
  using type = Fmt<Repeat<int, I>...>;
};
}  // namespace fmtcheck

// A text whose N conversions all take an int (%d, %x, %c ... without a length).
template <size_t N>
using FmtInts = typename fmtcheck::IntsOf<std::make_index_sequence<N>>::type;

// The arguments of a Fmt call, converted to its declared types (never deduced
// from the call, so a call cannot hand printf another type than the text takes).
template <class T>
using FmtArg = typename fmtcheck::Same<T>::type;
