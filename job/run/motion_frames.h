// The frames of a job with motion: every frame of every picture drawn from the picture's
// source (loaded and drawn larger than the frame ahead, on the job's threads) along its path,
// transitions blending the two moving pictures, a batch of frames at a time on every thread
// while the writer takes the batch before.
#pragma once

#include "engine/frame/pixel_format.h"
#include "job/run/recording_job.h"
#include "job/run/recording_run.h"

namespace moravel::run {

// feedPictures for a job with motion.
bool feedMotionFrames(const RecordingJob& job, TPixelFormat format, RecordingObserver& observer,
                      const PictureSink& sink, int& framesAdded);

}  // namespace moravel::run
