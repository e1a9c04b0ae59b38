// Loading by extension, and every sample file either loading and drawing or failing with a
// message that names it: never a crash, hang or unbounded allocation.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/engine_error.h"
#include "engine/picture/picture.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/support/test_paths.h"

namespace moravel {
namespace {

using testing::failureOf;

using testing::failureOf;
using testing::fileBytes;
using testing::media;

// Every test of this suite first calls ensureGuiApplication, so loading and renderPicture run with
// a Qt application in place.
class PictureLoading : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureGuiApplication(); }
};

TEST_F(PictureLoading, PicksTheLoaderByExtensionIgnoringCase) {
  const auto jpeg = fileBytes(media("libjpeg-turbo/testorig.jpg"));
  const auto bmp = fileBytes(media("pillow/bmp-bmpsuite/g/rgb24.bmp"));
  const auto ico = fileBytes(media("pillow/ico/python.ico"));
  const auto emf = fileBytes(media("pillow/metafile/drawing.emf"));
  const auto wmf = fileBytes(media("pillow/metafile/drawing.wmf"));
  struct Case { const std::vector<std::uint8_t>* bytes; std::string name; int width; };
  // Expected widths are the natural sizes of the samples: testorig.jpg 227, rgb24.bmp 127,
  // python.ico 48, and both metafiles 110. Each extension is written in a different mix of letter
  // cases.
  for (const Case& c : {Case{&jpeg, "a.JPG", 227}, Case{&jpeg, "a.JpEg", 227}, Case{&bmp, "b.BMP", 127},
                        Case{&ico, "c.Ico", 48}, Case{&emf, "d.EMF", 110}, Case{&wmf, "e.wMf", 110}}) {
    const auto picture = Picture::loadFromMemory(*c.bytes, c.name);
    EXPECT_EQ(picture->width(), c.width) << c.name;
  }
}

TEST_F(PictureLoading, RefusesWhatItCannotLoadNamingTheFileAndTheReason) {
  const std::string dir = testing::scratchDir("picture-refusals");
  // Closing at once leaves a zero-byte file, which must be refused as "empty".
  std::ofstream(dir + "/empty.jpg").close();
  std::ofstream(dir + "/notes.txt") << "text";
  struct Case { std::string path; std::string reason; };
  // README is never created, yet it must fail with "no extension", not "does not exist": the
  // extension is checked before the file is looked for.
  for (const Case& c : {Case{dir + "/notes.txt", "extension \".txt\" is not supported"},
                        Case{dir + "/README", "no extension"},
                        Case{dir + "/missing.bmp", "does not exist"},
                        Case{dir + "/empty.jpg", "empty"}}) {
    const std::string message = failureOf([&] { Picture::load(c.path); });
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

TEST_F(PictureLoading, TheContentDecidesTheKindAndMessagesSayWhatItIs) {
  const auto jpeg = fileBytes(media("libjpeg-turbo/testorig.jpg"));
  const auto bmp = fileBytes(media("pillow/bmp-bmpsuite/g/rgb24.bmp"));
  const auto png = fileBytes(media("pngsuite/basn2c08.png"));
  const auto heic = fileBytes(media("libheif/examples/example.heic"));
  struct Case { const std::vector<std::uint8_t>* bytes; std::string name; int width; };
  // The bytes pick the decoder and the extension only decides whether a name is accepted. BMP
  // bytes named photo.jpg still give width 127, and PNG bytes named shot.heic give 32.
  for (const Case& c : {Case{&bmp, "photo.jpg", 127}, Case{&jpeg, "picture.bmp", 227}, Case{&jpeg, "icon.ico", 227},
                        Case{&jpeg, "drawing.emf", 227}, Case{&bmp, "drawing.wmf", 127}, Case{&png, "shot.jpg", 32},
                        Case{&png, "shot.heic", 32}, Case{&heic, "photo.jpg", 1280}}) {
    EXPECT_EQ(Picture::loadFromMemory(*c.bytes, c.name)->width(), c.width) << c.name;
  }
  // A damaged PNG named .jpg: the message names the file and what it really holds.
  std::vector<std::uint8_t> damaged(png.begin(), png.begin() + 20);
  const std::string message = failureOf([&] { Picture::loadFromMemory(damaged, "photo.jpg"); });
  EXPECT_NE(message.find("\"photo.jpg\""), std::string::npos) << message;
  EXPECT_NE(message.find("holds a PNG picture"), std::string::npos) << message;
  // A metafile is converted only under its own extension.
  const auto emf = fileBytes(media("pillow/metafile/drawing.emf"));
  // Sniffing the content does not reach metafiles: EMF bytes named .png are refused, and the
  // message says what they really are.
  const std::string refused = failureOf([&] { Picture::loadFromMemory(emf, "drawing.png"); });
  EXPECT_NE(refused.find("really an enhanced metafile"), std::string::npos) << refused;
}

// Loads and draws every picture of a sample folder in both placements.
struct FolderResult {
  // Counts pictures that loaded and drew in both placements; failures keeps each message in
  // directory order, which is unspecified.
  int loaded = 0;
  std::vector<std::string> failures;
};

FolderResult loadFolder(const std::string& folder) {
  FolderResult result;
  for (const auto& entry : std::filesystem::directory_iterator(media(folder))) {
    const std::string path = entry.path().string();
    // Markdown files in the sample folders are not pictures and are skipped.
    if (entry.path().extension() == ".md") continue;
    // failureOf gives an empty message when the lambda ran through. loaded is raised only after
    // both renders succeeded.
    const std::string message = failureOf([&] {
      const auto picture = Picture::load(path);
      EXPECT_GT(picture->width(), 0) << path;
      EXPECT_GT(picture->height(), 0) << path;
      renderPicture(*picture, 160, 120, true);
      renderPicture(*picture, 160, 120, false);
      ++result.loaded;
    });
    if (!message.empty()) {
      // Every failure, whatever its cause, must name the full path of its file.
      EXPECT_NE(message.find(path), std::string::npos) << message;
      result.failures.push_back(message);
    }
  }
  return result;
}

TEST_F(PictureLoading, GoodSampleFoldersAllLoadAndDraw) {
  for (const std::string folder : {"libjpeg-turbo", "exif-orientation-examples", "pillow/bmp-bmpsuite/g",
                                   "image-rs/ico/good", "libemf2svg/emf", "pillow/metafile", "libwmf"}) {
    const FolderResult r = loadFolder(folder);
    std::vector<std::string> unexpected;
    for (const auto& f : r.failures) {
      // The only tolerated failure in the good folders is a 12-bit JPEG, recognised by "precision
      // 12" in its message.
      if (f.find("precision 12") == std::string::npos) unexpected.push_back(f);  // 12-bit JPEG
    }
    EXPECT_TRUE(unexpected.empty()) << folder << ": " << ::testing::PrintToString(unexpected);
    // Without this check, a folder whose files were all skipped or all failed in a tolerated way
    // would pass.
    EXPECT_GT(r.loaded, 0) << folder;
  }
}

TEST_F(PictureLoading, BadAndOddSampleFilesLoadOrFailCleanly) {
  for (const std::string folder : {"pillow/bmp-bmpsuite/b", "pillow/bmp-bmpsuite/q", "pillow/jpeg", "pillow/ico",
                                   "image-rs/ico/bad", "libemf2svg/emf-corrupted", "libuemf", "wmf2svg"}) {
    // The result is ignored on purpose: the checks inside loadFolder are the test, and any
    // exception that is not an engine error fails it.
    loadFolder(folder);  // every failure must be an EngineError naming the file
  }
}

TEST_F(PictureLoading, KnownBadFilesAreRefused) {
  for (const std::string file : {"pillow/bmp-bmpsuite/b/reallybig.bmp", "pillow/bmp-bmpsuite/b/shortfile.bmp",
                                 "pillow/bmp-bmpsuite/b/badbitcount.bmp", "pillow/bmp-bmpsuite/b/badwidth.bmp",
                                 "libemf2svg/emf-corrupted/bad_corrupted_2014-12-02-215338.emf",
                                 "libjpeg-turbo/testorig12.jpg"}) {
    // testorig12.jpg is the 12-bit JPEG that the good-folder test tolerates; here it is required
    // to fail and name itself.
    const std::string message = failureOf([&] { Picture::load(media(file)); });
    EXPECT_NE(message.find(media(file)), std::string::npos) << file << ": " << message;
  }
}

}  // namespace
}  // namespace moravel

namespace moravel {
namespace {

// Bytes this process has read through system calls so far.
std::uint64_t bytesReadSoFar() {
  // Linux's /proc/self/io lists "key: value" lines. rchar counts the bytes passed through
  // read-like system calls, whether or not they came from disk.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  // Returns 0 when no rchar line is found.
  return 0;
}

// A bitmap of width x height, 24 bits, whose file is made fileSize bytes long (the rest a
// hole that reads as zeros and takes no disk).
std::string sparseBitmap(const std::string& path, std::int32_t width, std::int32_t height, std::uint64_t fileSize) {
  // 54 bytes: the 14-byte file header followed by a 40-byte BITMAPINFOHEADER. The compression
  // field at 30 stays 0, meaning uncompressed.
  std::string header(54, '\0');
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  // The file-size field has 32 bits, so larger sizes are clamped. The 300 MiB used below fits.
  put32(2, static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSize, 0xFFFFFFFFu)));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  std::ofstream(path, std::ios::binary) << header;
  // Growing the file with resize_file leaves a hole after the header, so the test costs no disk
  // space.
  std::filesystem::resize_file(path, fileSize);
  return path;
}

TEST_F(PictureLoading, ReadsOnlyWhatTheBitmapHeaderPromisesAndRefusesBadHeadersBeforeReading) {
  const std::string dir = testing::scratchDir("picture_read_size");
  struct Case {
    std::int32_t width, height;
    bool loads;
  };
  // 64 x 48 at 3 bytes a pixel is 192-byte rows, 9216 bytes in all, and loads. 100000 x 100000
  // would need about 30 GB, more than the 300 MiB file holds, and a width of 0 is invalid. Both
  // must fail.
  for (const Case c : {Case{64, 48, true}, Case{100000, 100000, false}, Case{0, 10, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // 300 << 20 is 300 MiB, far more than any case may read.
    const std::string path = sparseBitmap(dir + "/big.bmp", c.width, c.height, std::uint64_t{300} << 20);
    const std::uint64_t before = bytesReadSoFar();
    const std::string failure = failureOf([&] { Picture::load(path); });
    // Less than 1 MiB read in every case: a good header reads only its 9216 pixel bytes, and a bad
    // one is refused before the pixels are read.
    EXPECT_LT(bytesReadSoFar() - before, std::uint64_t{1} << 20);
    EXPECT_EQ(failure.empty(), c.loads) << failure;
    if (!c.loads) {
      EXPECT_NE(failure.find(path), std::string::npos) << failure;
    }
  }
}

TEST_F(PictureLoading, AFifoOrFolderInPlaceOfAPictureIsRefusedAtOnce) {
  const std::string dir = testing::scratchDir("picture_fifo");
  // Opening a FIFO for reading blocks until a writer appears, so the load must refuse it before
  // opening it, or the test would hang.
  ASSERT_EQ(::mkfifo((dir + "/pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/folder.jpg");
  for (const std::string name : {"/pipe.bmp", "/folder.jpg"}) {
    const std::string failure = failureOf([&] { Picture::load(dir + name); });
    // The path must appear quoted in the message.
    EXPECT_NE(failure.find("\"" + dir + name + "\""), std::string::npos) << failure;
    EXPECT_NE(failure.find("not a regular file"), std::string::npos) << failure;
  }
}

}  // namespace
}  // namespace moravel
