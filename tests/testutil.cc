/*
 * Reads, overwrites and patches files as raw bytes, and gives each test a directory that SetUp
 * creates and TearDown deletes.
 */
#include "testutil.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened yields an empty string, just as an empty file does.
  s << in.rdbuf();
  return s.str();
}

void writefile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

bool writeat(const std::string& path, int64_t off, const std::string& bytes) {
  // With in beside out, existing contents survive and a missing file fails; out alone would
  // truncate.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(off));
  f.write(bytes.data(), std::streamsize(bytes.size()));
  // Flushed first so that good() also reflects errors in writing buffered bytes.
  f.flush();
  return f.good();
}

void TempDirTest::SetUp() {
  std::random_device rd;
  for (int tries = 0; tries < 100 && dir.empty(); tries++) {
    fs::path p = fs::temp_directory_path() / ("kez-test-" + std::to_string(rd()));
    std::error_code ec;
    // False for a name already taken, so dir stays empty and another number is drawn.
    if (fs::create_directory(p, ec)) dir = p.generic_string();
  }
  ASSERT_FALSE(dir.empty()) << "no temporary directory";
}

void TempDirTest::TearDown() {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) ADD_FAILURE() << "could not remove " << dir << ": " << ec.message();
}
