// The Cluster tab's search bar: three rows in a frameless scroll area.
#include "tools/cluster/ui/cluster_controller.h"

#include "tools/cluster/engine/cluster_settings.h"
#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {
namespace cluster {

namespace {

// Labels are bold unless isBold is false; only "Sort by" uses the plain form.
QLabel *label(const QString &text, bool isBold = true)
{
    auto *result = new QLabel(text);
    QFont font = result->font();
    font.setBold(isBold);
    result->setFont(font);
    return result;
}

} // namespace

// The bar has three rows: query with size, frequency and range limits, then the search term, then
// sorting and term position.
Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    QVBoxLayout *rows = scrollingRows();
    QHBoxLayout *row1 = searchQueryRow();
    // Cluster size runs from 1 to 25, minimum frequency from 1 to 9999 and minimum range from 1 to
    // 99999.
    spinBoxClusterMinSize = namedSpinBox(QStringLiteral("spinBoxClusterMinSize"), 1, 25);
    spinBoxClusterMinFreq = namedSpinBox(QStringLiteral("spinBoxClusterMinFreq"), 1, 9999);
    spinBoxClusterMinRange = namedSpinBox(QStringLiteral("spinBoxClusterMinRange"), 1, 99999);
    row1->addWidget(label(QStringLiteral("Cluster Size")));
    row1->addWidget(spinBoxClusterMinSize);
    row1->addWidget(label(QStringLiteral("Min. Freq")));
    row1->addWidget(spinBoxClusterMinFreq);
    row1->addWidget(label(QStringLiteral("Min. Range")));
    row1->addWidget(spinBoxClusterMinRange);
    row1->addStretch();
    rows->addLayout(row1);

    // The search term row comes from SearchBarFrame.
    rows->addLayout(searchTermRow());

    auto *row3 = new QHBoxLayout;
    row3->addWidget(label(QStringLiteral("Sort by"), false));
    comboBoxClusterSortBy = named(new QComboBox, QStringLiteral("comboBoxClusterSortBy"));
    // These labels are the texts Cluster::buildRecords turns into a sort key through
    // sortKeyOfLabel.
    comboBoxClusterSortBy->addItems({QStringLiteral("Type"), QStringLiteral("TypeEnd"),
                                     QStringLiteral("Frequency"), QStringLiteral("Range")});
    row3->addWidget(comboBoxClusterSortBy);
    // The object names given here are the settings keys Cluster::buildRecords reads.
    checkBoxClusterInvert =
        named(new QCheckBox(QStringLiteral("Invert Order")), "checkBoxClusterInvert");
    row3->addWidget(checkBoxClusterInvert);
    row3->addWidget(label(QStringLiteral("Search Term Position")));
    // Siblings of one parent: Qt keeps the three exclusive.
    radioButtonClusterOnLeft =
        named(new QRadioButton(QStringLiteral("On Left")), "radioButtonClusterOnLeft");
    radioButtonClusterOnRight =
        named(new QRadioButton(QStringLiteral("On Right")), "radioButtonClusterOnRight");
    radioButtonClusterOnLeftRight =
        named(new QRadioButton(QStringLiteral("On Left/Right")), "radioButtonClusterOnLeftRight");
    row3->addWidget(radioButtonClusterOnLeft);
    row3->addWidget(radioButtonClusterOnRight);
    row3->addWidget(radioButtonClusterOnLeftRight);
    row3->addStretch();
    rows->addLayout(row3);

    createAdvancedSearchDialog();
    // Binding comes after every named control is built, and before setupInterface and
    // setupConnections.
    bindControls(&cluster_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
    // After the binding's own connection, so the new item is stored first.
    connect(comboBoxClusterSortBy, &QComboBox::currentTextChanged, this, &Controller::signalStart);
}

// The base setup runs first, then the query hint is set.
void Controller::setupInterface()
{
    SearchBarFrame::setupInterface();
    set_search_query_hint();
}

} // namespace cluster
} // namespace lexmera
