#include "board/names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace {

// Pairs a reader takes for one letter at a name's size that the UTS #39
// skeletons keep apart, as (what the skeleton holds, what it is taken as):
// the skeleton of the Greek and Latin epsilons (and the Cyrillic ukrainian
// ie) is the barred c, which beside an "e" reads as one.
constexpr struct {
  UChar32 skeleton;
  UChar32 takenAs;
} kAlsoAlike[] = {{0xA793, 'e'}};

// The skeleton of `text` with the pairs above made one; empty when ICU fails.
std::string Skeleton(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  USpoofChecker* checker = uspoof_open(&status);
  icu::UnicodeString skeleton;
  if (U_SUCCESS(status)) uspoof_getSkeletonUnicodeString(checker, 0, text, skeleton, &status);
  uspoof_close(checker);
  if (U_FAILURE(status)) return {};
  for (const auto& pair : kAlsoAlike) skeleton.findAndReplace(icu::UnicodeString(pair.skeleton), icu::UnicodeString(pair.takenAs));
  std::string out;
  skeleton.toUTF8String(out);
  return out;
}

icu::UnicodeString FoldedNfc(const std::string& name) {
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(name);
  folded.foldCase();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString normal = nfc->normalize(folded, status);
    if (U_SUCCESS(status)) return normal;
  }
  return folded;
}

// True when the name reads as the label the board shows for a key without
// a name: "player " and eight hex digits, in any case or look-alike letters.
bool LooksLikeLabel(const std::string& name) {
  static const std::string prefix = Skeleton(FoldedNfc("player "));
  static const icu::UnicodeString digits = icu::UnicodeString::fromUTF8(Skeleton(FoldedNfc("0123456789abcdef")));
  const icu::UnicodeString skeleton = icu::UnicodeString::fromUTF8(Skeleton(FoldedNfc(name)));
  const icu::UnicodeString start = icu::UnicodeString::fromUTF8(prefix);
  if (!skeleton.startsWith(start)) return false;
  const icu::UnicodeString rest = skeleton.tempSubString(start.length());
  if (rest.countChar32() != 8) return false;
  for (int32_t at = 0; at < rest.length(); at = rest.moveIndex32(at, 1)) {
    if (digits.indexOf(rest.char32At(at)) < 0) return false;
  }
  return true;
}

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
  if (LooksLikeLabel(name)) {
    error = "'player' and eight hex digits is how the board shows a key without a name";
    return false;
  }
  return true;
}

std::vector<std::string> NameSkeletons(const std::string& name) {
  std::vector<std::string> skeletons = {Skeleton(FoldedNfc(name))};
  const std::string typed = Skeleton(icu::UnicodeString::fromUTF8(name));
  if (typed != skeletons.front()) skeletons.push_back(typed);
  return skeletons;
}
