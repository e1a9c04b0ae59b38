// How the window writes a length of time: "0:07", "2:05", "1:02:03", with tenths of a
// second when the length is not a whole second ("0:07.5").
#pragma once

#include <QString>
#include <cstdint>

namespace moravel {

// lengthMs below 0 is written as 0.
QString durationText(std::int64_t lengthMs);

}  // namespace moravel
