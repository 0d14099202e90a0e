// The Collocate tab's search bar: three rows in a frameless scroll area.
#include "tools/collocate/ui/collocate_controller.h"

#include "tools/collocate/engine/collocate_settings.h"
#include "widgets/bold_label.h"
#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {
namespace collocate {

// Every control is created and named before the calls at the end, so bindControls receives the
// Collocate Controllers record only once all six collocate controls exist.
Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    QVBoxLayout *rows = scrollingRows();
    QHBoxLayout *row1 = searchQueryRow();
    // Each side of the window is limited to 0 to 25; the guard in updateInterface keeps the two
    // from both being 0.
    spinBoxCollocateSpanFrom =
        namedSpinBox(QStringLiteral("spinBoxCollocateSpanFrom"), 0, 25, QStringLiteral("L"));
    spinBoxCollocateSpanTo =
        namedSpinBox(QStringLiteral("spinBoxCollocateSpanTo"), 0, 25, QStringLiteral("R"));
    // 99 is the standard spin-box limit; ranges of documents go much higher.
    spinBoxCollocateMinFreq = namedSpinBox(QStringLiteral("spinBoxCollocateMinFreq"), 1, 99);
    // The minimum range starts at 1, so a collocate must occur in at least one document's worth of
    // range to qualify under the default.
    spinBoxCollocateMinRange = namedSpinBox(QStringLiteral("spinBoxCollocateMinRange"), 1, 99999);
    row1->addWidget(boldLabel(QStringLiteral("Window Span")));
    row1->addWidget(new QLabel(QStringLiteral("From")));
    row1->addWidget(spinBoxCollocateSpanFrom);
    row1->addWidget(new QLabel(QStringLiteral("To")));
    row1->addWidget(spinBoxCollocateSpanTo);
    row1->addWidget(boldLabel(QStringLiteral("Min. Freq")));
    row1->addWidget(spinBoxCollocateMinFreq);
    row1->addWidget(boldLabel(QStringLiteral("Min. Range")));
    row1->addWidget(spinBoxCollocateMinRange);
    row1->addStretch();
    rows->addLayout(row1);

    // The shared search-term row sits between the window row and the sort row.
    rows->addLayout(searchTermRow());

    auto *row3 = new QHBoxLayout;
    row3->addWidget(boldLabel(QStringLiteral("Sort by")));
    comboBoxCollocateSortBy = named(new QComboBox, QStringLiteral("comboBoxCollocateSortBy"));
    comboBoxCollocateSortBy->addItems(collocate_settings::sortByItems());
    row3->addWidget(comboBoxCollocateSortBy);
    checkBoxCollocateInvert = named(new QCheckBox(QStringLiteral("Invert Order")),
                                    QStringLiteral("checkBoxCollocateInvert"));
    row3->addWidget(checkBoxCollocateInvert);
    row3->addStretch();
    rows->addLayout(row3);

    // Advanced search, binding, sizing, interface and connections are set up in this order, after
    // every row is in place.
    createAdvancedSearchDialog();
    bindControls(&collocate_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
    // After the binding's own connection, so the new item is stored first.
    connect(comboBoxCollocateSortBy, &QComboBox::currentTextChanged, this,
            &Controller::signalStart);
}

// Example: From is 0 and To is 1; the user lowers To to 0, so both are 0 and From, the other box,
// becomes 1, leaving From 1 and To 0.
void Controller::updateInterface(QWidget *control)
{
    SearchBarFrame::updateInterface(control);
    // Only a change of either span runs the guard; other controls get just the frame's reaction.
    if (control != spinBoxCollocateSpanFrom && control != spinBoxCollocateSpanTo)
        return;
    if (spinBoxCollocateSpanFrom->value() == 0 && spinBoxCollocateSpanTo->value() == 0) {
        QSpinBox *other =
            control == spinBoxCollocateSpanFrom ? spinBoxCollocateSpanTo : spinBoxCollocateSpanFrom;
        // setValue can call updateInterface again for the other box, but that box is now 1, so the
        // condition fails and the guard does not loop.
        other->setValue(1);
    }
}

} // namespace collocate
} // namespace lexmera
