// The host layer: everything kez needs from the machine it runs on.
//
// The rest of the program speaks DOS: paths with drive letters and backslashes
// whose case does not matter, files opened by those paths, and a text console.
// This layer maps that onto the host, and nothing outside it includes a system
// header.
#ifndef KEZ_HOST_H
#define KEZ_HOST_H

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
using hostfile = intptr_t;  // a HANDLE
#else
using hostfile = int;  // a file descriptor
#endif
constexpr hostfile hostnofile = -1;

// Longest host path kez builds from a DOS path, with its NUL. A drive root
// from KEZ_DRIVE_x plus 127 characters of DOS path fits with room to spare.
constexpr size_t hostpathmax = 4096;

// Turns a DOS path into the host path that names the same file: the drive
// letter through KEZ_DRIVE_A..KEZ_DRIVE_Z, "\" as "/", each name looked up
// exactly and then ignoring case. False when the path cannot name a file here
// (empty, a drive with no variable, too long for hostpathmax).
bool hostpath(const char* dospath, char* out, size_t outsize);

// Opens an existing regular file, never creating or truncating it. Anything
// else (missing, a directory, a FIFO, a device, no right to it) gives
// hostnofile, without blocking.
hostfile hostopenread(const char* dospath);
hostfile hostopenupdate(const char* dospath);  // for reading and writing

// Reads up to n bytes: the count read, 0 at the end of the file, -1 on error.
long hostread(hostfile f, void* buf, long n);
// The same at a 64-bit offset, leaving no position behind.
long hostpread(hostfile f, void* buf, long n, int64_t off);
// Writes all n bytes at a 64-bit offset; false if any of them failed.
bool hostpwrite(hostfile f, const void* buf, long n, int64_t off);
// Closes the file; false when the system reports a delayed error.
bool hostclose(hostfile f);

// A seam for tests: after this many more calls, reads (hostread, hostpread)
// or writes (hostpwrite) fail as a device error would. -1: never.
struct hostfaults_struct {
  long reads;
  long writes;
};
extern hostfaults_struct hostfaults;
// Counts a call against one of the counts above; true when it fails.
bool hostfaulted(long* left);

// Clears the screen of the terminal or console the program runs on, never
// through standard output. With no such screen it does nothing.
void hostclearconsole();

#endif
