// Speed and peak memory of recording big photos into H.264: 24 photo-like JPEGs of
// 4000 x 3000 pixels into a 1920 x 1080 AVI, stretched, compressor H264 at quality 9000
// (x264 preset medium, tune zerolatency, CRF 6), by our command-line recorder with one thread
// and with one per core. Beside it, on the same files, ffmpeg doing the same job with libx264
// (`-crf 6 -preset medium -tune zerolatency -pix_fmt yuv420p`, scale=1920:1080) with its own
// thread choice; for information also with `-threads 1 -filter_threads 1`, and with
// `-qcomp 1`, the rate setting our H264 entry uses. Our recorder also runs once on the list
// ten times over (240 pictures), to show its memory does not grow with the list. Every output
// is checked to hold its frames as 1920 x 1080 H.264.
//
//   h264_bench [rounds] [folder]
//
// Rounds (default 5): how often each measurement runs; the fastest run counts. The photos are
// made once into folder (default: $TMPDIR/moravel-picture-bench). See photo_recording.h for
// how the figures are taken.
#include <string>
#include <vector>

#include "bench/photo_recording.h"

int main(int argc, char** argv) {
  using namespace moravel::bench;
  constexpr int kFrameWidth = 1920, kFrameHeight = 1080;
  const BenchArguments args = benchArguments(argc, argv);
  const std::string& dir = args.dir;
  if (!preparePhotos(dir)) return 1;
  std::printf("job B: %d photos -> %d x %d H.264, quality 9000, stretched; recorder %s\n", kPhotos,
              kFrameWidth, kFrameHeight, MORAVEL_RECORD);

  Bench bench(args.rounds);
  const RecorderEntries ours =
      addRecorder(bench, "B", dir,
                  {"-W", std::to_string(kFrameWidth), "-H", std::to_string(kFrameHeight), "-d",
                   "24", "-c", "H264", "-q", "9000", "--framing", "stretch"});
  std::vector<std::string> outputs = ours.outputs;
  const std::vector<std::string> x264{
      "-vf",      "scale=" + std::to_string(kFrameWidth) + ":" + std::to_string(kFrameHeight),
      "-c:v",     "libx264",
      "-crf",     "6",
      "-preset",  "medium",
      "-tune",    "zerolatency",
      "-pix_fmt", "yuv420p"};
  std::vector<std::string> x264SameRate = x264;
  x264SameRate.insert(x264SameRate.end(), {"-qcomp", "1"});
  const int ffmpegOne = addFfmpeg(bench, "B", dir, "ffmpeg -threads 1 -filter_threads 1",
                                  "ffmpeg-B-t1", true, x264, outputs);
  const int ffmpegOwn =
      addFfmpeg(bench, "B", dir, "ffmpeg, its own threads", "ffmpeg-B", false, x264, outputs);
  // Our H264 entry sets qcompress 1 (the same quantiser for every frame); FFmpeg's command
  // above keeps x264's 0.6. For information, FFmpeg with ours.
  const int ffmpegSameRate = addFfmpeg(bench, "B", dir, "ffmpeg, its own threads, -qcomp 1",
                                       "ffmpeg-B-qcomp", false, x264SameRate, outputs);
  bench.measure();

  const double oursAll = bench.figures(ours.allCores).wallSeconds;
  bench.ratio("B: ffmpeg own threads wall / ours all cores wall",
              bench.figures(ffmpegOwn).wallSeconds / oursAll, 1.3, true);
  bench.ratio("B: ffmpeg own threads -qcomp 1 wall / ours all cores wall",
              bench.figures(ffmpegSameRate).wallSeconds / oursAll, 0, false);
  bench.ratio("B: ffmpeg 1 thread wall / ours 1 thread wall",
              bench.figures(ffmpegOne).wallSeconds / bench.figures(ours.oneThread).wallSeconds, 0,
              false);
  return finishBench(bench, "B", ours, outputs);
}
