// TagSettings: the "Tags" page of the Global Settings dialog. It offers the
// target corpus's list types (Global.Tags.comboBoxListTypes) in display form,
// stores the chosen one in Global.Tags.comboBoxListType at once, and its
// button "Set for all tools" asks (changeTagDisplay) that the stored choice
// be given to every tool that has a list type; the dialog stays open. The
// dialog fills the page after making it. Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"
// listTypeDisplayForm, the list types as the tools show them.
#include "search/ui/search_settings_page.h"

class QComboBox;
class QPushButton;

namespace lexmera {

class TagSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit TagSettings(QWidget *parent = nullptr);

    // Offers the display forms of the list types, stores the first one when
    // nothing is chosen yet, binds, selects the stored choice, takes the
    // snapshot. Filling the box never writes the stored choice otherwise.
    void setupInterface() override;

    QComboBox *comboBoxListType = nullptr;
    QPushButton *pushButtonChangeTagDisplay = nullptr;

signals:
    // "Set for all tools", with the stored choice (possibly empty).
    void changeTagDisplay(const QString &listType);
};

} // namespace lexmera
