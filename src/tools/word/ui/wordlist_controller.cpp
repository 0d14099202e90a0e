// The Word tab's search bar.
#include "tools/word/ui/wordlist_controller.h"

#include "tools/word/engine/wordlist_settings.h"
#include "widgets/bold_label.h"
#include "widgets/named_widget.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {
namespace wordlist {

// Splits the list type on "+" and keeps a part only if it has no square bracket. A kept part is
// trimmed, lower-cased and given a capital first letter, so "pos" becomes "POS". Example:
// "type+pos" gives Type, TypeEnd, POS, Frequency, Range. Frequency and Range are always appended,
// so the result is never empty.
QStringList sortLabelsForListType(const QString &listType)
{
    QStringList labels;
    for (const QString &part : listType.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        // The bracket test runs before trimming, so a part containing "[" or "]" anywhere is
        // dropped whole.
        if (part.contains(QLatin1Char('[')) || part.contains(QLatin1Char(']')))
            continue;
        QString label = part.trimmed().toLower();
        if (label.isEmpty())
            continue;
        // label is non-empty here, so index 0 exists.
        label[0] = label[0].toUpper();
        if (label == QLatin1String("Pos"))
            label = QStringLiteral("POS");
        labels << label;
        // TypeEnd comes straight after Type, so the sort combo offers both next to each other.
        if (label == QLatin1String("Type"))
            labels << QStringLiteral("TypeEnd");
    }
    labels << QStringLiteral("Frequency") << QStringLiteral("Range");
    return labels;
}

// The three rows are built first. The advanced dialog, the binding to
// wordlist_settings::Controllers, the sizing, the interface set-up (which fills the sort combo)
// and the connections then follow in that order.
Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    QVBoxLayout *rows = scrollingRows();
    QHBoxLayout *row1 = searchQueryRow();
    row1->addWidget(boldLabel(QStringLiteral("Min. Freq")));
    // Min. Freq accepts 1 to 9999; Min. Range below accepts 1 to 99999.
    spinBoxWordMinFreq = namedSpinBox(QStringLiteral("spinBoxWordMinFreq"), 1, 9999);
    row1->addWidget(spinBoxWordMinFreq);
    row1->addWidget(boldLabel(QStringLiteral("Min. Range")));
    spinBoxWordMinRange = namedSpinBox(QStringLiteral("spinBoxWordMinRange"), 1, 99999);
    row1->addWidget(spinBoxWordMinRange);
    row1->addStretch();
    rows->addLayout(row1);

    rows->addLayout(searchTermRow());

    auto *row3 = new QHBoxLayout;
    row3->addWidget(boldLabel(QStringLiteral("Sort by")));
    comboBoxWordSortBy = named(new QComboBox, QStringLiteral("comboBoxWordSortBy"));
    comboBoxWordSortBy->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row3->addWidget(comboBoxWordSortBy);
    checkBoxWordInvert = named(new QCheckBox(QStringLiteral("Invert Order")), "checkBoxWordInvert");
    row3->addWidget(checkBoxWordInvert);
    row3->addStretch();
    rows->addLayout(row3);

    createAdvancedSearchDialog();
    bindControls(&wordlist_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
}

void Controller::setupInterface()
{
    set_sort_by_options();
    SearchBarFrame::setupInterface();
    // applyLock runs after the frame's own set-up, so the lock is still in force when
    // setupInterface returns.
    applyLock();
}

void Controller::set_sort_by_options()
{
    SettingsClass &controllers = wordlist_settings::Controllers();
    const QString remembered = controllers.toString(QStringLiteral("comboBoxWordSortBy"));
    const QStringList labels = sortLabelsForListType(
        wordlist_settings::Preferences().toString(QStringLiteral("comboBoxListType")));
    // Example: remembered "Headword" under list type "type" is not offered among Type, TypeEnd,
    // Frequency, Range, so "Type" is shown.
    const QString shown = labels.contains(remembered) ? remembered : labels.first();
    {
        // clear, addItems and setCurrentText pass through empty and first-item states; blocking
        // signals keeps those passing states from reaching any connected handler.
        const QSignalBlocker blocker(comboBoxWordSortBy);
        comboBoxWordSortBy->clear();
        comboBoxWordSortBy->addItems(labels);
        comboBoxWordSortBy->setCurrentText(shown);
    }
    // Written back even when unchanged, so the setting always names a label the combo offers.
    controllers.set(QStringLiteral("comboBoxWordSortBy"), shown);
}

} // namespace wordlist
} // namespace lexmera
