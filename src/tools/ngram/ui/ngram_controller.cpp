// The N-Gram tab's search bar: three rows in a frameless scroll area.
#include "tools/ngram/ui/ngram_controller.h"

#include "tools/cluster/engine/cluster_settings.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "widgets/bold_label.h"
#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {
namespace ngram {

namespace {

// Builds the N-Gram search bar and keeps its sort box in step with N-Gram Size and Open Slots.
// sortItems turns the two values into the offered labels, and sortKeyOfItem turns a label into the
// worker's key. The constructor lays out three rows and binds the controls to the N-Gram
// Controllers settings. It then connects the sort box to signalStart and both spin boxes to
// setupSortby, which reads the stored values rather than the widgets. After the frame's own
// handling, updateInterface pulls Open Slots down to size - 2 when it is higher.
const QString kFrequency = QStringLiteral("Frequency");

} // namespace

QStringList sortItems(int size, int openSlots)
{
    QStringList items = {QStringLiteral("Type"), QStringLiteral("TypeEnd"), kFrequency,
                         QStringLiteral("Range")};
    // With no open slots, only the four base items are offered, whatever the size.
    if (openSlots > 0) {
        // For example, size 4 with open slots adds S1_ttratio, S1_entropy, S2_ttratio and
        // S2_entropy; for a size of 2 or less the loop does not run.
        for (int x = 1; x <= size - 2; ++x)
            items << QStringLiteral("S%1_ttratio").arg(x) << QStringLiteral("S%1_entropy").arg(x);
    }
    return items;
}

QString sortKeyOfItem(const QString &item)
{
    // The four base items order as the Cluster tab's do; the measures are
    // their own keys.
    const QString key = cluster_settings::sortKeyOfLabel(item);
    // An empty key means the cluster mapping does not know the label; for example, "S1_entropy" is
    // used unchanged.
    return key.isEmpty() ? item : key;
}

Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    QVBoxLayout *rows = scrollingRows();
    QHBoxLayout *row1 = searchQueryRow();
    // The spin-box ranges alone do not tie Open Slots to the size; updateInterface enforces that
    // limit.
    spinBoxNgramSize = namedSpinBox(QStringLiteral("spinBoxNgramSize"), 1, 25);
    spinBoxOpenSlotSize = namedSpinBox(QStringLiteral("spinBoxOpenSlotSize"), 0, 10);
    spinBoxNgramMinFreq = namedSpinBox(QStringLiteral("spinBoxNgramMinFreq"), 1, 9999);
    spinBoxNgramMinRange = namedSpinBox(QStringLiteral("spinBoxNgramMinRange"), 1, 99999);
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

    rows->addLayout(searchTermRow());

    auto *row3 = new QHBoxLayout;
    row3->addWidget(boldLabel(QStringLiteral("Sort by")));
    comboBoxNgramSortBy = named(new QComboBox, QStringLiteral("comboBoxNgramSortBy"));
    // Seeded with size 2 and no open slots; setupInterface below rebuilds the items from the
    // stored settings.
    comboBoxNgramSortBy->addItems(sortItems(2, 0));
    row3->addWidget(comboBoxNgramSortBy);
    checkBoxNgramInvert =
        named(new QCheckBox(QStringLiteral("Invert Order")), "checkBoxNgramInvert");
    row3->addWidget(checkBoxNgramInvert);
    row3->addStretch();
    rows->addLayout(row3);

    createAdvancedSearchDialog(true);
    // setupSortby, which setupInterface runs below, reads the settings these controls are bound to
    // here.
    bindControls(&ngram_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
    // After the binding's own connections, so the new value is stored (and
    // Open Slots clamped) first.
    connect(comboBoxNgramSortBy, &QComboBox::currentTextChanged, this, &Controller::signalStart);
    // Both spin boxes rebuild the sort items on every value change; because the rebuild blocks the
    // combo's signals, it never starts a search.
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

void Controller::updateSizing()
{
    auto *area = findChild<QScrollArea *>();
    if (!area || !area->widget())
        return;
    area->setMinimumHeight(area->widget()->sizeHint().height() +
                           area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
}

void Controller::setupSortby()
{
    // Without the blocker, clear() and addItems() would emit currentTextChanged, and that would
    // start a search.
    const QSignalBlocker blocker(comboBoxNgramSortBy);
    SettingsClass &controllers = ngram_settings::Controllers();
    // The values come from the settings store, not from the spin boxes.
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
    // chosen is always among the items at this point, so indexOf never returns -1.
    comboBoxNgramSortBy->setCurrentIndex(items.indexOf(chosen));
}

void Controller::updateInterface(QWidget *control)
{
    SearchBarFrame::updateInterface(control);
    if (control != spinBoxNgramSize && control != spinBoxOpenSlotSize)
        return;
    const int size = spinBoxNgramSize->value();
    // For example, size 5 allows at most 3 open slots; for sizes 1 and 2 the limit is 0.
    const int limit = std::max(0, size - 2);
    // setValue emits valueChanged, which reaches setupSortby again through the connection made in
    // the constructor.
    if (spinBoxOpenSlotSize->value() > limit)
        spinBoxOpenSlotSize->setValue(limit);
}

} // namespace ngram
} // namespace lexmera
