// The "File View" tab widget.
#include "tools/file/ui/file.h"

#include "tools/file/engine/file_settings.h"

namespace lexmera {

File::File(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("File View"), mainWindow, corpusPath)
{
}

SettingsModule &File::getSettings()
{
    return file_settings::module();
}

} // namespace lexmera
