// The records that every converter shares: what a read takes (the corpus
// encoding and the encoding-error mode, copied from the settings when a build
// starts, so a worker never reads live settings) and what it gives back.
#pragma once

#include "corpus/convert/text_codec.h"

#include <QString>

#include <utility>

namespace lexmera {

struct ContentReadOptions
{
    // A codec name of encodings(); "utf_8_sig" is the builder's UTF-8 choice.
    QString encoding = QStringLiteral("utf_8_sig");
    // Global.Files.radioButtonShowEncodingErrors: an undecodable byte fails the
    // file; off, undecodable bytes are dropped.
    bool strictDecoding = true;
    // How the kinds read whole are read (text_codec.h): the program's limit
    // unless a test sets another.
    WholeFileRead wholeFile;

    DecodeErrors decodeErrors() const
    {
        return strictDecoding ? DecodeErrors::Strict : DecodeErrors::Ignore;
    }
};

// The text of one file and an error text. An empty error means the file was
// read. On failure the text is empty, except for PDF files, which keep the
// text of the pages that were read next to the error.
// A warning ("Warning: ...") comes with a file that was read but whose text
// may lack something (XML read past its errors): the text is kept and the
// file is listed in the build's report.
struct ContentResult
{
    QString text;
    QString error;
    QString warning;

    bool ok() const { return error.isEmpty(); }
    // A file read whole: its text, no error and no warning.
    static ContentResult success(QString text) { return {std::move(text), QString(), QString()}; }
    static ContentResult failure(const QString &error) { return {QString(), error, QString()}; }
    // A failure whose error text starts with "Exception: ", added unless
    // MESSAGE has it already (a file that could not be read has).
    static ContentResult exception(const QString &message)
    {
        return failure(message.startsWith(QLatin1String("Exception: "))
                           ? message
                           : QStringLiteral("Exception: ") + message);
    }
};

} // namespace lexmera
