#pragma once

namespace qh::files {

// A write beyond the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, which ends the
// process by default, in the middle of a save. Ignored, the write fails with EFBIG instead and
// the save reports "File too large". Called once at start-up, before any file is written.
void ignore_file_size_signal();

}  // namespace qh::files
