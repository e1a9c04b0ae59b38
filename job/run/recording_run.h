// The recording run: copies a job into the writer and has it make the AVI file, one frame
// per picture in list order (pictures loaded and drawn ahead on the job's threads, each
// freed once drawn), then the soundtrack.
// Used by the recording page and the command-line recorder.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/frame/pixel_format.h"
#include "engine/render/frame_pipeline.h"
#include "job/run/recording_job.h"

namespace moravel {
class TAviComposer;
}

namespace moravel::run {

// Receives the run's progress and may ask it to stop. Called on the run's thread.
class RecordingObserver {
 public:
  virtual ~RecordingObserver() = default;
  // The writer has created its file: the target on the fly, the scratch file otherwise.
  virtual void outputOpened() {}
  // After each picture became a frame.
  virtual void pictureAdded(int done, int total) { (void)done, (void)total; }
  // The pictures are in; the soundtrack, the save step and the closing follow.
  virtual void writingOutput() {}
  // During the save step of the scratch-file mode: frames saved so far.
  virtual void saveProgress(int frames, int total) { (void)frames, (void)total; }
  // Polled before each picture, at the writer's progress events, and about every 50 ms while
  // the run waits for a picture (a stop ends a metafile's conversion at once).
  virtual bool stopRequested() { return false; }
  // About every 50 ms while the run waits for a picture, before stopRequested:
  // a window handles its events here, so that a stop can be asked for meanwhile.
  virtual void waiting() {}
};

struct RunResult {
  bool stopped = false;  // ended early at the observer's request
  int framesAdded = 0;
  // A stop during the save step leaves no target; otherwise the target holds framesAdded
  // frames (without the soundtrack when stopped).
  bool targetWritten = true;
};

// A failure of the run; the message names the picture, the soundtrack or the target and the
// reason, in one line.
// text with its line breaks turned into blanks: a message of the run is one line.
std::string oneLine(std::string text);
// The message of a failure passed along as an exception pointer.
std::string messageOf(const std::exception_ptr& failure);

class RecordingError : public std::runtime_error {
 public:
  explicit RecordingError(const std::string& message) : std::runtime_error(message) {}
};

// Runs the job on writer, whose pixel format, compressor and quality stay as they are. The
// writer's progress handler is replaced for the duration of the run. A stop requested while
// pictures are added ends the adding and closes the target with the frames added so far;
// a stop requested during the save step abandons the save. Throws RecordingError; the
// writer is left idle in every case.
// Where feedPictures hands the pictures.
struct PictureSink {
  // Adds a drawn picture (drawn.drawFailure set when drawing it failed); returns the frames
  // written so far. Throws RecordingError naming the picture (where, path) or the target.
  std::function<int(const DrawnPicture& drawn, const std::string& where, const std::string& path)> add;
  // Shows the frame added last once more (same is that frame); returns the frames written
  // so far. Used only for jobs with a frame rate of their own.
  std::function<int(const DibFrame& same)> repeat;
  std::function<bool()> ended;    // an end the sink itself asks for; may be empty
  std::function<void()> cleanUp;  // runs before a picture that cannot be loaded is reported
};

// Draws job's pictures ahead on job.threads threads (in format) and hands each to sink in
// list order, telling observer of each; a job with a frame rate of its own hands the sink
// every frame instead, repeats and transitions included; a stop also ends a metafile conversion under way.
// Returns true when a stop (the observer's or the sink's) ended it early; framesAdded holds
// the sink's last count. Throws RecordingError naming a picture that cannot be loaded.
bool feedPictures(const RecordingJob& job, TPixelFormat format, RecordingObserver& observer, const PictureSink& sink,
                  int& framesAdded);

RunResult runRecording(TAviComposer& writer, const RecordingJob& job, RecordingObserver& observer);

}  // namespace moravel::run
