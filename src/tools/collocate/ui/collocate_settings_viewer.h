// The Collocate tab's page in the tool settings dialog: the Display Type, the
// likelihood measure with its threshold, the effect-size measure with its
// top-N threshold and the AI Search system prompt, bound to the Collocate
// Preferences. Apply emits "collocate". Interface thread only.
#pragma once

#include "search/ui/search_settings_page.h"

class QComboBox;
class QPlainTextEdit;

namespace lexmera {

class CollocateSettingsViewer : public SearchSettingsPage
{
    Q_OBJECT
public:
    explicit CollocateSettingsViewer(QWidget *parent = nullptr);

    QComboBox *comboBoxProbStat = nullptr;
    QComboBox *comboBoxProbStatThreshold = nullptr;
    QComboBox *comboBoxEffectStat = nullptr;
    QComboBox *comboBoxEffectStatThreshold = nullptr;
    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;

private:
    // A group titled TITLE: the measure combo (MEASURES), the label
    // "Threshold" and the threshold combo (THRESHOLDS).
    void addMeasureGroup(const QString &title, QComboBox **measure, const QString &measureName,
                         const QStringList &measures, QComboBox **threshold,
                         const QString &thresholdName, const QStringList &thresholds);
};

} // namespace lexmera
