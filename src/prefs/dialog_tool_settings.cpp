// Construction of the tool settings dialog and its standard pages.
#include "prefs/dialog_tool_settings.h"

#include "tools/chatai/engine/chatai_settings.h"
#include "tools/chatai/ui/chatai_settings_viewer.h"
#include "tools/cluster/ui/cluster_settings_viewer.h"
#include "tools/collocate/ui/collocate_settings_viewer.h"
#include "tools/file/ui/file_settings_viewer.h"
#include "tools/keyword/ui/keyword_settings_viewer.h"
#include "tools/kwic/ui/kwic_settings_viewer.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/ui/ngram_settings_viewer.h"
#include "tools/plot/ui/plot_settings_viewer.h"
#include "tools/word/ui/wordlist_settings_viewer.h"
#include "tools/wordcloud/ui/wordcloud_settings_viewer.h"

#include <QListWidget>

namespace lexmera {

SettingsDialog::PageList ToolSettings::defaultPages()
{
    return {
        {QStringLiteral("KWIC"),
         [](QWidget *dialog) -> SettingsPage * { return new KwicSettingsViewer(dialog); }},
        {QStringLiteral("Plot"),
         [](QWidget *dialog) -> SettingsPage * { return new PlotSettingsViewer(dialog); }},
        {QStringLiteral("File View"),
         [](QWidget *dialog) -> SettingsPage * { return new FileSettingsViewer(dialog); }},
        {QStringLiteral("Cluster"),
         [](QWidget *dialog) -> SettingsPage * { return new ClusterSettingsViewer(dialog); }},
        {QStringLiteral("N-Gram"),
         [](QWidget *dialog) -> SettingsPage * { return new NgramSettingsViewer(dialog); }},
        {QStringLiteral("Collocate"),
         [](QWidget *dialog) -> SettingsPage * { return new CollocateSettingsViewer(dialog); }},
        {QStringLiteral("Word"),
         [](QWidget *dialog) -> SettingsPage * { return new WordlistSettingsViewer(dialog); }},
        {QStringLiteral("Keyword"),
         [](QWidget *dialog) -> SettingsPage * { return new KeywordlistSettingsViewer(dialog); }},
        {QStringLiteral("Wordcloud"),
         [](QWidget *dialog) -> SettingsPage * { return new WordcloudSettingsViewer(dialog); }},
        {QStringLiteral("ChatAI"),
         [](QWidget *dialog) -> SettingsPage * { return new ChatAISettingsViewer(dialog); }},
    };
}

ToolSettings::ToolSettings(QWidget *parent) : ToolSettings(defaultPages(), parent) {}

ToolSettings::ToolSettings(const PageList &pages, QWidget *parent)
    : SettingsDialog(QStringLiteral("Lexmera - Tool Settings"),
                     QStringLiteral("currentToolSettingIndex"), true, parent)
{
    for (const auto &entry : pages)
        settings.append({entry.first, entry.second(this)});
    addSettings();
    // Connected only now: the selection addSettings made fills no page; the
    // explicit switch below fills the first page shown exactly once.
    for (const auto &entry : settings)
        connect(entry.second, &SettingsPage::updateSettings, this, &SettingsDialog::updateSettings);
    // Connected after addSettings, so the row that addSettings selects does not go through
    // switchSetting; later row changes refill the chosen page each time.
    connect(listWidget, &QListWidget::currentRowChanged, this, &SettingsDialog::switchSetting);
    // After the pages exist and the signals are wired, the window is finished.
    finishWindow();
}

} // namespace lexmera
