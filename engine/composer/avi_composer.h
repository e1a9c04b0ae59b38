// TAviComposer: the writer component. It turns a sequence of frame bitmaps of one size and
// depth into an AVI file with one video stream and, optionally, a soundtrack, either
// straight into the target ("on the fly") or through a scratch file and a save step.
//
// A job: set the properties, BeginVideo, AddPicture (or AddBitmapFrame) per frame,
// EndVideo, WriteOutput. Failures are raised as EngineError with English messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/sound_fades.h"
#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_types.h"
#include "engine/base/engine_error.h"
#include "engine/frame/dib_frame.h"
#include "engine/frame/pixel_format.h"
#include "engine/render/picture_frame.h"

namespace moravel {

// The extensions a soundtrack may have, lower case with the dot: WAV, MP3, FLAC, Ogg
// (Vorbis or Opus), Opus and M4A (AAC or ALAC).
const std::vector<std::string>& soundtrackExtensions();

class Picture;
class TAviComposer;

// Progress and abort: raised after every 20th frame and during the save step. Setting abort
// to true stops the job.
using TProgressEvent = std::function<void(TAviComposer& sender, std::int32_t frameCount, bool& abort)>;

struct SoundClip {
  std::string path;
  std::int32_t startMs = 0;
};

// The first write that failed in a job: the file (the target or the scratch file) and the
// system's reason, an errno value (ENOSPC, EDQUOT, EFBIG, EIO ...; 0 when it gave none).
struct WriteFailure {
  std::string file;
  int errorNumber = 0;
};

class TAviComposer {
 public:
  // screenWidth/screenHeight give the default frame size (a tenth of each).
  explicit TAviComposer(int screenWidth = 1920, int screenHeight = 1080);
  ~TAviComposer();
  TAviComposer(const TAviComposer&) = delete;
  TAviComposer& operator=(const TAviComposer&) = delete;

  // --- plain fields, written directly by the user interface ---
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  bool Stretch = true;
  std::int32_t FrameTime = 1000;
  // Frames a second; 0: one frame every FrameTime milliseconds.
  std::int32_t FramesPerSecond = 0;
  // Fades of the soundtrack file (not of added clips); with any, the soundtrack is written
  // as 16-bit PCM and ends with the video, its fade-out ending on the last frame.
  audio::SoundFades SoundFades;
  std::string filename;
  bool OnTheFlyMode = true;
  TProgressEvent OnProgress;
  std::string ScratchFileName;

  // --- validated properties ---
  TPixelFormat pixelFormat() const { return PixelFormat_; }
  void setPixelFormat(TPixelFormat value);  // "Pixelformat not supported"
  const std::string& wavFileName() const { return WavFileName_; }
  // The soundtrack: a WAV file (stored as it is) or compressed sound (decoded to 16-bit PCM);
  // the name must carry one of soundtrackExtensions(). Throws EngineError otherwise.
  void setWavFileName(const std::string& path);

  // --- the job ---
  void BeginVideo();
  void AddPicture(const Picture& picture);             // frame rendering
  void AddBitmapFrame(const DibFrame& bitmap, bool keyFrame);
  // The frame before shown once more: an empty chunk that players take as a repeat (on the
  // fly only; through the scratch file the save step needs every frame whole).
  void AddRepeatFrame();
  void EndVideo();
  void WriteOutput();

  // --- compressors ---
  void ListCompressors(std::vector<std::string>& list);
  void SelectCompressor(const std::string& code);
  void SetQualityLevel(std::int32_t value) { Quality_ = value; }
  // The engine shows no dialog: a user interface edits the chosen compressor's settings
  // through its entry of codecs::CompressorTable. Kept for callers of the classic interface.
  void ConfigureCompressor(void* ownerWindow);
  static std::string FourCCToText(avi::FOURCC code);

  // --- soundtrack ---
  void AddSoundClip(const std::string& path, std::int32_t startMs);
  void OpenSoundtrack();
  void MergeSoundtrack();
  // The video's length so far, exactly.
  audio::MediaTime videoEnd() const;

  // --- read-only views for callers and tests ---
  const std::string& compressorCode() const { return CompressorCode_; }
  std::int32_t quality() const { return Quality_; }
  std::int32_t framesWritten() const { return FramesWritten_; }
  bool initialized() const { return Initialized_; }
  bool finalized() const { return Finalized_; }
  bool aborted() const { return Aborted_; }
  const std::vector<SoundClip>& soundClips() const { return SoundClips_; }
  const avi::AVISTREAMINFO& videoStreamInfo() const { return VideoStreamInfo_; }
  const avi::AVICOMPRESSOPTIONS& compressOptions() const { return CompressOptions_; }
  const std::vector<std::uint8_t>& frameFormat() const { return FrameFormat_; }
  // The first write failure of the current or last job (cleared by BeginVideo), whatever
  // message reported it: what the writer's messages do not tell, the file and the reason.
  const std::optional<WriteFailure>& writeFailure() const { return WriteFailure_; }

 private:
  void PrepareVideoFormat(const DibFrame& bitmap);
  // Progress of the save step; returns AVIERR_USERABORT once the job has been aborted.
  avi::HRESULT SaveProgress(std::int32_t percent);
  void saveTarget();
  void releaseVideoStreams();
  // Completes the open file (headers, index) and closes it for good; returns the first
  // write error the file met, 0 when everything reached the disk. Never throws.
  avi::HRESULT closeFile();
  // Keeps the first write failure of the job: file and errno.
  void noteWriteFailure(const std::string& file, int errorNumber);
  // Notes the open file's write failure, if it has one.
  void noteOpenFileFailure();
  // Releases every stream and the file, deletes the scratch file this writer made.
  // Returns the result of closing the file.
  avi::HRESULT cleanUp();
  void deleteOwnScratchFile();
  avi::BITMAPINFOHEADER inputFormat() const;  // what compressors are asked about

  avi::FileHandle AviFile_;
  avi::StreamHandle SoundStream_;
  avi::StreamHandle VideoStream_;
  avi::StreamHandle WriteStream_;
  avi::AVISTREAMINFO VideoStreamInfo_{};
  std::int32_t FramesWritten_ = 0;
  std::string CompressorCode_;
  TPixelFormat PixelFormat_ = TPixelFormat::pf24bit;
  std::vector<std::uint8_t> FrameFormat_;  // BITMAPINFOHEADER + colour table
  avi::AVICOMPRESSOPTIONS CompressOptions_{};
  bool Aborted_ = false;
  std::int32_t Quality_ = 5000;
  bool Initialized_ = false;
  bool Finalized_ = false;
  std::vector<SoundClip> SoundClips_;
  std::string WavFileName_;
  // The scratch file this writer created and has not deleted yet; empty when none. Only
  // this file is ever deleted as a scratch file, so a user's file that happens to carry
  // the scratch name is never touched.
  std::string createdScratchFile_;
  // The file AviFile_ writes into (the target on the fly, the scratch file otherwise).
  std::string openFileName_;
  std::optional<WriteFailure> WriteFailure_;
  // Canvas and frame bitmap of AddPicture, kept between pictures of one job.
  FrameRenderer Renderer_;
};

}  // namespace moravel
