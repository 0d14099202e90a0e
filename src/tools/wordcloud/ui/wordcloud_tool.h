// The "Wordcloud" tab: a word cloud drawn from another tool's results or from
// typed text. Its sources, appearance controls and generator are added by
// its own subsystem; until the first cloud it has nothing to copy or save.
#pragma once

#include "widgets/tool_widget.h"

namespace lexmera {

class Wordcloud : public ToolWidget
{
    Q_OBJECT
public:
    explicit Wordcloud(QWidget *mainWindow, const QString &corpusPath = QString());

    // No value before the first cloud; afterwards ".png" with its image.
    std::optional<SavedContents> save_contents() override;
    // The word cloud keeps no data tables: nothing is written.
    Status save_datatables(const QString &zipPath) override;
    SettingsModule &getSettings() override;
};

} // namespace lexmera
