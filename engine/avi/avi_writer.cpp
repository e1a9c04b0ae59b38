/*
 * Writes an AVI file front to back while streams, formats and samples are added, then completes it
 * in finish. The first write reserves zeroed room after the RIFF header for the headers and opens
 * the movi list; each chunk is appended and recorded in its stream's sample table. When a RIFF
 * part would pass the part limit, the part is closed with its standard indexes and an AVIX part
 * begins. finish closes the last part, writes idx1 for the first part, and patches the headers
 * plus a JUNK filler into the reserved room.
 */
#include "engine/avi/avi_writer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/riff_bytes.h"

namespace moravel::avi {
namespace {

// One gibibyte: both the default and the largest size of a RIFF part.
constexpr std::uint64_t kDefaultPartLimit = std::uint64_t{1} << 30;
// Read by create, so a change reaches only writers made afterwards.
std::atomic<std::uint64_t> g_partLimit{kDefaultPartLimit};

// Super index entries room is reserved for in the header: one per RIFF part and stream,
// so a file of up to this many parts (a terabyte at the default limit) can be indexed.
constexpr std::size_t kSuperIndexCapacity = 1024;
constexpr std::size_t kSuperIndexBytes = 24 + 16 * kSuperIndexCapacity;
// Format size assumed for streams whose format is not known yet when room is reserved.
constexpr std::size_t kAssumedFormat = 40 + 256 * 4;
// Streams that may still be added after the first chunk, beyond those that exist then.
constexpr std::size_t kSpareStreams = 2;
// Largest format a stream accepts.
constexpr std::int32_t kMaxFormat = 64 * 1024;

constexpr std::uint32_t AVIF_HASINDEX = 0x10;
constexpr std::uint32_t AVIF_ISINTERLEAVED = 0x100;
// Set in a standard index entry's size field for a chunk that is not a key frame.
constexpr std::uint32_t AVIIF_NOT_KEY = 0x80000000u;

bool isVideo(const AVISTREAMINFO& i) { return i.fccType == streamtypeVIDEO; }

struct VideoSize {
  std::int32_t width = 0, height = 0;
  std::uint32_t compression = 0;
};

// Reads width, height and compression at byte offsets 4, 8 and 16 of a BITMAPINFOHEADER; a
// negative (top-down) height is made positive, and a format shorter than 40 bytes gives zeros.
VideoSize videoSizeOf(const std::vector<std::uint8_t>& format) {
  VideoSize v;
  if (format.size() >= 40) {
    v.width = static_cast<std::int32_t>(getU32(format.data() + 4));
    v.height = static_cast<std::int32_t>(getU32(format.data() + 8));
    if (v.height < 0) v.height = -v.height;
    v.compression = getU32(format.data() + 16);
  }
  return v;
}

std::uint32_t clampU32(double v) {
  // Negative, zero and NaN values give 0; values at or above the 32-bit limit saturate.
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

}  // namespace

void setRiffPartLimit(std::uint64_t bytes) {
  // 0 restores the default; other values are clamped from 4096 bytes up to the default, so 1000
  // becomes 4096 and 2^31 becomes 2^30.
  g_partLimit = bytes == 0 ? kDefaultPartLimit : std::clamp<std::uint64_t>(bytes, 4096, kDefaultPartLimit);
}

HRESULT AviWriter::create(const std::string& path, std::shared_ptr<AviWriter>& out) {
  std::unique_ptr<OutputFile> file;
  const HRESULT r = OutputFile::create(path, file);
  if (r != AVIERR_OK) return r;
  out.reset(new AviWriter(std::move(file), g_partLimit.load()));
  return AVIERR_OK;
}

AviWriter::AviWriter(std::unique_ptr<OutputFile> out, std::uint64_t partLimit)
    : out_(std::move(out)), partLimit_(partLimit) {}

AviWriter::~AviWriter() { finish(); }

HRESULT AviWriter::error() const { return error_ != AVIERR_OK ? error_ : out_->error(); }

HRESULT AviWriter::addStream(const AVISTREAMINFO& info, std::size_t& index) {
  if (finished_) return AVIERR_READONLY;
  // buildHeaders divides each stream's rate by its scale.
  if (info.fccType == 0 || info.dwScale == 0 || info.dwRate == 0) return AVIERR_BADPARAM;
  if (streams_.size() >= 99) return AVIERR_UNSUPPORTED;  // two digits name a stream's chunks
  Stream st;
  st.info = info;
  st.info.dwLength = 0;
  streams_.push_back(std::move(st));
  // The reserved header room never grows once the movi list exists, so a stream whose headers
  // would not fit is removed again.
  if (moviStarted_ && !headersFit()) {
    streams_.pop_back();
    return AVIERR_BADSIZE;
  }
  index = streams_.size() - 1;
  return AVIERR_OK;
}

HRESULT AviWriter::setFormat(std::size_t s, const void* format, std::int32_t size) {
  if (finished_) return AVIERR_READONLY;
  // Formats up to 64 KiB are accepted; a null pointer only with size 0.
  if (size < 0 || size > kMaxFormat || (format == nullptr && size > 0)) return AVIERR_BADSIZE;
  Stream& st = streams_[s];
  const auto* p = static_cast<const std::uint8_t*>(format);
  std::vector<std::uint8_t> bytes(p, p + size);
  if (!st.table.chunks().empty()) {
    // The format of a stream with data cannot change: no palette-change chunks are written.
    return bytes == st.format ? AVIERR_OK : AVIERR_UNSUPPORTED;
  }
  if (isVideo(st.info)) {
    if (bytes.size() < 40) return AVIERR_BADFORMAT;
    // Readers take a colour table's length from biClrUsed; 0 would mean "all entries".
    const std::uint16_t bits = getU16(bytes.data() + 14);
    const std::uint32_t tableEntries = static_cast<std::uint32_t>((bytes.size() - 40) / 4);
    // Only for 8 bits or fewer with biClrUsed 0 and a table present: a 1024-byte table at 8 bits
    // gives min(256, 256) = 256, and 64 bytes at 4 bits give 16.
    if (bits <= 8 && getU32(bytes.data() + 32) == 0 && tableEntries > 0) {
      const std::uint32_t used = std::min(tableEntries, 1u << bits);
      for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<std::uint8_t>(used >> (8 * i));
    }
    // Sample size 0 makes the table count one sample per chunk.
    st.table = SampleTable(0);
  } else if (st.info.fccType == streamtypeAUDIO && bytes.size() >= 16) {
    const std::uint16_t tag = getU16(bytes.data());
    const std::uint16_t blockAlign = getU16(bytes.data() + 12);
    if ((tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_EXTENSIBLE) &&
        blockAlign > 0) {
      // Uncompressed sound: a sample is one block, and the rate counts bytes per second.
      std::uint32_t avg = getU32(bytes.data() + 8);
      // Example: 16-bit stereo at 44100 Hz has block align 4 and 176400 bytes per second, giving
      // scale 4, rate 176400 and samples of 4 bytes; a zero average is rebuilt from sample rate
      // times block align.
      if (avg == 0) avg = getU32(bytes.data() + 4) * blockAlign;
      st.info.dwScale = blockAlign;
      st.info.dwRate = avg == 0 ? blockAlign : avg;
      st.info.dwSampleSize = blockAlign;
    }
    st.table = SampleTable(st.info.dwSampleSize);
  } else {
    st.table = SampleTable(st.info.dwSampleSize);
  }
  // The previous format comes back if the new one no longer fits the reserved header room.
  const auto old = std::move(st.format);
  st.format = std::move(bytes);
  if (moviStarted_ && !headersFit()) {
    st.format = old;
    return AVIERR_BADSIZE;
  }
  return AVIERR_OK;
}

AVISTREAMINFO AviWriter::info(std::size_t s) const {
  AVISTREAMINFO i = streams_[s].info;
  i.dwLength = static_cast<std::uint32_t>(streams_[s].table.length());
  i.dwSuggestedBufferSize = std::max(i.dwSuggestedBufferSize, streams_[s].table.largestChunk());
  return i;
}

void AviWriter::startMovi() {
  // Room for the headers completed at the end, sized for the streams known now plus a few
  // more, each with a full super index.
  const std::size_t need = buildHeaders(true, true).size() + 8;
  // Example: a need of 30000 bytes plus the 12-byte RIFF header rounds up to 30720, a multiple of
  // 2048, where the movi list then starts.
  headerEnd_ = (12 + need + 2047) / 2048 * 2048;
  riffPos_ = 0;
  ByteBuilder riff;
  riff.u32(fcc("RIFF"));
  riff.u32(0);
  riff.u32(fcc("AVI "));
  out_->append(riff.data(), riff.size());
  // These zeros are replaced by the headers and a JUNK chunk in finish.
  out_->appendZeros(static_cast<std::size_t>(headerEnd_ - 12));
  moviPos_ = out_->position();
  ByteBuilder movi;
  movi.u32(fcc("LIST"));
  movi.u32(0);
  movi.u32(fcc("movi"));
  out_->append(movi.data(), movi.size());
  moviStarted_ = true;
}

// Uses the real formats but always counts full super indexes, so later index entries cannot
// outgrow the room.
bool AviWriter::headersFit() const { return buildHeaders(true, false).size() + 8 <= headerEnd_ - 12; }

void AviWriter::startPart() {
  closePart(false);
  ++part_;
  // Each later part is a RIFF AVIX holding only a movi list; partFirst marks where this part's
  // chunks begin in each stream's table, for its standard index.
  riffPos_ = out_->position();
  ByteBuilder b;
  b.u32(fcc("RIFF"));
  b.u32(0);
  b.u32(fcc("AVIX"));
  moviPos_ = riffPos_ + b.size();
  b.u32(fcc("LIST"));
  b.u32(0);
  b.u32(fcc("movi"));
  out_->append(b.data(), b.size());
  for (Stream& st : streams_) st.partFirst = st.table.chunks().size();
  partChunks_ = 0;
}

void AviWriter::writeStandardIndex(Stream& st) {
  const auto& chunks = st.table.chunks();
  const std::size_t count = chunks.size() - st.partFirst;
  if (count == 0) return;
  // Each stream's super index has room for 1024 entries; past that the writer records a write
  // error.
  if (st.super.size() >= kSuperIndexCapacity) return fail(AVIERR_FILEWRITE);
  const char digits[2] = {static_cast<char>(st.chunkId & 0xFF), static_cast<char>((st.chunkId >> 8) & 0xFF)};
  const std::uint64_t ixPos = out_->position();
  ByteBuilder b;
  // The index is named ix plus the stream's two digits, taken from the first two bytes of its
  // chunk id.
  const auto mark = b.begin(makeFourCC('i', 'x', digits[0], digits[1]));
  b.u16(2);  // longs per entry
  b.u8(0);   // sub type
  b.u8(1);   // index of chunks
  b.u32(static_cast<std::uint32_t>(count));
  b.u32(st.chunkId);
  // Entry offsets below count from this part's movi list start, the base offset.
  b.u64(moviPos_);  // base offset
  b.u32(0);
  std::uint64_t duration = 0;
  for (std::size_t i = st.partFirst; i < chunks.size(); ++i) {
    const ChunkRef& c = chunks[i];
    b.u32(static_cast<std::uint32_t>(c.dataPos - moviPos_));
    b.u32(c.size | (c.key ? 0u : AVIIF_NOT_KEY));
    // Duration counts samples: one per chunk, or bytes divided by the sample size for fixed-size
    // samples.
    duration += st.table.sampleSize() == 0 ? 1 : c.size / st.table.sampleSize();
  }
  b.end(mark);
  out_->append(b.data(), b.size());
  st.super.push_back({ixPos, static_cast<std::uint32_t>(b.size()),
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(duration, 0xFFFFFFFFu))});
}

// idx1 takes every chunk in the tables, which holds only first-part chunks because it is written
// only when the first part closes.
void AviWriter::writeLegacyIndex() {
  struct Entry {
    std::uint64_t dataPos;
    FOURCC id;
    std::uint32_t size;
    bool key;
  };
  std::vector<Entry> entries;
  for (const Stream& st : streams_) {
    for (const ChunkRef& c : st.table.chunks()) entries.push_back({c.dataPos, st.chunkId, c.size, c.key});
  }
  // Sorting by file position interleaves the streams as the data does.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.dataPos < b.dataPos; });
  ByteBuilder b;
  const auto mark = b.begin(fcc("idx1"));
  for (const Entry& e : entries) {
    b.u32(e.id);
    b.u32(e.key ? AVIIF_KEYFRAME : 0);
    // Offsets count from the `movi` list type; the chunk header lies 8 bytes before its data.
    b.u32(static_cast<std::uint32_t>(e.dataPos - 8 - (moviPos_ + 8)));
    b.u32(e.size);
  }
  b.end(mark);
  out_->append(b.data(), b.size());
}

void AviWriter::closePart(bool last) {
  // OpenDML indexes are written when more than one part exists or another will follow; a
  // single-part file gets only idx1.
  const bool openDml = part_ > 0 || !last;
  if (openDml) {
    // The standard indexes lie inside the movi list, so they are written before its size is
    // patched.
    for (Stream& st : streams_) writeStandardIndex(st);
  }
  const std::uint64_t moviEnd = out_->position();
  ByteBuilder size;
  size.u32(static_cast<std::uint32_t>(moviEnd - moviPos_ - 8));
  out_->patch(moviPos_ + 4, size.data(), 4);
  if (part_ == 0) {
    writeLegacyIndex();
    // Kept so the main header of a multi-part file can give the first part's frame count.
    for (Stream& st : streams_) st.firstPartLength = static_cast<std::uint32_t>(st.table.length());
  }
  ByteBuilder riffSize;
  riffSize.u32(static_cast<std::uint32_t>(out_->position() - riffPos_ - 8));
  out_->patch(riffPos_ + 4, riffSize.data(), 4);
}

HRESULT AviWriter::writeChunk(Stream& st, const std::uint8_t* data, std::uint32_t size, bool key) {
  // Header, data and a pad byte for odd sizes: 1001 bytes take 1010.
  const std::uint64_t total = 8 + std::uint64_t{size} + (size & 1);
  // A part without chunks always takes the next one, so a chunk larger than the limit is still
  // written.
  if (partChunks_ > 0 && out_->position() - riffPos_ + total > partLimit_) startPart();
  if (error() != AVIERR_OK) return AVIERR_FILEWRITE;
  std::uint8_t header[8];
  std::memcpy(header, &st.chunkId, 4);
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  const std::uint64_t dataPos = out_->position() + 8;
  out_->append(header, 8);
  if (size > 0) out_->append(data, size);
  if (size & 1) out_->appendZeros(1);
  if (out_->error() != AVIERR_OK) return AVIERR_FILEWRITE;
  // The table records the data position, 8 bytes past the chunk header.
  st.table.add(dataPos, size, key);
  ++partChunks_;
  return AVIERR_OK;
}

HRESULT AviWriter::write(std::size_t s, const void* data, std::int32_t size, std::uint32_t flags,
                         std::int32_t samples, std::int32_t* samplesWritten,
                         std::int32_t* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  // After finish, writing fails with the recorded error, or AVIERR_FILEWRITE when there is none.
  if (finished_) return error() != AVIERR_OK ? error() : AVIERR_FILEWRITE;
  if (error() != AVIERR_OK) return AVIERR_FILEWRITE;
  if (size < 0 || samples < 0 || (data == nullptr && size > 0)) return AVIERR_BADPARAM;
  Stream& st = streams_[s];
  if (st.format.empty()) return AVIERR_BADFORMAT;
  // The first write fixes the header room; streams and formats added later must fit it.
  if (!moviStarted_) startMovi();
  if (st.chunkId == 0) {
    const std::size_t n = s;
    // Stream 12 gets the digits 1 and 2; compressed video uses dc, uncompressed db, sound wb and
    // any other type tx.
    const char d0 = static_cast<char>('0' + n / 10), d1 = static_cast<char>('0' + n % 10);
    if (isVideo(st.info)) {
      const bool compressed = videoSizeOf(st.format).compression != 0;
      st.chunkId = makeFourCC(d0, d1, 'd', compressed ? 'c' : 'b');
    } else {
      st.chunkId = makeFourCC(d0, d1, st.info.fccType == streamtypeAUDIO ? 'w' : 't',
                              st.info.fccType == streamtypeAUDIO ? 'b' : 'x');
    }
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::uint32_t ss = st.table.sampleSize();
  std::int32_t written = 0;
  if (ss == 0) {
    // Uncompressed frames are all key frames; others carry the caller's flag.
    // An empty chunk repeats the frame before: never a key frame, so that players keep the
    // picture they have.
    const bool key = size > 0 && ((flags & AVIIF_KEYFRAME) != 0 ||
                                  (isVideo(st.info) && videoSizeOf(st.format).compression == 0));
    const HRESULT r = writeChunk(st, bytes, static_cast<std::uint32_t>(size), key);
    if (r != AVIERR_OK) return r;
    written = samples > 0 ? samples : 1;
  } else {
    // Sound goes out in chunks of at most about a second, whole samples each.
    const std::uint64_t perSecond =
        st.info.dwScale == 0 ? ss : std::uint64_t{st.info.dwRate} * ss / st.info.dwScale;
    const std::uint32_t piece = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(ss, std::min<std::uint64_t>(perSecond, 1u << 24) / ss * ss));
    // A trailing partial sample is dropped: 10 bytes of 4-byte samples write 8.
    std::uint32_t left = static_cast<std::uint32_t>(size) / ss * ss;
    while (left > 0) {
      const std::uint32_t n = std::min(left, piece);
      const HRESULT r = writeChunk(st, bytes, n, true);
      if (r != AVIERR_OK) return r;
      bytes += n;
      left -= n;
      written += static_cast<std::int32_t>(n / ss);
    }
    st.maxChunk = std::max(st.maxChunk, piece);
  }
  if (samplesWritten) *samplesWritten = written;
  if (bytesWritten) *bytesWritten = size;
  return AVIERR_OK;
}

HRESULT AviWriter::read(std::size_t s, std::int32_t start, std::int32_t samples, void* buf,
                        std::int32_t bufSize, std::int32_t* bytesRead, std::int32_t* samplesRead) {
  // Reads go back to the output file, so written samples can be read while it is still open.
  const ReadAt readAt = [this](std::uint64_t offset, void* b, std::size_t n) {
    return out_->readAt(offset, b, n);
  };
  return streams_[s].table.read(readAt, start, samples, buf, bufSize, bytesRead, samplesRead);
}

std::vector<std::uint8_t> AviWriter::buildHeaders(bool openDml, bool forReserve) const {
  ByteBuilder b;
  const auto hdrl = b.begin(fcc("LIST"), fcc("hdrl"));

  // The first video stream supplies frame rate, frame size and frame count of the main header.
  const Stream* video = nullptr;
  for (const Stream& st : streams_) {
    if (isVideo(st.info)) {
      video = &st;
      break;
    }
  }
  double fps = 0;
  VideoSize size;
  if (video) {
    fps = static_cast<double>(video->info.dwRate) / video->info.dwScale;
    size = videoSizeOf(video->format);
  }
  double bytesPerSecond = 0;
  std::uint32_t largest = 0;
  for (const Stream& st : streams_) {
    const double rate = static_cast<double>(st.info.dwRate) / st.info.dwScale;
    const std::uint32_t biggest = st.table.largestChunk();
    // Fixed-size streams add rate times sample size; others add rate times their largest chunk.
    bytesPerSecond += st.table.sampleSize() ? rate * st.table.sampleSize() : rate * biggest;
    largest = std::max(largest, biggest);
  }
  const auto avih = b.begin(fcc("avih"));
  // Microseconds per frame: 25 frames per second give 40000.
  b.u32(fps > 0 ? clampU32(std::round(1e6 / fps)) : 0);
  b.u32(clampU32(bytesPerSecond));
  b.u32(0);  // padding granularity
  b.u32(AVIF_HASINDEX | (interleaved_ ? AVIF_ISINTERLEAVED : 0));
  // With several parts this counts only the first part's frames; dmlh below holds the full count.
  b.u32(video ? (openDml && part_ > 0 ? video->firstPartLength
                                      : static_cast<std::uint32_t>(video->table.length()))
              : 0);
  b.u32(0);  // initial frames
  b.u32(static_cast<std::uint32_t>(streams_.size()));
  b.u32(largest + 8);
  b.u32(static_cast<std::uint32_t>(size.width));
  b.u32(static_cast<std::uint32_t>(size.height));
  b.zeros(16);
  b.end(avih);

  const auto strl = [&](const Stream& st) {
    const auto list = b.begin(fcc("LIST"), fcc("strl"));
    const auto strh = b.begin(fcc("strh"));
    const AVISTREAMINFO& i = st.info;
    const bool vid = isVideo(i);
    const VideoSize vs = videoSizeOf(st.format);
    b.u32(i.fccType);
    // A video stream names the codec its frames are in; uncompressed ones name none.
    b.u32(vid ? (vs.compression > 2 ? vs.compression : 0) : i.fccHandler);
    b.u32(i.dwFlags);
    b.u16(i.wPriority);
    b.u16(i.wLanguage);
    b.u32(i.dwInitialFrames);
    b.u32(i.dwScale);
    b.u32(i.dwRate);
    b.u32(i.dwStart);
    b.u32(static_cast<std::uint32_t>(st.table.length()));
    b.u32(std::max(i.dwSuggestedBufferSize, st.table.largestChunk()));
    b.u32(i.dwQuality);
    b.u32(vid ? 0 : st.table.sampleSize());
    // Without a usable rectangle the frame covers the whole picture from 0,0.
    if (vid && i.rcRight <= i.rcLeft) {
      b.u16(0);
      b.u16(0);
      b.u16(static_cast<std::uint16_t>(vs.width));
      b.u16(static_cast<std::uint16_t>(vs.height));
    } else {
      b.u16(static_cast<std::uint16_t>(i.rcLeft));
      b.u16(static_cast<std::uint16_t>(i.rcTop));
      b.u16(static_cast<std::uint16_t>(i.rcRight));
      b.u16(static_cast<std::uint16_t>(i.rcBottom));
    }
    b.end(strh);
    const auto strf = b.begin(fcc("strf"));
    b.bytes(st.format.data(), st.format.size());
    // For the reserve, each format is padded to a 40-byte header plus 256 four-byte colour
    // entries, so a format set later still fits.
    if (forReserve && st.format.size() < kAssumedFormat) b.zeros(kAssumedFormat - st.format.size());
    b.end(strf);
    if (openDml) {
      const auto indx = b.begin(fcc("indx"));
      b.u16(4);  // longs per entry
      b.u8(0);
      b.u8(0);  // index of indexes
      b.u32(static_cast<std::uint32_t>(st.super.size()));
      b.u32(st.chunkId);
      b.zeros(12);
      for (const SuperEntry& e : st.super) {
        b.u64(e.pos);
        b.u32(e.size);
        b.u32(e.duration);
      }
      // Padding to full capacity keeps the index size fixed as entries are added.
      b.zeros(16 * (kSuperIndexCapacity - std::min(kSuperIndexCapacity, st.super.size())));
      b.end(indx);
    }
    b.end(list);
  };
  for (const Stream& st : streams_) strl(st);
  if (forReserve) {
    Stream spare;
    // Two empty streams make room for streams added after the first write.
    for (std::size_t i = 0; i < kSpareStreams; ++i) strl(spare);
  }
  if (openDml) {
    const auto odml = b.begin(fcc("LIST"), fcc("odml"));
    const auto dmlh = b.begin(fcc("dmlh"));
    b.u32(video ? static_cast<std::uint32_t>(video->table.length()) : 0);
    b.zeros(244);
    b.end(dmlh);
    b.end(odml);
  }
  b.end(hdrl);
  static_assert(kSuperIndexBytes > 0);
  return std::move(b.vec());
}

HRESULT AviWriter::finish() {
  // The destructor and the file handle may both call this; later calls only return the error.
  if (finished_) return error();
  finished_ = true;
  // With no samples written, the reserve and movi list are still laid out.
  if (!moviStarted_) startMovi();
  closePart(true);
  // OpenDML headers are written only if the file grew past one part.
  const std::vector<std::uint8_t> headers = buildHeaders(part_ > 0, false);
  if (headers.size() + 8 > headerEnd_ - 12) {
    fail(AVIERR_INTERNAL);
  } else {
    ByteBuilder b;
    b.bytes(headers.data(), headers.size());
    b.u32(fcc("JUNK"));
    // JUNK fills the rest of the reserved room up to the movi list.
    b.u32(static_cast<std::uint32_t>(headerEnd_ - 12 - headers.size() - 8));
    out_->patch(12, b.data(), b.size());
  }
  out_->close();
  return error();
}

}  // namespace moravel::avi
