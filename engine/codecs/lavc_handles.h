// Owning handles for the libavcodec / libswscale objects the encoders use.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace moravel::codecs {

// avcodec_free_context takes the pointer's address and nulls it. Here that clears only the
// deleter's own copy, which unique_ptr drops anyway.
struct CodecContextDeleter {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// Options handed to avcodec_open2; owns its entries.
class CodecOptions {
 public:
  // av_dict_set with flags 0 copies the key and the value, and it replaces any entry already under
  // that key. So a second set of the same key keeps only the later value.
  void set(const char* key, const std::string& value) {
    av_dict_set(&dict_, key, value.c_str(), 0);
  }
  // Gives avcodec_open2 the dictionary's address. The call may put a dictionary of unused options
  // in its place, and the destructor frees whatever is there at the end.
  AVDictionary** get() { return &dict_; }
  ~CodecOptions() { av_dict_free(&dict_); }
  CodecOptions() = default;
  // Copies are forbidden because two owners of one dictionary would free it twice.
  CodecOptions(const CodecOptions&) = delete;
  CodecOptions& operator=(const CodecOptions&) = delete;

 private:
  AVDictionary* dict_ = nullptr;
};

}  // namespace moravel::codecs
