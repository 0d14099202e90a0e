// The Fonts page. The sample's font goes into the text's character format:
// the dialog's own style sheet sets a font on every widget in it, and a
// widget font would be overridden by it.
#include "prefs/global_pref_fonts.h"

#include "base/global.h"
#include "base/settings_ranges.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// The stored size kept to the sizes the page offers (as reading a settings
// file keeps it): a size that got past them is neither selected nor drawn.
int shownFontSize()
{
    return keptInRange(QStringLiteral("Global"), QStringLiteral("Fonts.comboBoxFontSize"),
                       Global::fontSize());
}

} // namespace

FontSettings::FontSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Font Settings"), QStringLiteral("fonts"), &Global::Fonts(),
                         parent)
{
    QVBoxLayout *scroll = addScrollArea();
    auto *grid = new QGridLayout;
    // Lists the font families the system has.
    comboBoxFontType = new QFontComboBox;
    comboBoxFontType->setObjectName(QStringLiteral("comboBoxFontType"));
    // A typed family name is not added to the list as a new entry.
    comboBoxFontType->setInsertPolicy(QComboBox::NoInsert);
    comboBoxFontSize = new QComboBox;
    comboBoxFontSize->setObjectName(QStringLiteral("comboBoxFontSize"));
    comboBoxFontSize->setMinimumWidth(75);
    // Each offered size is added as decimal text; setupInterface later finds the current one by
    // that text.
    for (const int size : offeredFontSizes())
        comboBoxFontSize->addItem(QString::number(size));
    checkBoxFontBold = new QCheckBox(QStringLiteral("Bold"));
    checkBoxFontBold->setObjectName(QStringLiteral("checkBoxFontBold"));
    textEditFontExample = new QTextEdit;
    textEditFontExample->setObjectName(QStringLiteral("textEditFontExample"));
    textEditFontExample->setMinimumHeight(45);
    // Plain text only, so pasted text cannot bring a font of its own into the sample.
    textEditFontExample->setAcceptRichText(false);

    grid->addWidget(new QLabel(QStringLiteral("Name")), 0, 0);
    grid->addWidget(comboBoxFontType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Size")), 0, 2);
    grid->addWidget(comboBoxFontSize, 0, 3);
    grid->addWidget(checkBoxFontBold, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Sample")), 1, 0, Qt::AlignTop);
    grid->addWidget(textEditFontExample, 1, 1, 1, 4);
    grid->setColumnStretch(1, 1);
    scroll->addLayout(grid);
    scroll->addStretch();

    // When a bound control changes, updateInterface decides whether to redraw the sample.
    connect(this, &SettingsPage::valueChanged, this, &FontSettings::updateInterface);
    setupInterface();
    // Run after setupInterface, so the family list and the sample are set last, from the stored
    // values.
    setupFontFamilyDisplay();
}

void FontSettings::setupInterface()
{
    bindSettings();
    // Example: a kept size of 12 selects the entry "12".
    const QString size = QString::number(shownFontSize());
    // Blocked so that selecting the shown size does not count as a change of the control.
    const QSignalBlocker blocker(comboBoxFontSize);
    comboBoxFontSize->setCurrentIndex(comboBoxFontSize->findText(size));
    SettingsPage::setupInterface();
}

void FontSettings::setupFontFamilyDisplay()
{
    const QString family = Global::Fonts().toString(QStringLiteral("comboBoxFontType"));
    // -1 when the system lacks the family; the list then keeps its current row, and only the edit
    // text below shows the stored name.
    const int row = comboBoxFontType->findText(family, Qt::MatchExactly);
    {
        const QSignalBlocker blocker(comboBoxFontType);
        if (row >= 0)
            comboBoxFontType->setCurrentIndex(row);
        comboBoxFontType->setEditText(family);
    }
    // The stored sample text, not what the box shows now.
    drawSample(Global::Fonts().toString(QStringLiteral("textEditFontExample")));
}

void FontSettings::restoreBackupSettings()
{
    restoreSettings(Global::Fonts(), backup_list);
    // Same order as the constructor: bind and fill, then the family and the sample.
    setupInterface();
    setupFontFamilyDisplay();
}

void FontSettings::updateInterface(QWidget *control)
{
    // Edits of the sample text itself do not redraw, because drawSample replaces the whole text
    // while it is being typed.
    if (control == comboBoxFontType || control == comboBoxFontSize || control == checkBoxFontBold)
        drawSample(textEditFontExample->toPlainText());
}

void FontSettings::drawSample(const QString &text)
{
    const SettingsClass &fonts = Global::Fonts();
    QFont font(fonts.toString(QStringLiteral("comboBoxFontType")));
    // The kept size, not the raw stored one.
    font.setPointSize(shownFontSize());
    font.setWeight(fonts.toBool(QStringLiteral("checkBoxFontBold")) ? QFont::Bold : QFont::Normal);
    QTextCharFormat format;
    format.setFont(font);

    // Blocked so that replacing the text does not emit textChanged as though the user had edited
    // the sample.
    const QSignalBlocker blocker(textEditFontExample);
    textEditFontExample->setPlainText(text);
    QTextCursor all(textEditFontExample->document());
    all.select(QTextCursor::Document);
    // The format goes onto the whole document, and then becomes the current format so that newly
    // typed text uses it too.
    all.setCharFormat(format);
    textEditFontExample->setCurrentCharFormat(format);
}

} // namespace lexmera
