// The Collocate tab's settings page.
#include "tools/collocate/ui/collocate_settings_viewer.h"

#include "search/statistics_table.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "widgets/named_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lexmera {

// The page is titled "Collocate Settings", keyed "collocate" and bound to the Collocate
// Preferences; its fields stay nullptr until the groups below have built their combos.
CollocateSettingsViewer::CollocateSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("Collocate Settings"), QStringLiteral("collocate"),
                         &collocate_settings::Preferences(), parent)
{
    // The measure choices come from the shared statistics table, while the thresholds come from
    // the Collocate settings, so the two lists are filled independently.
    addMeasureGroup(QStringLiteral("Likelihood Measure"), &comboBoxProbStat,
                    QStringLiteral("comboBoxProbStat"), collocateLikelihoodChoices(),
                    &comboBoxProbStatThreshold, QStringLiteral("comboBoxProbStatThreshold"),
                    collocate_settings::likelihoodThresholds());
    addMeasureGroup(QStringLiteral("Effect Size Measure"), &comboBoxEffectStat,
                    QStringLiteral("comboBoxEffectStat"), effectSizeChoices(),
                    &comboBoxEffectStatThreshold, QStringLiteral("comboBoxEffectStatThreshold"),
                    collocate_settings::effectSizeThresholds());
    // The system-prompt group returns its editor, which is kept so the page exposes it like the
    // combos.
    plainTextEditSystemPrompt = addSystemPromptGroup();
}

// The combos are written through MEASURE and THRESHOLD, so the caller's fields point at the
// widgets as soon as this returns; the object names are what identify each combo.
void CollocateSettingsViewer::addMeasureGroup(const QString &title, QComboBox **measure,
                                              const QString &measureName,
                                              const QStringList &measures, QComboBox **threshold,
                                              const QString &thresholdName,
                                              const QStringList &thresholds)
{
    // Each call adds a separate group under TITLE, with everything on one row.
    QVBoxLayout *group = addGroup(title);
    auto *row = new QHBoxLayout;
    *measure = named(new QComboBox, measureName);
    (*measure)->addItems(measures);
    row->addWidget(*measure);
    row->addWidget(new QLabel(QStringLiteral("Threshold")));
    *threshold = named(new QComboBox, thresholdName);
    (*threshold)->addItems(thresholds);
    row->addWidget(*threshold);
    // The stretch keeps the combos and label at the left edge of the row.
    row->addStretch();
    group->addLayout(row);
}

} // namespace lexmera
