// SearchSettings: the "Searches" page of the Global Settings dialog. It shows
// the special characters of the search-term language from Global.Wildcards
// in read-only fields; nothing can be changed, so it has no "Reset".
// Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

namespace lexmera {

class SearchSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit SearchSettings(QWidget *parent = nullptr);
};

} // namespace lexmera
