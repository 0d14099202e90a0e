// Shared behaviour of the settings pages: Apply, Reset and the snapshot.
#include "widgets/settings_page.h"

#include "widgets/settings_io.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace lexmera {

// m_host is null when parent is missing or is not a SettingsPageHost; applySettings then only
// emits.
SettingsPage::SettingsPage(const QString &key, SettingsClass *settings, QWidget *parent)
    : QWidget(parent), m_key(key), m_settings(settings),
      m_host(dynamic_cast<SettingsPageHost *>(parent))
{
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    pushButtonReset = new QPushButton(QStringLiteral("Reset"), this);
    pushButtonReset->setObjectName(QStringLiteral("pushButtonReset"));
    // The Apply button is the one buttonBox creates for the Apply role; clicking it runs
    // applySettings.
    connect(applyButton(), &QPushButton::clicked, this, &SettingsPage::applySettings);
    connect(pushButtonReset, &QPushButton::clicked, this, &SettingsPage::restoreBackupSettings);
}

QPushButton *SettingsPage::applyButton() const
{
    return buttonBox->button(QDialogButtonBox::Apply);
}

void SettingsPage::setupInterface()
{
    // Takes the snapshot that restoreBackupSettings writes back; a page without a settings group
    // keeps an empty snapshot.
    if (m_settings)
        backupSettings(*m_settings, backup_list);
}

void SettingsPage::restoreBackupSettings()
{
    if (m_settings)
        restoreSettings(*m_settings, backup_list);
    // Runs after the restore, so the page is filled from the restored values and a new snapshot of
    // them is taken.
    setupInterface();
}

void SettingsPage::applySettings()
{
    // The signal goes out before the host closes, so receivers handle the key while the page is
    // still shown.
    emit updateSettings(m_key);
    if (m_host)
        m_host->close_dialog();
}

} // namespace lexmera
