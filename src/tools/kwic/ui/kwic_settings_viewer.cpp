// The KWIC page of the Tool Settings dialog.
#include "tools/kwic/ui/kwic_settings_viewer.h"

#include "search/ui/search_settings_page.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "ui_kwic_settings_viewer.h"
#include "widgets/settings_io.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace lexmera {

namespace {

// The fallback colour of each sort level, indexed by level minus one; it is used when the stored
// colour of that level is malformed.
const char *const kDefaultColors[] = {kwic_settings::kDefaultLevelColor1,
                                      kwic_settings::kDefaultLevelColor2,
                                      kwic_settings::kDefaultLevelColor3};

// The settings key of a level's colour, for example "labelLevelColor2" for level 2.
QString colorField(int level)
{
    return QStringLiteral("labelLevelColor%1").arg(level);
}

} // namespace

KwicSettingsViewer::KwicSettingsViewer(QWidget *parent)
    : SettingsPage(QStringLiteral("kwic"), &kwic_settings::Preferences(), parent),
      ui(std::make_unique<Ui::KwicSettingsViewerForm>())
{
    ui->setupUi(this);
    // The Reset button and the button box are members this class does not create; they are placed
    // in the form's header row and at its foot.
    ui->horizontalLayoutHeader->addWidget(pushButtonReset);
    ui->verticalLayoutForm->addWidget(buttonBox);
    pushButtonReset->setEnabled(true);
    const QPushButton *edits[] = {ui->pushButtonLevel1, ui->pushButtonLevel2, ui->pushButtonLevel3};
    // Each Edit button opens the colour dialog for its own level; the level is captured by value,
    // so every lambda keeps its own number.
    for (int level = 1; level <= 3; ++level)
        connect(edits[level - 1], &QPushButton::clicked, this,
                [this, level] { chooseColorLabel(level); });
}

KwicSettingsViewer::~KwicSettingsViewer() = default;

QLabel *KwicSettingsViewer::swatch(int level) const
{
    // LEVEL must be 1..3, since it indexes this three-element array directly.
    QLabel *swatches[] = {ui->labelLevelColor1, ui->labelLevelColor2, ui->labelLevelColor3};
    return swatches[level - 1];
}

void KwicSettingsViewer::setupInterface()
{
    SettingsClass &prefs = *settingsGroup();
    {
        // The previous binding must not store the box's changes while it is
        // refilled.
        const QSignalBlocker blocker(ui->comboBoxListType);
        ui->comboBoxListType->clear();
        for (const QString &listType : prefs.toStringList(QStringLiteral("comboBoxListTypes")))
            ui->comboBoxListType->addItem(listTypeDisplayForm(listType));
    }
    // Each setup replaces the binding of the last one; the QPointer is null if that binding is
    // already gone, and deleting null does nothing.
    delete m_settingsIO;
    m_settingsIO = new SettingsIO(this, &prefs);
    // A stored choice that is not among the items (a lower-case one) leaves
    // the box on its first item.
    const Status filled = m_settingsIO->setValues();
    // A failed fill only warns in a modal box; the swatches and the base setup still run.
    if (!filled) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), filled.error().text(),
                        QMessageBox::Ok, this);
        box.exec();
    }
    setColorLabels();
    // The base setup comes last, after the controls and swatches hold the stored values.
    SettingsPage::setupInterface();
}

void KwicSettingsViewer::setColorLabels()
{
    const SettingsClass &prefs = *settingsGroup();
    for (int level = 1; level <= 3; ++level) {
        // Only a colour the concordance can show reaches the style sheet.
        const QString color = kwic_settings::htmlColor(
            prefs.toString(colorField(level)), QString::fromLatin1(kDefaultColors[level - 1]));
        swatch(level)->setStyleSheet(QStringLiteral("background-color: ") + color);
        // repaint() paints the swatch at once rather than on the next event-loop pass.
        swatch(level)->repaint();
    }
}

void KwicSettingsViewer::chooseColorLabel(int level)
{
    SettingsClass &prefs = *settingsGroup();
    const QString field = colorField(level);
    // The dialog starts on the stored colour; a cancelled dialog returns an invalid QColor.
    const QColor chosen = QColorDialog::getColor(QColor(prefs.toString(field)), this);
    if (!chosen.isValid())
        return;
    // HexRgb names the colour as "#" and six lower-case hex digits, for example "#1a2b3c".
    prefs.set(field, chosen.name(QColor::HexRgb));
    setColorLabels();
    // The swatch is reported as the widget whose value changed.
    emit valueChanged(swatch(level));
}

} // namespace lexmera
