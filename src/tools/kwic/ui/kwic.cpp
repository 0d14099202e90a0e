// The "KWIC" tab widget.
#include "tools/kwic/ui/kwic.h"

#include "tools/kwic/engine/kwic_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Kwic::Kwic(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("KWIC"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &Kwic::getSettings()
{
    return kwic_settings::module();
}

} // namespace lexmera
