/*
 * Turns argv into a CommandLine with getopt_long, then checks the result and throws UsageError
 * carrying a ready message for the first problem found. Parsing fills the fields one option at a
 * time, and numbers are read by parseWholeNumber, so hexadecimal forms work. Once all options are
 * read, the leftover words become pictures, and --help or --version returns at once. Otherwise the
 * options are checked for conflicts between them, for allowed values, and for ranges taken from
 * run::PlanLimits and kMaxThreads. usageText builds the help text around the picture kinds and
 * container extensions known at run time.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <cstring>

#include "engine/container/container_kind.h"
#include "engine/picture/picture_kinds.h"
#include "job/run/recording_plan.h"
#include "job/system/whole_number.h"

namespace moravel::cli {

namespace {

// Codes start at 1000, so they can never equal a short option letter or getopt's '?' and ':'
// returns; each one is used as the val of one long option in kOptions.
enum LongOnly { kCenter = 1000, kScratch, kListCompressors, kHelp, kVersion, kProject, kFitSoundtrack, kThreads, kFormat, kSearchDir, kFraming, kTransition, kTransitionTime, kFps, kFadeIn, kFadeOut, kMotion };

// The all-zero last entry ends the table, as getopt_long requires; options that also have a short
// form return their letter, so one case handles both spellings.
constexpr option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"width", required_argument, nullptr, 'W'},
    {"height", required_argument, nullptr, 'H'},
    {"frame-time", required_argument, nullptr, 't'},
    {"depth", required_argument, nullptr, 'd'},
    {"compressor", required_argument, nullptr, 'c'},
    {"quality", required_argument, nullptr, 'q'},
    {"soundtrack", required_argument, nullptr, 's'},
    {"project", required_argument, nullptr, kProject},
    {"search-dir", required_argument, nullptr, kSearchDir},
    {"center", no_argument, nullptr, kCenter},
    {"framing", required_argument, nullptr, kFraming},
    {"transition", required_argument, nullptr, kTransition},
    {"transition-time", required_argument, nullptr, kTransitionTime},
    {"fps", required_argument, nullptr, kFps},
    {"motion", no_argument, nullptr, kMotion},
    {"fade-in", required_argument, nullptr, kFadeIn},
    {"fade-out", required_argument, nullptr, kFadeOut},
    {"scratch", no_argument, nullptr, kScratch},
    {"fit-soundtrack", no_argument, nullptr, kFitSoundtrack},
    {"threads", required_argument, nullptr, kThreads},
    {"list-compressors", no_argument, nullptr, kListCompressors},
    {"format", required_argument, nullptr, kFormat},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Read as project files read numbers, so "$64" is 100 here too.
int wholeNumber(const char* option, const char* text) {
  // An empty result means the text is not a whole number, so the error quotes it back next to the
  // option's long name.
  const auto value = parseWholeNumber(text);
  if (!value) throw UsageError(std::string(option) + " expects a whole number, not \"" + text + "\"");
  return *value;
}

// The option that getopt just rejected, as the user typed it.
std::string rejected(int argc, char** argv) {
  // optopt holds the offending short letter; for a long option that is given a value it cannot
  // take, glibc sets optopt to that option's val (1000 or more), so the range test sends it to the
  // word getopt last consumed.
  if (optopt > 0 && optopt < 128) return std::string("-") + static_cast<char>(optopt);
  return optind - 1 < argc ? argv[optind - 1] : "";
}

// A number given on the command line must lie within what a recording takes.
void checkRange(const char* option, const std::optional<int>& value, int min, int max) {
  // An option that was not given passes; both bounds count as allowed, e.g. --quality 0.
  if (value && (*value < min || *value > max)) {
    throw UsageError(std::string(option) + " must be " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not " + std::to_string(*value));
  }
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  opterr = 0;  // messages are ours
  optind = 0;  // full reset, so that the parser can run more than once
  for (;;) {
    // Cleared before each call, so that rejected() never reports a letter left over from an
    // earlier call or an earlier parse.
    optopt = 0;
    // The leading ':' makes a missing value return ':' instead of '?', which lets that case get
    // its own message.
    const int c = getopt_long(argc, argv, ":o:W:H:t:d:c:q:s:", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o': line.output = optarg; break;
      case 'W': line.width = wholeNumber("--width", optarg); break;
      case 'H': line.height = wholeNumber("--height", optarg); break;
      case 't': line.frameTimeMs = wholeNumber("--frame-time", optarg); break;
      case 'd': line.depth = wholeNumber("--depth", optarg); break;
      case 'c': line.compressor = optarg; break;
      case 'q': line.quality = wholeNumber("--quality", optarg); break;
      case 's': line.soundtrack = optarg; break;
      case kProject: line.project = optarg; break;
      case kSearchDir: line.searchDirs.emplace_back(optarg); break;
      case kCenter: line.center = true; break;
      case kFraming: {
        line.framing = framingNamed(optarg);
        if (!line.framing) throw UsageError(std::string("--framing must be fit, fill, stretch or center, not \"") + optarg + "\"");
        break;
      }
      case kTransition: {
        line.transition = transitionNamed(optarg);
        if (!line.transition) {
          throw UsageError(std::string("--transition must be crossfade, black, slide or none, not \"") + optarg + "\"");
        }
        break;
      }
      case kTransitionTime: line.transitionMs = wholeNumber("--transition-time", optarg); break;
      case kFps: line.framesPerSecond = wholeNumber("--fps", optarg); break;
      case kMotion: line.motion = true; break;
      case kFadeIn: line.fadeInMs = wholeNumber("--fade-in", optarg); break;
      case kFadeOut: line.fadeOutMs = wholeNumber("--fade-out", optarg); break;
      case kScratch: line.scratch = true; break;
      case kFitSoundtrack: line.fitSoundtrack = true; break;
      case kThreads: line.threads = wholeNumber("--threads", optarg); break;
      case kListCompressors: line.listCompressors = true; break;
      case kFormat: line.format = optarg; break;
      case kHelp: line.help = true; break;
      case kVersion: line.version = true; break;
      // Here getopt has already stepped past the option that lacks its value, so argv[optind - 1]
      // is that option, e.g. "-o" at the end of the line.
      case ':': throw UsageError("option " + std::string(optind - 1 < argc ? argv[optind - 1] : "") + " needs a value");
      // For "--motion=yes" the part before '=' matches a known name, so the message is "takes no
      // value"; "--bogus=1" matches none and is reported whole as unknown.
      default: {
        const std::string given = rejected(argc, argv);
        const std::string name = given.substr(0, given.find('='));
        for (const option& o : kOptions) {
          if (o.name && name == std::string("--") + o.name) throw UsageError("option " + name + " takes no value");
        }
        throw UsageError("unknown option " + given);
      }
    }
  }
  // getopt_long moves the words that are not options to the end, so pictures may be given before,
  // between or after options.
  for (int i = optind; i < argc; ++i) line.pictures.emplace_back(argv[i]);
  // Help and version skip every check below, so even a line with no -o is accepted.
  if (line.help || line.version) return line;

  if (!line.project.empty() && !line.pictures.empty()) {
    throw UsageError("give either pictures or --project, not both");
  }
  // Listing compressors needs neither an output nor pictures.
  if (!line.listCompressors) {
    if (line.output.empty()) throw UsageError("no output file; name it with -o FILE");
    if (line.project.empty() && line.pictures.empty()) throw UsageError("no pictures to record");
  }
  if (!line.searchDirs.empty() && line.project.empty()) {
    throw UsageError("--search-dir goes with --project: it names where the project's moved pictures are looked for");
  }
  // The name is checked against containerNamed, and the error lists every known container kind,
  // separated by ", ".
  if (line.format) {
    if (!line.listCompressors) {
      throw UsageError("--format goes with --list-compressors; the output's extension chooses the kind of file");
    }
    if (containerNamed(*line.format) == nullptr) {
      std::string names;
      for (const ContainerDescription& kind : containerKinds()) names += (names.empty() ? "" : ", ") + kind.name;
      throw UsageError("--format must be one of " + names + ", not \"" + *line.format + "\"");
    }
  }
  // --center is turned into Framing::Center; giving it together with "--framing center" is
  // allowed, while any other framing conflicts with it.
  if (line.center) {
    if (line.framing && *line.framing != Framing::Center) throw UsageError("give either --center or --framing, not both");
    line.framing = Framing::Center;
  }
  // Only these five rates are accepted, the same set the help text lists.
  if (line.framesPerSecond && *line.framesPerSecond != 24 && *line.framesPerSecond != 25 &&
      *line.framesPerSecond != 30 && *line.framesPerSecond != 50 && *line.framesPerSecond != 60) {
    throw UsageError("--fps must be 24, 25, 30, 50 or 60, not " + std::to_string(*line.framesPerSecond));
  }
  // Zero is allowed, and this check sets no upper bound.
  if (line.transitionMs && *line.transitionMs < 0) {
    throw UsageError("--transition-time must not be negative, not " + std::to_string(*line.transitionMs));
  }
  if (line.depth && *line.depth != 1 && *line.depth != 4 && *line.depth != 8 && *line.depth != 24 && *line.depth != 32) {
    throw UsageError("--depth must be 1, 4, 8, 24 or 32, not " + std::to_string(*line.depth));
  }
  if (line.fitSoundtrack && line.frameTimeMs) {
    throw UsageError("give either --frame-time or --fit-soundtrack, not both");
  }
  // A default-built PlanLimits gives the upper bounds; these range checks run only after the value
  // and conflict checks above have passed.
  const run::PlanLimits limits;
  checkRange("--width", line.width, 1, limits.maxFrameSide);
  checkRange("--height", line.height, 1, limits.maxFrameSide);
  checkRange("--frame-time", line.frameTimeMs, 1, limits.maxFrameTimeMs);
  checkRange("--quality", line.quality, 0, limits.maxQuality);
  checkRange("--threads", line.threads, 1, kMaxThreads);
  checkRange("--fade-in", line.fadeInMs, 0, limits.maxFrameTimeMs);
  checkRange("--fade-out", line.fadeOutMs, 0, limits.maxFrameTimeMs);
  // Codes shorter than four characters are accepted as given.
  if (line.compressor && line.compressor->size() > 4) {
    throw UsageError("--compressor takes a code of at most four characters, not \"" + *line.compressor + "\"");
  }
  return line;
}

// Built on each call, so the picture kinds and the list of container extensions always match what
// the program knows.
std::string usageText() {
  return R"(Usage: moravel-record [options] -o OUT.avi PICTURE...
       moravel-record [options] -o OUT.avi --project JOB.mrv
       moravel-record --list-compressors [--format avi|mp4|webm|mkv] [options]
Records still pictures ()" + pictureKindNames() + R"() into a video, one frame per picture,
with a soundtrack (WAV, MP3, FLAC, Ogg Vorbis, Opus, M4A).
The output's extension chooses the kind of file: )" + containerExtensionList() + R"(.
An option not given takes the value a new job has in the window (shown as "default").
Numbers may be written in hexadecimal after "$" or "0x".

  -o, --output FILE        the video to write (required); its extension chooses AVI, MP4, WebM or MKV
  -W, --width N            frame width in pixels (default 800)
  -H, --height N           frame height in pixels (default 600)
  -t, --frame-time MS      time each picture stays on screen, in milliseconds (default 1000)
  -d, --depth BITS         1, 4, 8, 24 or 32 (default 32)
  -c, --compressor CODE    four-character compressor code (default: none, uncompressed, for AVI;
                           H264 for MP4 and MKV, VP90 for WebM)
  -q, --quality N          0..10000 (default 9000)
  -s, --soundtrack FILE    soundtrack: .wav, .mp3, .flac, .ogg, .oga, .opus or .m4a
      --project JOB.mrv    take pictures and settings from a project; options override them
      --search-dir DIR     with --project: look for pictures that are no longer where the project
                           says in DIR (the same relative layout first, then by name); repeatable
      --framing HOW        how each picture fills the frame (default fit, or the project's):
                           fit      whole, as large as the frame allows, centred on black
                           fill     covering the frame, the overflow cut evenly
                           stretch  over the whole frame, its shape not kept
                           center   at its natural size, centred on black
      --center             the same as --framing center
      --transition KIND    between pictures: crossfade, black (fade through black), slide (the
                           next picture pushes the last one out) or none (default none, or the
                           project's); the video then has a frame rate of its own and still lasts
                           pictures x frame time
      --transition-time MS length of each transition in milliseconds (default 1000), taken half
                           from each of the two pictures, at most either's time
      --motion             a slow zoom and pan over each picture, alternating in direction; it
                           keeps the framing: with fill (and stretch) the picture always covers
                           the frame, with fit (and center) it always stays whole; the video
                           then has a frame rate of its own (--fps)
      --fps N              frames a second of a video with transitions or motion: 24, 25, 30,
                           50 or 60 (default 25)
      --fade-in MS         fade the soundtrack in over its first MS milliseconds (default 0)
      --fade-out MS        fade the soundtrack out over MS milliseconds (default 0); with either
                           fade, a soundtrack longer than the video ends with it, the fade-out
                           ending on the last frame
      --scratch            write through the scratch file and the save step instead of on the fly
      --fit-soundtrack     set the frame time so that the pictures end with the soundtrack
      --threads N          threads that load and draw pictures ahead of the writer (default: one
                           per core; 1 draws each picture in turn); the video is the same either way
      --list-compressors   print the compressor list for the given size and depth, one entry a line, and exit
      --format KIND        the kind of file whose list --list-compressors prints: avi, mp4, webm or
                           mkv (default: the project's, otherwise avi)
      --help, --version

Exit status: 0 done; 1 the recording failed; 2 the command line is wrong; 130 stopped by Ctrl+C
(the output then holds the pictures recorded so far).
)";
}

}  // namespace moravel::cli
