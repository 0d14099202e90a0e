// The "Wordcloud" tab widget.
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include "tools/wordcloud/engine/wordcloud_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Wordcloud::Wordcloud(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Wordcloud"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
