// The driver's entry, called by the platform's process entry with the
// arguments as bytes: on POSIX as the process got them, on Windows the wide
// command line turned into UTF-8.
#ifndef D88CUT_TOOL_ENTRY_H
#define D88CUT_TOOL_ENTRY_H

int toolMain(int argc, char* argv[]);

#endif
