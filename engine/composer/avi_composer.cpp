// The writer component: creation, the video stream and its frames, the job states and the
// closing of a job. The soundtrack lives in avi_composer_soundtrack.cpp and
// soundtrack_merge.cpp, frame rendering in add_picture.cpp, the compressor operations in
// avi_composer_compressors.cpp.
#include "engine/composer/avi_composer.h"

#include <QDir>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/composer/faded_soundtrack.h"
#include "engine/composer/file_removal.h"
#include "engine/composer/key_frame_interval.h"

namespace moravel {

namespace {

// The system's last-error number for "the parameter is incorrect": what reading a bitmap
// that is no usable device-independent bitmap reports.
constexpr int kInvalidParameter = 87;
// OnProgress runs only after every 20th frame: after frames 20, 40 and so on.
constexpr std::int32_t kProgressStep = 20;

// The temporary folder gets a trailing slash if it lacks one. The file name is constant, so every
// composer uses the same scratch path.
std::string defaultScratchFileName() {
  std::string folder = QDir::tempPath().toStdString();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + "~AWTemp.avi";
}

[[noreturn]] void raiseWriteFailure(avi::HRESULT code) {
  throw EngineError("Unable to write output file. Error " + avi::hex8(code) + ": " + avi::resultReason(code));
}

}  // namespace

// The default picture is a tenth of the screen on each side: a 1920 x 1080 screen gives 192 x 108.
// AVIFileInit here pairs with AVIFileExit in the destructor.
TAviComposer::TAviComposer(int screenWidth, int screenHeight)
    : Height(screenHeight / 10), Width(screenWidth / 10), ScratchFileName(defaultScratchFileName()) {
  avi::AVIFileInit();
}

// Streams go first, then the file, and only then the scratch file. The scratch file is deleted
// after its handle is closed.
TAviComposer::~TAviComposer() {
  releaseVideoStreams();
  SoundStream_.reset();
  closeFile();
  deleteOwnScratchFile();
  avi::AVIFileExit();
}

// bitsPerPixel 0 marks an unsupported format; when it throws, PixelFormat_ keeps its old value.
void TAviComposer::setPixelFormat(TPixelFormat value) {
  if (bitsPerPixel(value) == 0) throw EngineError("Pixelformat not supported");
  PixelFormat_ = value;
}

void TAviComposer::BeginVideo() {
  if (FrameTime <= 0) {
    throw EngineError("FrameTime must be at least 1 millisecond; it is " + std::to_string(FrameTime));
  }
  // A job that ended in a failure may still hold its file open; let go of it first, so
  // that the same target can be deleted and made again.
  releaseVideoStreams();
  SoundStream_.reset();
  closeFile();
  // An aborted job through the scratch file leaves its scratch file behind until now.
  deleteOwnScratchFile();
  Aborted_ = false;
  WriteFailure_.reset();

  // On-the-fly jobs write straight to the target. Other jobs write to the scratch file, and
  // saveTarget copies it to filename.
  const std::string path = OnTheFlyMode ? filename : ScratchFileName;
  if (!removeFileIfPresent(path)) {
    throw EngineError("Could not delete " + path +
                      " file might be in use. Try to close the folder if it's open in Explorer");
  }
  avi::PAVIFILE file = nullptr;
  // errno is cleared so that a value left from earlier is not reported as this call's reason.
  errno = 0;
  const avi::HRESULT opened = avi::AVIFileOpenA(&file, path, avi::OF_CREATE | avi::OF_WRITE);
  if (opened != avi::AVIERR_OK) {
    // The system's reason when it gave one (a read-only disk, a missing folder, no rights).
    const int error = errno;
    if (opened == avi::AVIERR_FILEOPEN && error != 0) {
      throw EngineError("Cannot create \"" + path + "\": " + std::strerror(error));
    }
    throw EngineError("Failed to create AVI video file. Err: $" + avi::hex8(opened) + ": " + avi::resultReason(opened));
  }
  AviFile_.reset(file);
  openFileName_ = path;
  // Only a scratch file this job created is remembered for deletion, never an on-the-fly target.
  if (!OnTheFlyMode) createdScratchFile_ = path;

  VideoStreamInfo_ = avi::AVISTREAMINFO{};
  VideoStreamInfo_.fccType = avi::streamtypeVIDEO;
  // An empty compressor code means uncompressed frames, handler 0.
  VideoStreamInfo_.fccHandler = CompressorCode_.empty() ? 0 : avi::mmioStringToFOURCCA(CompressorCode_);
  // The rate is dwRate / dwScale frames per second. With FramesPerSecond 25 that is 25 / 1;
  // otherwise it is 1000 / FrameTime, so FrameTime 40 also gives 25.
  VideoStreamInfo_.dwScale = FramesPerSecond > 0 ? 1 : static_cast<std::uint32_t>(FrameTime);
  VideoStreamInfo_.dwRate = FramesPerSecond > 0 ? static_cast<std::uint32_t>(FramesPerSecond) : 1000;
  VideoStreamInfo_.dwQuality = static_cast<std::uint32_t>(Quality_);
  VideoStreamInfo_.rcRight = Width;
  VideoStreamInfo_.rcBottom = Height;

  avi::PAVISTREAM stream = nullptr;
  if (avi::AVIFileCreateStreamA(AviFile_.get(), &stream, VideoStreamInfo_) != avi::AVIERR_OK) {
    // The file is closed before the throw, so a failed start leaves nothing open.
    closeFile();
    throw EngineError("Failed to create AVI video stream");
  }
  VideoStream_.reset(stream);
  // A frame count of 0 makes the next AddBitmapFrame call PrepareVideoFormat.
  FramesWritten_ = 0;
  Initialized_ = true;
}

// Runs on the first frame. It builds the stream format from that bitmap's header and colour table,
// fills CompressOptions_ when a compressor is chosen, and picks the stream that frames are written
// to.
void TAviComposer::PrepareVideoFormat(const DibFrame& bitmap) {
  if (!bitmap.isValid()) {
    throw EngineError("Failed to retrieve bitmap header and pixels. Err: " + std::to_string(kInvalidParameter) +
                      ": the frame holds no usable bitmap");
  }
  // A frame whose pixels do not fit one stream sample cannot be described.
  if (bitmap.imageSize() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EngineError("Failed to retrieve bitmap info");
  }
  const avi::BITMAPINFOHEADER header = bitmap.header();
  const auto& table = bitmap.colorTable();
  std::vector<std::uint8_t> format(sizeof header + table.size() * sizeof(avi::RGBQUAD));
  std::memcpy(format.data(), &header, sizeof header);
  if (!table.empty()) std::memcpy(format.data() + sizeof header, table.data(), table.size() * sizeof(avi::RGBQUAD));
  FrameFormat_ = std::move(format);

  CompressOptions_ = avi::AVICOMPRESSOPTIONS{};
  if (!CompressorCode_.empty()) {
    CompressOptions_.fccType = avi::streamtypeVIDEO;
    CompressOptions_.fccHandler = avi::mmioStringToFOURCCA(CompressorCode_);
    // One key frame per second of video: FramesPerSecond 25 gives every 25 frames; otherwise
    // keyFrameEvery(FrameTime) decides.
    CompressOptions_.dwKeyFrameEvery =
        FramesPerSecond > 0 ? static_cast<std::uint32_t>(FramesPerSecond) : keyFrameEvery(FrameTime);
    CompressOptions_.dwQuality = static_cast<std::uint32_t>(Quality_);
    CompressOptions_.dwFlags = avi::AVICOMPRESSF_KEYFRAMES | avi::AVICOMPRESSF_VALID;
    // lpFormat points into FrameFormat_, so FrameFormat_ must not be reassigned while
    // CompressOptions_ is in use.
    CompressOptions_.lpFormat = FrameFormat_.data();
    CompressOptions_.cbFormat = static_cast<std::uint32_t>(FrameFormat_.size());
  }

  // An earlier first frame that failed half-way may have moved or wrapped the stream.
  if (!VideoStream_ && WriteStream_) VideoStream_ = std::move(WriteStream_);
  WriteStream_.reset();

  // Only on-the-fly jobs compress while writing. With the scratch file, frames go in raw and
  // AVISaveV compresses them with CompressOptions_ during saveTarget.
  if (!CompressorCode_.empty() && OnTheFlyMode) {
    avi::PAVISTREAM compressing = nullptr;
    if (avi::AVIMakeCompressedStream(&compressing, VideoStream_.get(), &CompressOptions_) != avi::AVIERR_OK) {
      throw EngineError("Failed to create compressed stream");
    }
    WriteStream_.reset(compressing);
  } else {
    WriteStream_ = std::move(VideoStream_);
  }
  // The stream is given the uncompressed frame format, also when it is the compressing stream.
  if (avi::AVIStreamSetFormat(WriteStream_.get(), 0, FrameFormat_.data(),
                              static_cast<std::int32_t>(FrameFormat_.size())) != avi::AVIERR_OK) {
    throw EngineError("Failed to set AVI stream format");
  }
}

void TAviComposer::AddBitmapFrame(const DibFrame& bitmap, bool keyFrame) {
  if (!Initialized_) throw EngineError("Video must be initialized.");
  // The first frame sets the format before the validity check below, and PrepareVideoFormat makes
  // that same check itself.
  if (FramesWritten_ == 0) PrepareVideoFormat(bitmap);
  if (!bitmap.isValid()) {
    throw EngineError("Failed to retrieve bitmap header and pixels. Err: " + std::to_string(kInvalidParameter) +
                      ": the frame holds no usable bitmap");
  }
  // Every sample of the stream must match the format its first frame fixed; a frame of
  // another size or depth would make the rest of the video undecodable.
  avi::BITMAPINFOHEADER streamFormat;
  std::memcpy(&streamFormat, FrameFormat_.data(), sizeof streamFormat);
  if (bitmap.width() != streamFormat.biWidth || bitmap.height() != streamFormat.biHeight ||
      bitmap.bitCount() != streamFormat.biBitCount) {
    throw EngineError("Failed to add Frame: it is " + std::to_string(bitmap.width()) + " x " +
                      std::to_string(bitmap.height()) + " at " + std::to_string(bitmap.bitCount()) +
                      " bits, the video is " + std::to_string(streamFormat.biWidth) + " x " +
                      std::to_string(streamFormat.biHeight) + " at " +
                      std::to_string(streamFormat.biBitCount) + " bits");
  }
  avi::HRESULT written = avi::AVIERR_ERROR;
  // An exception from the write is turned into AVIERR_ERROR, so every failure takes the same path
  // of recording the disk error and throwing.
  try {
    written = avi::AVIStreamWrite(WriteStream_.get(), FramesWritten_, 1, bitmap.bits(),
                                  static_cast<std::int32_t>(bitmap.imageSize()),
                                  keyFrame ? avi::AVIIF_KEYFRAME : 0, nullptr, nullptr);
  } catch (...) {
    written = avi::AVIERR_ERROR;
  }
  if (written != avi::AVIERR_OK) {
    noteOpenFileFailure();
    throw EngineError("Failed to add Frame. Err: " + avi::hex8(written) + ": " + avi::resultReason(written));
  }
  ++FramesWritten_;
  if (OnProgress && FramesWritten_ % kProgressStep == 0) OnProgress(*this, FramesWritten_, Aborted_);
}

void TAviComposer::AddRepeatFrame() {
  if (!Initialized_) throw EngineError("Video must be initialized.");
  // A repeat writes an empty sample that stands for the previous frame. It needs at least one
  // frame before it and is allowed only on the fly.
  if (FramesWritten_ == 0 || !OnTheFlyMode) throw EngineError("Failed to add Frame: there is no frame to repeat");
  avi::HRESULT written = avi::AVIERR_ERROR;
  try {
    written = avi::AVIStreamWrite(WriteStream_.get(), FramesWritten_, 1, nullptr, 0, 0, nullptr, nullptr);
  } catch (...) {
    written = avi::AVIERR_ERROR;
  }
  if (written != avi::AVIERR_OK) {
    noteOpenFileFailure();
    throw EngineError("Failed to add Frame. Err: " + avi::hex8(written));
  }
  ++FramesWritten_;
  if (OnProgress && FramesWritten_ % kProgressStep == 0) OnProgress(*this, FramesWritten_, Aborted_);
}

void TAviComposer::EndVideo() {
  // The renderer is released and the job marked finalized; the streams and the file stay open for
  // WriteOutput.
  Renderer_.release();
  Initialized_ = false;
  Finalized_ = true;
}

void TAviComposer::WriteOutput() {
  // An aborted or unfinalized job adds no soundtrack. Its streams and file are closed as they are.
  if (Aborted_ || !Finalized_) {
    releaseVideoStreams();
    SoundClips_.clear();
    const avi::HRESULT closed = closeFile();
    if (!Finalized_) throw EngineError("Video must be finalized");
    // An aborted job keeps the frames written so far; they must have reached the disk.
    if (OnTheFlyMode && closed != avi::AVIERR_OK) raiseWriteFailure(closed);
    return;
  }
  try {
    // When the scratch file is copied and no wave file is named, the first clip's path becomes the
    // soundtrack file.
    if (!OnTheFlyMode && WavFileName_.empty() && !SoundClips_.empty()) WavFileName_ = SoundClips_.front().path;
    // Fades apply only to a single soundtrack file, never to a list of clips.
    const bool faded = SoundFades.any() && !WavFileName_.empty() && SoundClips_.empty();
    if (OnTheFlyMode && faded) {
      writeFadedSoundtrack(AviFile_.get(), WavFileName_, SoundFades, videoEnd());
    } else if (OnTheFlyMode) {
      if (!WavFileName_.empty() || !SoundClips_.empty()) MergeSoundtrack();
    } else {
      // The faded sound goes into the scratch file, and from there to the target.
      if (faded) {
        SoundStream_ = writeFadedSoundtrack(AviFile_.get(), WavFileName_, SoundFades, videoEnd());
      } else if (!WavFileName_.empty()) {
        OpenSoundtrack();
      }
      saveTarget();
    }
  } catch (...) {
    // cleanUp also runs on failure so that nothing stays open. Its result is dropped there, and
    // the original exception is rethrown.
    cleanUp();
    throw;
  }
  const avi::HRESULT closed = cleanUp();
  // Only on-the-fly jobs check the close result; the scratch path reports save failures in
  // saveTarget.
  if (OnTheFlyMode && closed != avi::AVIERR_OK) raiseWriteFailure(closed);
}

audio::MediaTime TAviComposer::videoEnd() const {
  // The end time as a fraction of seconds: 100 frames at 25 fps gives 100/25, and at FrameTime 40
  // it gives 4000/1000.
  return FramesPerSecond > 0 ? audio::MediaTime{FramesWritten_, FramesPerSecond}
                             : audio::MediaTime{std::int64_t{FramesWritten_} * FrameTime, 1000};
}

void TAviComposer::saveTarget() {
  if (!removeFileIfPresent(filename)) {
    throw EngineError("File " + std::filesystem::path(filename).filename().string() +
                      " could not be deleted. It could be in use by another application.");
  }
  // The save reads the video back from the scratch file: it must be whole.
  if (const avi::HRESULT scratch = avi::AVIFileWriteError(AviFile_.get()); scratch != avi::AVIERR_OK) {
    noteOpenFileFailure();
    raiseWriteFailure(scratch);
  }
  // If no frame was written, PrepareVideoFormat never ran and the stream is still in VideoStream_.
  avi::AviStream* video = WriteStream_ ? WriteStream_.get() : VideoStream_.get();
  std::array<avi::PAVISTREAM, 2> streams{video, SoundStream_.get()};
  // The sound stream is saved only when a wave file is named and the stream opened. Otherwise
  // count 1 saves the video alone.
  const std::int32_t count = (!WavFileName_.empty() && SoundStream_) ? 2 : 1;
  // The video is compressed during the save only when a compressor code is set and the options
  // name a handler.
  avi::AVICOMPRESSOPTIONS* videoOptions =
      (!CompressorCode_.empty() && CompressOptions_.fccHandler != 0) ? &CompressOptions_ : nullptr;
  std::array<avi::AVICOMPRESSOPTIONS*, 2> options{videoOptions, nullptr};
  int savedErrorNumber = 0;
  const avi::HRESULT saved =
      avi::AVISaveV(filename, nullptr, [this](std::int32_t percent) { return SaveProgress(percent); },
                    count, streams.data(), options.data(), &savedErrorNumber);
  if (saved == avi::AVIERR_FILEWRITE || savedErrorNumber != 0) noteWriteFailure(filename, savedErrorNumber);
  // An abort makes SaveProgress return AVIERR_USERABORT, and that ends the save without an
  // exception.
  if (saved != avi::AVIERR_OK && !Aborted_) raiseWriteFailure(saved);
}

avi::HRESULT TAviComposer::SaveProgress(std::int32_t percent) {
  if (OnProgress) {
    // Save percent is mapped onto frames: 200 frames at 45 percent reports 90, truncated toward
    // zero.
    const auto frameCount = static_cast<std::int32_t>(std::trunc(FramesWritten_ * 0.01 * percent));
    OnProgress(*this, frameCount, Aborted_);
  }
  return Aborted_ ? avi::AVIERR_USERABORT : avi::AVIERR_OK;
}

void TAviComposer::releaseVideoStreams() {
  // A compressing stream holds the video stream; let it go first.
  WriteStream_.reset();
  VideoStream_.reset();
}

void TAviComposer::noteWriteFailure(const std::string& file, int errorNumber) {
  // The first failure is kept; later failures do not replace it.
  if (!WriteFailure_) WriteFailure_ = WriteFailure{file, errorNumber};
}

void TAviComposer::noteOpenFileFailure() {
  // A failure is recorded only when the open file reports a write error, with that file's error
  // number.
  if (AviFile_ && avi::AVIFileWriteError(AviFile_.get()) != avi::AVIERR_OK) {
    noteWriteFailure(openFileName_, avi::AVIFileWriteErrorNumber(AviFile_.get()));
  }
}

avi::HRESULT TAviComposer::closeFile() {
  if (!AviFile_) return avi::AVIERR_OK;
  // The result of ending the write is returned after the handle is let go, so callers can still
  // report it.
  const avi::HRESULT ended = avi::AVIFileEndWriting(AviFile_.get());
  noteOpenFileFailure();
  avi::PAVIFILE file = AviFile_.release();
  try {
    // Release repeats until the count reaches zero, so no leftover reference keeps the file open.
    while (avi::AVIFileRelease(file) > 0) {
    }
  } catch (...) {
    // A failing release ends the closing; the handle is forgotten all the same.
  }
  return ended;
}

avi::HRESULT TAviComposer::cleanUp() {
  releaseVideoStreams();
  SoundStream_.reset();
  SoundClips_.clear();
  const avi::HRESULT closed = closeFile();
  deleteOwnScratchFile();
  // Clearing Finalized_ makes a second WriteOutput throw "Video must be finalized".
  Finalized_ = false;
  return closed;
}

void TAviComposer::deleteOwnScratchFile() {
  // A failed deletion is ignored; the name is forgotten either way.
  if (createdScratchFile_.empty()) return;
  removeFileIfPresent(createdScratchFile_);
  createdScratchFile_.clear();
}

}  // namespace moravel
