// The Keyword tab's search bar.
#include "tools/keyword/ui/keyword_controller.h"

#include "tools/keyword/engine/keyword_settings.h"
#include "widgets/bold_label.h"
#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {
namespace keyword {

// Builds three rows in the scrolling area: the query row from the frame with the limits and the
// source choice, the shared search-term row, and the sort row. Only then are the advanced dialog,
// the binding to the Keyword Controllers and the sizing set up, so every named control exists when
// the frame binds and measures them.
Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    QVBoxLayout *rows = scrollingRows();
    QHBoxLayout *row1 = searchQueryRow();
    row1->addWidget(boldLabel(QStringLiteral("Min. Freq")));
    // Minimum frequency runs from 1 to 9999; minimum range at the next control allows up to 99999.
    spinBoxKeywordMinFreq = namedSpinBox(QStringLiteral("spinBoxKeywordMinFreq"), 1, 9999);
    row1->addWidget(spinBoxKeywordMinFreq);
    row1->addWidget(boldLabel(QStringLiteral("Min. Range")));
    spinBoxKeywordMinRange = namedSpinBox(QStringLiteral("spinBoxKeywordMinRange"), 1, 99999);
    row1->addWidget(spinBoxKeywordMinRange);
    row1->addWidget(new QLabel(QStringLiteral("Source")));
    comboBoxSource = named(new QComboBox, QStringLiteral("comboBoxSource"));
    // A starting list only: the tab refills it through set_sources, and setupInterface leaves it
    // disabled until the tab enables it.
    comboBoxSource->addItems({QStringLiteral("Cluster"), QStringLiteral("N-Gram"),
                              QStringLiteral("Collocate"), QStringLiteral("Word")});
    row1->addWidget(comboBoxSource);
    row1->addStretch();
    rows->addLayout(row1);

    rows->addLayout(searchTermRow());

    auto *row3 = new QHBoxLayout;
    row3->addWidget(boldLabel(QStringLiteral("Sort by")));
    comboBoxKeywordSortBy = named(new QComboBox, QStringLiteral("comboBoxKeywordSortBy"));
    // Eight labels, in the same order as the sort keys listed for KeywordSearchParams::sort_by
    // (type, type_end, freq_tar, range_tar, freq_ref, range_ref, likelihood, effect).
    comboBoxKeywordSortBy->addItems({QStringLiteral("Type"), QStringLiteral("TypeEnd"),
                                     QStringLiteral("Frequency(Tar)"), QStringLiteral("Range(Tar)"),
                                     QStringLiteral("Frequency(Ref)"), QStringLiteral("Range(Ref)"),
                                     QStringLiteral("Likelihood"), QStringLiteral("Effect")});
    row3->addWidget(comboBoxKeywordSortBy);
    checkBoxKeywordInvert =
        named(new QCheckBox(QStringLiteral("Invert Order")), "checkBoxKeywordInvert");
    row3->addWidget(checkBoxKeywordInvert);
    row3->addStretch();
    rows->addLayout(row3);

    createAdvancedSearchDialog();
    bindControls(&keyword_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
}

void Controller::setupInterface()
{
    SearchBarFrame::setupInterface();
    // The lock comes after the frame's own steps; the source choice stays off until the tab calls
    // set_source_enabled(true).
    applyLock();
    set_source_enabled(false);
}

void Controller::updateInterface(QWidget *control)
{
    SearchBarFrame::updateInterface(control);
    // Of this bar's controls only "Sort by" starts a search at once; the limits, "Invert Order"
    // and the source take effect at the next search.
    if (control && control->objectName() == QLatin1String("comboBoxKeywordSortBy"))
        emit signalStart();
}

void Controller::set_sources(const QStringList &sources, const QString &defaultSource)
{
    // Blocking the box's signals keeps clear, addItems and the selection from reporting a source
    // change while the list is rebuilt.
    const QSignalBlocker blocker(comboBoxSource);
    comboBoxSource->clear();
    comboBoxSource->addItems(sources);
    // For example, sources {"Cluster", "Word"} with the default "Word" select index 1; with the
    // default "N-Gram" they select index 0; an empty list selects -1.
    comboBoxSource->setCurrentIndex(sources.contains(defaultSource) ? sources.indexOf(defaultSource)
                                                                    : (sources.isEmpty() ? -1 : 0));
}

void Controller::set_source(const QString &source)
{
    const int index = comboBoxSource->findText(source, Qt::MatchExactly);
    // An unknown source leaves the current choice as it was.
    if (index < 0)
        return;
    // Blocked, so choosing a source from code reports no change.
    const QSignalBlocker blocker(comboBoxSource);
    comboBoxSource->setCurrentIndex(index);
}

void Controller::set_source_enabled(bool enabled)
{
    comboBoxSource->setEnabled(enabled);
}

} // namespace keyword
} // namespace lexmera
