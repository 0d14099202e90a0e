// The "Cluster" tab: word sequences that contain the search term.
// Its search bar, worker and result view are added by the tab's own
// subsystem; until then the operations of the contract that need them do
// nothing and report nothing.
#pragma once

#include "widgets/tool_widget.h"

#include <optional>

namespace lexmera {

class Cluster : public ToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Cluster(QWidget *mainWindow, const QString &corpusPath = QString());

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
};

} // namespace lexmera
