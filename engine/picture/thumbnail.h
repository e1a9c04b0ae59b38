// A small picture of a picture file, for lists: the picture fitted into a box with its aspect
// ratio kept (never enlarged), transparent parts over white. Drawn by the picture's own
// loader, so a JPEG photo is decoded at the smallest DCT scale that still covers the box and
// other kinds shrink while they decode where their decoder can.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace moravel {

// The size a picture of natural size takes in box: shrunk to fit, at least 1 x 1, never
// enlarged.
QSize thumbnailSize(QSize natural, QSize box);

// Format_RGB32, thumbnailSize(natural size, box) in size. Throws EngineError naming the file
// and the reason. Metafiles are converted in the sandboxed decoder process, like a recording's.
QImage makeThumbnail(const std::string& path, QSize box);

}  // namespace moravel
