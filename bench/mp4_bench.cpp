// Speed, memory and picture quality of recording big photos with a soundtrack into MP4 files
// to share: 24 photo-like JPEGs of 4000 x 3000 pixels, one a second, into 1920 x 1080 (and,
// with the argument "4k", 3840 x 2160) H.264 with AAC sound, stretched, quality 9000 (x264
// preset fast, CRF 18.4, look-ahead 4), by our command-line recorder with one thread and with
// one per core, and once on the list ten times over (240 pictures) for its memory. Beside
// it, on the same files, ffmpeg doing the same job with its own threads: the image sequence
// in, scaled, the same x264 preset and rate setting, AAC, the index at the front. Every output
// is checked for its frames, and the PSNR of each against the photos scaled by ffmpeg's area
// filter (lossless FFV1) is printed with the file sizes.
//
//   mp4_bench [rounds] [folder] [4k]
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench/photo_recording.h"

namespace {

using namespace moravel::bench;

std::string run(const std::string& command) {
  std::string text;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    ::pclose(p);
  }
  return text;
}

// The average PSNR of video's pictures against reference, as ffmpeg's psnr filter gives it,
// both turned into RGB first, each by the colour matrix its stream declares (comparing in the
// video's own YUV would judge a BT.709 file against a BT.601 conversion of the reference).
double psnr(const std::string& video, const std::string& reference) {
  const std::string text = run("ffmpeg -nostdin -v info -i '" + video + "' -i '" + reference +
                               "' -lavfi '[0:v]scale=in_color_matrix=auto,format=rgb24[a];[1:v]format=rgb24[b];"
                               "[a][b]psnr' -f null - 2>&1");
  const std::size_t at = text.find("average:");
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 8);
}

double megabytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size / 1048576.0 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool uhd = argc > 3 && std::string(argv[3]) == "4k";
  const int width = uhd ? 3840 : 1920, height = uhd ? 2160 : 1080;
  const BenchArguments args = benchArguments(argc, argv);
  const std::string& dir = args.dir;
  if (!preparePhotos(dir)) return 1;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string job = uhd ? "M4K" : "M";
  const std::string sound = dir + "/soundtrack.wav";
  run("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=24' -ac 2 "
      "-c:a pcm_s16le '" + sound + "'");
  const std::string reference = dir + "/reference-" + size + ".mkv";
  run("ffmpeg -nostdin -v error -y -framerate 1 -i '" + photoPattern(dir) + "' -vf scale=" + std::to_string(width) +
      ":" + std::to_string(height) + ":flags=area -c:v ffv1 '" + reference + "'");
  std::printf("job %s: %d photos -> %d x %d MP4 H.264 + AAC, quality 9000, stretched; recorder %s\n", job.c_str(),
              kPhotos, width, height, MORAVEL_RECORD);

  Bench bench(args.rounds);
  const RecorderEntries ours =
      addRecorder(bench, job, dir,
                  {"-W", std::to_string(width), "-H", std::to_string(height), "-q", "9000", "-s", sound, "--framing", "stretch"}, 1, ".mp4");
  std::vector<std::string> outputs = ours.outputs;
  const std::vector<std::string> x264{"-i", sound, "-vf", "scale=" + std::to_string(width) + ":" + std::to_string(height),
                                      "-c:v", "libx264", "-preset", "fast", "-crf", "18.40", "-x264-params",
                                      "rc-lookahead=4:sync-lookahead=0", "-bf", "0", "-pix_fmt", "yuv420p", "-c:a",
                                      "aac", "-b:a", "160k", "-movflags", "+faststart"};
  const int ffmpegOwn =
      addFfmpeg(bench, job, dir, "ffmpeg, its own threads", "ffmpeg-" + job, false, x264, outputs, 1, ".mp4");
  bench.measure();

  bench.ratio(job + ": ffmpeg own threads wall / ours all cores wall",
              bench.figures(ffmpegOwn).wallSeconds / bench.figures(ours.allCores).wallSeconds, 1.5, true);
  std::printf("\nquality against the photos scaled by area (PSNR dB, file MB):\n");
  for (const std::string& file : {outputs[1], outputs.back()}) {
    std::printf("  %-60s %6.2f dB %8.2f MB\n", file.c_str(), psnr(file, reference), megabytes(file));
  }
  return finishBench(bench, job, ours, outputs);
}
