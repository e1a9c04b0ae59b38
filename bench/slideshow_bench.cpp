// Speed and memory of a slideshow with motion and crossfades: 24 photo-like JPEGs of
// 4000 x 3000 pixels, 2 seconds each, into 1920 x 1080 H.264 MP4 at 25 frames a second, each
// photo filling the frame under a slow zoom and pan, a crossfade of 1 s between photos, quality
// 9000 (x264 preset fast, CRF 18.4, look-ahead 4), by our recorder with one thread per core.
// Beside it, in the same rounds, the fastest ffmpeg command a skilled user would write for the
// same video: each photo decoded at half size by the JPEG decoder (-lowres 1), cut to 16:9,
// zoompan over its frames (zoom 1 to 1.1), the clips joined by xfade, the same x264 settings.
// Our peak memory on the list and on the list ten times over (240 pictures, at 200 ms each so
// the run stays short) shows whether it stays flat.
//
//   slideshow_bench [rounds] [folder]
#include <string>
#include <vector>

#include "bench/photo_recording.h"

namespace {

using namespace moravel::bench;

constexpr int kSeconds = 2;  // each photo's time; the video lasts 24 x 2 s
constexpr int kRate = 25;

const std::vector<std::string> kX264 = {"-c:v", "libx264", "-preset", "fast", "-crf", "18.40", "-x264-params",
                                        "rc-lookahead=4:sync-lookahead=0", "-bf", "0", "-pix_fmt", "yuv420p",
                                        "-movflags", "+faststart"};

// ffmpeg: one input a photo, each a clip of its time plus the crossfade it shares with the
// next (the last one without), zoompan over each, xfade between: the video lasts 24 x 2 s as ours.
std::vector<std::string> ffmpegSlideshow(const std::string& dir, const std::string& output) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  std::string graph;
  for (int i = 0; i < kPhotos; ++i) {
    argv.insert(argv.end(), {"-lowres", "1", "-i", photoPath(dir, i)});
    const int frames = (i + 1 < kPhotos ? kSeconds + 1 : kSeconds) * kRate;
    const std::string zoom = "1+0.1*on/" + std::to_string(frames - 1);
    graph += "[" + std::to_string(i) + ":v]crop=iw:iw*9/16,zoompan=z='" + zoom + "':x='(iw-iw/zoom)/2':y='(ih-ih/zoom)/2':d=" +
             std::to_string(frames) + ":s=1920x1080:fps=" + std::to_string(kRate) + ",format=yuv420p[v" +
             std::to_string(i) + "];";
  }
  std::string last = "v0";
  for (int i = 1; i < kPhotos; ++i) {
    const std::string out = "x" + std::to_string(i);
    graph += "[" + last + "][v" + std::to_string(i) + "]xfade=transition=fade:duration=1:offset=" +
             std::to_string(i * kSeconds) + "[" + out + "]" + (i + 1 < kPhotos ? ";" : "");
    last = out;
  }
  argv.insert(argv.end(), {"-filter_complex", graph, "-map", "[" + last + "]"});
  argv.insert(argv.end(), kX264.begin(), kX264.end());
  argv.push_back(output);
  return argv;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchArguments args = benchArguments(argc, argv);
  const std::string& dir = args.dir;
  if (!preparePhotos(dir)) return 1;
  std::printf("job S: %d photos -> 1920 x 1080 MP4 H.264, %d s each at %d frames a second, fill, motion, "
              "crossfade 1 s, quality 9000; recorder %s\n",
              kPhotos, kSeconds, kRate, MORAVEL_RECORD);
  Bench bench(args.rounds);
  std::vector<std::string> outputs;
  const std::vector<std::string> common{"-W", "1920", "-H", "1080", "-q", "9000", "--framing", "fill", "--motion",
                                        "--transition", "crossfade", "--transition-time", "1000", "--fps",
                                        std::to_string(kRate), "--threads", std::to_string(coreCount())};
  const auto addOurs = [&](const std::string& name, int milliseconds, int listRounds, int runs) {
    std::vector<std::string> options = common;
    options.insert(options.end(), {"-t", std::to_string(milliseconds)});
    const std::string output = dir + "/" + name + ".mp4", log = dir + "/" + name + ".log";
    const auto command = recorderCommand(options, output, photoList(dir, listRounds));
    outputs.push_back(output);
    const std::string config = "moravel-record, " + std::to_string(kPhotos * listRounds) + " pictures of " +
                               std::to_string(milliseconds) + " ms";
    return bench.add("S", config, kPhotos * listRounds,
                     [command, output, log] { return runWriting(command, output, log); }, runs, log);
  };
  const int ours = addOurs("ours-slideshow", kSeconds * 1000, 1, 0);
  const std::string ffmpegOutput = dir + "/ffmpeg-slideshow.mp4", ffmpegLog = dir + "/ffmpeg-slideshow.log";
  const auto ffmpeg = ffmpegSlideshow(dir, ffmpegOutput);
  outputs.push_back(ffmpegOutput);
  const int theirs = bench.add("S", "ffmpeg zoompan + xfade, its own threads", kPhotos,
                               [ffmpeg, ffmpegOutput, ffmpegLog] { return runWriting(ffmpeg, ffmpegOutput, ffmpegLog); },
                               0, ffmpegLog);
  const int shortList = addOurs("ours-memory-x1", 200, 1, 1);
  const int longList = addOurs("ours-memory-x10", 200, kLongListRounds, 1);
  bench.measure();

  bench.ratio("S: ffmpeg wall / ours wall", bench.figures(theirs).wallSeconds / bench.figures(ours).wallSeconds, 3,
              true);
  const double shortMB = bench.figures(shortList).maxRssKiB / 1024.0;
  const double longMB = bench.figures(longList).maxRssKiB / 1024.0;
  bench.ratio("S: ours peak MB, 2 s pictures", bench.figures(ours).maxRssKiB / 1024.0, 300, false);
  bench.ratio("S: ours peak MB, " + std::to_string(kPhotos) + " pictures of 200 ms", shortMB, 300, false);
  bench.ratio("S: ours peak MB, " + std::to_string(kPhotos * kLongListRounds) + " pictures of 200 ms", longMB, 300,
              false);
  bench.ratio("S: ours peak 240 / 24 pictures (flat)", longMB / shortMB, 1.10, false);
  checkAndRemove(outputs);
  bench.printTable();
  return bench.allOk() ? 0 : 1;
}
