// TAviComposer::AddPicture: one picture becomes one key frame.
#include "engine/composer/avi_composer.h"

namespace moravel {

void TAviComposer::AddPicture(const Picture& picture) {
  if (Aborted_) return;  // the job was stopped: the remaining pictures cost no drawing
  if (!Initialized_) throw EngineError("Video must be initialized.");
  // The painter that draws the frame is closed before the bitmap is handed on, also when
  // drawing fails; the bitmap's memory is kept for the next picture.
  AddBitmapFrame(Renderer_.render(picture, Width, Height, Stretch ? Framing::Stretch : Framing::Center, PixelFormat_), true);
}

}  // namespace moravel
