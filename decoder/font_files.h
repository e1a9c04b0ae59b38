// Font files for the converters' text, read into memory while files may still be opened.
// FreeType's FT_New_Face and FT_Attach_File are replaced in this program: before
// closeFontFiles they read the named file into memory (once) and hand FreeType that copy;
// after it they hand out only copies already read, and refuse any other file without
// opening it. The C library's stat and access are replaced too, and after closeFontFiles
// answer from the copies alone. So a converter may look for fonts freely once the filter is on.
#pragma once

#include <vector>

namespace moravel::decoder {

// Reads the font file at path now, for FreeType to find later.
void readFontFile(const char* path);
// From now on no font file is opened. A file not read before gets the first one read instead
// (when there is one): a converter that cannot do without a font (libemf2svg) draws its text in
// another one rather than fail.
void closeFontFiles();
// Whether closeFontFiles was called.
bool fontFilesClosed();
// After closeFontFiles: the copy FreeType gets for path (the one read, or the first font read
// in its place); null before it, or when no font was read.
const std::vector<unsigned char>* closedFontFile(const char* path);

}  // namespace moravel::decoder
