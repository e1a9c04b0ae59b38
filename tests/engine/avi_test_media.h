// Frames, sound and stream headers that the AVI services tests write and compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/avi/avi_handles.h"
#include "engine/avi/avi_services.h"
#include "engine/frame/dib_frame.h"

namespace moravel::avi::testmedia {

// A frame whose every pixel depends on its position and on seed, with a colour table of
// distinct colours for 1-, 4- and 8-bit frames; 32-bit pixels are opaque.
inline DibFrame patternFrame(int width, int height, int bits, int seed) {
  std::vector<RGBQUAD> table;
  if (bits <= 8) {
    for (int i = 0; i < (1 << bits); ++i) {
      table.push_back(RGBQUAD{static_cast<std::uint8_t>(i * 7 + 3), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>((i * 53) & 0xFF), 0});
    }
  }
  DibFrame f(width, height, bits, table);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = f.scanLine(y);
    for (std::size_t i = 0; i < f.stride(); ++i) {
      row[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(y) * 17 + seed * 101) >> 1);
    }
    if (bits == 32) {
      for (int x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
    }
  }
  return f;
}

// The frame as top-down RGB24, as ffmpeg decodes it to rgb24.
inline std::vector<std::uint8_t> rgb24Of(const DibFrame& f) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < f.height(); ++y) {
    const std::uint8_t* row = f.scanLine(y);
    for (int x = 0; x < f.width(); ++x) {
      std::uint8_t r, g, b;
      if (f.bitCount() <= 8) {
        const int bits = f.bitCount();
        const int bit = x * bits;
        const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        const RGBQUAD q = f.colorTable()[static_cast<std::size_t>(index)];
        r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
      } else {
        const int bpp = f.bitCount() / 8;
        b = row[x * bpp], g = row[x * bpp + 1], r = row[x * bpp + 2];
      }
      out.insert(out.end(), {r, g, b});
    }
  }
  return out;
}

// BITMAPINFOHEADER followed by the colour table: a video stream's format.
inline std::vector<std::uint8_t> formatOf(const DibFrame& f) {
  const BITMAPINFOHEADER h = f.header();
  std::vector<std::uint8_t> bytes(sizeof h + f.colorTable().size() * sizeof(RGBQUAD));
  std::memcpy(bytes.data(), &h, sizeof h);
  if (!f.colorTable().empty()) {
    std::memcpy(bytes.data() + sizeof h, f.colorTable().data(), f.colorTable().size() * sizeof(RGBQUAD));
  }
  return bytes;
}

inline AVISTREAMINFO videoInfo(int width, int height, std::uint32_t frameMs) {
  AVISTREAMINFO i;
  i.fccType = streamtypeVIDEO;
  i.dwScale = frameMs;
  i.dwRate = 1000;
  i.dwQuality = 5000;
  i.rcRight = width;
  i.rcBottom = height;
  return i;
}

inline WAVEFORMATEX pcmFormat(int channels, int rate, int bits) {
  WAVEFORMATEX w;
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = static_cast<std::uint16_t>(channels);
  w.nSamplesPerSec = static_cast<std::uint32_t>(rate);
  w.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
  w.wBitsPerSample = static_cast<std::uint16_t>(bits);
  return w;
}

inline AVISTREAMINFO audioInfo(const WAVEFORMATEX& w) {
  AVISTREAMINFO i;
  i.fccType = streamtypeAUDIO;
  i.dwScale = w.nBlockAlign;
  i.dwRate = w.nAvgBytesPerSec;
  i.dwSampleSize = w.nBlockAlign;
  i.dwQuality = 0xFFFFFFFF;
  return i;
}

// Sound bytes that are never the same twice in a row of blocks.
inline std::vector<std::uint8_t> soundBytes(std::size_t n, int seed = 0) {
  std::vector<std::uint8_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::uint8_t>((i * 13 + i / 7 + seed) & 0xFF);
  return s;
}

// Writes frames into a new video stream of file; returns the stream (caller releases).
inline PAVISTREAM addVideo(PAVIFILE file, const std::vector<DibFrame>& frames, std::uint32_t frameMs) {
  PAVISTREAM s = nullptr;
  const DibFrame& first = frames.front();
  if (AVIFileCreateStreamA(file, &s, videoInfo(first.width(), first.height(), frameMs)) != 0) return nullptr;
  const auto format = formatOf(first);
  if (AVIStreamSetFormat(s, 0, format.data(), static_cast<std::int32_t>(format.size())) != 0) return s;
  std::int32_t pos = 0;
  for (const DibFrame& f : frames) {
    AVIStreamWrite(s, pos++, 1, f.bits(), static_cast<std::int32_t>(f.imageSize()), AVIIF_KEYFRAME,
                   nullptr, nullptr);
  }
  return s;
}

// A file opened for reading and its first stream of a type.
struct Opened {
  HRESULT result = -1;
  FileHandle file;
  StreamHandle stream;
};

inline Opened openStream(const std::string& path, FOURCC type) {
  Opened o;
  PAVIFILE f = nullptr;
  o.result = AVIFileOpenA(&f, path, OF_READ);
  o.file.reset(f);
  if (o.result == 0) {
    PAVISTREAM s = nullptr;
    o.result = AVIFileGetStream(f, &s, type, 0);
    o.stream.reset(s);
  }
  return o;
}

// A stream's format, asked for its size first as the writer does; empty on failure.
inline std::vector<std::uint8_t> streamFormat(PAVISTREAM s) {
  std::int32_t size = 0;
  if (AVIStreamReadFormat(s, 0, nullptr, &size) != 0) return {};
  std::vector<std::uint8_t> f(static_cast<std::size_t>(size));
  if (AVIStreamReadFormat(s, 0, f.data(), &size) != 0) return {};
  return f;
}

// One sample (a frame) of a stream, asked for its size first; empty on failure.
inline std::vector<std::uint8_t> readSample(PAVISTREAM s, std::int32_t pos) {
  std::int32_t need = 0;
  if (AVIStreamRead(s, pos, 1, nullptr, 0, &need, nullptr) != 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(need));
  if (AVIStreamRead(s, pos, 1, bytes.data(), need, nullptr, nullptr) != 0) return {};
  return bytes;
}

struct IndexEntry {
  std::string id;
  std::uint32_t flags, offset, size;
};

// The legacy index (`idx1`) of an AVI file, found by walking the top-level chunks of its
// first RIFF part.
inline std::vector<IndexEntry> legacyIndex(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
  };
  std::vector<IndexEntry> entries;
  const std::size_t end = b.size() < 12 ? 0 : std::min<std::size_t>(b.size(), 8 + std::size_t{u32(4)});
  for (std::size_t at = 12; at + 8 <= end;) {
    const std::uint32_t size = u32(at + 4);
    if (std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "idx1") {
      for (std::size_t e = at + 8; e + 16 <= at + 8 + size && e + 16 <= b.size(); e += 16) {
        entries.push_back({std::string(b.begin() + static_cast<std::ptrdiff_t>(e), b.begin() + static_cast<std::ptrdiff_t>(e) + 4),
                           u32(e + 4), u32(e + 8), u32(e + 12)});
      }
    }
    at += 8 + size + (size & 1);
  }
  return entries;
}

}  // namespace moravel::avi::testmedia
