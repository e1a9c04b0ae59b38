/*
 * Moves a job between its project form and the plan, checks it against bounds, and hands it to a
 * writer. applyProject reads the list positions and names that projectOf writes, and SavedJob
 * compares projectOf results to tell whether a job was edited. A compressor from a project stays a
 * bare position until resolveCompressorPosition turns it into a code from the list for the plan's
 * container, frame size and depth. configureWriter resolves on a copy, so the plan it is given
 * keeps its position.
 */
#include "job/run/recording_plan.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>

#include "engine/codecs/compressor.h"
#include "engine/composer/avi_composer.h"
#include "job/project/ini_document.h"
#include "job/run/compressor_choices.h"
#include "job/run/recording_run.h"
#include "job/run/setting_positions.h"

namespace moravel::run {

namespace {

// Both bounds are inclusive: a width of 9000 against a maximum of 8192 gives "The frame width 9000
// is out of range (1 to 8192)".
void checkRange(const char* what, std::int64_t value, std::int64_t min, std::int64_t max) {
  if (value < min || value > max) {
    throw RecordingError(std::string(what) + " " + std::to_string(value) + " is out of range (" +
                         std::to_string(min) + " to " + std::to_string(max) + ")");
  }
}

}  // namespace

void applyProject(RecordingPlan& plan, const project::ProjectFile& project, const std::string& projectPath) {
  plan.job.pictures.clear();
  plan.job.pictures.reserve(project.pictures.size());
  // Each picture path goes through besideProject with the project's path, replacing the plan's
  // whole list.
  for (const std::string& picture : project.pictures) plan.job.pictures.push_back(project::besideProject(picture, projectPath));
  if (project.width) plan.job.width = *project.width;
  if (project.height) plan.job.height = *project.height;
  // An empty frame time keeps the plan's own; only a non-empty one that is not a whole number
  // throws.
  if (project.time && !project.time->empty()) {
    const auto ms = project::parseWholeNumber(*project.time);
    if (!ms) {
      throw RecordingError("Project \"" + projectPath + "\": the frame time \"" + *project.time +
                           "\" is not a whole number of milliseconds");
    }
    plan.job.frameTimeMs = *ms;
  }
  if (project.pixel) {
    // pixelFormatAt gives nothing for a position outside the depth list, and then the plan's depth
    // stays.
    if (const auto depth = pixelFormatAt(*project.pixel)) plan.pixelFormat = *depth;
  }
  if (project.level) plan.quality = qualityAt(*project.level);
  if (project.codec) {
    // The compressor is cleared because resolveCompressorPosition uses the position only while the
    // compressor is empty.
    plan.compressor.clear();
    plan.compressorPosition = *project.codec;
  }
  if (project.musicPath) plan.job.soundtrack = project::besideProject(*project.musicPath, projectPath);
  const ContainerDescription* kind = project.format ? containerNamed(*project.format) : nullptr;
  // Unlike most fields, the container is always overwritten: a missing or unknown format name
  // makes it AVI.
  plan.container = kind != nullptr ? kind->kind : ContainerKind::Avi;
  // Projects made before framing was a choice recorded stretched, and still do.
  const std::optional<Framing> framing = project.framing ? framingNamed(*project.framing) : std::nullopt;
  plan.job.framing = framing.value_or(Framing::Stretch);
  const std::optional<Transition> transition = project.transition ? transitionNamed(*project.transition) : std::nullopt;
  plan.job.transition = transition.value_or(Transition::None);
  if (project.transitionTime) plan.job.transitionMs = *project.transitionTime;
  if (project.frameRate) plan.job.framesPerSecond = *project.frameRate;
  // Motion is always overwritten too: absent or zero turns it off.
  plan.job.motion = project.motion.value_or(0) != 0;
  if (project.fadeIn) plan.job.fadeInMs = *project.fadeIn;
  if (project.fadeOut) plan.job.fadeOutMs = *project.fadeOut;
}

void checkPlan(const RecordingPlan& plan, bool requirePictures, const PlanLimits& limits) {
  checkRange("The frame width", plan.job.width, 1, limits.maxFrameSide);
  checkRange("The frame height", plan.job.height, 1, limits.maxFrameSide);
  checkRange("The frame time", plan.job.frameTimeMs, 1, limits.maxFrameTimeMs);
  checkRange("The quality", plan.quality, 0, limits.maxQuality);
  checkRange("The transition time", plan.job.transitionMs, 0, limits.maxFrameTimeMs);
  checkRange("The fade-in", plan.job.fadeInMs, 0, limits.maxFrameTimeMs);
  checkRange("The fade-out", plan.job.fadeOutMs, 0, limits.maxFrameTimeMs);
  // The frame rate must be exactly one of kFrameRates; 29 or 0 throws.
  if (std::find(std::begin(kFrameRates), std::end(kFrameRates), plan.job.framesPerSecond) == std::end(kFrameRates)) {
    throw RecordingError("The frame rate " + std::to_string(plan.job.framesPerSecond) +
                         " is not one of 24, 25, 30, 50 and 60 frames a second");
  }
  // bitsPerPixel gives 0 for a format with no known depth.
  if (bitsPerPixel(plan.pixelFormat) == 0) throw RecordingError("The pixel depth is not one of 1, 4, 8, 24 and 32 bits");
  if (requirePictures && plan.job.pictures.empty()) throw RecordingError("There are no pictures to record");
}

project::ProjectFile projectOf(const RecordingPlan& plan) {
  project::ProjectFile file;
  file.pictures = plan.job.pictures;
  file.width = plan.job.width;
  file.height = plan.job.height;
  file.time = std::to_string(plan.job.frameTimeMs);
  file.pixel = depthPositionOf(plan.pixelFormat).value_or(-1);
  // A position read from a project and not yet resolved goes back unchanged, so saving again needs
  // no compressor list.
  if (plan.compressor.empty() && plan.compressorPosition) {
    file.codec = *plan.compressorPosition;
  } else if (plan.compressor.empty()) {
    file.codec = 0;  // every list's first entry: no list needed
  } else {
    // The named code is looked up in the list for the plan's current size, depth and container; a
    // code that list lacks becomes -1.
    file.codec = compressorPositionOf(
                     compressorChoices(plan.job.width, plan.job.height, plan.pixelFormat, plan.container),
                     plan.compressor)
                     .value_or(-1);
  }
  file.level = qualityPositionOf(plan.quality).value_or(-1);
  file.musicPath = plan.job.soundtrack;
  // AVI writes no format, so a project made without one stays as it was.
  if (plan.container != ContainerKind::Avi) file.format = containerDescription(plan.container).name;
  file.framing = framingName(plan.job.framing);
  // Written only with a transition, so that a project without one stays as it was.
  if (plan.job.transition != Transition::None) {
    file.transition = transitionName(plan.job.transition);
    file.transitionTime = plan.job.transitionMs;
  }
  if (plan.job.motion) file.motion = 1;
  // A frame rate is written only when the job is animated, since otherwise it has one frame per
  // picture.
  if (plan.job.animated()) file.frameRate = plan.job.framesPerSecond;
  // Likewise only when set.
  if (plan.job.fadeInMs > 0) file.fadeIn = plan.job.fadeInMs;
  if (plan.job.fadeOutMs > 0) file.fadeOut = plan.job.fadeOutMs;
  return file;
}

void resolveCompressorPosition(RecordingPlan& plan, std::vector<std::string>& notes) {
  // The position is taken out on every path, so after this call the plan never holds one.
  const std::optional<std::int32_t> position = std::exchange(plan.compressorPosition, std::nullopt);
  // A compressor already named wins over the position.
  if (!plan.compressor.empty() || !position) return;
  if (plan.container == ContainerKind::Avi) {
    // The first entry is "No Compression" in every list: a plain recording does not load
    // FFmpeg's compressors to find it.
    if (*position == 0) return;
    // Without them the list is shorter and its entries move: the position names none.
    if (const std::string& problem = codecs::CompressorTable::instance().problem(); !problem.empty()) {
      throw RecordingError("The project's compressor (entry " + std::to_string(*position) +
                           " of the list) is not available: " + problem);
    }
  }
  // A position beyond the list yields an empty code.
  plan.compressor = compressorCodeAt(
      compressorChoices(plan.job.width, plan.job.height, plan.pixelFormat, plan.container), *position);
  // An empty code from position 0 or below is the list's first entry and needs no note; position 7
  // in a five-entry list gets one.
  if (!plan.compressor.empty() || *position < 1) return;
  if (plan.container == ContainerKind::Avi) {
    notes.push_back("The compressor list for " + std::to_string(plan.job.width) + "x" +
                    std::to_string(plan.job.height) + " at " + std::to_string(bitsPerPixel(plan.pixelFormat)) +
                    " bits has no entry " + std::to_string(*position) + "; recording uncompressed");
  } else {
    const ContainerDescription& kind = containerDescription(plan.container);
    notes.push_back("The " + kind.name + " compressor list has no entry " + std::to_string(*position) +
                    "; recording with " + kind.defaultVideoCode);
  }
}

void switchContainer(RecordingPlan& plan, ContainerKind container) {
  // Switching to the same kind keeps both compressor and position.
  if (plan.container == container) return;
  plan.container = container;
  // A position counts in the old kind's list and names nothing in the new one.
  plan.compressorPosition.reset();
  const auto choices = compressorChoices(plan.job.width, plan.job.height, plan.pixelFormat, container);
  // An empty code means the new list's first entry too: name it, as the settings page does.
  if (plan.compressor.empty() || !compressorPositionOf(choices, plan.compressor)) plan.compressor = choices.front().code;
}

void configureWriter(TAviComposer& writer, const RecordingPlan& plan, std::vector<std::string>& notes) {
  // A copy is resolved so that the caller's plan keeps its position; only notes leave the call.
  RecordingPlan resolved = plan;
  resolveCompressorPosition(resolved, notes);
  writer.Width = plan.job.width;
  writer.Height = plan.job.height;
  writer.setPixelFormat(plan.pixelFormat);
  writer.SetQualityLevel(plan.quality);
  try {
    writer.SelectCompressor(resolved.compressor);
  } catch (const std::exception& e) {
    // The writer's refusal keeps its message but reaches callers as a RecordingError.
    throw RecordingError(e.what());
  }
}

}  // namespace moravel::run
