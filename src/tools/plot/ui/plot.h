// The "Plot" tab: where the hits fall inside each file (dispersion plots).
// Its search bar, worker and result view are added by the tab's own
// subsystem; until then the operations of the contract that need them do
// nothing and report nothing.
#pragma once

#include "widgets/tool_widget.h"

#include <optional>

namespace lexmera {

class Plot : public ToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Plot(QWidget *mainWindow, const QString &corpusPath = QString());

    SettingsModule &getSettings() override;
};

} // namespace lexmera
