// The "N-Gram" tab widget.
#include "tools/ngram/ui/ngram.h"

#include "tools/ngram/engine/ngram_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Ngram::Ngram(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("N-Gram"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &Ngram::getSettings()
{
    return ngram_settings::module();
}

} // namespace lexmera
