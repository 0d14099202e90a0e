// The "File View" tab widget.
#include "tools/file/ui/file.h"

#include "tools/file/engine/file_settings.h"

#include <QVBoxLayout>

namespace lexmera {

File::File(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("File View"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &File::getSettings()
{
    return file_settings::module();
}

} // namespace lexmera
