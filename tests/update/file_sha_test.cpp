/*
 * Checks that fileSHA gives lowercase hex digests for an empty file, a short file and a file
 * spanning several reads, and checks its error texts for a missing path and a directory.
 */
#include "update/file_sha.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

TEST(FileSHA, Digests) {
  TempDir tmp;
  struct Case {
    std::string content;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one read, so the pieces must be chained right.
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // The same name is rewritten each round, so each digest covers only the current content.
    putFile(tmp / "f", c.content);
    auto digest = fileSHA(tmp / "f");
    ASSERT_TRUE(digest) << digest.error().message;
    EXPECT_EQ(*digest, c.digest) << c.content.size() << " bytes";
  }
}

TEST(FileSHA, Failures) {
  TempDir tmp;
  auto missing = fileSHA(tmp / "missing.zip");
  ASSERT_FALSE(missing);
  // The message is "open <path>: " followed by the system's error text.
  EXPECT_EQ(missing.error().message, "open " + tmp / "missing.zip" + ": No such file or directory");
  auto directory = fileSHA(tmp.path());
  ASSERT_FALSE(directory);
  EXPECT_NE(directory.error().message.find("Is a directory"), std::string::npos)
      << directory.error().message;
}
