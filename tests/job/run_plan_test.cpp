/*
 * Checks how a RecordingPlan is built from a project and turned back into one. applyProject
 * resolves picture and music paths against the project's folder and maps list positions to a
 * depth, a quality and a compressor position. projectOf writes a plan back as a ProjectFile. A
 * compressor position stays pending until resolveCompressorPosition looks it up in the list
 * compressorChoices gives for the job's frame size, depth and kind of file, so apply must come
 * before resolve. The container switch, checkPlan's bounds and the names and lifetime of scratch
 * and partial files are covered too.
 */
#include "job/run/recording_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

#include "job/run/compressor_choices.h"
#include "job/run/partial_target.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"
#include "tests/support/test_paths.h"

namespace moravel::run {
namespace {

TEST(RecordingPlan, TakesWhatAProjectSetsAndKeepsTheRest) {
  project::ProjectFile p;
  // Relative paths are resolved against the project's folder: "pics/b.bmp" becomes
  // "/jobs/trip/pics/b.bmp", and "../c.jpg" collapses to "/jobs/c.jpg".
  p.pictures = {"/abs/a.jpg", "pics/b.bmp", "../c.jpg"};
  p.width = 320;
  p.time = "$64";  // read as a whole number, like the other numbers
  p.pixel = 7;     // not a position of the list: the depth stays
  // Position 4 of the quality list gives 4000.
  p.level = 4;
  // A codec position cannot be resolved yet, because its list depends on the frame. It is kept as
  // compressorPosition and the compressor code is cleared.
  p.codec = 2;
  p.musicPath = "tune.wav";
  RecordingPlan plan;
  plan.compressor = "MJPG";
  applyProject(plan, p, "/jobs/trip/job.mrv");
  EXPECT_EQ(plan.job.pictures, (std::vector<std::string>{"/abs/a.jpg", "/jobs/trip/pics/b.bmp", "/jobs/c.jpg"}));
  EXPECT_EQ(plan.job.width, 320);
  // The project gives no height, so the plan keeps its own 600.
  EXPECT_EQ(plan.job.height, 600);
  // "$64" read as a hexadecimal number gives 100 ms.
  EXPECT_EQ(plan.job.frameTimeMs, 100);
  EXPECT_EQ(plan.pixelFormat, TPixelFormat::pf32bit);
  EXPECT_EQ(plan.quality, 4000);
  EXPECT_EQ(plan.compressor, "");
  EXPECT_EQ(plan.compressorPosition, 2);
  EXPECT_EQ(plan.job.soundtrack, "/jobs/trip/tune.wav");

  // Applying again to the same plan: position 0 is 1-bit and -1 is the best quality. Empty time
  // text keeps the previous 100 ms, while an empty music path clears the soundtrack.
  p.pixel = 0;
  p.level = -1;  // no quality chosen: the best
  p.time = "";
  p.musicPath = "";
  applyProject(plan, p, "job.mrv");
  EXPECT_EQ(plan.pixelFormat, TPixelFormat::pf1bit);
  EXPECT_EQ(plan.quality, 10000);
  EXPECT_EQ(plan.job.frameTimeMs, 100);
  EXPECT_EQ(plan.job.soundtrack, "");

  p.time = "1.5";
  // A fractional frame time is refused, and the message names both the project and the text.
  try {
    applyProject(plan, p, "/jobs/x.mrv");
    FAIL() << "accepted a fractional frame time";
  } catch (const RecordingError& e) {
    EXPECT_STREQ(e.what(), "Project \"/jobs/x.mrv\": the frame time \"1.5\" is not a whole number of milliseconds");
  }
}

TEST(RecordingPlan, PositionsMeanWhatTheSettingsPageShows) {
  // The five depth positions in order. Each format also survives the trip through its bit count.
  const std::pair<int, TPixelFormat> depths[] = {{0, TPixelFormat::pf1bit}, {1, TPixelFormat::pf4bit},
                                                 {2, TPixelFormat::pf8bit}, {3, TPixelFormat::pf24bit},
                                                 {4, TPixelFormat::pf32bit}};
  for (const auto& [position, format] : depths) {
    EXPECT_EQ(pixelFormatAt(position), format);
    EXPECT_EQ(pixelFormatWithBits(bitsPerPixel(format)), format);
  }
  // Positions outside 0 to 4 give no depth, and 16 bits has no entry at all.
  EXPECT_EQ(pixelFormatAt(-1), std::nullopt);
  EXPECT_EQ(pixelFormatAt(5), std::nullopt);
  EXPECT_EQ(pixelFormatWithBits(16), std::nullopt);
  // Quality falls with position. Any position outside the list, including -1, gives the best
  // value, 10000.
  const int qualities[] = {10000, 9000, 8000, 6000, 4000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qualityAt(i), qualities[i]);
  EXPECT_EQ(qualityAt(-1), 10000);
  EXPECT_EQ(qualityAt(5), 10000);
}

// Both programs start a new job from the same values.
TEST(RecordingPlan, NewJob) {
  const RecordingPlan plan;
  EXPECT_EQ(plan.job.width, 800);
  EXPECT_EQ(plan.job.height, 600);
  EXPECT_EQ(plan.job.frameTimeMs, 1000);
  EXPECT_EQ(plan.pixelFormat, TPixelFormat::pf32bit);
  EXPECT_EQ(plan.quality, 9000);
  // The default quality 9000 sits at position 1 of the list.
  EXPECT_EQ(qualityPositionOf(plan.quality), 1);
  EXPECT_EQ(plan.compressor, "");
  // No compressor position is pending in a new job.
  EXPECT_FALSE(plan.compressorPosition);
  EXPECT_EQ(plan.job.framing, Framing::Fit);
  EXPECT_TRUE(plan.job.onTheFly);
}

// A project written from a job opens as the same job; values a list lacks are written as -1.
TEST(RecordingPlan, ProjectOfIsTheInverseOfApplyProject) {
  RecordingPlan plan;
  plan.job.pictures = {"/p/a.jpg", "/p/b.bmp"};
  plan.job.width = 640;
  plan.job.height = 480;
  plan.job.frameTimeMs = 250;
  plan.job.soundtrack = "/m/tune.wav";
  plan.pixelFormat = TPixelFormat::pf24bit;
  plan.quality = 6000;
  const auto choices = compressorChoices(640, 480, TPixelFormat::pf24bit);
  // choices[2] needs at least three entries, so that a nonzero position is written and read back.
  ASSERT_GT(choices.size(), 2u);
  plan.compressor = choices[2].code;

  const project::ProjectFile file = projectOf(plan);
  EXPECT_EQ(file.time, "250");
  // 24-bit is depth position 3 and quality 6000 is quality position 3.
  EXPECT_EQ(file.pixel, 3);
  EXPECT_EQ(file.level, 3);
  EXPECT_EQ(file.codec, 2);
  RecordingPlan opened;
  applyProject(opened, file, "/jobs/job.mrv");
  std::vector<std::string> notes;
  // Opening a project leaves the codec position pending until this call. An in-list position adds
  // no note.
  resolveCompressorPosition(opened, notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(opened.job.pictures, plan.job.pictures);
  EXPECT_EQ(opened.job.width, 640);
  EXPECT_EQ(opened.job.height, 480);
  EXPECT_EQ(opened.job.frameTimeMs, 250);
  EXPECT_EQ(opened.job.soundtrack, "/m/tune.wav");
  EXPECT_EQ(opened.pixelFormat, TPixelFormat::pf24bit);
  EXPECT_EQ(opened.quality, 6000);
  EXPECT_EQ(opened.compressor, plan.compressor);

  // 5000 is not in the quality list and "NONE" is not in the compressor list, so both are written
  // as -1.
  plan.quality = 5000;
  plan.compressor = "NONE";
  EXPECT_EQ(projectOf(plan).level, -1);
  EXPECT_EQ(projectOf(plan).codec, -1);
}

// A compressor position means the entry of the list for the job's own frame size and depth.
TEST(RecordingPlan, CompressorPositionResolvesAgainstTheJobsList) {
  for (const auto& [width, height, format] : {std::tuple{800, 600, TPixelFormat::pf24bit},
                                             std::tuple{800, 600, TPixelFormat::pf32bit},
                                             std::tuple{200, 150, TPixelFormat::pf24bit},
                                             std::tuple{8, 8, TPixelFormat::pf1bit}}) {
    const auto choices = compressorChoices(width, height, format);
    ASSERT_FALSE(choices.empty());
    // Every list starts with "No Compression", whose code is empty.
    EXPECT_EQ(choices[0], (CompressorChoice{"", "No Compression"}));
    // The loop runs one position past the end to check what happens beyond the list: an empty code
    // and exactly one note.
    for (int position = 0; position <= static_cast<int>(choices.size()); ++position) {
      RecordingPlan plan;
      plan.job.width = width;
      plan.job.height = height;
      plan.pixelFormat = format;
      plan.compressorPosition = position;
      std::vector<std::string> notes;
      resolveCompressorPosition(plan, notes);
      const bool inList = position < static_cast<int>(choices.size());
      EXPECT_EQ(plan.compressor, inList ? choices[static_cast<std::size_t>(position)].code : "");
      EXPECT_EQ(notes.size(), inList ? 0u : 1u);
      // Resolving always clears the pending position, whether it was in the list or not.
      EXPECT_FALSE(plan.compressorPosition);
      if (inList) {
        // compressorPositionOf gives the position back for every code in the list.
        EXPECT_EQ(compressorPositionOf(choices, plan.compressor), position);
      }
    }
  }
  // At 800 x 600 the list is longer than at a tenth of a screen: Cinepak and MS Video 1 take it.
  const auto large = compressorChoices(800, 600, TPixelFormat::pf24bit);
  const auto small = compressorChoices(200, 150, TPixelFormat::pf24bit);
  EXPECT_GT(large.size(), small.size());
}

// MP4, WebM and MKV list the codes their kind carries, the default first, whatever the frame;
// a project's position counts in the list of the project's kind.
TEST(RecordingPlan, EachKindOfFileHasItsOwnList) {
  const struct {
    ContainerKind kind;
    std::vector<CompressorChoice> list;
  } cases[] = {
      {ContainerKind::Mp4, {{"H264", "H.264"}, {"HEVC", "H.265 (HEVC)"}}},
      {ContainerKind::WebM, {{"VP90", "VP9"}}},
      {ContainerKind::Mkv,
       {{"H264", "H.264"}, {"HEVC", "H.265 (HEVC)"}, {"VP90", "VP9"}, {"FFV1", "FFV1 lossless"}, {"MJPG", "Motion JPEG"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(containerDescription(c.kind).name);
    // For these kinds the list is fixed, so even an 8 x 8 1-bit frame gets the full list.
    EXPECT_EQ(compressorChoices(8, 8, TPixelFormat::pf1bit, c.kind), c.list);
    for (int position = 0; position <= static_cast<int>(c.list.size()); ++position) {
      RecordingPlan plan;
      plan.container = c.kind;
      plan.compressorPosition = position;
      std::vector<std::string> notes;
      resolveCompressorPosition(plan, notes);
      const bool inList = position < static_cast<int>(c.list.size());
      // Beyond the list: the kind's default, which an empty code stands for.
      EXPECT_EQ(plan.compressor, inList ? c.list[static_cast<std::size_t>(position)].code : "");
      EXPECT_EQ(notes.size(), inList ? 0u : 1u);
    }
  }
}

TEST(RecordingPlan, TheKindOfFileGoesThroughTheProject) {
  const struct {
    std::optional<std::string> format;
    ContainerKind kind;
    std::optional<std::string> saved;
  } cases[] = {
      {std::nullopt, ContainerKind::Avi, std::nullopt},
      {"MP4", ContainerKind::Mp4, "MP4"},
      {"webm", ContainerKind::WebM, "WebM"},
      {"Mkv", ContainerKind::Mkv, "MKV"},
      {"AVI", ContainerKind::Avi, std::nullopt},
      {"mov", ContainerKind::Avi, std::nullopt},  // not one of ours
      {"", ContainerKind::Avi, std::nullopt},
  };
  // Format names match whatever their case and are saved in one spelling. AVI, unknown names and
  // empty text all mean AVI and write no Format key.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.value_or("(absent)"));
    project::ProjectFile file;
    file.format = c.format;
    file.codec = 1;
    RecordingPlan plan;
    plan.container = ContainerKind::WebM;  // a project without the key means AVI, not the job's
    applyProject(plan, file, "/jobs/job.mrv");
    EXPECT_EQ(plan.container, c.kind);
    EXPECT_EQ(projectOf(plan).format, c.saved);
    // The unresolved codec position goes back out as it came in, whatever the kind.
    EXPECT_EQ(projectOf(plan).codec, 1);
  }
  RecordingPlan plan;
  plan.container = ContainerKind::Mp4;
  plan.compressor = "HEVC";
  // HEVC is position 1 of the MP4 list.
  EXPECT_EQ(projectOf(plan).codec, 1);
}

// A project keeps the framing by name; one without it (made before it was a choice) or with a
// name we do not know records stretched, as such projects always did.
TEST(RecordingPlan, TheFramingGoesThroughTheProject) {
  const struct {
    std::optional<std::string> framing;
    Framing expected;
  } cases[] = {
      {std::nullopt, Framing::Stretch}, {"", Framing::Stretch},       {"fit", Framing::Fit},
      {"Fill", Framing::Fill},          {"center", Framing::Center},  {"stretch", Framing::Stretch},
      {"zoom", Framing::Stretch},
  };
  // Framing names match whatever their case. An unknown or missing name gives stretch, and
  // projectOf saves the name of the framing that was actually chosen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.framing.value_or("(absent)"));
    project::ProjectFile file;
    file.framing = c.framing;
    RecordingPlan plan;  // a new job fits: the project decides all the same
    applyProject(plan, file, "/jobs/job.mrv");
    EXPECT_EQ(plan.job.framing, c.expected);
    EXPECT_EQ(projectOf(plan).framing, framingName(c.expected));
  }
}

// Transitions go through the project in keys of their own, written only for a job with one,
// so that a project without them stays as it was; one without them has none.
TEST(RecordingPlan, TransitionsGoThroughTheProject) {
  RecordingPlan plan;
  EXPECT_EQ(plan.job.transition, Transition::None);
  EXPECT_EQ(plan.job.framesPerSecond, 25);
  // A new job has no transition at 25 frames per second, so none of these keys is written.
  EXPECT_FALSE(projectOf(plan).transition || projectOf(plan).transitionTime || projectOf(plan).frameRate);
  plan.job.transition = Transition::Slide;
  plan.job.transitionMs = 700;
  plan.job.framesPerSecond = 50;
  const project::ProjectFile file = projectOf(plan);
  EXPECT_EQ(file.transition, "slide");
  EXPECT_EQ(file.transitionTime, 700);
  EXPECT_EQ(file.frameRate, 50);
  RecordingPlan opened;
  applyProject(opened, file, "/jobs/job.mrv");
  EXPECT_EQ(opened.job.transition, Transition::Slide);
  EXPECT_EQ(opened.job.transitionMs, 700);
  EXPECT_EQ(opened.job.framesPerSecond, 50);
  // An older project without the keys resets the transition to none, rather than keeping the
  // plan's previous one.
  applyProject(opened, project::ProjectFile{}, "/jobs/old.mrv");
  EXPECT_EQ(opened.job.transition, Transition::None);
}

// Motion likewise, with the frame rate it gives the video; a project without it has none.
TEST(RecordingPlan, MotionGoesThroughTheProject) {
  RecordingPlan plan;
  EXPECT_FALSE(plan.job.motion);
  EXPECT_FALSE(projectOf(plan).motion);
  plan.job.motion = true;
  plan.job.framesPerSecond = 30;
  const project::ProjectFile file = projectOf(plan);
  EXPECT_EQ(file.motion, 1);
  EXPECT_EQ(file.frameRate, 30);
  EXPECT_FALSE(file.transition || file.transitionTime);
  RecordingPlan opened;
  applyProject(opened, file, "/jobs/job.mrv");
  EXPECT_TRUE(opened.job.motion);
  // With motion on, the job counts as animated.
  EXPECT_TRUE(opened.job.animated());
  EXPECT_EQ(opened.job.framesPerSecond, 30);
  applyProject(opened, project::ProjectFile{}, "/jobs/old.mrv");
  EXPECT_FALSE(opened.job.motion);
}

// Fades likewise: keys written only when set, read back into the job.
TEST(RecordingPlan, FadesGoThroughTheProject) {
  RecordingPlan plan;
  // A new job writes neither fade key. A fade is written only when it is set, here just the
  // fade-out.
  EXPECT_FALSE(projectOf(plan).fadeIn || projectOf(plan).fadeOut);
  plan.job.fadeOutMs = 2500;
  project::ProjectFile file = projectOf(plan);
  EXPECT_FALSE(file.fadeIn);
  EXPECT_EQ(file.fadeOut, 2500);
  file.fadeIn = 300;
  RecordingPlan opened;
  applyProject(opened, file, "/jobs/job.mrv");
  EXPECT_EQ(opened.job.fadeInMs, 300);
  EXPECT_EQ(opened.job.fadeOutMs, 2500);
}

// Another kind of file keeps the compressor when the new kind's list has it.
TEST(RecordingPlan, SwitchingTheKindOfFileKeepsWhatTheNewListHas) {
  const struct {
    ContainerKind from;
    std::string code;
    ContainerKind to;
    std::string after;
  } cases[] = {
      {ContainerKind::Mkv, "HEVC", ContainerKind::Mp4, "HEVC"},
      {ContainerKind::Mkv, "FFV1", ContainerKind::Mp4, "H264"},
      {ContainerKind::Mp4, "H264", ContainerKind::WebM, "VP90"},
      {ContainerKind::Mp4, "HEVC", ContainerKind::Avi, ""},
      {ContainerKind::Avi, "", ContainerKind::Mkv, "H264"},
  };
  // The code is kept when the new kind's list has it, otherwise the new list's first entry is
  // taken. For AVI that first entry is the empty code.
  for (const auto& c : cases) {
    RecordingPlan plan;
    plan.container = c.from;
    plan.compressor = c.code;
    switchContainer(plan, c.to);
    EXPECT_EQ(plan.container, c.to);
    EXPECT_EQ(plan.compressor, c.after) << c.code;
  }
}

TEST(RecordingPlan, DepthAndQualityPositionsAreTheInverseOfTheLists) {
  for (int position = 0; position < 5; ++position) {
    // The position helpers undo pixelFormatAt and qualityAt for every position of the lists.
    EXPECT_EQ(depthPositionOf(*pixelFormatAt(position)), position);
    EXPECT_EQ(qualityPositionOf(qualityAt(position)), position);
  }
  // Values that are in neither list have no position.
  EXPECT_EQ(depthPositionOf(TPixelFormat::pf16bit), std::nullopt);
  EXPECT_EQ(qualityPositionOf(5000), std::nullopt);
}

TEST(RecordingPlan, ChecksBounds) {
  RecordingPlan plan;
  // A plan without pictures is refused unless the second argument is false. Once there is one
  // picture, the defaults pass.
  EXPECT_THROW(checkPlan(plan), RecordingError);  // no pictures
  EXPECT_NO_THROW(checkPlan(plan, false));
  plan.job.pictures = {"/a.jpg"};
  EXPECT_NO_THROW(checkPlan(plan));
  // Each change alone, made to a copy of a valid plan, must be refused: a zero size or frame time,
  // height 8193, 23 frames per second, a negative quality, transition or fade, or a 16-bit depth.
  for (auto spoil : std::vector<std::function<void(RecordingPlan&)>>{
           [](RecordingPlan& p) { p.job.width = 0; },        [](RecordingPlan& p) { p.job.height = 8193; },
           [](RecordingPlan& p) { p.job.frameTimeMs = 0; },  [](RecordingPlan& p) { p.quality = -1; },
           [](RecordingPlan& p) { p.pixelFormat = TPixelFormat::pf16bit; },
           [](RecordingPlan& p) { p.job.framesPerSecond = 23; },  [](RecordingPlan& p) { p.job.transitionMs = -1; },
           [](RecordingPlan& p) { p.job.fadeInMs = -1; },          [](RecordingPlan& p) { p.job.fadeOutMs = -1; }}) {
    RecordingPlan bad = plan;
    spoil(bad);
    EXPECT_THROW(checkPlan(bad), RecordingError);
  }
}

TEST(RecordingPlan, ScratchAndPartialFilesLieBesideTheTarget) {
  // The scratch name prefixes the target's file name in the same folder.
  EXPECT_EQ(scratchNameFor("/out/clip.avi"), "/out/Moravelclip.avi");
  EXPECT_EQ(scratchNameFor("clip.avi"), "Moravelclip.avi");
  const std::pair<const char*, const char*> folders[] = {
      {"/out/clip.avi", "/out"}, {"/clip.avi", "/"}, {"clip.avi", "."}, {"/home/u/my films/a b.avi", "/home/u/my films"}};
  // folderOf gives "." for a bare name and "/" for a file at the root.
  for (const auto& [path, folder] : folders) EXPECT_EQ(folderOf(path), folder) << path;

  const std::string dir = testing::scratchDir("run_partial");
  const std::string target = dir + "/clip.avi";
  {
    PartialTarget partial(target);
    EXPECT_EQ(std::filesystem::path(partial.path()).parent_path(), dir);
    // disguise swaps the temporary path in a message for the target path, so messages name the
    // file the user chose.
    EXPECT_EQ(partial.disguise("Cannot write \"" + partial.path() + "\": full"), "Cannot write \"" + target + "\": full");
    std::ofstream(partial.path()) << "abandoned";
  }
  // A partial file dropped without a commit is removed, even with content written to it.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  {
    PartialTarget partial(target);
    std::ofstream(partial.path()) << "done";
    // Committing puts the written content in place under the target name.
    partial.commit();
  }
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "done");
}

}  // namespace
}  // namespace moravel::run
