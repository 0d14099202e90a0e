// SQLite's file system as this program uses it: the platform's own (on Unix
// SQLite's "unix" file system), except that a file SQLite opens which exists
// and is neither a regular file nor a folder (a named pipe, a device, a
// socket) is refused with SQLITE_CANTOPEN instead of opened. SQLite opens a
// corpus's side files itself, and at every read: its test for a journal left
// by an interrupted write opens "{file}-journal" for reading, which on a
// named pipe waits until a writer comes, for good. With the refusal, that
// read fails at once instead.
//
// The test and the open are two steps: a pipe made in the instant between
// them is still opened. Naming such a file in words is the open's business
// (SqliteDb::openConnection); this is the net under every later open that
// SQLite makes by itself. The "-shm" index of a write-ahead log is opened by
// SQLite without its file system's open and is left to that check. Used by
// SqliteDb only; any thread.
#pragma once

namespace lexmera {

// Makes the refusing file system SQLite's default, once per process; later
// calls do nothing. Call before the process's first connection opens: a
// connection keeps the file system it was opened with. Any thread.
void installRegularFileVfs();

} // namespace lexmera
