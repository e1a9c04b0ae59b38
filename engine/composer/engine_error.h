// Moved to engine/base/engine_error.h; this name stays only for picture.cpp until its
// concurrent change is in.
#pragma once
#include "engine/base/engine_error.h"
