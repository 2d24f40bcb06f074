// The standard streams of a program started from a shell, a script or cron, where any of
// descriptors 0 to 2 may have been closed (`>&-`).
#pragma once

namespace peltra {

// Opens each of descriptors 0 to 2 that is closed on /dev/null, so that the first port or
// file the program opens cannot become its standard output and receive what is meant for
// the user. Also makes a write into a pipe nobody reads fail (EPIPE) instead of ending the
// program, so that the failure can be told. Call before anything else is opened.
void secure_standard_streams();

}  // namespace peltra
