// The Word tab's page in the tool settings dialog: the Display Type, "Show
// raw values", "Show normalized values" and the AI Search system prompt,
// bound to the Word Preferences. Apply emits "word". Interface thread only.
#pragma once

#include "search/ui/search_settings_page.h"

class QCheckBox;
class QPlainTextEdit;

namespace lexmera {

class WordlistSettingsViewer : public SearchSettingsPage
{
    Q_OBJECT
public:
    explicit WordlistSettingsViewer(QWidget *parent = nullptr);

    QCheckBox *checkBoxShowRawValues = nullptr;
    QCheckBox *checkBoxShowNormValues = nullptr;
    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;
};

} // namespace lexmera
