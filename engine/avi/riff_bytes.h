// Moved to engine/base/riff_bytes.h; this name stays only for the metafile files until their
// concurrent change is in.
#pragma once
#include "engine/base/riff_bytes.h"
