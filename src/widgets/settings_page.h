// The contract of a page hosted by the global or tool settings dialog: an
// Apply button in `buttonBox` that sends updateSettings with the page's key
// and then closes the hosting dialog, a "Reset" button that writes back the
// snapshot taken when the page was last filled, and setupInterface, which
// fills the page and takes that snapshot (repeatable). Pages of every
// subsystem derive from SettingsPage and lay out these buttons with their own
// controls; the dialogs live in the preference dialogs' module.
// Interface thread only.
#pragma once

#include "base/settings_class.h"

#include <QWidget>

class QDialogButtonBox;
class QPushButton;

namespace lexmera {

// What a page asks of the dialog that hosts it.
class SettingsPageHost
{
public:
    virtual ~SettingsPageHost() = default;
    // Emits the dialog's signalCloseDialog with its size, then accepts it.
    virtual void close_dialog() = 0;
};

class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    // key: what updateSettings carries ("files", "kwic", ...). parent: the
    // hosting dialog (a SettingsPageHost), or none: then Apply only emits.
    // settings: the group the page edits, for the snapshot of "Reset"; it
    // must outlive the page (Global and tool modules live for the process).
    SettingsPage(const QString &key, SettingsClass *settings, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    SettingsClass *settingsGroup() const { return m_settings; }

    // Fills the controls from the settings group and takes the snapshot.
    virtual void setupInterface();
    // "Reset": the snapshot back into the group, then setupInterface.
    virtual void restoreBackupSettings();
    // Apply: updateSettings with the key, then close_dialog of the host.
    void applySettings();

    QDialogButtonBox *buttonBox = nullptr; // holds the Apply button
    QPushButton *pushButtonReset = nullptr;
    QPushButton *applyButton() const;

signals:
    void updateSettings(const QString &key);
    // The changed control, after each change the page writes to its group.
    void valueChanged(QWidget *control);

protected:
    SettingsSnapshot backup_list;

private:
    QString m_key;
    SettingsClass *m_settings;
    SettingsPageHost *m_host;
};

} // namespace lexmera
