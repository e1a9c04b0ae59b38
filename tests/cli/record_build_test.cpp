// What moravel-record is built from: the engine and the job without widgets. It links no
// widget or multimedia library, so it runs where only the recorder's own libraries are.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/recorder_helpers.h"
#include "tests/support/test_paths.h"

namespace moravel::clitest {
namespace {

TEST(RecorderLinks, NoWidgetOrMultimediaLibrary) {
  const ProcessResult ldd = testing::runProcess({"ldd", kRecorder});
  ASSERT_EQ(ldd.exitCode, 0) << ldd.err;
  ASSERT_NE(ldd.out.find("libQt6Core"), std::string::npos) << ldd.out;  // the listing is real
  for (const char* library : {"libQt6Widgets", "libQt6Multimedia", "libQt6OpenGLWidgets", "libQt6SvgWidgets"}) {
    EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " in\n" << ldd.out;
  }
}

// An option not given takes the value of a new job in the window: the same pictures give the
// same file as when every setting is stated.
TEST(RecorderDefaults, AreTheNewJobOfTheWindow) {
  const std::string dir = testing::scratchDir("cli_defaults");
  const std::string picture = solidPicture(dir + "/p.bmp", "orange", 64, 48);
  const ProcessResult bare = record({"-o", dir + "/bare.avi", picture});
  ASSERT_EQ(bare.exitCode, 0) << bare.err;
  const ProcessResult stated = record({"-o", dir + "/stated.avi", "-W", "800", "-H", "600", "-t", "$3E8", "-d", "32",
                                       "-q", "9000", "-c", "", picture});
  ASSERT_EQ(stated.exitCode, 0) << stated.err;
  const std::string bytes = slurp(dir + "/bare.avi");
  EXPECT_FALSE(bytes.empty());
  EXPECT_TRUE(bytes == slurp(dir + "/stated.avi"));
  const ProcessResult help = record({"--help"});
  EXPECT_NE(help.out.find("(default 32)"), std::string::npos);
  EXPECT_NE(help.out.find("(default 9000)"), std::string::npos);
}

}  // namespace
}  // namespace moravel::clitest
