// KwicSettingsViewer: the KWIC page of the Tool Settings dialog, on its
// Designer form: the list type in display form, the three sort-level colours
// with their swatches and the colour dialog, the media options, the file-name
// column width, hiding file names or the search term, and the "AI Search"
// system prompt, bound to kwic_settings Preferences. Edits are written at
// once; Apply reports "kwic" and closes the dialog; Reset brings back the
// values of the moment the page was last shown. Interface thread only.
#pragma once

#include "widgets/settings_page.h"

#include <QPointer>

#include <memory>

class QLabel;

namespace Ui {
class KwicSettingsViewerForm;
}

namespace lexmera {

class SettingsIO;

class KwicSettingsViewer : public SettingsPage
{
    Q_OBJECT
public:
    // PARENT: the Tool Settings dialog, or none.
    explicit KwicSettingsViewer(QWidget *parent = nullptr);
    ~KwicSettingsViewer() override;

    // Fills the list-type box from Preferences.comboBoxListTypes in display
    // form, binds and fills the controls (signals blocked), paints the
    // swatches and takes the snapshot.
    void setupInterface() override;
    // Each swatch's background from its level's colour.
    void setColorLabels();
    // "Edit" of LEVEL (1..3): the colour dialog on the level's colour; a
    // confirmed colour is stored as "#" and six lower-case hexadecimal
    // digits, a cancelled one changes nothing.
    void chooseColorLabel(int level);

    std::unique_ptr<Ui::KwicSettingsViewerForm> ui;

private:
    QLabel *swatch(int level) const;

    QPointer<SettingsIO> m_settingsIO;
};

} // namespace lexmera
