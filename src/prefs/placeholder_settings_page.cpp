// Layout of the stand-in pages: the title and "Reset" on top, a note, and
// the Apply button at the bottom.
#include "prefs/placeholder_settings_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lexmera {

PlaceholderSettingsPage::PlaceholderSettingsPage(const QString &title, const QString &key,
                                                 SettingsClass *settings, QWidget *parent)
    : FramedSettingsPage(title, key, settings, parent)
{
    auto *note = new QLabel(QStringLiteral("These settings cannot be changed here yet."));
    note->setWordWrap(true);
    bodyLayout()->addWidget(note);
    bodyLayout()->addStretch();
}

void PlaceholderSettingsPage::setupInterface()
{
    SettingsPage::setupInterface();
}

} // namespace lexmera
