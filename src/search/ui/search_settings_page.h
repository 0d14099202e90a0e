// SearchSettingsPage: the settings page of a list tab (Cluster, Collocate,
// Word, Keyword, File View) in the tool settings dialog: the bold title with
// "Reset" at its right, the "Display Type" group with comboBoxListType, a
// frameless scroll area for the tab's own groups, and the Apply button.
// Each set-up refills the list types from Preferences.comboBoxListTypes in
// their display form, binds the page's controls to Preferences anew, fills
// them and takes the snapshot that "Reset" writes back. Apply emits the tab's
// key and closes the dialog. Interface thread only.
#pragma once

#include "widgets/settings_page.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLayout;
class QPlainTextEdit;
class QVBoxLayout;

namespace lexmera {

class SettingsIO;

// A list type as the pages show it: every run of letters title-cased, then
// "Pos" written "POS" ("type+pos" -> "Type+POS", "headword+[pos]" ->
// "Headword+[POS]").
QString listTypeDisplayForm(const QString &listType);

class SearchSettingsPage : public SettingsPage
{
    Q_OBJECT
public:
    // TITLE: the bold heading ("Word List Settings"); KEY: the tab's Apply key;
    // PREFERENCES: the tab's Preferences class.
    SearchSettingsPage(const QString &title, const QString &key, SettingsClass *preferences,
                       QWidget *parent = nullptr);

    void setupInterface() override;

    QComboBox *comboBoxListType = nullptr;
    QPointer<SettingsIO> settingsIO;

protected:
    // Where the tab puts its own groups (inside the scroll area).
    QVBoxLayout *scrollLayout() const { return m_scroll; }
    // A new group titled TITLE at the end of the scroll area; returns its
    // layout.
    QVBoxLayout *addGroup(const QString &title);
    // A check box showing TEXT, named NAME, at the end of LAYOUT.
    static QCheckBox *addCheckBox(QLayout *layout, const QString &text, const QString &name);
    // The "Display Options" group with "Show raw values" (*RAW) and "Show
    // normalized values" (*NORM); returns its layout.
    QVBoxLayout *addDisplayValuesGroup(QCheckBox **raw, QCheckBox **norm);
    // The "AI Settings" group with the "AI System Prompt" text, which ends
    // the page; returns the text.
    QPlainTextEdit *addSystemPromptGroup();
    // The tab's own reaction to a changed control; nothing by default.
    virtual void updateInterface(QWidget *control) { Q_UNUSED(control) }

private:
    QVBoxLayout *m_scroll = nullptr;
};

} // namespace lexmera
