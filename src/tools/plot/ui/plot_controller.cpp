// The Plot search bar.
#include "tools/plot/ui/plot_controller.h"

#include "tools/plot/engine/plot_settings.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lexmera {
namespace plot {

namespace {

// Sets the object name and hands the control back, so a control can be made, named and added in
// one expression. The name is what bindControls matches against the Controllers record.
template <class Control> Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

// Bold unless isBold is false; the "Color" caption is the only plain one here.
QLabel *label(const QString &text, bool isBold = true)
{
    auto *l = new QLabel(text);
    QFont font = l->font();
    font.setBold(isBold);
    l->setFont(font);
    return l;
}

// QColorDialog::getColor returns an invalid colour when the dialog is cancelled, which is the
// cancel signal ColorChooser expects.
QColor standardChooser(const QColor &initial, QWidget *parent)
{
    return QColorDialog::getColor(initial, parent);
}

// A function-local static is made on first use and shared by every Controller, so setColorChooser
// changes the dialog for all of them at once.
Controller::ColorChooser &colorChooser()
{
    static Controller::ColorChooser chooser = standardChooser;
    return chooser;
}

} // namespace

// An empty function falls back to standardChooser, so setColorOverlay never calls an empty
// std::function, which would throw std::bad_function_call.
void Controller::setColorChooser(ColorChooser chooser)
{
    colorChooser() = chooser ? std::move(chooser) : ColorChooser(standardChooser);
}

// The rows sit in a frameless, resizable scroll area, so a window narrower than the bar scrolls it
// rather than squeezing its controls. The items are filled before bindControls, and the Plot tab's
// own connections are made after setupConnections.
Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    setObjectName(QStringLiteral("controller"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto *contents = new QWidget;
    area->setWidget(contents);
    outer->addWidget(area);
    auto *rows = new QVBoxLayout(contents);

    auto *row1 = new QHBoxLayout;
    row1->addWidget(label(QStringLiteral("Search Query")));
    row1->addWidget(named(new QCheckBox(QStringLiteral("Words")), "checkBoxWords"));
    row1->addWidget(named(new QCheckBox(QStringLiteral("Case")), "checkBoxCase"));
    row1->addWidget(named(new QCheckBox(QStringLiteral("Regex")), "checkBoxRegex"));
    row1->addWidget(label(QStringLiteral("Results Set")));
    comboBoxRandomSetSize = named(new QComboBox, QStringLiteral("comboBoxRandomSetSize"));
    row1->addWidget(comboBoxRandomSetSize);
    row1->addWidget(label(QStringLiteral("Plot Zoom")));
    doubleSpinBoxZoomSize = named(new QDoubleSpinBox, QStringLiteral("doubleSpinBoxZoomSize"));
    // The step matches zoom_in and zoom_out. setValue clamps to this range, so zooming out at 0.01
    // stays at 0.01.
    doubleSpinBoxZoomSize->setRange(0.01, 10.0);
    doubleSpinBoxZoomSize->setSingleStep(0.01);
    doubleSpinBoxZoomSize->setDecimals(2);
    doubleSpinBoxZoomSize->setSuffix(QStringLiteral(" x"));
    doubleSpinBoxZoomSize->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row1->addWidget(doubleSpinBoxZoomSize);
    row1->addWidget(label(QStringLiteral("Overlay")));
    checkBoxOverlayPlots = named(new QCheckBox, QStringLiteral("checkBoxOverlayPlots"));
    row1->addWidget(checkBoxOverlayPlots);
    row1->addWidget(label(QStringLiteral("Color"), false));
    // No object name a binding would take: the button writes colorOverlay itself.
    pushButtonOverlayColor = new QPushButton;
    // Kept to a small swatch; paintColorButton fills it with the overlay colour.
    pushButtonOverlayColor->setMaximumSize(20, 15);
    row1->addWidget(pushButtonOverlayColor);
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
    row3->addWidget(named(label(QStringLiteral("Sort by")), QStringLiteral("labelSortBy")));
    comboBoxPlotSortBy = named(new QComboBox, QStringLiteral("comboBoxPlotSortBy"));
    comboBoxPlotSortBy->addItems(
        {"DocID", "DocPath", "DocTokens", "Frequency", "NormFrequency", "Dispersion"});
    row3->addWidget(comboBoxPlotSortBy);
    checkBoxPlotInvert =
        named(new QCheckBox(QStringLiteral("Invert Order")), QStringLiteral("checkBoxPlotInvert"));
    row3->addWidget(checkBoxPlotInvert);
    row3->addStretch();
    rows->addLayout(row3);

    addFullRegexCheckBox();
    createAdvancedSearchDialog();
    set_combobox_values();
    bindControls(&plot_settings::Controllers());
    updateSizing();
    setupInterface();
    setupConnections();
    // Connected after the binding, which writes the new values first.
    connect(comboBoxPlotSortBy, &QComboBox::currentTextChanged, this, &Controller::signalStart);
    // clicked fires only on a user's click, not on setChecked, so a programmatic change of the box
    // does not restart the search.
    connect(checkBoxPlotInvert, &QCheckBox::clicked, this, &Controller::signalStart);
    connect(pushButtonOverlayColor, &QPushButton::clicked, this, &Controller::setColorOverlay);
}

// Cleared first, so a second call does not duplicate the items. The item data is the hit count,
// with -1 for all hits; for example, "500 random hits" carries 500.
void Controller::set_combobox_values()
{
    comboBoxRandomSetSize->clear();
    comboBoxRandomSetSize->addItem(QStringLiteral("All hits"), -1);
    for (int value : {10, 50, 100, 500, 1000, 5000, 10000})
        comboBoxRandomSetSize->addItem(QStringLiteral("%1 random hits").arg(value), value);
}

// After the shared set-up, the button is repainted from the stored colorOverlay, so it shows the
// current value once settings change.
void Controller::setupInterface()
{
    SearchBarFrame::setupInterface();
    set_search_query_hint();
    paintColorButton();
}

void Controller::paintColorButton()
{
    // An empty or unparsable stored string gives an invalid QColor, and then the fallback, which
    // is the same one PlotView uses for its lines.
    const QColor color(plot_settings::Controllers().toString(QStringLiteral("colorOverlay")));
    // With a border of its own the button is filled with the colour as it
    // is; a background alone is shaded by the style.
    pushButtonOverlayColor->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080")
            .arg(color.isValid() ? color.name() : QStringLiteral("#3773ff")));
}

// The dialog opens on the stored colour. The setting is written before the repaint, because
// paintColorButton reads the colour back from the record.
void Controller::setColorOverlay()
{
    const QColor initial(plot_settings::Controllers().toString(QStringLiteral("colorOverlay")));
    const QColor chosen = colorChooser()(initial, this);
    if (!chosen.isValid())
        return;
    plot_settings::Controllers().set(QStringLiteral("colorOverlay"), chosen.name().toLower());
    paintColorButton();
}

void Controller::zoom_in()
{
    // At zoom 1.00 one press gives 1.01; the spin box's range caps it at 10.
    doubleSpinBoxZoomSize->setValue(doubleSpinBoxZoomSize->value() + 0.01);
}

void Controller::zoom_out()
{
    doubleSpinBoxZoomSize->setValue(doubleSpinBoxZoomSize->value() - 0.01);
}

// Back to no scaling, whatever the current value.
void Controller::zoom_reset()
{
    doubleSpinBoxZoomSize->setValue(1.0);
}

// The match is on the key's text, not its key code, so any key that yields "+" zooms in. For
// example, "-" at 1.00 gives 0.99. The event is still passed on to the base class afterwards.
void Controller::keyPressEvent(QKeyEvent *event)
{
    // Only keys no focused control took arrive here (a text field or an open
    // list keeps its characters).
    const QString text = event->text();
    if (text == QLatin1String("+"))
        zoom_in();
    else if (text == QLatin1String("-"))
        zoom_out();
    else if (text == QLatin1String("="))
        zoom_reset();
    SearchBarFrame::keyPressEvent(event);
}

} // namespace plot
} // namespace lexmera
