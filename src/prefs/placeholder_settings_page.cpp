// Layout of the stand-in pages: the title and "Reset" on top, a note, and
// the Apply button at the bottom.
#include "prefs/placeholder_settings_page.h"

#include "app/global.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {

PlaceholderSettingsPage::PlaceholderSettingsPage(const QString &title, const QString &key,
                                                 SettingsClass *settings, QWidget *parent)
    : SettingsPage(key, settings, parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    top->addWidget(heading);
    top->addStretch();
    top->addWidget(pushButtonReset);
    layout->addLayout(top);
    auto *note = new QLabel(QStringLiteral("These settings cannot be changed here yet."));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(buttonBox);
}

PlaceholderTagSettings::PlaceholderTagSettings(QWidget *parent)
    : PlaceholderSettingsPage(QStringLiteral("Tags Settings"), QStringLiteral("tags"),
                              &Global::Tags(), parent)
{
}

} // namespace lexmera
