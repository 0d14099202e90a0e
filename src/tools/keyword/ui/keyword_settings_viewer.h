// The Keyword tab's page in the tool settings dialog: Display Type, "Show
// raw values", "Show normalized values", "Show negative keywords", the
// likelihood and effect-size measures with their thresholds and the AI
// Search system prompt, bound to the Keyword Preferences. Apply emits
// "keyword". Interface thread only.
#pragma once

#include "search/ui/search_settings_page.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace lexmera {

class KeywordlistSettingsViewer : public SearchSettingsPage
{
    Q_OBJECT
public:
    explicit KeywordlistSettingsViewer(QWidget *parent = nullptr);

    QCheckBox *checkBoxShowRawValues = nullptr;
    QCheckBox *checkBoxShowNormValues = nullptr;
    QCheckBox *checkBoxShowNegKeywords = nullptr;
    QComboBox *comboBoxProbStat = nullptr;
    QComboBox *comboBoxProbStatThreshold = nullptr;
    QComboBox *comboBoxEffectStat = nullptr;
    QComboBox *comboBoxEffectStatThreshold = nullptr;
    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;
};

} // namespace lexmera
