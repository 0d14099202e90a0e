// The Keyword tab's settings page.
#include "tools/keyword/ui/keyword_settings_viewer.h"

#include "search/statistics_table.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "widgets/named_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// A measure choice, then "Threshold" above its threshold choice, in GROUP.
void addMeasureChoices(QVBoxLayout *group, QComboBox **measure, const QString &measureName,
                       const QStringList &measures, QComboBox **threshold,
                       const QString &thresholdName, const QStringList &thresholds)
{
    *measure = named(new QComboBox, measureName);
    (*measure)->addItems(measures);
    // The measure box goes first, then a "Threshold" label, then the threshold box, so each group
    // reads top to bottom.
    group->addWidget(*measure);
    group->addWidget(new QLabel(QStringLiteral("Threshold")));
    *threshold = named(new QComboBox, thresholdName);
    (*threshold)->addItems(thresholds);
    group->addWidget(*threshold);
}

} // namespace

// The page is titled "Keyword List Settings", carries the key "keyword" and is bound to the
// Keyword Preferences, so its named controls read and write those settings.
KeywordlistSettingsViewer::KeywordlistSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("Keyword List Settings"), QStringLiteral("keyword"),
                         &keyword_settings::Preferences(), parent)
{
    // The shared display group creates the raw and normalized checkboxes and hands them back
    // through these two pointers.
    addDisplayValuesGroup(&checkBoxShowRawValues, &checkBoxShowNormValues);
    // The negative-keywords checkbox sits alone in its own group.
    checkBoxShowNegKeywords = addCheckBox(addGroup(QStringLiteral("Negative Keywords")),
                                          QStringLiteral("Show negative keywords"),
                                          QStringLiteral("checkBoxShowNegKeywords"));
    // The threshold texts are the Collocate tab's: one closed list each.
    addMeasureChoices(addGroup(QStringLiteral("Likelihood Measure")), &comboBoxProbStat,
                      QStringLiteral("comboBoxProbStat"), keywordKeynessChoices(),
                      &comboBoxProbStatThreshold, QStringLiteral("comboBoxProbStatThreshold"),
                      collocate_settings::likelihoodThresholds());
    // The effect-size choices are paired with the Collocate tab's effect-size thresholds, just as
    // the likelihood choices above use its likelihood thresholds.
    addMeasureChoices(addGroup(QStringLiteral("Effect Size Measure")), &comboBoxEffectStat,
                      QStringLiteral("comboBoxEffectStat"), effectSizeChoices(),
                      &comboBoxEffectStatThreshold, QStringLiteral("comboBoxEffectStatThreshold"),
                      collocate_settings::effectSizeThresholds());
    // The system prompt group comes last on the page.
    plainTextEditSystemPrompt = addSystemPromptGroup();
}

} // namespace lexmera
