/*
 * Carries out one command line. record builds a plan from the project file or the listed pictures,
 * lays the command line's options over it and checks it. It then either prints the compressor list
 * or matches the named compressor and records through recordPlan, which drives the progress bar
 * and reports the result. A UsageError becomes exit status 2 with its hint, any other exception
 * status 1, and every message leaves through say.
 */
#include "cli/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <thread>

#include "cli/progress_display.h"
#include "cli/stop_signal.h"
#include "engine/codecs/compressor.h"
#include "engine/composer/avi_composer.h"
#include "engine/media_module/media_module.h"
#include "job/project/moved_pictures.h"
#include "job/project/project_file.h"
#include "job/run/compressor_choices.h"
#include "job/run/recording_plan.h"
#include "job/run/recording_run.h"
#include "job/run/target_recording.h"
#include "job/run/setting_positions.h"
#include "job/run/soundtrack_fit.h"

namespace moravel::cli {

namespace {

// One line of standard error per line of the message, each naming the program.
void say(const std::string& message) {
  std::size_t start = 0;
  // Comparing with <= lets an empty message still print one line.
  while (start <= message.size()) {
    std::size_t end = message.find_first_of("\r\n", start);
    if (end == std::string::npos) end = message.size();
    std::fprintf(stderr, "moravel-record: %s\n", message.substr(start, end - start).c_str());
    start = end + 1;
  }
}

int coreCount() {
  // hardware_concurrency may report 0 when it cannot tell, so the count is kept between 1 and
  // kMaxThreads.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

run::RecordingPlan planFor(const CommandLine& line) {
  run::RecordingPlan plan;
  if (!line.project.empty()) {
    run::applyProject(plan, project::readProjectFile(line.project), line.project);
    if (!line.searchDirs.empty()) {
      // Missing pictures are counted before relinking, so the note can say how many of those were
      // found. It is printed only if some were missing.
      const std::size_t missing = project::missingPictures(plan.job.pictures).size();
      project::Relinking found = project::relinkMissingPictures(plan.job.pictures, line.searchDirs);
      if (missing > 0) {
        say("note: " + std::to_string(found.relinked) + " of the project's " + std::to_string(missing) +
            " missing pictures found in the search folders");
      }
      plan.job.pictures = std::move(found.pictures);
    }
  } else {
    plan.job.pictures = line.pictures;
  }
  // Each option given on the command line overrides the project's value; options left out keep it.
  if (line.width) plan.job.width = *line.width;
  if (line.height) plan.job.height = *line.height;
  if (line.frameTimeMs) plan.job.frameTimeMs = *line.frameTimeMs;
  // A depth with no matching pixel format falls back to the device's format.
  if (line.depth) plan.pixelFormat = run::pixelFormatWithBits(*line.depth).value_or(TPixelFormat::pfDevice);
  if (line.compressor) {
    plan.compressor = *line.compressor;
    // A compressor named here takes the place of any position the project stored, so the plan uses
    // the name.
    plan.compressorPosition.reset();
  }
  if (line.quality) plan.quality = *line.quality;
  if (line.soundtrack) plan.job.soundtrack = *line.soundtrack;
  // This runs after -s has been applied, so a soundtrack named on the command line is the one
  // measured, and the fitted frame time replaces any frame time given with -t. Without pictures
  // the frame time is left as it was.
  if (line.fitSoundtrack) {
    if (plan.job.soundtrack.empty()) {
      throw run::RecordingError("--fit-soundtrack needs a soundtrack: name one with -s FILE or in the project");
    }
    if (!plan.job.pictures.empty()) {
      plan.job.frameTimeMs =
          run::fittedFrameTimeMs(run::soundtrackLengthMs(plan.job.soundtrack), plan.job.pictures.size());
    }
  }
  if (line.framing) plan.job.framing = *line.framing;
  if (line.transition) plan.job.transition = *line.transition;
  if (line.transitionMs) plan.job.transitionMs = *line.transitionMs;
  if (line.framesPerSecond) plan.job.framesPerSecond = *line.framesPerSecond;
  if (line.motion) plan.job.motion = true;
  if (line.fadeInMs) plan.job.fadeInMs = *line.fadeInMs;
  if (line.fadeOutMs) plan.job.fadeOutMs = *line.fadeOutMs;
  // Frames are produced on the fly unless --scratch was given.
  plan.job.onTheFly = !line.scratch;
  plan.job.target = line.output;
  plan.job.threads = line.threads.value_or(coreCount());
  return plan;
}

// A compressor named on the command line must be in the list of the output's kind (for AVI,
// the list for the frame size and depth), in any letter case; the plan takes the list's
// spelling. An output of no known kind is refused later, with the kinds there are.
void resolveCompressorOption(run::RecordingPlan& plan, const CommandLine& line) {
  const ContainerDescription* kind = containerForFile(line.output);
  if (!line.compressor || kind == nullptr) return;
  const auto choices = run::compressorChoices(plan.job.width, plan.job.height, plan.pixelFormat, kind->kind);
  if (const std::optional<std::string> code = run::compressorCodeMatching(choices, *line.compressor)) {
    plan.compressor = *code;
    return;
  }
  if (kind->kind == ContainerKind::Avi) {
    // Without FFmpeg's module the list holds only our own compressors: say why.
    if (const std::string& problem = codecs::CompressorTable::instance().problem(); !problem.empty()) {
      throw run::RecordingError("Compressor \"" + *line.compressor + "\" is not available: " + problem);
    }
    const std::string width = std::to_string(plan.job.width), height = std::to_string(plan.job.height);
    const std::string bits = std::to_string(bitsPerPixel(plan.pixelFormat));
    throw UsageError("no compressor \"" + *line.compressor + "\" for AVI files of " + width + " x " + height +
                         " pixels at " + bits + " bits",
                     "moravel-record --list-compressors -W " + width + " -H " + height + " -d " + bits);
  }
  // The hint uses the kind's name in lower case, for example "--format mp4" for a kind named
  // "MP4".
  std::string format = kind->name;
  for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  throw UsageError("no compressor \"" + *line.compressor + "\" for " + kind->name + " files",
                   "moravel-record --list-compressors --format " + format);
}

int listCompressors(const run::RecordingPlan& plan, const CommandLine& line) {
  // A kind named with --format comes before the kind of the output file.
  const ContainerKind kind = line.format ? containerNamed(*line.format)->kind : plan.container;
  for (const run::CompressorChoice& entry :
       run::compressorChoices(plan.job.width, plan.job.height, plan.pixelFormat, kind)) {
    // Entries without a code print only their name; the others print the code first, since the
    // code is what -c takes.
    if (entry.code.empty()) {
      std::printf("%s\n", entry.name.c_str());
    } else {
      std::printf("%s %s\n", entry.code.c_str(), entry.name.c_str());
    }
  }
  // A failed flush, such as a closed standard output, is reported through the exit status.
  if (std::fflush(stdout) != 0) return kFailed;
  // Without FFmpeg's module the AVI list holds only our own compressors, and the other
  // kinds of file cannot be written at all.
  if (const std::string problem = media::mediaModuleProblem(); !problem.empty()) {
    say(problem);
    return kFailed;
  }
  return kDone;
}

int recordPlan(TAviComposer& writer, run::RecordingPlan plan) {
  const std::string output = plan.job.target;
  // The bar is shown only when standard error is a terminal, so redirected output stays free of
  // carriage returns.
  ProgressDisplay progress(stderr, ::isatty(STDERR_FILENO) == 1, output);
  // The handlers are installed only now, so Ctrl+C during planning still ends the program at once.
  installStopHandlers();
  std::vector<std::string> notes;
  run::RunResult result;
  try {
    result = run::recordToTarget(writer, plan, progress, notes);
  } catch (const run::RecordingError& e) {
    // The bar's line is ended first, so that the notes and the error each begin on a line of their
    // own.
    progress.finish();
    for (const std::string& note : notes) say("note: " + note);
    say(e.what());
    return kFailed;
  }
  if (!result.stopped) {
    struct stat written {};
    // When the size cannot be read, the summary reports 0 bytes.
    const std::uint64_t bytes = ::stat(output.c_str(), &written) == 0 ? static_cast<std::uint64_t>(written.st_size) : 0;
    progress.summarize(recordingSummary(output, result.framesAdded, plan.job.frameTimeMs, bytes));
  }
  progress.finish();
  for (const std::string& note : notes) say("note: " + note);
  if (!result.stopped) return kDone;
  // A stop returns 130 whether or not part of the video was written; the message tells which of
  // the two happened.
  if (!result.targetWritten) {
    say("stopped; \"" + output + "\" was not written");
    return kStopped;
  }
  say("stopped; \"" + output + "\" holds the first " + std::to_string(result.framesAdded) + " of " +
      std::to_string(plan.job.pictures.size()) + " pictures");
  return kStopped;
}

}  // namespace

int record(const CommandLine& line) {
  try {
    run::RecordingPlan plan = planFor(line);
    // The plan is checked before the compressor name is matched, so the matching sees a checked
    // frame size and depth.
    run::checkPlan(plan, !line.listCompressors);
    if (line.listCompressors) return listCompressors(plan, line);
    resolveCompressorOption(plan, line);
    // The writer is created only when something is actually recorded, and it is not needed for
    // listing.
    TAviComposer writer;
    return recordPlan(writer, std::move(plan));
  } catch (const UsageError& e) {
    say(std::string(e.what()) + " (see " + e.hint + ")");
    return kUsage;
  } catch (const std::exception& e) {
    say(e.what());
    return kFailed;
  }
}

}  // namespace moravel::cli
