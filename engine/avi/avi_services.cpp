// The services' entry points: argument checks, then the file and stream objects.
#include "engine/avi/avi_services.h"

#include <atomic>

#include "engine/avi/avi_reader.h"
#include "engine/avi/avi_writer.h"

namespace moravel::avi {
namespace {

// Counts AVIFileInit calls not yet matched by AVIFileExit; no other code shown here reads it.
std::atomic<int> g_initCount{0};

}  // namespace

void AVIFileInit() { ++g_initCount; }

// Extra exits are ignored, so the count never goes below zero.
void AVIFileExit() {
  if (g_initCount > 0) --g_initCount;
}

HRESULT AVIFileOpenA(PAVIFILE* out, const std::string& path, std::uint32_t mode, const void*) {
  if (out == nullptr) return AVIERR_BADPARAM;
  *out = nullptr;
  if (path.empty()) return AVIERR_FILEOPEN;
  // Any mode containing OF_CREATE opens for writing, whatever its other bits; reading needs
  // exactly OF_READ, and anything else, such as OF_WRITE alone, is AVIERR_BADFLAGS.
  if ((mode & OF_CREATE) != 0) return openAviForWriting(path, out);
  if (mode == OF_READ) return openMediaForReading(path, out);
  return AVIERR_BADFLAGS;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, const AVISTREAMINFO& info) {
  // The output is cleared first, so even a bad-handle failure leaves it null; the handle is
  // checked before the other arguments.
  if (out) *out = nullptr;
  if (file == nullptr) return AVIERR_BADHANDLE;
  if (out == nullptr) return AVIERR_BADPARAM;
  return file->CreateStream(out, info);
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, FOURCC type, std::int32_t index) {
  if (out) *out = nullptr;
  if (file == nullptr) return AVIERR_BADHANDLE;
  if (out == nullptr || index < 0) return AVIERR_BADPARAM;
  return file->GetStream(out, type, index);
}

// Null handles give a count of 0 instead of being dereferenced.
ULONG AVIFileRelease(PAVIFILE file) { return file ? file->Release() : 0; }
ULONG AVIFileAddRef(PAVIFILE file) { return file ? file->AddRef() : 0; }

HRESULT AVIFileWriteError(PAVIFILE file) {
  // When writerOf finds no writer for the handle, there is no write error to report and the call
  // returns success.
  const auto w = writerOf(file);
  return w ? w->error() : AVIERR_OK;
}

int AVIFileWriteErrorNumber(PAVIFILE file) {
  const auto w = writerOf(file);
  return w ? w->errorNumber() : 0;
}

HRESULT AVIFileEndWriting(PAVIFILE file) {
  const auto w = writerOf(file);
  return w ? w->finish() : AVIERR_OK;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFO* info, std::int32_t size) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  // size only has to be positive; it is not compared with the size of AVISTREAMINFO.
  if (info == nullptr || size <= 0) return AVIERR_BADPARAM;
  return stream->Info(*info);
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, std::int32_t pos, void* format, std::int32_t* size) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  // With format null the call is a size query, so *size only has to be non-negative when a buffer
  // is given.
  if (size == nullptr || (format != nullptr && *size < 0)) return AVIERR_BADPARAM;
  return stream->ReadFormat(pos, format, size);
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, std::int32_t pos, const void* format, std::int32_t size) {
  if (stream == nullptr) return AVIERR_BADHANDLE;
  if (size < 0 || (format == nullptr && size > 0)) return AVIERR_BADPARAM;
  return stream->SetFormat(pos, format, size);
}

HRESULT AVIStreamRead(PAVISTREAM stream, std::int32_t start, std::int32_t samples, void* buffer,
                      std::int32_t bufferSize, std::int32_t* bytesRead, std::int32_t* samplesRead) {
  // The outputs are zeroed before any check, so they read 0 after every failure.
  if (bytesRead) *bytesRead = 0;
  if (samplesRead) *samplesRead = 0;
  if (stream == nullptr) return AVIERR_BADHANDLE;
  if (start < 0 || samples < 0 || bufferSize < 0) return AVIERR_BADPARAM;
  // With a null buffer the size is passed as 0, so a size query never claims buffer space.
  return stream->Read(start, samples, buffer, buffer ? bufferSize : 0, bytesRead, samplesRead);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, std::int32_t start, std::int32_t samples,
                       const void* buffer, std::int32_t bufferSize, std::uint32_t flags,
                       std::int32_t* samplesWritten, std::int32_t* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (stream == nullptr) return AVIERR_BADHANDLE;
  if (samples < 0 || bufferSize < 0 || (buffer == nullptr && bufferSize > 0)) return AVIERR_BADPARAM;
  try {
    return stream->Write(start, samples, buffer, bufferSize, flags, samplesWritten, bytesWritten);
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  }
}

// -1 marks a null handle, since a valid stream's length or start is not negative.
std::int32_t AVIStreamLength(PAVISTREAM stream) { return stream ? stream->Length() : -1; }
std::int32_t AVIStreamStart(PAVISTREAM stream) { return stream ? stream->Start() : -1; }
ULONG AVIStreamRelease(PAVISTREAM stream) { return stream ? stream->Release() : 0; }
ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? stream->AddRef() : 0; }

FOURCC mmioStringToFOURCCA(const std::string& text, std::uint32_t) {
  char c[4] = {' ', ' ', ' ', ' '};
  // Text longer than four characters is cut; "ab" becomes 'a', 'b', ' ', ' '. The flags argument
  // is ignored.
  for (std::size_t i = 0; i < 4 && i < text.size(); ++i) c[i] = text[i];
  return makeFourCC(c[0], c[1], c[2], c[3]);
}

}  // namespace moravel::avi
