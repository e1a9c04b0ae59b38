// The FFmpeg module's entry: the table of what it gives the core (media_module.h).
#include "engine/avi/lavf_audio_decoder.h"
#include "engine/codecs/lavc_compressor.h"
#include "engine/container/lavf_media_encoder.h"
#include "engine/container/video_track.h"
#include "engine/media_module/media_module.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" __attribute__((visibility("default"))) const moravel::media::MediaModule* moravel_media_module() {
  static const moravel::media::MediaModule module = [] {
    av_log_set_level(AV_LOG_QUIET);  // the engine reports through results and messages, never prints
    moravel::media::MediaModule m;
    m.makeCompressors = moravel::codecs::makeLavcCompressors;
    m.openAudioDecoder = moravel::avi::openLavfAudioDecoder;
    m.videoSettingsProblem = moravel::media::videoSettingsProblem;
    m.openMediaEncoder = moravel::media::openLavfMediaEncoder;
    return m;
  }();
  return &module;
}
