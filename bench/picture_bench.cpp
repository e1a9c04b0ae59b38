// Speed and peak memory of recording big photos: 24 photo-like JPEGs of 4000 x 3000 pixels
// (about 2 MB each) into an 800 x 600 24-bit uncompressed AVI, stretched, by our command-line
// recorder with one thread and with one per core. Beside it, on the same files:
//   ffmpeg  — decoding, scaling to 800 x 600 and writing a bgr24 rawvideo AVI, once with
//             `-threads 1 -filter_threads 1` and once with its own thread choice: the same job
//             done by a general tool;
//   floor   — libjpeg-turbo decoding every file at the DCT scale our decoder picks (the
//             smallest m/8 that still covers the frame; 2/8 here), in the same pixel layout,
//             nothing else, on one thread and on one per core with the files shared out as
//             threads come free: what no JPEG recorder can beat.
// Our recorder and ffmpeg (one thread) also run on the list ten times over (240 pictures):
// the difference to the 24-picture run is what each further picture costs once the program
// is running, without its start-up, and our peak memory shows it does not grow with the list.
//
//   picture_bench [rounds] [folder]
//
// Rounds (default 5): how often each measurement runs; the fastest run counts. The photos are
// made once into folder (default: $TMPDIR/moravel-picture-bench). See photo_recording.h for
// how the figures are taken.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// After the headers above: it needs size_t and FILE declared.
#include <jpeglib.h>

#include "bench/photo_recording.h"

namespace {

using namespace moravel::bench;

constexpr int kFrameWidth = 800, kFrameHeight = 600;

// The smallest scale m/8 at which the decoded picture still covers the frame.
unsigned coveringScale(unsigned width, unsigned height) {
  for (unsigned m = 1; m < 8; ++m) {
    if ((width * m + 7) / 8 >= static_cast<unsigned>(kFrameWidth) &&
        (height * m + 7) / 8 >= static_cast<unsigned>(kFrameHeight)) {
      return m;
    }
  }
  return 8;
}

// Reads and decodes one file, rows into a buffer that is written over each time.
void decodeOne(const std::string& path, std::vector<JSAMPLE>& row) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // the files are ours and sound
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // As our decoder asks for them: B, G, R, 255 pixels, plain upsampling below full scale.
  cinfo.scale_num = coveringScale(cinfo.image_width, cinfo.image_height);
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_EXT_BGRA;
  cinfo.do_fancy_upsampling = cinfo.scale_num < 8 ? FALSE : TRUE;
  jpeg_start_decompress(&cinfo);
  row.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// Every photo decoded once by `threads` threads taking the next photo as they come free.
double decodeFloor(const std::string& dir, int threads) {
  const auto start = std::chrono::steady_clock::now();
  std::atomic<int> next{0};
  const auto work = [&] {
    std::vector<JSAMPLE> row;
    for (int i = next++; i < kPhotos; i = next++) decodeOne(photoPath(dir, i), row);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const BenchArguments args = benchArguments(argc, argv);
  const std::string& dir = args.dir;
  if (!preparePhotos(dir)) return 1;
  const int cores = coreCount();
  const std::string frame = std::to_string(kFrameWidth) + ":" + std::to_string(kFrameHeight);
  std::printf("job A: %d photos -> %d x %d, 24 bits, uncompressed, stretched; recorder %s\n",
              kPhotos, kFrameWidth, kFrameHeight, MORAVEL_RECORD);

  Bench bench(args.rounds);
  const RecorderEntries ours = addRecorder(
      bench, "A", dir,
      {"-W", std::to_string(kFrameWidth), "-H", std::to_string(kFrameHeight), "-d", "24", "--framing", "stretch"}, 0);
  std::vector<std::string> outputs = ours.outputs;
  const std::vector<std::string> rawvideo{"-vf",   "scale=" + frame, "-pix_fmt",
                                          "bgr24", "-c:v",           "rawvideo"};
  const int ffmpegOne = addFfmpeg(bench, "A", dir, "ffmpeg -threads 1 -filter_threads 1",
                                  "ffmpeg-A-t1", true, rawvideo, outputs);
  const int ffmpegOwn =
      addFfmpeg(bench, "A", dir, "ffmpeg, its own threads", "ffmpeg-A", false, rawvideo, outputs);
  // Both programs on the long list too: what a further picture costs once each is running.
  const int ffmpegLong = addFfmpeg(bench, "A", dir, "ffmpeg -threads 1, " +
                                   std::to_string(kPhotos * kLongListRounds) + " pictures",
                                   "ffmpeg-A-t1-long", true, rawvideo, outputs, kLongListRounds);
  const std::string scale = std::to_string(coveringScale(kPhotoWidth, kPhotoHeight)) + "/8";
  const int floorOne = bench.add("A", "floor: decode at " + scale + ", 1 thread", kPhotos,
                                 [dir] { return runTimed([dir] { return decodeFloor(dir, 1); }); });
  const int floorAll = bench.add(
      "A", "floor: decode at " + scale + ", " + std::to_string(cores) + " threads", kPhotos,
      [dir, cores] { return runTimed([dir, cores] { return decodeFloor(dir, cores); }); });
  bench.measure();

  const double ffmpegBest =
      std::min(bench.figures(ffmpegOne).wallSeconds, bench.figures(ffmpegOwn).wallSeconds);
  const double oursAll = bench.figures(ours.allCores).wallSeconds;
  bench.ratio("A: ffmpeg best wall / ours all cores wall", ffmpegBest / oursAll, 3.5, true);
  // Per further picture: the long list's time less the short one's, over the pictures added.
  const auto perPicture = [&](int longEntry, int shortEntry) {
    return (bench.figures(longEntry).wallSeconds - bench.figures(shortEntry).wallSeconds) /
           (kPhotos * (kLongListRounds - 1));
  };
  bench.ratio("A: per further picture, ffmpeg 1 thread / ours all cores",
              perPicture(ffmpegLong, ffmpegOne) / perPicture(ours.longList, ours.allCores), 3.5, true);
  bench.ratio("A: ours all cores wall / floor all cores wall",
              oursAll / bench.figures(floorAll).wallSeconds, 1.25, false);
  bench.ratio("A: ours 1 thread wall / floor 1 thread wall",
              bench.figures(ours.oneThread).wallSeconds / bench.figures(floorOne).wallSeconds, 0,
              false);
  return finishBench(bench, "A", ours, outputs);
}
