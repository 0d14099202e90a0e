// ToolSettings: the "Lexmera - Tool Settings" dialog with one page per tool
// in tab order, each editing its tool's Preferences. A page is refilled (and
// its snapshot taken anew) every time its category is shown. The main window
// makes a new one for every use of Settings > "Tool Settings".
// Interface thread only.
#pragma once

#include "prefs/settings_dialog.h"

namespace lexmera {

class ToolSettings : public SettingsDialog
{
    Q_OBJECT
public:
    explicit ToolSettings(QWidget *parent = nullptr);
    ToolSettings(const PageList &pages, QWidget *parent = nullptr); // tests

    // The standard pages in tab order.
    static PageList defaultPages();
};

} // namespace lexmera
