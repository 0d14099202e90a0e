// The N-Gram tab's search bar: three rows in a frameless scroll area.
#include "tools/ngram/ui/ngram_controller.h"

#include "tools/ngram/engine/ngram_settings.h"
#include "widgets/bold_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {
namespace ngram {

namespace {

const QString kFrequency = QStringLiteral("Frequency");

template <class Control> Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

QSpinBox *spinBox(const QString &name, int minimum, int maximum)
{
    auto *box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

QStringList sortItems(int size, int openSlots)
{
    QStringList items = {QStringLiteral("Type"), QStringLiteral("TypeEnd"), kFrequency,
                         QStringLiteral("Range")};
    if (openSlots > 0) {
        for (int x = 1; x <= size - 2; ++x)
            items << QStringLiteral("S%1_ttratio").arg(x) << QStringLiteral("S%1_entropy").arg(x);
    }
    return items;
}

QString sortKeyOfItem(const QString &item)
{
    static const std::pair<const char *, const char *> kKeys[] = {
        {"Type", "type"}, {"TypeEnd", "type_end"}, {"Frequency", "freq"}, {"Range", "range"}};
    for (const auto &entry : kKeys) {
        if (item == QLatin1String(entry.first))
            return QLatin1String(entry.second);
    }
    return item;
}

Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *contents = new QWidget;
    area->setWidget(contents);
    outer->addWidget(area);

    auto *rows = new QVBoxLayout(contents);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(boldLabel(QStringLiteral("Search Query")));
    row1->addWidget(named(new QCheckBox(QStringLiteral("Words")), "checkBoxWords"));
    row1->addWidget(named(new QCheckBox(QStringLiteral("Case")), "checkBoxCase"));
    row1->addWidget(named(new QCheckBox(QStringLiteral("Regex")), "checkBoxRegex"));
    spinBoxNgramSize = spinBox(QStringLiteral("spinBoxNgramSize"), 1, 25);
    spinBoxOpenSlotSize = spinBox(QStringLiteral("spinBoxOpenSlotSize"), 0, 10);
    spinBoxNgramMinFreq = spinBox(QStringLiteral("spinBoxNgramMinFreq"), 1, 9999);
    spinBoxNgramMinRange = spinBox(QStringLiteral("spinBoxNgramMinRange"), 1, 99999);
    row1->addWidget(boldLabel(QStringLiteral("N-Gram Size")));
    row1->addWidget(spinBoxNgramSize);
    row1->addWidget(boldLabel(QStringLiteral("Open Slots")));
    row1->addWidget(spinBoxOpenSlotSize);
    row1->addWidget(boldLabel(QStringLiteral("Min. Freq")));
    row1->addWidget(spinBoxNgramMinFreq);
    row1->addWidget(boldLabel(QStringLiteral("Min. Range")));
    row1->addWidget(spinBoxNgramMinRange);
    row1->addStretch();
    rows->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    auto *search = named(new QComboBox, QStringLiteral("comboBoxSearchTerm"));
    search->setEditable(true);
    search->setMinimumWidth(300);
    search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row2->addWidget(search, 1);
    row2->addWidget(named(new QPushButton(QStringLiteral("Start")), "pushButtonStart"));
    row2->addWidget(named(new QCheckBox(QStringLiteral("Adv Search")), "checkBoxAdvSearch"));
    row2->addWidget(named(new QCheckBox(QStringLiteral("AI Search")), "checkBoxAISearch"));
    rows->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    row3->addWidget(boldLabel(QStringLiteral("Sort by")));
    comboBoxNgramSortBy = named(new QComboBox, QStringLiteral("comboBoxNgramSortBy"));
    comboBoxNgramSortBy->addItems(sortItems(2, 0));
    row3->addWidget(comboBoxNgramSortBy);
    checkBoxNgramInvert =
        named(new QCheckBox(QStringLiteral("Invert Order")), "checkBoxNgramInvert");
    row3->addWidget(checkBoxNgramInvert);
    row3->addStretch();
    rows->addLayout(row3);

    createAdvancedSearchDialog(true);
    bindControls(&ngram_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
    // After the binding's own connections, so the new value is stored (and
    // Open Slots clamped) first.
    connect(comboBoxNgramSortBy, &QComboBox::currentTextChanged, this, &Controller::signalStart);
    connect(spinBoxNgramSize, qOverload<int>(&QSpinBox::valueChanged), this,
            &Controller::setupSortby);
    connect(spinBoxOpenSlotSize, qOverload<int>(&QSpinBox::valueChanged), this,
            &Controller::setupSortby);
}

void Controller::setupInterface()
{
    SearchBarFrame::setupInterface();
    setupSortby();
    set_search_query_hint();
}

void Controller::setupSortby()
{
    const QSignalBlocker blocker(comboBoxNgramSortBy);
    SettingsClass &controllers = ngram_settings::Controllers();
    const QStringList items = sortItems(controllers.toInt(QStringLiteral("spinBoxNgramSize")),
                                        controllers.toInt(QStringLiteral("spinBoxOpenSlotSize")));
    comboBoxNgramSortBy->clear();
    comboBoxNgramSortBy->addItems(items);
    QString chosen = controllers.toString(QStringLiteral("comboBoxNgramSortBy"));
    if (!items.contains(chosen)) {
        // A measure of a slot the new layout lacks cannot order a search.
        chosen = kFrequency;
        controllers.set(QStringLiteral("comboBoxNgramSortBy"), chosen);
    }
    comboBoxNgramSortBy->setCurrentIndex(items.indexOf(chosen));
}

void Controller::updateInterface(QWidget *control)
{
    SearchBarFrame::updateInterface(control);
    if (control != spinBoxNgramSize && control != spinBoxOpenSlotSize)
        return;
    const int size = spinBoxNgramSize->value();
    const int limit = std::max(0, size - 2);
    if (spinBoxOpenSlotSize->value() > limit)
        spinBoxOpenSlotSize->setValue(limit);
}

} // namespace ngram
} // namespace lexmera
