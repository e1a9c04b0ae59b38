// "Подогнать под музыку": sets the frame time so that the pictures end with the soundtrack.
#pragma once

class QWidget;

namespace moravel {

class AudioPage;
class Desktop;
class PicturesPage;
class SettingsPage;

// Sets the settings page's frame time to the soundtrack's length shared by the pictures
// (whole milliseconds, at least 1). Without pictures or soundtrack, or when the soundtrack
// cannot be read, says why in a box owned by owner and changes nothing. Returns whether the
// frame time was set.
bool fitFrameTimeToMusic(Desktop& desktop, QWidget* owner, SettingsPage& settings, const PicturesPage& pictures,
                         const AudioPage& audio);

}  // namespace moravel
