// The settings page of a list tab.
#include "search/ui/search_settings_page.h"

#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lexmera {

// Each maximal run of letters is title-cased and the text between runs is copied unchanged, then
// every "Pos" in the result becomes "POS". For example, "POS_tags" gives "Pos" and "Tags" joined
// by "_", so "Pos_Tags", and then "POS_Tags".
QString listTypeDisplayForm(const QString &listType)
{
    // Static, so the pattern is compiled once and shared by all calls. \p{L} matches any Unicode
    // letter, so accented letters stay inside one run.
    static const QRegularExpression letters(QStringLiteral("\\p{L}+"));
    QString out;
    int last = 0;
    auto it = letters.globalMatch(listType);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // This copies the gap between the previous run's end and this run's start unchanged, such
        // as the "+" and "[" in "headword+[pos]".
        out += listType.mid(last, m.capturedStart() - last);
        const QString word = m.captured();
        out += word.left(1).toUpper() + word.mid(1).toLower();
        last = m.capturedEnd();
    }
    // This copies what follows the last run, such as the closing "]", or the whole input when it
    // has no letters.
    out += listType.mid(last);
    // The replacement runs after title-casing, so an input of "pos", "POS" or "pOs" has already
    // become "Pos" here and ends as "POS".
    return out.replace(QLatin1String("Pos"), QLatin1String("POS"));
}

// pushButtonReset and buttonBox are not created here; they come from SettingsPage and are only
// placed in this layout.
SearchSettingsPage::SearchSettingsPage(const QString &title, const QString &key,
                                       SettingsClass *preferences, QWidget *parent)
    : SettingsPage(key, preferences, parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *titleLabel = new QLabel(title);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    heading->addWidget(titleLabel);
    heading->addStretch();
    heading->addWidget(pushButtonReset);
    layout->addLayout(heading);

    auto *display = new QGroupBox(QStringLiteral("Display Type"));
    auto *displayLayout = new QHBoxLayout(display);
    comboBoxListType = new QComboBox;
    comboBoxListType->setObjectName(QStringLiteral("comboBoxListType"));
    comboBoxListType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    displayLayout->addWidget(comboBoxListType);
    displayLayout->addStretch();
    layout->addWidget(display);

    // widgetResizable stretches the contents to the area's width. Stretch factor 1 gives the
    // scroll area all spare height, so the heading, the Display Type group and the buttons keep
    // their natural size.
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto *contents = new QWidget;
    // Every group added by addGroup, and anything a tab puts in scrollLayout(), goes into this
    // layout. Zero margins align its groups with the Display Type group above.
    m_scroll = new QVBoxLayout(contents);
    m_scroll->setContentsMargins(0, 0, 0, 0);
    area->setWidget(contents);
    layout->addWidget(area, 1);
    layout->addWidget(buttonBox);
}

// The order matters. The combo is refilled while its signals are blocked, so clearing and adding
// items sends no change notices. Its items exist before setValues fills the controls. The controls
// are filled before the base set-up runs.
void SearchSettingsPage::setupInterface()
{
    SettingsClass *prefs = settingsGroup();
    {
        const QSignalBlocker blocker(comboBoxListType);
        comboBoxListType->clear();
        for (const QString &type : prefs->toStringList(QStringLiteral("comboBoxListTypes")))
            comboBoxListType->addItem(listTypeDisplayForm(type));
    }
    // Set-up may run more than once. The previous binder is deleted later, not at once, and the
    // QPointer becomes null when it goes.
    if (settingsIO)
        settingsIO->deleteLater();
    settingsIO = new SettingsIO(this, prefs);
    // UniqueConnection keeps repeated set-ups from connecting updateInterface several times, which
    // would call it once per connection for each change.
    connect(this, &SettingsPage::valueChanged, this, &SearchSettingsPage::updateInterface,
            Qt::UniqueConnection);
    settingsIO->setValues();
    SettingsPage::setupInterface();
}

QVBoxLayout *SearchSettingsPage::addGroup(const QString &title)
{
    auto *group = new QGroupBox(title);
    m_scroll->addWidget(group);
    // Constructing the layout with the group as its parent installs it as the group's layout.
    return new QVBoxLayout(group);
}

QCheckBox *SearchSettingsPage::addCheckBox(QLayout *layout, const QString &text,
                                           const QString &name)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

QVBoxLayout *SearchSettingsPage::addDisplayValuesGroup(QCheckBox **raw, QCheckBox **norm)
{
    QVBoxLayout *layout = addGroup(QStringLiteral("Display Options"));
    *raw = addCheckBox(layout, QStringLiteral("Show raw values"),
                       QStringLiteral("checkBoxShowRawValues"));
    *norm = addCheckBox(layout, QStringLiteral("Show normalized values"),
                        QStringLiteral("checkBoxShowNormValues"));
    return layout;
}

QPlainTextEdit *SearchSettingsPage::addSystemPromptGroup()
{
    QVBoxLayout *layout = addGroup(QStringLiteral("AI Settings"));
    layout->addWidget(new QLabel(QStringLiteral("AI System Prompt")));
    auto *prompt = new QPlainTextEdit;
    prompt->setObjectName(QStringLiteral("plainTextEditSystemPrompt"));
    layout->addWidget(prompt);
    // The stretch is added after this group, so any group added later would sit below the stretch.
    // This group must therefore come last.
    m_scroll->addStretch();
    return prompt;
}

} // namespace lexmera
