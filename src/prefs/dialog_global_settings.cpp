// Construction of the global settings dialog and its standard pages.
#include "prefs/dialog_global_settings.h"

#include "base/global.h"
#include "prefs/ai_settings.h"
#include "prefs/global_pref_colors.h"
#include "prefs/global_pref_direction.h"
#include "prefs/global_pref_files.h"
#include "prefs/global_pref_filters.h"
#include "prefs/global_pref_fonts.h"
#include "prefs/global_pref_restore.h"
#include "prefs/global_pref_searches.h"
#include "prefs/global_pref_statistics.h"
#include "prefs/global_pref_tags.h"

#include <QListWidget>
#include <QMetaMethod>

namespace lexmera {

namespace {

// A page that fills itself when made (all but the Tags page, which the
// dialog fills).
template <typename Page> SettingsDialog::PageFactory pageOf()
{
    // The dialog is passed as the parent, so Qt's parent-child ownership deletes each page with
    // the dialog.
    return [](QWidget *dialog) -> SettingsPage * { return new Page(dialog); };
}

} // namespace

SettingsDialog::PageList GlobalSettings::defaultPages()
{
    return {
        {QStringLiteral("AI"), pageOf<AISettings>()},
        {QStringLiteral("Colors"), pageOf<ColorSettings>()},
        {QStringLiteral("Files"), pageOf<FileSettings>()},
        {QStringLiteral("Fonts"), pageOf<FontSettings>()},
        {QStringLiteral("Language Direction"), pageOf<DirectionSettings>()},
        {QStringLiteral("Restore Settings"), pageOf<RestoreSettings>()},
        {QStringLiteral("Searches"), pageOf<SearchSettings>()},
        {QStringLiteral("Statistics"), pageOf<StatSettings>()},
        {QStringLiteral("Stoplist/Allowlist"), pageOf<FilterSettings>()},
        {QStringLiteral("Tags"), pageOf<TagSettings>()},
    };
}

GlobalSettings::GlobalSettings(QWidget *parent) : GlobalSettings(defaultPages(), parent) {}

GlobalSettings::GlobalSettings(const PageList &pages, QWidget *parent)
    : SettingsDialog(QStringLiteral("Lexmera - Global Settings"),
                     QStringLiteral("currentGlobalSettingIndex"), false, parent)
{
    // Connected before any page exists, so row changes during addSettings already call
    // switchSetting.
    connect(listWidget, &QListWidget::currentRowChanged, this, &SettingsDialog::switchSetting);
    for (const auto &entry : pages) {
        // Pages are built in list order with the dialog as parent, and settings keeps that order
        // and those labels.
        SettingsPage *page = entry.second(this);
        if (entry.first == QLatin1String("Tags")) {
            // The signal is looked up by its signature at run time, so a test page labelled "Tags"
            // without changeTagDisplay is still accepted; it is just not connected.
            const int index = page->metaObject()->indexOfSignal("changeTagDisplay(QString)");
            if (index >= 0) {
                // Connected before setupInterface, so a changeTagDisplay emitted while the page
                // fills itself already reaches the dialog's signal.
                connect(page, page->metaObject()->method(index), this,
                        QMetaMethod::fromSignal(&GlobalSettings::changeTagDisplay));
            }
            // Only the Tags page is filled here; every other page fills itself in its constructor.
            page->setupInterface();
        }
        // Every page's updateSettings is forwarded to the dialog's own slot.
        connect(page, &SettingsPage::updateSettings, this, &SettingsDialog::updateSettings);
        settings.append({entry.first, page});
    }
    addSettings();
    finishWindow();
}

} // namespace lexmera
