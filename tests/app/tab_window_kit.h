// What the main-window tests of the list tabs share: their settings set back
// around the test, a shown window on a throw-away tree with the target
// corpus, a tool tab brought to the front, and numbered filler text.
#pragma once

#include "saved_results.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "base/settings_class.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/kwic/engine/kwic_settings.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lexmera {

// On creation: the global settings, the tab's MODULE (and any MORE the test
// uses), KWIC's and the Advanced Search's at their defaults, and the window
// closing unasked. On leaving the scope: the global settings, those modules
// and KWIC's at their defaults again.
class TabSettingsReset
{
public:
    template <class... More>
    explicit TabSettingsReset(SettingsModule &module, More &...more)
        : m_modules{&module, &more..., &kwic_settings::module()}
    {
        Global::resetToDefaults();
        Global::General().set("confirmClose", false);
        for (SettingsModule *m : m_modules)
            m->resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
    }
    ~TabSettingsReset()
    {
        for (SettingsModule *m : m_modules)
            m->resetToDefaults();
        Global::resetToDefaults();
    }
    TabSettingsReset(const TabSettingsReset &) = delete;
    TabSettingsReset &operator=(const TabSettingsReset &) = delete;

private:
    std::vector<SettingsModule *> m_modules;
};

// A main window, not shown yet, with its resource tree and per-user folder
// in DIR.
inline std::unique_ptr<MainWindow> makeMainWindow(const QTemporaryDir &dir)
{
    QDir(dir.path()).mkpath("resources");
    return std::make_unique<MainWindow>(
        qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
}

// A shown 1280x800 makeMainWindow with TARGET as the target corpus and
// REFERENCE, when given, as the reference; null (and a test failure) when its
// post-view actions do not show. The caller deletes it.
inline MainWindow *openMainWindow(const QTemporaryDir &dir, const QString &target,
                                  const QString &reference = QString())
{
    MainWindow *window = makeMainWindow(dir).release();
    window->resize(1280, 800);
    window->show();
    if (!window->showPostViewActions()) {
        ADD_FAILURE() << "the main window's post-view actions did not show";
        delete window;
        return nullptr;
    }
    window->update_corpus_roles("tar", target, reference);
    return window;
}

// WINDOW's tool tab NAME as a TAB, made the current tab; null when there is
// no such tab of that type.
template <class Tab> Tab *showToolTab(MainWindow &window, const QString &name)
{
    auto *tab = qobject_cast<Tab *>(window.tools.value(name));
    if (tab)
        window.tabWidgetTools->setCurrentWidget(tab);
    return tab;
}

// PATTERN for 0 to COUNT - 1 in turn (its "%1" replaced by the number), run
// together.
inline QByteArray numberedText(const QString &pattern, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += pattern.arg(i).toUtf8();
    return text;
}

} // namespace lexmera
