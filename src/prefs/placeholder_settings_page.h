// Stand-in pages for categories whose own page has not been built yet. Each
// meets the page contract (Reset, Apply with its key, setupInterface taking
// the snapshot of its settings group) and edits nothing. The real pages
// replace them one by one in the dialogs' page lists. Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

namespace lexmera {

class PlaceholderSettingsPage : public FramedSettingsPage
{
    Q_OBJECT
public:
    // title: shown in bold at the top ("Fonts Settings").
    PlaceholderSettingsPage(const QString &title, const QString &key, SettingsClass *settings,
                            QWidget *parent = nullptr);

    // Takes the snapshot only: the page has no controls.
    void setupInterface() override;
};

} // namespace lexmera
