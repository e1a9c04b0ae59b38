// RIFF AVI files, including OpenDML ones (further `RIFF AVIX` parts). Stream headers and
// formats come from `hdrl`; the chunk tables from walking each part's `movi` list, with
// key-frame flags from `idx1` and the standard index chunks. Every chunk is checked against
// the end of its parent before it is believed.
#include <algorithm>

#include "engine/avi/read_core.h"
#include "engine/base/riff_bytes.h"

namespace moravel::avi {
namespace {

// headers() refuses a 101st `strl` with AVIERR_BADFORMAT, so every stream kept can be named by the
// two decimal digits that streamOf reads from a chunk id.
constexpr std::size_t kMaxStreams = 100;

// The parser makes one pass over the source. run() walks the top-level RIFF parts, part() sends
// `hdrl` to headers(), `movi` to movi() and `idx1` to legacyIndex(), and index chunks later adjust
// the key flags of chunks already added. `hdrl` must come before `movi`, and the finished streams
// reach core only when the whole walk succeeds.
class AviParser {
 public:
  explicit AviParser(ReadCore& core) : core_(core), src_(*core.source) {}

  HRESULT run() {
    const std::uint64_t fileEnd = src_.size();
    // Top level: the first RIFF part, then any RIFF AVIX parts after it.
    bool first = true;
    ChunkHeader h;
    // A read error inside readChunkHeader is reported through failed_, which ends the walk and
    // becomes AVIERR_FILEREAD below.
    for (std::uint64_t pos = 0; readChunkHeader(src_, pos, fileEnd, h, failed_); pos = next(pos, h.size)) {
      // Anything other than a RIFF chunk at top level ends the walk, so trailing bytes after the
      // last part are ignored.
      if (h.id != fcc("RIFF")) break;
      // A RIFF size running past the end (a file cut short) is cut to the file.
      const std::uint64_t end = std::min<std::uint64_t>(fileEnd, pos + 8 + h.size);
      // 12 bytes is the 8-byte chunk header plus the 4-byte form type; a shorter part cannot even
      // name its form.
      if (end - pos < 12) break;
      // Only later parts have their form type checked here; a form other than AVIX ends the walk
      // without an error.
      if (!first) {
        std::uint8_t form[4];
        if (!src_.readAt(pos + 8, form, 4)) return AVIERR_FILEREAD;
        if (getU32(form) != fcc("AVIX")) break;
      }
      const HRESULT r = part(pos + 12, end, first);
      if (r != AVIERR_OK) return r;
      // The first part must have supplied the stream headers; later parts never can, because
      // part() honours `hdrl` only when first is true.
      if (first && !haveHeaders_) return AVIERR_BADFORMAT;
      first = false;
    }
    if (failed_) return AVIERR_FILEREAD;
    if (!haveHeaders_) return AVIERR_BADFORMAT;
    // dwLength is replaced by the number of samples actually found, and the suggested buffer size
    // is raised to the largest chunk so a buffer sized from it holds any single chunk.
    for (std::size_t s = 0; s < streams_.size(); ++s) {
      ReadStreamDesc& d = streams_[s];
      d.info.dwLength = static_cast<std::uint32_t>(d.table.length());
      d.info.dwSuggestedBufferSize = std::max(d.info.dwSuggestedBufferSize, d.table.largestChunk());
    }
    // On every error path streams_ is dropped with the parser, and core.streams is left unchanged.
    core_.streams = std::move(streams_);
    return AVIERR_OK;
  }

 private:
  // Chunk bodies are padded to an even length: a chunk at 12 with size 5 is followed by one at 12
  // + 8 + 5 + 1 = 26.
  static std::uint64_t next(std::uint64_t pos, std::uint32_t size) {
    return pos + 8 + size + (size & 1);
  }

  HRESULT part(std::uint64_t pos, std::uint64_t end, bool first) {
    ChunkHeader h;
    for (; readChunkHeader(src_, pos, end, h, failed_); pos = next(pos, h.size)) {
      const std::uint64_t body = pos + 8;
      // The body is clipped to the part's end, so a `movi` cut short by a truncated file is still
      // walked up to the cut.
      const std::uint64_t bodyEnd = std::min<std::uint64_t>(end, body + h.size);
      if (h.id == fcc("LIST") && bodyEnd - body >= 4) {
        std::uint8_t type[4];
        if (!src_.readAt(body, type, 4)) return AVIERR_FILEREAD;
        const FOURCC t = getU32(type);
        if (t == fcc("hdrl") && first) {
          // Unlike `movi`, the headers must fit whole; a clipped `hdrl` makes the file unreadable.
          if (h.size > end - body) return AVIERR_BADFORMAT;  // headers cut off
          const HRESULT r = headers(body + 4, bodyEnd);
          if (r != AVIERR_OK) return r;
        } else if (t == fcc("movi")) {
          if (!haveHeaders_) return AVIERR_BADFORMAT;
          // partFirst_ records how many chunks each stream had before this `movi`, because an
          // `ix##` index counts from the part's own first chunk: if stream 0 already holds 300
          // chunks, entry 0 of its AVIX index maps to chunk 300.
          partFirst_.assign(streams_.size(), 0);
          for (std::size_t s = 0; s < streams_.size(); ++s) partFirst_[s] = streams_[s].table.chunks().size();
          const HRESULT r = movi(body + 4, bodyEnd);
          if (r != AVIERR_OK) return r;
        }
      } else if (h.id == fcc("idx1") && first && haveHeaders_) {
        const HRESULT r = legacyIndex(body, bodyEnd);
        if (r != AVIERR_OK) return r;
      }
    }
    return failed_ ? AVIERR_FILEREAD : AVIERR_OK;
  }

  HRESULT headers(std::uint64_t pos, std::uint64_t end) {
    ChunkHeader h;
    for (; readChunkHeader(src_, pos, end, h, failed_); pos = next(pos, h.size)) {
      const std::uint64_t body = pos + 8;
      // Chunks that are not LIST (such as `avih`), lists too short for a type, and lists
      // overrunning `hdrl` are skipped, not rejected.
      if (h.id != fcc("LIST") || h.size < 4 || h.size > end - body) continue;
      std::uint8_t type[4];
      if (!src_.readAt(body, type, 4)) return AVIERR_FILEREAD;
      if (getU32(type) != fcc("strl")) continue;
      // Checked before parsing, so at most kMaxStreams stream lists are ever read.
      if (streams_.size() >= kMaxStreams) return AVIERR_BADFORMAT;
      const HRESULT r = streamList(body + 4, body + h.size);
      if (r != AVIERR_OK) return r;
    }
    if (failed_) return AVIERR_FILEREAD;
    if (streams_.empty()) return AVIERR_BADFORMAT;
    haveHeaders_ = true;
    return AVIERR_OK;
  }

  HRESULT streamList(std::uint64_t pos, std::uint64_t end) {
    ReadStreamDesc d;
    bool haveHeader = false;
    ChunkHeader h;
    for (; readChunkHeader(src_, pos, end, h, failed_); pos = next(pos, h.size)) {
      const std::uint64_t body = pos + 8;
      // Inside a stream list, any chunk overrunning the list makes the whole file
      // AVIERR_BADFORMAT.
      if (h.size > end - body) return AVIERR_BADFORMAT;
      if (h.id == fcc("strh")) {
        // 48 bytes reach dwSampleSize; the frame rectangle is read only when all 56 bytes are
        // present, otherwise those fields keep their defaults.
        if (h.size < 48) return AVIERR_BADFORMAT;
        std::uint8_t b[56] = {};
        if (!src_.readAt(body, b, std::min<std::uint32_t>(h.size, 56))) return AVIERR_FILEREAD;
        AVISTREAMINFO& i = d.info;
        i.fccType = getU32(b);
        i.fccHandler = getU32(b + 4);
        i.dwFlags = getU32(b + 8);
        i.wPriority = getU16(b + 12);
        i.wLanguage = getU16(b + 14);
        i.dwInitialFrames = getU32(b + 16);
        i.dwScale = getU32(b + 20);
        i.dwRate = getU32(b + 24);
        i.dwStart = getU32(b + 28);
        i.dwLength = getU32(b + 32);
        i.dwSuggestedBufferSize = getU32(b + 36);
        i.dwQuality = getU32(b + 40);
        i.dwSampleSize = getU32(b + 44);
        if (h.size >= 56) {
          i.rcLeft = static_cast<std::int16_t>(getU16(b + 48));
          i.rcTop = static_cast<std::int16_t>(getU16(b + 50));
          i.rcRight = static_cast<std::int16_t>(getU16(b + 52));
          i.rcBottom = static_cast<std::int16_t>(getU16(b + 54));
        }
        haveHeader = true;
      } else if (h.id == fcc("strf") && d.format.empty()) {
        if (h.size > kMaxFormatChunk) return AVIERR_BADFORMAT;
        d.format.resize(h.size);
        if (!src_.readAt(body, d.format.data(), h.size)) return AVIERR_FILEREAD;
      }
    }
    if (failed_) return AVIERR_FILEREAD;
    if (!haveHeader) return AVIERR_BADFORMAT;
    // Video tables are always built with sample size 0 whatever strh says; every other stream
    // takes strh's dwSampleSize.
    d.table = SampleTable(d.info.fccType == streamtypeVIDEO ? 0 : d.info.dwSampleSize);
    streams_.push_back(std::move(d));
    return AVIERR_OK;
  }

  // Stream number of a data chunk id ("01wb" -> 1), or -1.
  int streamOf(FOURCC id) const {
    // The lowest byte is the id's first character, so "01wb" gives a = '0', b = '1' and stream 1.
    const char a = static_cast<char>(id & 0xFF), b = static_cast<char>((id >> 8) & 0xFF);
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    const int n = (a - '0') * 10 + (b - '0');
    // A well-formed number beyond the streams found, such as "07dc" with three streams, also
    // yields -1.
    return static_cast<std::size_t>(n) < streams_.size() ? n : -1;
  }

  HRESULT movi(std::uint64_t pos, std::uint64_t end) {
    ChunkHeader h;
    for (; readChunkHeader(src_, pos, end, h, failed_); pos = next(pos, h.size)) {
      const std::uint64_t body = pos + 8;
      // A chunk running past its list ends this list's walk; the whole chunks before it stay in
      // the table.
      if (h.size > end - body) break;  // cut off: keep the whole chunks before it
      // Any nested LIST is walked as more `movi` content, whatever its type.
      if (h.id == fcc("LIST")) {  // `rec ` groups
        if (h.size >= 4) {
          const HRESULT r = movi(body + 4, body + h.size);
          if (r != AVIERR_OK) return r;
        }
        continue;
      }
      const char c0 = static_cast<char>(h.id & 0xFF), c1 = static_cast<char>((h.id >> 8) & 0xFF);
      if (c0 == 'i' && c1 == 'x') {
        const HRESULT r = standardIndex(body, h.size);
        if (r != AVIERR_OK) return r;
        continue;
      }
      const int s = streamOf(h.id);
      if (s < 0) continue;
      const char t0 = static_cast<char>((h.id >> 16) & 0xFF), t1 = static_cast<char>(h.id >> 24);
      if (t0 == 'p' && t1 == 'c') continue;  // palette changes are not samples
      // Each chunk is added as a key frame; only an index chunk can later clear the flag, so a
      // file without indexes reads as all key frames.
      streams_[static_cast<std::size_t>(s)].table.add(body, h.size, true);
    }
    return failed_ ? AVIERR_FILEREAD : AVIERR_OK;
  }

  // Key-frame flags of this part's chunks of one stream, from its `ix##` chunk.
  HRESULT standardIndex(std::uint64_t body, std::uint32_t size) {
    if (size < 24) return AVIERR_OK;
    std::uint8_t head[24];
    if (!src_.readAt(body, head, 24)) return AVIERR_FILEREAD;
    if (getU16(head) != 2 || head[3] != 1) return AVIERR_OK;
    const int s = streamOf(getU32(head + 8));
    if (s < 0) return AVIERR_OK;
    auto& chunks = streams_[static_cast<std::size_t>(s)].table.chunks();
    const std::size_t first = partFirst_[static_cast<std::size_t>(s)];
    // The entry count is limited by what the chunk holds: a 104-byte chunk claiming 1000 entries
    // yields (104 - 24) / 8 = 10.
    const std::uint64_t entries = std::min<std::uint64_t>(getU32(head + 4), (size - 24) / 8);
    return forEachEntry(body + 24, entries, 8, [&](std::uint64_t i, const std::uint8_t* e) {
      // A set top bit in an entry's size word marks a chunk that is not a key frame; entries
      // beyond the chunks added so far (an index placed before its data) change nothing.
      if (first + i < chunks.size()) chunks[first + i].key = (getU32(e + 4) & 0x80000000u) == 0;
    });
  }

  // Calls f(index, bytes) for count entries of entrySize bytes from pos, read in batches.
  template <typename F>
  HRESULT forEachEntry(std::uint64_t pos, std::uint64_t count, std::size_t entrySize, F f) {
    // Reading at most 4096 entries at a time bounds the buffer: 10000 entries are read as 4096,
    // 4096 and 1808.
    constexpr std::uint64_t kBatch = 4096;
    std::vector<std::uint8_t> buf;
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t n = std::min(kBatch, count - done);
      buf.resize(static_cast<std::size_t>(n) * entrySize);
      if (!src_.readAt(pos + done * entrySize, buf.data(), buf.size())) return AVIERR_FILEREAD;
      for (std::uint64_t i = 0; i < n; ++i) f(done + i, buf.data() + i * entrySize);
      done += n;
    }
    return AVIERR_OK;
  }

  // Key-frame flags of the first part's chunks, in the order `idx1` lists them.
  HRESULT legacyIndex(std::uint64_t pos, std::uint64_t end) {
    std::vector<std::size_t> seen(streams_.size(), 0);
    // Bytes after the last whole 16-byte entry are ignored.
    return forEachEntry(pos, (end - pos) / 16, 16, [&](std::uint64_t, const std::uint8_t* e) {
      const int s = streamOf(getU32(e));
      // Palette-change entries are skipped because movi() never added those chunks, which keeps
      // the per-stream counts aligned.
      if (s < 0 || (e[2] == 'p' && e[3] == 'c')) return;
      auto& chunks = streams_[static_cast<std::size_t>(s)].table.chunks();
      std::size_t& n = seen[static_cast<std::size_t>(s)];
      if (n < chunks.size()) chunks[n++].key = (getU32(e + 4) & AVIIF_KEYFRAME) != 0;
    });
  }

  ReadCore& core_;
  ByteSource& src_;
  std::vector<ReadStreamDesc> streams_;
  // Refilled at each `movi`, so it always describes the part being walked.
  std::vector<std::size_t> partFirst_;
  bool haveHeaders_ = false;
  // Set through readChunkHeader on a read error and checked after each walk.
  bool failed_ = false;
};

}  // namespace

// A fresh parser for each call, so no state carries over between files.
HRESULT parseAvi(ReadCore& core) { return AviParser(core).run(); }

}  // namespace moravel::avi
