// The part of Microsoft Word's automation that the DOC converter drives:
// obtain the application ("Word.Application", invisible), open a document
// (Documents.Open), read its whole content (Content.Text), close it without
// saving and quit. An implementation exists only where Word can run; the DOC
// converter owns the sequence (doc_to_txt.cpp) and tests drive it with a fake.
// One object serves one conversion on one thread.
#pragma once

#include "base/result.h"

#include <QString>

#include <memory>

namespace lexmera {

class WordAutomation
{
public:
    virtual ~WordAutomation() = default;

    virtual Status start() = 0;                           // obtain Word, make it invisible
    virtual Status openDocument(const QString &path) = 0; // Documents.Open
    virtual Result<QString> contentText() = 0;            // Content.Text ("\r" ends paragraphs)
    virtual Status closeDocumentWithoutSaving() = 0;      // Close(false)
    virtual Status quit() = 0;                            // Quit

    // The automation of this system, owned by the caller, or nullptr where Word
    // cannot be driven (every system but Windows).
    static std::unique_ptr<WordAutomation> create();
};

} // namespace lexmera
