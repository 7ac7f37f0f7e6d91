#pragma once
// What the program sets up about its own process: the standard descriptors
// it starts with, and what the system may keep of it after a crash. One
// implementation per platform (process_posix.cpp, process_windows.cpp).

namespace tarn::base {

// Which standard streams were closed when the program started.
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens each standard stream that is closed on the null device, so that
// no file or socket opened later takes its number (output meant for the
// user would go into it); returns which ones were closed. Called first
// thing in main, before anything opens a descriptor.
ClosedStreams openClosedStandardStreams();

// Asks the system not to write a core dump of this process from now on,
// for one holds the API key or a header's value. Where the system has no
// such request, nothing happens.
void keepOutOfCoreDumps();

}  // namespace tarn::base
