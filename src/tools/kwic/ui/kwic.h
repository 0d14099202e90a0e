// The "KWIC" tab: the concordancer (every hit with its left and right context).
// Its search bar, worker and result view are added by the tab's own
// subsystem; until then the operations of the contract that need them do
// nothing and report nothing.
#pragma once

#include "widgets/tool_widget.h"

#include <optional>

namespace lexmera {

class Kwic : public ToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Kwic(QWidget *mainWindow, const QString &corpusPath = QString());

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
};

} // namespace lexmera
