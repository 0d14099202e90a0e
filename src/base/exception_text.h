// The words for an exception caught where it must not go further: a libcurl
// callback, a worker thread's run. The HTTP layer, the downloader and the AI
// engine turn what they catch into a message with it. Any thread.
#pragma once

#include <QString>

#include <exception>

namespace lexmera {

// OUT_OF_MEMORY for std::bad_alloc, the what() text of any other standard
// exception, UNKNOWN for anything else. ERROR must hold an exception.
QString exceptionText(std::exception_ptr error, const QString &outOfMemory, const QString &unknown);

} // namespace lexmera
