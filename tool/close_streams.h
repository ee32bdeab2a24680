// The standard streams at the end of a process: output still buffered goes
// out, and a stream that could not be written is told (standard output) or
// at least counted (standard error), so that the exit status says so.
#ifndef D88CUT_TOOL_CLOSE_STREAMS_H
#define D88CUT_TOOL_CLOSE_STREAMS_H

// After each write to standard output: keeps the reason of its first
// failure, which some C libraries give at the write rather than the flush.
void noteStandardOutputError();

// Flushes standard output and tells a failure of it; false when it failed.
bool finishStandardOutput();

// False when a write to standard error failed, which nothing can tell.
bool finishStandardError();

#endif
