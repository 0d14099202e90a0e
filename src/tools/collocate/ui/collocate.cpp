// The "Collocate" tab widget.
#include "tools/collocate/ui/collocate.h"

#include "tools/collocate/engine/collocate_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Collocate::Collocate(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Collocate"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &Collocate::getSettings()
{
    return collocate_settings::module();
}

} // namespace lexmera
