// Construction of the global settings dialog and its standard pages.
#include "prefs/dialog_global_settings.h"

#include "app/global.h"
#include "prefs/ai_settings.h"
#include "prefs/placeholder_settings_page.h"

#include <QListWidget>
#include <QMetaMethod>

namespace lexmera {

namespace {

SettingsDialog::PageFactory placeholder(const QString &title, const QString &key,
                                        const QString &group)
{
    return [=](QWidget *dialog) -> SettingsPage * {
        auto *page = new PlaceholderSettingsPage(title, key, &Global::cls(group), dialog);
        page->setupInterface(); // a global page fills itself when made
        return page;
    };
}

} // namespace

SettingsDialog::PageList GlobalSettings::defaultPages()
{
    return {
        {QStringLiteral("AI"),
         [](QWidget *dialog) -> SettingsPage * { return new AISettings(dialog); }},
        {QStringLiteral("Colors"), placeholder("Colors Settings", "colors", "Colors")},
        {QStringLiteral("Files"), placeholder("Files Settings", "files", "Files")},
        {QStringLiteral("Fonts"), placeholder("Fonts Settings", "fonts", "Fonts")},
        {QStringLiteral("Language Direction"),
         placeholder("Language Direction Settings", "direction", "Direction")},
        {QStringLiteral("Restore Settings"), placeholder("Restore Settings", "restore", "Restore")},
        {QStringLiteral("Searches"), placeholder("Searches Settings", "searches", "Wildcards")},
        {QStringLiteral("Statistics"),
         placeholder("Statistics Settings", "statistics", "Statistics")},
        {QStringLiteral("Stoplist/Allowlist"),
         placeholder("Stoplist/Allowlist Settings", "filters", "Filters")},
        {QStringLiteral("Tags"),
         [](QWidget *dialog) -> SettingsPage * { return new PlaceholderTagSettings(dialog); }},
    };
}

GlobalSettings::GlobalSettings(QWidget *parent) : GlobalSettings(defaultPages(), parent) {}

GlobalSettings::GlobalSettings(const PageList &pages, QWidget *parent)
    : SettingsDialog(QStringLiteral("Lexmera - Global Settings"),
                     QStringLiteral("currentGlobalSettingIndex"), false, parent)
{
    connect(listWidget, &QListWidget::currentRowChanged, this, &SettingsDialog::switchSetting);
    for (const auto &entry : pages) {
        SettingsPage *page = entry.second(this);
        if (entry.first == QLatin1String("Tags")) {
            const int index = page->metaObject()->indexOfSignal("changeTagDisplay(QString)");
            if (index >= 0) {
                connect(page, page->metaObject()->method(index), this,
                        QMetaMethod::fromSignal(&GlobalSettings::changeTagDisplay));
            }
            page->setupInterface();
        }
        connect(page, &SettingsPage::updateSettings, this, &SettingsDialog::updateSettings);
        settings.append({entry.first, page});
    }
    addSettings();
    finishWindow();
}

} // namespace lexmera
