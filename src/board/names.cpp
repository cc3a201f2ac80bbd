#include "board/names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace {

bool Allowed(UChar32 c) {
  if (c == ' ' || c == '-' || c == '_' || c == '.') return true;
  // Hangul fillers are letters by category yet show nothing.
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
  const auto mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_L_MASK | U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ND_MASK)) != 0;
}

}  // namespace

bool NameIsAcceptable(const std::string& name, std::string& error) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  std::string back;
  text.toUTF8String(back);
  if (back != name || name.find('\0') != std::string::npos) {
    error = "the name is not valid UTF-8";
    return false;
  }
  const int count = text.countChar32();
  if (count < 1 || count > kNameMaxCharacters) {
    error = "a name is 1 to " + std::to_string(kNameMaxCharacters) + " characters";
    return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || !nfc->isNormalized(text, status) || U_FAILURE(status)) {
    error = "the name is not in Unicode normalization form C";
    return false;
  }
  UChar32 previous = 0;
  for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
    const UChar32 c = text.char32At(at);
    if (!Allowed(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      error = std::string("the name holds ") + code +
              ", which names may not (letters, digits, space, '-', '_' and '.' only)";
      return false;
    }
    const bool mark = (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
    if ((at == 0 && (c == ' ' || mark)) || (c == ' ' && previous == ' ')) {
      error = "a name may not start with a space or a mark, nor hold two spaces in a row";
      return false;
    }
    previous = c;
  }
  if (previous == ' ') {
    error = "a name may not end with a space";
    return false;
  }
  return true;
}

std::string NameSkeleton(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  USpoofChecker* checker = uspoof_open(&status);
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(name);
  folded.foldCase();
  std::string foldedText;
  folded.toUTF8String(foldedText);
  // A skeleton may be longer than its name, never by more than a few times.
  char skeleton[1024];
  const int32_t length = uspoof_getSkeletonUTF8(checker, 0, foldedText.c_str(), -1, skeleton,
                                                static_cast<int32_t>(sizeof skeleton), &status);
  uspoof_close(checker);
  if (U_FAILURE(status)) return foldedText;
  return std::string(skeleton, static_cast<std::size_t>(length));
}
