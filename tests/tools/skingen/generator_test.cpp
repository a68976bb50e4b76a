// The generator as the build runs it: the same files every run, and clear failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "skin_readers.h"

namespace skintest {
namespace {

// A path between single quotes, as the shell takes it whole.
std::string Quoted(const std::filesystem::path& path) {
  const std::string text = path.string();
  return "'" + text + "'";
}

int RunGenerator(const std::string& arguments) {
  const int status = std::system((std::string("'") + ZXSKINGEN_PATH + "' " + arguments).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("skingen_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(Generator, WritesTheSameBytesAsTheBuildEveryRun) {
  const std::filesystem::path out = folder_ / "res" / "English";
  ASSERT_EQ(RunGenerator(Quoted(out)), 0);
  const std::filesystem::path built = ZX_SKIN_FOLDER;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const auto relative = std::filesystem::relative(entry.path(), out);
    EXPECT_EQ(ReadAll(entry.path()), ReadAll(built / relative)) << relative;
  }
  EXPECT_EQ(files, 51u);  // 44 distinct bitmaps and icons, 7 movies
}

TEST_F(Generator, FailsClearlyWhenItCannotWrite) {
  EXPECT_EQ(RunGenerator("2>/dev/null"), 2);  // no folder given
  const std::filesystem::path blocker = folder_ / "file";
  std::ofstream(blocker) << "x";
  const std::filesystem::path log = folder_ / "stderr.txt";
  EXPECT_EQ(RunGenerator(Quoted(blocker / "English").append(" 2>").append(Quoted(log))), 1);
  const Bytes text = ReadAll(log);
  const std::string message(text.begin(), text.end());
  EXPECT_NE(message.find("zxskingen: "), std::string::npos) << message;
}

}  // namespace
}  // namespace skintest
