// "Подогнать под музыку": sets the job's frame time so that the pictures end with the
// soundtrack.
#pragma once

class QWidget;

namespace moravel {

class Desktop;

namespace run {
struct RecordingPlan;
}

// Sets the job's frame time to its soundtrack's length shared by its pictures (whole
// milliseconds, at least 1). Without pictures or soundtrack, or when the soundtrack cannot be
// read, says why in a box owned by owner and changes nothing. Returns whether the frame time
// was set.
bool fitFrameTimeToMusic(Desktop& desktop, QWidget* owner, run::RecordingPlan& job);

}  // namespace moravel
