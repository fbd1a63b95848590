#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include "relocate/case_fold.h"

// ICU's default case folding is Unicode simple case folding: every code
// point must fold exactly as it does there, so the generated table is
// neither stale nor mis-parsed.
TEST(CaseFold, EveryCodePointAgreesWithICU) {
  int mismatches = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    auto expected = static_cast<uint32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    auto got = static_cast<uint32_t>(simpleFold(static_cast<char32_t>(c)));
    if (got != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hex << "U+" << c << " folds to U+" << got << ", not U+" << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CaseFold, EqualFold) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"/Users/a/Desktop/VorkantaVux.app", "/users/A/DESKTOP/vorkantavux.APP", true},
      {"/home/Χρήστης/Επιφάνεια", "/home/ΧΡΉΣΤΗΣ/ΕΠΙΦΆΝΕΙΑ", true},  // final sigma too
      {"/Папка/Ёлка", "/ПАПКА/ЁЛКА", true},
      {"\u212A", "k", true},         // Kelvin sign
      {"Straße", "STRAẞE", true},    // capital sharp s folds simply
      {"Straße", "STRASSE", false},  // only full folding would map ß to ss
      {"İ", "i", false},             // Turkic mapping is not simple folding
      {"/a", "/a/", false},
      {"/abc", "/ab", false},
      {"", "", true},
      {"/a\xff", "/a\xff", true},
      {"/a\xff", "/a\xfe", false},    // broken bytes are not all alike
      {"/\xc1\x81", "/A", false},     // an overlong A is no A
      {"/\xce", "/\xce\xb1", false},  // a cut sequence is no letter
      {"ά", "α\u0301", false},        // no normalisation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(equalFold(c.b, c.a), c.equal) << c.b << " vs " << c.a;
  }
}
