// The largest picture a decoder may produce, and the check of a size a file declares, without
// Qt: the decoder child process uses them too.
#pragma once

#include <string>

namespace moravel {

// Pictures of more pixels than this (declared in their headers) are refused before any
// pixel memory is taken: 64 Mpx, 256 MB decoded, beyond the largest camera photos.
constexpr long long kMaxDecodedPixels = 64LL << 20;

// Why a declared size of no pixels or more than kMaxDecodedPixels cannot be decoded, naming
// the kind ("the HEIF picture is too large (...)"); empty when it can.
std::string declaredSizeProblem(const char* kind, long long width, long long height);

}  // namespace moravel
