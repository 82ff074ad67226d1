#pragma once

#include <cstdio>

/**
 * Opens a fixed trace or test file under /tmp (or any other path)
 * for writing, truncating it, or for appending. The final path component is
 * never followed as a symbolic link: another user of the machine could
 * otherwise point a fixed /tmp name at a file of ours. Null when it cannot be
 * opened; the caller skips the write then.
 */
std::FILE* openTraceFile(const char* path, bool append);
