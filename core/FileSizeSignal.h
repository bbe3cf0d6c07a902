#pragma once

// A write past the process's file size limit (ulimit -f) then fails with EFBIG, which every
// writer handles as it handles a full disk, instead of ending the process with SIGXFSZ in the
// middle of a test. Each program's main calls it first. Windows has no such limit.
void keepRunningPastFileSizeLimit();
