// The AVI services layer: files, streams, formats, compressing and editable streams, the
// save step, the installed compressors and four-character codes. The operations keep the
// names and contracts of the classic AVIFile / compression-manager interface so that the
// writer component reads like what it does. Every operation returns a result code (0 =
// success) unless said otherwise; none throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/avi/avi_objects.h"
#include "engine/avi/avi_types.h"

namespace moravel::avi {

// --- library -------------------------------------------------------------------------
void AVIFileInit();
void AVIFileExit();

// --- files ---------------------------------------------------------------------------
// mode OF_CREATE | OF_WRITE (0x1001) creates a new AVI file (an existing one is replaced);
// mode 0 opens an existing RIFF AVI or RIFF WAVE file for reading. Reading results:
// a missing or unreadable file AVIERR_FILEOPEN, a read failure AVIERR_FILEREAD, a RIFF
// file that is corrupt AVIERR_BADFORMAT, a file that is no RIFF AVI/WAVE at all
// REGDB_E_CLASSNOTREG, a size that cannot be honoured AVIERR_MEMORY.
HRESULT AVIFileOpenA(PAVIFILE* out, const std::string& path, std::uint32_t mode,
                     const void* handler = nullptr);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, const AVISTREAMINFO& info);
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, FOURCC type, std::int32_t index);
// Drops one reference; returns the remaining count. At zero a written file is completed
// (headers, index) and closed. A file stays open while one of its streams is alive.
ULONG AVIFileRelease(PAVIFILE file);
ULONG AVIFileAddRef(PAVIFILE file);

// The first write error that a file being written met (disk full, I/O error), or 0. A
// file whose writes failed is never reported as complete.
HRESULT AVIFileWriteError(PAVIFILE file);
// The system's reason (errno: ENOSPC, EDQUOT, EFBIG, EIO ...) for the first write error of a
// file being written; 0 when there was none, the system gave none, or the file is not one
// being written.
int AVIFileWriteErrorNumber(PAVIFILE file);
// Completes the headers and index of a file being written and flushes it to disk now,
// instead of at the last release. Returns the first write error met so far or while
// completing (0 when everything reached the disk). Further writes to it fail; releasing it
// still closes it. For a file opened for reading it does nothing and returns 0.
HRESULT AVIFileEndWriting(PAVIFILE file);

// --- streams -------------------------------------------------------------------------
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFO* info, std::int32_t size);
HRESULT AVIStreamReadFormat(PAVISTREAM stream, std::int32_t pos, void* format,
                            std::int32_t* size);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, std::int32_t pos, const void* format,
                           std::int32_t size);
HRESULT AVIStreamRead(PAVISTREAM stream, std::int32_t start, std::int32_t samples, void* buffer,
                      std::int32_t bufferSize, std::int32_t* bytesRead,
                      std::int32_t* samplesRead);
HRESULT AVIStreamWrite(PAVISTREAM stream, std::int32_t start, std::int32_t samples,
                       const void* buffer, std::int32_t bufferSize, std::uint32_t flags,
                       std::int32_t* samplesWritten, std::int32_t* bytesWritten);
std::int32_t AVIStreamLength(PAVISTREAM stream);  // -1 for a bad handle
std::int32_t AVIStreamStart(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
ULONG AVIStreamAddRef(PAVISTREAM stream);

// A stream whose writes are compressed by the compressor named in the options and then
// written into `source`. Takes a reference on source.
HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS* options, const void* handler = nullptr);
// An in-memory copy of a stream's samples and format that stays valid after the source
// stream and its file are released.
HRESULT CreateEditableStream(PAVISTREAM* out, PAVISTREAM source);

// Progress callback of the save step: percent 0..100; return 0 to go on, AVIERR_USERABORT
// to stop the save.
using AVISAVECALLBACK = std::function<HRESULT(std::int32_t percent)>;
// Writes the streams into a new file `path`. options[i] null: copy stream i unchanged;
// otherwise compress it with those options. Audio is interleaved with the video.
// writeErrorNumber, when given, receives AVIFileWriteErrorNumber of the new file.
HRESULT AVISaveV(const std::string& path, const void* handler, const AVISAVECALLBACK& callback,
                 std::int32_t count, PAVISTREAM* streams, AVICOMPRESSOPTIONS* const* options,
                 int* writeErrorNumber = nullptr);

// --- compression manager -------------------------------------------------------------
// Handle of an opened compressor; 0 means none.
using HIC = std::uintptr_t;

// Non-zero while a compressor of fccType exists at index (fccType "vidc").
bool ICInfo(FOURCC fccType, std::uint32_t index, ICINFO* info);
HIC ICOpen(FOURCC fccType, FOURCC fccHandler, std::uint32_t mode);
HIC ICLocate(FOURCC fccType, FOURCC fccHandler, const BITMAPINFOHEADER* in,
             const BITMAPINFOHEADER* out, std::uint32_t mode);
std::int32_t ICGetInfo(HIC ic, ICINFO* info, std::uint32_t size);  // bytes filled, 0 on failure
std::int32_t ICClose(HIC ic);
std::int32_t ICCompressQuery(HIC ic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
// Whether the compressor has settings a user may choose.
bool ICQueryConfigure(HIC ic);
// The engine draws no windows: a user interface edits a compressor's settings itself, through
// the compressor's entry. Returns ICERR_UNSUPPORTED (ICERR_BADHANDLE for a bad handle).
std::int32_t ICConfigure(HIC ic, void* ownerWindow);

// --- four-character codes ------------------------------------------------------------
// The code of the first four characters of text, letter case kept; shorter text is padded
// with blanks. The code's lowest byte is the first character.
FOURCC mmioStringToFOURCCA(const std::string& text, std::uint32_t flags = 0);

}  // namespace moravel::avi
