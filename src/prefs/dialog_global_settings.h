// GlobalSettings: the "Lexmera - Global Settings" dialog with one page per
// group of the application-wide settings, in the order AI, Colors, Files,
// Fonts, Language Direction, Restore Settings, Searches, Statistics,
// Stoplist/Allowlist and Tags. Its pages fill themselves when made (the Tags
// page is filled by the dialog) and are not refilled when shown. The main
// window makes a new one for every use of Settings > "Global Settings".
// Interface thread only.
#pragma once

#include "prefs/settings_dialog.h"

namespace lexmera {

class GlobalSettings : public SettingsDialog
{
    Q_OBJECT
public:
    explicit GlobalSettings(QWidget *parent = nullptr);
    // The same with other pages (tests); a page labelled "Tags" that offers
    // changeTagDisplay(QString) is connected to the dialog's and filled.
    GlobalSettings(const PageList &pages, QWidget *parent = nullptr);

    // The standard pages in list order.
    static PageList defaultPages();

signals:
    void changeTagDisplay(const QString &listType);
};

} // namespace lexmera
