// The KWIC search bar.
#include "tools/kwic/ui/kwic_controller.h"

#include "tools/kwic/engine/kwic_settings.h"
#include "ui_kwic_controller.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace lexmera {
namespace kwic {

namespace {

// One row of the sort-preset table; reMapSortBoxes picks the row whose name equals the preset
// box's current text exactly.
struct Preset
{
    const char *name;
    const char *levels[3]; // null: levels unchanged
    // Whether the three level boxes stay editable; "No sort" greys them out but leaves their last
    // texts in place.
    bool enabled;
};

// Only these six names are recognised: a preset text with no entry changes no box, though
// reMapSortBoxes still writes the three current level texts into the record.
const Preset kPresets[] = {
    {"Sort to right", {"1R", "2R", "3R"}, true},
    {"Sort to left", {"1L", "2L", "3L"}, true},
    {"Sort center to right", {"C", "1R", "2R"}, true},
    {"Sort center to left", {"C", "1L", "2L"}, true},
    {"No sort", {nullptr, nullptr, nullptr}, false},
    {"Custom", {nullptr, nullptr, nullptr}, true},
};

} // namespace

Controller::Controller(QWidget *parent)
    : SearchBarFrame(parent), ui(std::make_unique<Ui::KwicControllerForm>())
{
    // Must come first, since every later step reaches the widgets through ui.
    ui->setupUi(this);
    addFullRegexCheckBox();
    createAdvancedSearchDialog();
    // The random-set items are added before bindControls ties the controls to the Controllers
    // record by object name.
    set_combobox_values();
    bindControls(&kwic_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
}

Controller::~Controller() = default;

void Controller::set_combobox_values()
{
    QComboBox *box = ui->comboBoxRandomSetSize;
    // Clearing first keeps a repeated call from doubling the list; the box ends with eight items,
    // "All hits" at index 0.
    box->clear();
    box->addItem(QStringLiteral("All hits"));
    for (int value : {10, 50, 100, 500, 1000, 5000, 10000})
        box->addItem(QStringLiteral("%1 random hits").arg(value));
}

void Controller::setupInterface()
{
    // The base setup runs first, then the level boxes are aligned with the preset and the grouping
    // switch with the sort style.
    SearchBarFrame::setupInterface();
    reMapSortBoxes();
    updateSingletonGroupingState();
    set_search_query_hint();
    const QString fold = QStringLiteral("Collapse KWIC pattern frequency (KPF) groups");
    ui->checkboxCollapseKPFGroups->setToolTip(fold);
    ui->checkboxCollapseKPFGroups->setStatusTip(fold);
    const QString group = QStringLiteral("Group single KWIC pattern frequency (KPF) hits together");
    ui->checkboxGroupKPFSingletons->setToolTip(group);
    ui->checkboxGroupKPFSingletons->setStatusTip(group);
}

// Dispatches on the changed control's object name after the base class has handled it; a null
// control gets only the base handling, and names not listed here get nothing more.
void Controller::updateInterface(QWidget *control)
{
    SearchBarFrame::updateInterface(control);
    if (!control)
        return;
    const QString name = control->objectName();
    if (name == QLatin1String("checkBoxFullRegex") || name == QLatin1String("comboBoxSortStyle"))
        updateSingletonGroupingState();
    else if (name == QLatin1String("comboBoxSortOption"))
        reMapSortBoxes();
    else if (name == QLatin1String("comboBoxSort1") || name == QLatin1String("comboBoxSort2") ||
             name == QLatin1String("comboBoxSort3"))
        reMapSortOptions();
}

void Controller::reMapSortBoxes()
{
    QComboBox *levels[3] = {ui->comboBoxSort1, ui->comboBoxSort2, ui->comboBoxSort3};
    const QString preset = ui->comboBoxSortOption->currentText();
    for (const Preset &p : kPresets) {
        if (preset != QLatin1String(p.name))
            continue;
        for (int i = 0; i < 3; ++i) {
            // Blocks the level box's signals while the preset writes it, so the three writes one
            // after another emit no per-level change.
            const QSignalBlocker blocker(levels[i]);
            if (p.levels[i])
                levels[i]->setCurrentText(QString::fromLatin1(p.levels[i]));
            levels[i]->setEnabled(p.enabled);
        }
    }
    // The keys comboBoxSort1..3 are the level boxes' object names. For "Sort center to left" the
    // record gets C, 1L and 2L; for "No sort" or "Custom" it gets whatever the boxes already show.
    SettingsClass &record = kwic_settings::Controllers();
    for (int i = 0; i < 3; ++i)
        record.set(QStringLiteral("comboBoxSort%1").arg(i + 1), levels[i]->currentText());
}

// Only the exact triples 1R,2R,3R and 1L,2L,3L map back to a named preset; any other triple, for
// example C,1R,2R, yields "Custom".
void Controller::reMapSortOptions()
{
    const QStringList levels{ui->comboBoxSort1->currentText(), ui->comboBoxSort2->currentText(),
                             ui->comboBoxSort3->currentText()};
    QString preset = QStringLiteral("Custom");
    if (levels == QStringList{QStringLiteral("1R"), QStringLiteral("2R"), QStringLiteral("3R")})
        preset = QStringLiteral("Sort to right");
    else if (levels ==
             QStringList{QStringLiteral("1L"), QStringLiteral("2L"), QStringLiteral("3L")})
        preset = QStringLiteral("Sort to left");
    ui->comboBoxSortOption->setCurrentText(preset);
}

void Controller::updateSingletonGroupingState()
{
    // Only the enabled state follows the sort style; the box's checked state is left as it is.
    ui->checkboxGroupKPFSingletons->setEnabled(ui->comboBoxSortStyle->currentText() ==
                                               QLatin1String("Order by freq"));
}

} // namespace kwic
} // namespace lexmera
