// Value types and result codes of the AVI services layer. The structures that are part of
// the file format (stream header, BITMAPINFOHEADER, WAVEFORMATEX) follow the published
// RIFF AVI layout; everything else is ours.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/four_cc.h"

namespace moravel::avi {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

// Result codes. Negative values are the 32-bit two's complement forms of the 0x8004xxxx codes.
constexpr HRESULT code(std::uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT REGDB_E_CLASSNOTREG = code(0x80040154);   // no handler for this file type
constexpr HRESULT AVIERR_UNSUPPORTED = code(0x80044065);
constexpr HRESULT AVIERR_BADFORMAT = code(0x80044066);      // corrupt or unrecognised content
constexpr HRESULT AVIERR_MEMORY = code(0x80044067);
constexpr HRESULT AVIERR_INTERNAL = code(0x80044068);
constexpr HRESULT AVIERR_BADFLAGS = code(0x80044069);
constexpr HRESULT AVIERR_BADPARAM = code(0x8004406A);
constexpr HRESULT AVIERR_BADSIZE = code(0x8004406B);
constexpr HRESULT AVIERR_BADHANDLE = code(0x8004406C);
constexpr HRESULT AVIERR_FILEREAD = code(0x8004406D);       // read error
constexpr HRESULT AVIERR_FILEWRITE = code(0x8004406E);      // write error (disk full, I/O)
constexpr HRESULT AVIERR_FILEOPEN = code(0x8004406F);       // cannot open (missing, no rights)
constexpr HRESULT AVIERR_COMPRESSOR = code(0x80044070);
constexpr HRESULT AVIERR_NOCOMPRESSOR = code(0x80044071);
constexpr HRESULT AVIERR_READONLY = code(0x80044072);
constexpr HRESULT AVIERR_NODATA = code(0x80044073);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = code(0x80044074);
constexpr HRESULT AVIERR_CANTCOMPRESS = code(0x80044075);
constexpr HRESULT AVIERR_USERABORT = code(0x800440C6);
constexpr HRESULT AVIERR_ERROR = code(0x800440C7);

// Open modes of AVIFileOpenA.
constexpr std::uint32_t OF_READ = 0x0000;
constexpr std::uint32_t OF_WRITE = 0x0001;
constexpr std::uint32_t OF_CREATE = 0x1000;

// Flags of a stream sample.
constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;

// Flags of AVICOMPRESSOPTIONS.
constexpr std::uint32_t AVICOMPRESSF_INTERLEAVE = 0x01;
constexpr std::uint32_t AVICOMPRESSF_DATARATE = 0x02;
constexpr std::uint32_t AVICOMPRESSF_KEYFRAMES = 0x04;
constexpr std::uint32_t AVICOMPRESSF_VALID = 0x08;

// Compression manager.
constexpr std::uint32_t ICMODE_COMPRESS = 1;
constexpr std::uint32_t ICMODE_QUERY = 4;
constexpr std::uint32_t ICM_COMPRESS_QUERY = 0x4006;
constexpr std::uint32_t ICM_CONFIGURE = 0x500A;
constexpr std::int32_t ICERR_OK = 0;
constexpr std::int32_t ICERR_UNSUPPORTED = -1;
constexpr std::int32_t ICERR_BADFORMAT = -2;

constexpr FOURCC streamtypeVIDEO = makeFourCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = makeFourCC('a', 'u', 'd', 's');
constexpr FOURCC ICTYPE_VIDEO = makeFourCC('v', 'i', 'd', 'c');

struct RECT16 {  // the frame rectangle as a stream header stores it
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// Stream header as the services report and accept it.
struct AVISTREAMINFO {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwCaps = 0;
  std::uint16_t wPriority = 0;
  std::uint16_t wLanguage = 0;
  std::uint32_t dwScale = 0;
  std::uint32_t dwRate = 0;
  std::uint32_t dwStart = 0;
  std::uint32_t dwLength = 0;
  std::uint32_t dwInitialFrames = 0;
  std::uint32_t dwSuggestedBufferSize = 0;
  std::uint32_t dwQuality = 0;
  std::uint32_t dwSampleSize = 0;
  std::int32_t rcLeft = 0, rcTop = 0, rcRight = 0, rcBottom = 0;
  std::uint32_t dwEditCount = 0;
  std::uint32_t dwFormatChangeCount = 0;
  char szName[64] = {};
};

#pragma pack(push, 1)
struct BITMAPINFOHEADER {  // 40 bytes, as stored in a video stream's format chunk
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
static_assert(sizeof(RGBQUAD) == 4);

struct WAVEFORMATEX {  // the first 18 bytes of an audio stream's format
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
  std::uint16_t cbSize = 0;
};
static_assert(sizeof(WAVEFORMATEX) == 18);
#pragma pack(pop)

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Options for a compressing stream and for the save step.
struct AVICOMPRESSOPTIONS {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  std::uint32_t dwKeyFrameEvery = 0;
  std::uint32_t dwQuality = 0;
  std::uint32_t dwBytesPerSecond = 0;
  std::uint32_t dwFlags = 0;
  const void* lpFormat = nullptr;  // not owned: the writer's frame format
  std::uint32_t cbFormat = 0;
  const void* lpParms = nullptr;   // not owned
  std::uint32_t cbParms = 0;
  std::uint32_t dwInterleaveEvery = 0;
};

// Information about an installed compressor.
struct ICINFO {
  std::uint32_t dwSize = 568;
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwVersion = 0;
  std::uint32_t dwVersionICM = 0;
  char szName[16] = {};         // short name, zero-terminated when shorter than 16
  char szDescription[128] = {};
  char szDriver[128] = {};
};

// Text of a result code as the writer's messages show it: eight upper-case hex digits.
std::string hex8(HRESULT value);
// What a result code means, in a few words ("the file cannot be opened"), for messages that
// show the code.
std::string resultReason(HRESULT value);

}  // namespace moravel::avi
