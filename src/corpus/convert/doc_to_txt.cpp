// Word (.doc) input files through Word's own automation. Whatever happens
// after Word was obtained, the document is closed without saving and Word is
// told to quit, and failures of those two steps are ignored, so that no
// invisible Word instance is left behind.
#include "corpus/convert/converters.h"
#include "corpus/convert/word_automation.h"

namespace lexmera {

ContentResult convert_doc_to_txt(const QString &path)
{
    std::unique_ptr<WordAutomation> word = WordAutomation::create();
    return convert_doc_to_txt(path, word.get());
}

ContentResult convert_doc_to_txt(const QString &path, WordAutomation *word)
{
    if (!word)
        return ContentResult::failure(
            QStringLiteral("Exception: .doc conversion is only supported on Windows."));
    const Status started = word->start();
    if (!started)
        return ContentResult::failure(QStringLiteral("Exception: ") + started.error().message);

    ContentResult result;
    const Status opened = word->openDocument(path);
    if (opened) {
        Result<QString> text = word->contentText();
        if (text)
            result.text = *text;
        else
            result.error = QStringLiteral("Exception: ") + text.error().message;
        word->closeDocumentWithoutSaving();
    } else {
        result.error = QStringLiteral("Exception: ") + opened.error().message;
    }
    word->quit();
    return result;
}

} // namespace lexmera
