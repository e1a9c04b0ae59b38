// The SVG a metafile converter returns is checked against what the converters write before
// anything draws it: the converters are C libraries that were not written for hostile input,
// and text or names smuggled through them must not become markup that makes the SVG
// renderer read other files (an <image> or <use> naming a path, a picture that names itself,
// a FIFO that never answers) or recurse without end.
#pragma once

#include <string>

#include <QByteArray>

namespace moravel {

// Empty when svg holds only what the converters write: well-formed XML without entity
// declarations or processing instructions; the elements they use; references only to ids
// of the same document (url(#id), href="#id") that form no cycle; pictures only as embedded
// PNG, JPEG or BMP data. Otherwise the reason, for a message about the file.
std::string foreignMetafileSvg(const QByteArray& svg);

}  // namespace moravel
