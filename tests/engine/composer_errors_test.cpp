// Every refusal of the writer's video path reaches the caller with its message, leaves the
// job where it was, and a write that fails is never taken for success.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/composer/avi_composer.h"
#include "tests/support/ffmpeg_oracle.h"
#include "tests/support/frame_fixture.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

namespace fs = std::filesystem;
using testing::patternFrame;

// A writer with its own folder for one case.
struct Job {
  // Each case gets its own scratch folder, with the output and scratch files inside and a 16 x 16
  // picture size.
  explicit Job(const std::string& name) : dir(testing::scratchDir(name)) {
    writer.filename = dir + "/out.avi";
    writer.ScratchFileName = dir + "/Moravelout.avi";
    writer.Width = writer.Height = 16;
  }
  // A path that exists and cannot be deleted: a folder with something in it.
  std::string undeletable(const std::string& name) const {
    const std::string path = dir + "/" + name;
    fs::create_directories(path);
    std::ofstream(path + "/keep") << "x";
    return path;
  }
  std::string dir;
  TAviComposer writer{1920, 1080};
};

// Returns the message of an EngineError; any other exception passes through, and no exception
// returns a text none of the patterns match.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ComposerErrors, RefusalsCarryTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(Job&)> prepare;
    std::function<void(TAviComposer&)> action;
    std::string pattern;  // regular expression the whole message must match
  };
  const std::vector<Case> cases = {
      {"target cannot be deleted",
       [](Job& t) { t.writer.filename = t.undeletable("busy.avi"); },
       [](TAviComposer& w) { w.BeginVideo(); },
       "Could not delete .*/busy\\.avi file might be in use\\. Try to close the folder if it's open in Explorer"},
      {"scratch file cannot be deleted",
       [](Job& t) {
         // Turning off on-the-fly mode makes BeginVideo use the scratch file, so deleting it is
         // attempted.
         t.writer.OnTheFlyMode = false;
         t.writer.ScratchFileName = t.undeletable("scratch.avi");
       },
       [](TAviComposer& w) { w.BeginVideo(); },
       "Could not delete .*/scratch\\.avi file might be in use\\. Try to close the folder if it's open in Explorer"},
      {"target folder missing",
       [](Job& t) { t.writer.filename = t.dir + "/no/such/folder/out.avi"; },
       [](TAviComposer& w) { w.BeginVideo(); },
       "Cannot create \".*/no/such/folder/out\\.avi\": No such file or directory"},
      {"frame time of zero",
       [](Job& t) { t.writer.FrameTime = 0; },
       [](TAviComposer& w) { w.BeginVideo(); },
       "FrameTime must be at least 1 millisecond; it is 0"},
      {"negative frame time",
       [](Job& t) { t.writer.FrameTime = -40; },
       [](TAviComposer& w) { w.BeginVideo(); },
       "FrameTime must be at least 1 millisecond; it is -40"},
      {"frame before the job",
       [](Job&) {},
       [](TAviComposer& w) { w.AddBitmapFrame(patternFrame(16, 16, 24, 0), true); },
       "Video must be initialized\\."},
      {"not a usable bitmap",
       [](Job& t) { t.writer.BeginVideo(); },
       [](TAviComposer& w) { w.AddBitmapFrame(DibFrame(), true); },
       "Failed to retrieve bitmap header and pixels\\. Err: 87: the frame holds no usable bitmap"},
      {"palette missing",
       [](Job& t) { t.writer.BeginVideo(); },
       [](TAviComposer& w) { w.AddBitmapFrame(DibFrame(16, 16, 8), true); },
       "Failed to retrieve bitmap header and pixels\\. Err: 87: the frame holds no usable bitmap"},
      {"compressor that refuses the frame format",
       [](Job& t) {
         // MJPG is chosen before the job starts so the refusal comes at the first frame, which is
         // 1-bit.
         t.writer.SelectCompressor("MJPG");
         t.writer.BeginVideo();
       },
       [](TAviComposer& w) { w.AddBitmapFrame(patternFrame(16, 16, 1, 0), true); },
       "Failed to set AVI stream format"},
      {"frame of another size",
       [](Job& t) {
         // The first frame fixes the video at 16 x 16 and 24 bits, so the next frame has something
         // to differ from.
         t.writer.BeginVideo();
         t.writer.AddBitmapFrame(patternFrame(16, 16, 24, 0), true);
       },
       [](TAviComposer& w) { w.AddBitmapFrame(patternFrame(20, 16, 24, 1), true); },
       "Failed to add Frame: it is 20 x 16 at 24 bits, the video is 16 x 16 at 24 bits"},
      {"frame of another depth",
       [](Job& t) {
         t.writer.BeginVideo();
         t.writer.AddBitmapFrame(patternFrame(16, 16, 24, 0), true);
       },
       [](TAviComposer& w) { w.AddBitmapFrame(patternFrame(16, 16, 32, 1), true); },
       "Failed to add Frame: it is 16 x 16 at 32 bits, the video is 16 x 16 at 24 bits"},
      {"output before the video is finished",
       [](Job& t) { t.writer.BeginVideo(); },
       [](TAviComposer& w) { w.WriteOutput(); },
       "Video must be finalized"},
      {"target of the save step cannot be deleted",
       [](Job& t) {
         // Only the save step meets the undeletable target; everything before it must succeed.
         t.writer.OnTheFlyMode = false;
         t.writer.filename = t.undeletable("saved.avi");
         t.writer.BeginVideo();
         t.writer.AddBitmapFrame(patternFrame(16, 16, 24, 0), true);
         t.writer.EndVideo();
       },
       [](TAviComposer& w) { w.WriteOutput(); },
       "File saved\\.avi could not be deleted\\. It could be in use by another application\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index in the vector names its folder, so no two cases share files.
    Job t(std::string("refusal-") + std::to_string(&c - cases.data()));
    TAviComposer& writer = t.writer;
    c.prepare(t);
    const int framesBefore = writer.framesWritten();
    const std::string message = messageOf([&] { c.action(writer); });
    // MatchesRegex must match the whole message, not a part of it.
    EXPECT_THAT(message, ::testing::MatchesRegex(c.pattern));
    // A refused call must leave the frame count where preparation left it.
    EXPECT_EQ(writer.framesWritten(), framesBefore);
  }
}

// A zero frame time must be refused before any file is created or the writer counts as
// initialized.
TEST(ComposerErrors, ZeroFrameTimeCreatesNothing) {
  Job t("zero-frame-time");
  TAviComposer& writer = t.writer;
  writer.FrameTime = 0;
  EXPECT_THROW(writer.BeginVideo(), EngineError);
  EXPECT_FALSE(fs::exists(writer.filename));
  EXPECT_FALSE(writer.initialized());
}

// Even when the save step throws, the writer drops its finalized state, removes the scratch file
// and clears its sound clips.
TEST(ComposerErrors, FailedSaveStillCleansUp) {
  Job t("failed-save");
  TAviComposer& writer = t.writer;
  writer.OnTheFlyMode = false;
  writer.filename = t.undeletable("saved.avi");
  writer.BeginVideo();
  writer.AddBitmapFrame(patternFrame(16, 16, 24, 0), true);
  writer.EndVideo();
  EXPECT_THROW(writer.WriteOutput(), EngineError);
  EXPECT_FALSE(writer.finalized());
  EXPECT_FALSE(fs::exists(writer.ScratchFileName));
  EXPECT_TRUE(writer.soundClips().empty());
}

// A file-size limit makes writes fail the way a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    // Only the soft limit is lowered; the saved limits are put back by the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// Both write paths must report a disk failure instead of finishing.
TEST(ComposerErrors, AFullDiskIsNeverTakenForSuccess) {
  for (const bool onTheFly : {true, false}) {
    SCOPED_TRACE(onTheFly ? "on the fly" : "through the scratch file");
    Job t(onTheFly ? "full-disk-direct" : "full-disk-scratch");
    TAviComposer& writer = t.writer;
    writer.OnTheFlyMode = onTheFly;
    writer.Width = 64;
    writer.Height = 64;
    std::string message;
    {
      // 64 x 64 frames at 32 bits are 16384 bytes each raw, so 30 frames, 491520 bytes, pass the
      // 204800-byte limit; the limit lasts only for this block.
      const FileSizeLimit limit(200 * 1024);
      message = messageOf([&] {
        writer.BeginVideo();
        for (int i = 0; i < 30; ++i) writer.AddBitmapFrame(patternFrame(64, 64, 32, i), true);
        writer.EndVideo();
        writer.WriteOutput();
      });
      // A writer still holding the job after the failure is ended and saved to release it; errors
      // from that save are discarded.
      if (writer.finalized() || writer.initialized()) {
        writer.EndVideo();
        messageOf([&] { writer.WriteOutput(); });
      }
    }
    // Through the scratch file the save step may meet the failure first, reading the
    // scratch file back.
    EXPECT_THAT(message, ::testing::MatchesRegex("Failed to add Frame\\. Err: 8004406E: the file cannot be written|"
                                                     "Unable to write output file\\. Error 8004406[DE]: the file "
                                                     "cannot be (read|written)"));
  }
}

}  // namespace
}  // namespace moravel
