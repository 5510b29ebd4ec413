// The module's build stamp, for the texts that carry it ("... was built on
// %s %s"): the date in the compiler's form ("Jan 26 2018", the day padded
// with a blank) and the time ("09:09:03"). On the target a unit compiled
// with the module answers; the stand-ins answer their own build's, which
// is the module's, unless a test has fixed both.
#pragma once

namespace platform {

const char* BuildDate();
const char* BuildTime();

}  // namespace platform
