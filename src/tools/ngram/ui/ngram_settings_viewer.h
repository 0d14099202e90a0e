// The N-Gram tab's page in the tool settings dialog: the Display Type, "Show
// raw values", "Show normalized values", the whitespace-separator option and
// the AI Search system prompt, bound to the N-Gram Preferences. Apply emits
// "ngram". Interface thread only.
#pragma once

#include "search/ui/search_settings_page.h"

class QCheckBox;
class QPlainTextEdit;

namespace lexmera {

class NgramSettingsViewer : public SearchSettingsPage
{
    Q_OBJECT
public:
    explicit NgramSettingsViewer(QWidget *parent = nullptr);

    QCheckBox *checkBoxShowRawValues = nullptr;
    QCheckBox *checkBoxShowNormValues = nullptr;
    QCheckBox *checkBoxOnlyTrueNgrams = nullptr;
    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;
};

} // namespace lexmera
