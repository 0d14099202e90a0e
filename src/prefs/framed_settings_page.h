// FramedSettingsPage: the frame shared by the pages of the Global Settings
// dialog: a heading row (the bold page title, optional notes, "Reset" at the
// right), the page's own controls, and the Apply button box at the bottom.
// It also makes the page's SettingsIO binding anew at each set-up. What a
// page shows and writes stays in the page's own class. Interface thread only.
#pragma once

#include "widgets/settings_page.h"

#include <QPointer>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace lexmera {

class SettingsIO;

class FramedSettingsPage : public SettingsPage
{
    Q_OBJECT
public:
    // title: the bold heading ("Font Settings"); key, settings, parent: as
    // for SettingsPage. The page's controls go between heading and buttons.
    FramedSettingsPage(const QString &title, const QString &key, SettingsClass *settings,
                       QWidget *parent = nullptr);

    // Binds and fills the controls (bindSettings), then takes the snapshot.
    // Pages that keep their settings by hand override it.
    void setupInterface() override;

    QLabel *headingLabel = nullptr;
    // The page's current binding (nullptr before the first bindSettings).
    QPointer<SettingsIO> settingsIO;

protected:
    // A plain note after the title in the heading row.
    void addHeadingNote(const QString &text);
    // Where the page puts its controls, above the button box.
    QVBoxLayout *bodyLayout() const { return m_body; }
    // A frameless, resizable scroll area added to the body, taking the spare
    // height; returns the layout of its contents.
    QVBoxLayout *addScrollArea();
    // A new SettingsIO over the page and its settings group, then the
    // controls filled from the group; a control without a field is reported
    // in the window's status log.
    void bindSettings();

private:
    QHBoxLayout *m_heading = nullptr;
    QVBoxLayout *m_body = nullptr;
};

// A group box titled TITLE holding WIDGETS one under the other.
QGroupBox *stackedGroup(const QString &title, const QList<QWidget *> &widgets);

// A button (radio button, check box) with its object name and text.
template <typename Button> Button *namedButton(const QString &objectName, const QString &text)
{
    auto *button = new Button(text);
    button->setObjectName(objectName);
    return button;
}

} // namespace lexmera
