// TAviComposer::AddPicture: one picture becomes one key frame.
#include "engine/composer/avi_composer.h"
#include "engine/render/picture_frame.h"

namespace moravel {

void TAviComposer::AddPicture(const Picture& picture) {
  if (Aborted_) return;  // the job was stopped: the remaining pictures cost no drawing
  if (!Initialized_) throw EngineError("Video must be initialized.");
  // The frame bitmap lives only for this call; the painter that draws it is closed before the
  // bitmap is handed on, also when drawing fails.
  const DibFrame frame = renderPictureFrame(picture, Width, Height, Stretch, PixelFormat_);
  AddBitmapFrame(frame, true);
}

}  // namespace moravel
