// The "N-Gram" tab: all word sequences of a given length, with open slots.
// Its search bar, worker and result view are added by the tab's own
// subsystem; until then the operations of the contract that need them do
// nothing and report nothing.
#pragma once

#include "widgets/tool_widget.h"

#include <optional>

namespace lexmera {

class Ngram : public ToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Ngram(QWidget *mainWindow, const QString &corpusPath = QString());

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;

    // N-gram size of the last started search; unset before the first.
    std::optional<int> current_ngram_size;
};

} // namespace lexmera
