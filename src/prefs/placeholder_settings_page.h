// Stand-in pages for categories whose own page has not been built yet. Each
// meets the page contract (Reset, Apply with its key, setupInterface taking
// the snapshot of its settings group) and edits nothing; the Tags stand-in
// also offers changeTagDisplay. The real pages replace them one by one in
// the dialogs' page lists. Interface thread only.
#pragma once

#include "widgets/settings_page.h"

namespace lexmera {

class PlaceholderSettingsPage : public SettingsPage
{
    Q_OBJECT
public:
    // title: shown in bold at the top ("Fonts Settings").
    PlaceholderSettingsPage(const QString &title, const QString &key, SettingsClass *settings,
                            QWidget *parent = nullptr);
};

class PlaceholderTagSettings : public PlaceholderSettingsPage
{
    Q_OBJECT
public:
    explicit PlaceholderTagSettings(QWidget *parent = nullptr);

signals:
    // The Tags page's request to set a list type in all tools.
    void changeTagDisplay(const QString &listType);
};

} // namespace lexmera
