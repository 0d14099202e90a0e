// The Colors page: swatches painted by style sheet and the colour dialog.
#include "prefs/global_pref_colors.h"

#include "base/global.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {
namespace {

QLabel *swatch(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    // All swatches share a fixed size, so an empty label still shows its colour as a block.
    label->setFixedSize(60, 22);
    return label;
}

QString swatchStyle(const QString &color)
{
    // For example, "#ff0000" gives "background-color: #ff0000".
    return QStringLiteral("background-color: ") + color;
}

} // namespace

ColorSettings::ColorSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Color Settings"), QStringLiteral("colors"),
                         &Global::Colors(), parent)
{
    QVBoxLayout *body = addScrollArea();

    auto *main = new QGroupBox(QStringLiteral("Main Search"));
    auto *mainGrid = new QGridLayout(main);
    labelMainColor = swatch(QStringLiteral("labelMainColor"));
    pushButtonMainColor = new QPushButton(QStringLiteral("Edit"));
    pushButtonMainColor->setObjectName(QStringLiteral("pushButtonMainColor"));
    mainGrid->addWidget(new QLabel(QStringLiteral("Search hit color")), 0, 0);
    mainGrid->addWidget(labelMainColor, 0, 1);
    mainGrid->addWidget(pushButtonMainColor, 0, 2);
    // The spare width goes to an empty column, keeping the label, swatch and button packed to the
    // left.
    mainGrid->setColumnStretch(3, 1);
    body->addWidget(main);

    auto *managers = new QGroupBox(QStringLiteral("Corpus/AI Model Managers"));
    auto *managersGrid = new QGridLayout(managers);
    // This colour has no Edit button; the page only shows it.
    labelActionWidgetColor = swatch(QStringLiteral("labelActionWidgetColor"));
    managersGrid->addWidget(new QLabel(QStringLiteral("Action widget color")), 0, 0);
    managersGrid->addWidget(labelActionWidgetColor, 0, 1);
    managersGrid->setColumnStretch(2, 1);
    body->addWidget(managers);
    body->addStretch();

    connect(pushButtonMainColor, &QPushButton::clicked, this, &ColorSettings::chooseColorLabel);
    // The page fills itself here, which is why the dialog calls setupInterface only for Tags.
    setupInterface();
}

void ColorSettings::setupInterface()
{
    // No control here is of a kind the binding handles: the page paints and
    // writes its two fields itself.
    setColorLabels();
    // The swatches are painted before the base snapshot is taken.
    SettingsPage::setupInterface();
}

void ColorSettings::setColorLabels()
{
    const SettingsClass &colors = Global::Colors();
    labelMainColor->setStyleSheet(swatchStyle(colors.toString(QStringLiteral("labelMainColor"))));
    labelActionWidgetColor->setStyleSheet(
        swatchStyle(colors.toString(QStringLiteral("labelActionWidgetColor"))));
}

void ColorSettings::chooseColorLabel()
{
    // When called directly there is no sender, so the main colour button is used.
    QObject *button = sender() ? sender() : pushButtonMainColor;
    // objectName() returns a copy, so the button keeps its name. "pushButtonMainColor" becomes
    // "labelMainColor", which is both the swatch's object name and the Colors field.
    const QString field =
        button->objectName().replace(QLatin1String("pushButton"), QLatin1String("label"));
    auto *label = findChild<QLabel *>(field);
    if (!label || !Global::Colors().has(field))
        return;
    const QColor current(Global::Colors().toString(field));
    // The colour dialog returns an invalid colour on Cancel, so the current colour is then used.
    QColor color = QColorDialog::getColor(current, nullptr);
    if (!color.isValid())
        color = current;
    // A stored text that is no colour at all stays as it is on Cancel.
    if (!color.isValid())
        return;
    label->setStyleSheet(swatchStyle(color.name()));
    // QColor::name() gives lower-case "#rrggbb", so Cancel on a stored "#FF0000" writes back
    // "#ff0000". The colour is stored at once, not on Apply.
    Global::Colors().set(field, color.name());
}

} // namespace lexmera
