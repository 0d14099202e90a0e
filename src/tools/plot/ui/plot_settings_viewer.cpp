// The Plot settings page.
#include "tools/plot/ui/plot_settings_viewer.h"

#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/engine/plot_stats.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Converts the Latin-1 name into the object name. These names are the keys the views read from the
// Plot Preferences, such as spinBoxLineWidth and checkBoxShowPlots.
template <class Control> Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A named spin box with range, step and suffix; an empty suffix shows none.
QSpinBox *spinBox(const char *name, int low, int high, int step, const QString &suffix)
{
    auto *box = named(new QSpinBox, name);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

} // namespace

// pushButtonReset and buttonBox come from SettingsPage and are only placed here: the heading and
// the buttons stay fixed while the option groups scroll between them.
PlotSettingsViewer::PlotSettingsViewer(QWidget *parent)
    : SettingsPage(QStringLiteral("plot"), &plot_settings::Preferences(), parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Plot Settings"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    heading->addWidget(title);
    heading->addStretch();
    heading->addWidget(pushButtonReset);
    layout->addLayout(heading);

    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto *contents = new QWidget;
    auto *groups = new QVBoxLayout(contents);
    area->setWidget(contents);
    layout->addWidget(area, 1);

    auto *style = new QGroupBox(QStringLiteral("View Style"));
    auto *styleLayout = new QHBoxLayout(style);
    // Both radio buttons get the group box as their parent through its layout, so Qt keeps them
    // mutually exclusive.
    styleLayout->addWidget(
        named(new QRadioButton(QStringLiteral("Table view")), "radioButtonViewStyleTable"));
    styleLayout->addWidget(
        named(new QRadioButton(QStringLiteral("Graphic view")), "radioButtonViewStyleGraphic"));
    styleLayout->addStretch();
    groups->addWidget(style);

    auto *display = new QGroupBox(QStringLiteral("Display Options"));
    auto *displayLayout = new QVBoxLayout(display);
    displayLayout->addWidget(
        named(new QCheckBox(QStringLiteral("Show plots")), "checkBoxShowPlots"));
    displayLayout->addWidget(
        named(new QCheckBox(QStringLiteral("Show hit ids")), "checkBoxShowHitIDs"));
    displayLayout->addWidget(
        named(new QCheckBox(QStringLiteral("Show files with no hits")), "checkBoxShowAll"));
    displayLayout->addWidget(
        named(new QCheckBox(QStringLiteral("Normalize plots")), "checkBoxNormLength"));
    groups->addWidget(display);

    auto *stats = new QGroupBox(QStringLiteral("Statistics"));
    auto *statsLayout = new QFormLayout(stats);
    statsLayout->addRow(QStringLiteral("Dispersion bin size"),
                        spinBox("spinBoxBinSize", 1, 99, 1, QString()));
    auto *measure = named(new QComboBox, "comboBoxDispersionMeasure");
    // The items are the measure name constants, so the chosen text is exactly one of them.
    measure->addItems({QString::fromLatin1(kJuillandsD), QString::fromLatin1(kRange),
                       QString::fromLatin1(kStdDev), QString::fromLatin1(kStdDevNormed)});
    statsLayout->addRow(QStringLiteral("Dispersion measure"), measure);
    groups->addWidget(stats);

    auto *other = new QGroupBox(QStringLiteral("Other Options"));
    auto *otherLayout = new QFormLayout(other);
    // With normalized plots every bar is this wide. For example, 300 px over a 600-token file
    // gives 0.5 units per token.
    otherLayout->addRow(QStringLiteral("Normalized plot width"),
                        spinBox("spinBoxPlotNormWidth", 100, 3000, 10, QStringLiteral(" px")));
    auto *scalar = named(new QDoubleSpinBox, "doubleSpinBoxRelScalar");
    // Three decimals, so the smallest step, 0.001, can be entered and shown.
    scalar->setRange(0.001, 99.999);
    scalar->setDecimals(3);
    scalar->setSingleStep(0.001);
    scalar->setSuffix(QStringLiteral(" x"));
    otherLayout->addRow(QStringLiteral("Relative plot width scalar"), scalar);
    // Zero is allowed: the table view then sets plotted rows to a height of 0.
    otherLayout->addRow(QStringLiteral("Table view plot height"),
                        spinBox("spinBoxPlotHeight", 0, 200, 5, QStringLiteral(" px")));
    // This is the pen width. Half of it also insets the line ends and the edge-most lines in both
    // views.
    otherLayout->addRow(QStringLiteral("Plot line width"),
                        spinBox("spinBoxLineWidth", 1, 20, 1, QStringLiteral(" px")));
    groups->addWidget(other);

    auto *ai = new QGroupBox(QStringLiteral("AI Settings"));
    auto *aiLayout = new QVBoxLayout(ai);
    aiLayout->addWidget(new QLabel(QStringLiteral("AI System Prompt")));
    aiLayout->addWidget(named(new QPlainTextEdit, "plainTextEditSystemPrompt"));
    groups->addWidget(ai);
    groups->addStretch();

    layout->addWidget(buttonBox);
}

// The previous SettingsIO is released with deleteLater rather than deleted at once; the QPointer
// reads null once it is gone. The values are filled before the base class runs, so its Reset
// snapshot holds the stored values, not the controls' earlier ones.
void PlotSettingsViewer::setupInterface()
{
    if (settingsIO)
        settingsIO->deleteLater();
    settingsIO = new SettingsIO(this, settingsGroup());
    settingsIO->setValues();
    SettingsPage::setupInterface();
}

} // namespace lexmera
