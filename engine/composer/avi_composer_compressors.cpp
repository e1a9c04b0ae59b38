// The writer's compressor operations: listing the installed compressors that take the
// current frame format, choosing one by its code, and showing its configuration dialog.
// No compressor stays open between calls.
#include <algorithm>
#include <cstring>

#include "engine/avi/avi_services.h"
#include "engine/composer/avi_composer.h"

namespace moravel {

namespace {

// Closes a compressor handle when it goes out of scope; closing 0 is harmless.
class CompressorHandle {
 public:
  explicit CompressorHandle(avi::HIC ic) : ic_(ic) {}
  ~CompressorHandle() { avi::ICClose(ic_); }
  CompressorHandle(const CompressorHandle&) = delete;
  CompressorHandle& operator=(const CompressorHandle&) = delete;
  avi::HIC get() const { return ic_; }

 private:
  avi::HIC ic_;
};

// The short name of an ICINFO: 16 characters at most, ending at the first zero.
std::string shortName(const avi::ICINFO& info) {
  const auto n = static_cast<std::size_t>(
      std::find(std::begin(info.szName), std::end(info.szName), '\0') - std::begin(info.szName));
  return std::string(info.szName, n);
}

constexpr std::uint32_t kLastIndex = 200;

}  // namespace

avi::BITMAPINFOHEADER TAviComposer::inputFormat() const {
  avi::BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = Width;
  header.biHeight = Height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<std::uint16_t>(bitsPerPixel(PixelFormat_));
  return header;
}

void TAviComposer::ListCompressors(std::vector<std::string>& list) {
  list.clear();
  list.push_back("No Compression");
  const avi::BITMAPINFOHEADER input = inputFormat();
  // Every index is asked: a gap in the table does not end the list.
  for (std::uint32_t index = 0; index <= kLastIndex; ++index) {
    avi::ICINFO info{};
    info.dwSize = 568;
    if (!avi::ICInfo(avi::ICTYPE_VIDEO, index, &info)) continue;
    const CompressorHandle ic(avi::ICOpen(avi::ICTYPE_VIDEO, info.fccHandler, avi::ICMODE_QUERY));
    if (ic.get() == 0 || avi::ICCompressQuery(ic.get(), &input, nullptr) != avi::ICERR_OK) continue;
    avi::ICINFO current{};
    current.dwSize = 568;
    if (avi::ICGetInfo(ic.get(), &current, sizeof current) == 0) continue;
    list.push_back(FourCCToText(current.fccHandler) + " " + shortName(current));
  }
}

void TAviComposer::SelectCompressor(const std::string& code) {
  const std::string wanted = code.substr(0, 4);
  CompressorCode_.clear();
  if (wanted.empty()) return;
  const avi::BITMAPINFOHEADER input = inputFormat();
  const CompressorHandle ic(avi::ICLocate(avi::ICTYPE_VIDEO, avi::mmioStringToFOURCCA(wanted, 0),
                                          &input, nullptr, avi::ICMODE_COMPRESS));
  if (ic.get() == 0) throw EngineError("No compressor for " + wanted + " available");
  CompressorCode_ = wanted;
}

void TAviComposer::ConfigureCompressor(void* ownerWindow) {
  if (CompressorCode_.empty()) return;
  const CompressorHandle ic(avi::ICOpen(avi::ICTYPE_VIDEO,
                                        avi::mmioStringToFOURCCA(CompressorCode_, 0),
                                        avi::ICMODE_QUERY));
  if (ic.get() != 0 && avi::ICQueryConfigure(ic.get())) avi::ICConfigure(ic.get(), ownerWindow);
}

std::string TAviComposer::FourCCToText(avi::FOURCC code) {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xFF);
  return text;
}

}  // namespace moravel
