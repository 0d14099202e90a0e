// The Cluster tab's page in the tool settings dialog: the Display Type, "Show
// raw values", "Show normalized values", the whitespace-separator option and
// the AI Search system prompt, bound to the Cluster Preferences. Apply emits
// "cluster". Interface thread only.
#pragma once

#include "search/ui/search_settings_page.h"

class QCheckBox;
class QPlainTextEdit;

namespace lexmera {

class ClusterSettingsViewer : public SearchSettingsPage
{
    Q_OBJECT
public:
    explicit ClusterSettingsViewer(QWidget *parent = nullptr);

    QCheckBox *checkBoxShowRawValues = nullptr;
    QCheckBox *checkBoxShowNormValues = nullptr;
    QCheckBox *checkBoxOnlyTrueClusters = nullptr;
    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;
};

} // namespace lexmera
