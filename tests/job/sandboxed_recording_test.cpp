// Metafiles, HEIF and AVIF pictures in a recording are decoded in the sandboxed child, from
// the picture workers: a decoder that tries a forbidden action fails the recording with an
// error naming its picture, and nothing of the action happens; a slow converter leaves the run handing its
// observer the waits (a window stays served) while the other pictures are drawn meanwhile.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/composer/avi_composer.h"
#include "engine/picture/isolated_call.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

using testing::media;

class CountingObserver : public RecordingObserver {
 public:
  void pictureAdded(int done, int) override { added.push_back(done); }
  void waiting() override { ++waits; }
  std::vector<int> added;
  int waits = 0;
};

RecordingPlan planOf(std::vector<std::string> pictures, int threads, const std::string& target) {
  RecordingPlan plan;
  plan.job.pictures = std::move(pictures);
  plan.job.width = 160;
  plan.job.height = 120;
  plan.job.frameTimeMs = 200;
  plan.job.threads = threads;
  plan.job.target = target;
  plan.pixelFormat = *pixelFormatWithBits(24);
  return plan;
}

// The run's error ("" when it succeeded).
std::string record(const RecordingPlan& plan, CountingObserver& observer) {
  TAviComposer writer;
  std::vector<std::string> notes;
  configureWriter(writer, plan, notes);
  try {
    runRecording(writer, plan.job, observer);
  } catch (const RecordingError& e) {
    return e.what();
  }
  return {};
}

TEST(SandboxedRecording, AForbiddenActionFailsTheRecordingNamingThePicture) {
  testing::ensureGuiApplication();
  const std::string dir = testing::scratchDir("sandboxed_forbidden");
  const std::string canary = dir + "/canary", made = dir + "/made";
  std::ofstream(canary) << "secret";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, canary.c_str(), IN_OPEN | IN_ACCESS), 0);
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  // A picture of each decoder program's.
  const std::string sandboxedPictures[] = {media("libwmf/fjftest.wmf"), media("libheif/examples/example.heic")};
  const struct {
    const char* work;
    std::string input;
  } cases[] = {
      {"check-open", canary},       {"check-create", made}, {"check-connect", std::to_string(ntohs(address.sin_port))},
      {"check-exec", "/bin/true"}, {"check-fork", ""},
  };
  for (const std::string& sandboxed : sandboxedPictures) {
    for (const int threads : {1, 2}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(sandboxed + ": " + c.work + ", " + std::to_string(threads) + " threads");
        setIsolatedForTesting({0, c.work, c.input});
        CountingObserver observer;
        const std::string error = record(
            planOf({media("pillow/bmp-bmpsuite/g/pal8.bmp"), sandboxed, media("pillow/bmp-bmpsuite/g/rgb32.bmp")},
                   threads, dir + "/clip.avi"),
            observer);
        setIsolatedForTesting({});
        EXPECT_NE(error.find("Picture 2 of 3"), std::string::npos) << error;
        EXPECT_NE(error.find(sandboxed), std::string::npos) << error;
        EXPECT_NE(error.find("must not do"), std::string::npos) << error;
        EXPECT_EQ(observer.added, std::vector<int>{1});
      }
    }
  }
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the canary was opened";
  EXPECT_NE(::access(made.c_str(), F_OK), 0) << "a file was made";
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the socket was connected to";
  ::close(watch);
  ::close(listener);
}

// The slow metafile comes first: while it converts, the workers draw the pictures after it
// and the run keeps asking its observer; then everything is recorded in order.
TEST(SandboxedRecording, ASlowConverterLeavesTheRunServingItsObserver) {
  testing::ensureGuiApplication();
  const std::string dir = testing::scratchDir("sandboxed_slow");
  setIsolatedForTesting({1500, {}, {}});
  CountingObserver observer;
  const std::string error = record(
      planOf({media("libemf2svg/emf/test-125.emf"), media("pillow/bmp-bmpsuite/g/pal8.bmp"),
              media("pillow/bmp-bmpsuite/g/rgb32.bmp"), media("libwmf/text.wmf")},
             2, dir + "/clip.avi"),
      observer);
  setIsolatedForTesting({});
  EXPECT_EQ(error, "");
  EXPECT_EQ(observer.added, (std::vector<int>{1, 2, 3, 4}));
  // About every 50 ms through a wait of 1.5 s.
  EXPECT_GE(observer.waits, 10);
}

}  // namespace
}  // namespace moravel::run
