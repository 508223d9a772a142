// Files for tests: a fresh directory per test, and whole-file reads and writes.
#ifndef KEZ_TESTUTIL_H
#define KEZ_TESTUTIL_H

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

std::string readfile(const std::string& path);
void writefile(const std::string& path, const std::string& bytes);
// Writes bytes over the file's own at a 64-bit offset; false if that failed.
bool writeat(const std::string& path, int64_t off, const std::string& bytes);

// A test whose files live in a directory of its own, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

#endif
