// SettingsIO: binds the named controls of one window to the fields of one
// settings class by object name, both ways. A change in a control is written
// into the field at once and then announced through the owner's
// valueChanged(QWidget*) (or valueChanged(QObject*)) signal; setValues fills
// the controls with their signals blocked. Also the settings snapshot behind
// every page's "Reset" button, and the warning route to the status log.
// Interface thread only.
#pragma once

#include "base/result.h"
#include "base/settings_class.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lexmera {

class SettingsIO : public QObject
{
    Q_OBJECT
public:
    // Binds every bound control among the owner's descendants that lie in the
    // owner's window (not those of a dialog the owner holds). A control keeps
    // exactly one binding however often a SettingsIO is made for it. The
    // settings class must outlive the bindings (Global and tool modules live
    // for the process); the SettingsIO is a child of `owner`.
    SettingsIO(QWidget *owner, SettingsClass *settings);

    SettingsClass *settings() const { return m_settings; }
    QWidget *owner() const { return m_owner; }

    // Fills the bound controls present now from the fields, signals blocked.
    // Controls without a field are reported after all others are filled: an
    // error result when missing settings are errors (a development run or
    // LEXMERA_DEV=1), otherwise a "WARNING: " line in the owner's status log.
    Status setValues();

    // Overrides whether a control without a field is an error (tests, tools).
    void setMissingSettingsAreErrors(bool on) { m_missingAreErrors = on; }
    // The default: a development run or the environment variable LEXMERA_DEV "1".
    static bool missingSettingsAreErrorsByDefault();

private:
    void bindControls();

    QPointer<QWidget> m_owner;
    SettingsClass *m_settings;
    bool m_missingAreErrors;
};

// Empties `backup_list`, then records every field of the class (deep copy).
void backupSettings(const SettingsClass &settings, SettingsSnapshot &backup_list);
// Writes every field named in the snapshot back; an empty snapshot does nothing.
void restoreSettings(SettingsClass &settings, const SettingsSnapshot &backup_list);

// Passes "WARNING: " + `text` to updateStatusMessage(QString) of the nearest
// object, `from` included, among `from` and its ancestors that offers it;
// with `sameWindowOnly` the search stops at `from`'s window. Returns false
// when none was found (the caller decides what to do then).
bool postStatusWarning(QObject *from, const QString &text, bool sameWindowOnly);

} // namespace lexmera
