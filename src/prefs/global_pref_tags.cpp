// The Tags page: the list-type box and "Set for all tools".
#include "prefs/global_pref_tags.h"

#include "base/global.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lexmera {

TagSettings::TagSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Tag Settings"), QStringLiteral("tags"), &Global::Tags(),
                         parent)
{
    QVBoxLayout *body = addScrollArea();
    auto *group = new QGroupBox(QStringLiteral("Display Type"));
    auto *row = new QHBoxLayout(group);
    comboBoxListType = new QComboBox;
    // The object name is the same text as the Global.Tags field that the button's handler reads.
    comboBoxListType->setObjectName(QStringLiteral("comboBoxListType"));
    comboBoxListType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pushButtonChangeTagDisplay = new QPushButton(QStringLiteral("Set for all tools"));
    pushButtonChangeTagDisplay->setObjectName(QStringLiteral("pushButtonChangeTagDisplay"));
    row->addWidget(comboBoxListType);
    row->addWidget(pushButtonChangeTagDisplay);
    row->addStretch();
    body->addWidget(group);
    body->addStretch();

    // Sends the stored choice, not the box's current text, so the signal carries what was last
    // written: an empty text when nothing was ever stored.
    connect(pushButtonChangeTagDisplay, &QPushButton::clicked, this, [this] {
        emit changeTagDisplay(Global::Tags().toString(QStringLiteral("comboBoxListType")));
    });
}

void TagSettings::setupInterface()
{
    SettingsClass &tags = Global::Tags();
    {
        // The previous binding must not store the box's changes while it is
        // refilled.
        const QSignalBlocker blocker(comboBoxListType);
        comboBoxListType->clear();
        for (const QString &type : tags.toStringList(QStringLiteral("comboBoxListTypes")))
            comboBoxListType->addItem(listTypeDisplayForm(type));
    }
    // When nothing is stored yet, the first entry's display form becomes the choice, so the base
    // binding below has an item to select. An empty type list leaves the field empty.
    if (tags.toString(QStringLiteral("comboBoxListType")).isEmpty() &&
        comboBoxListType->count() > 0)
        tags.set(QStringLiteral("comboBoxListType"), comboBoxListType->itemText(0));
    // Runs after the box is refilled, so binding and selecting see the new items.
    FramedSettingsPage::setupInterface();
}

} // namespace lexmera
