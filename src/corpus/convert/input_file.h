// Opening a user's input file for reading (a corpus text, a word list, a
// metadata table, a headword list, a subtitle or its sidecar, a document
// archive, a media file) without ever waiting on it: a named pipe or a device
// given as an input would hold a blocking open until a writer comes, for
// good, with the build's thread and the page that waits for it. The file is
// opened without blocking first and then asked what it is, on the open
// descriptor, so that nothing put at the path in between is read. Every
// reader of an input file opens it here (text_codec.h's readFileBytes for
// whole files; a library that opens files by name is given the descriptor's
// own name, openedFilePath). Any thread.
#pragma once

#include "base/result.h"

#include <QFile>
#include <QString>

#include <memory>

namespace lexmera {

// PATH opened for reading, positioned at its start; the caller owns it.
// Fails, the message being the whole error text:
//  - no regular file: "Exception: Not a regular file (a named pipe or a
//    device): {path}", or "Exception: Is a directory: {path}";
//  - any other failure: "Exception: {the system's reason}: {path}".
Result<std::unique_ptr<QFile>> openInputFile(const QString &path);

// A name that opens the very file FILE (from openInputFile) has open, for a
// library that takes a file name: its descriptor's entry in /proc/self/fd on
// Linux (/dev/fd on other Unix systems), so a file put at the path after the
// check is never read. On Windows, the file's own name.
QString openedFilePath(const QFile &file);

} // namespace lexmera
