// The "Wordcloud" tab widget.
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include "tools/wordcloud/engine/wordcloud_settings.h"

namespace lexmera {

Wordcloud::Wordcloud(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Wordcloud"), mainWindow, corpusPath)
{
}

std::optional<SavedContents> Wordcloud::save_contents()
{
    return std::nullopt;
}

Status Wordcloud::save_datatables(const QString &)
{
    return Status::success();
}

SettingsModule &Wordcloud::getSettings()
{
    return wordcloud_settings::module();
}

} // namespace lexmera
