// What the main-window tests share: the list tabs' settings set back around
// the test, a shown window on a throw-away tree with the target corpus or on
// the program's own resource tree, the user's corpus folder, the window ended
// at the test's end, a tool tab brought to the front, the files a corpus pane
// lists, and numbered filler text.
#pragma once

#include "saved_results.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "base/settings_class.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/corpus_list_viewer.h"
#include "tools/kwic/engine/kwic_settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSize>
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

// A shown main window on the program's own resource tree (the demo corpus,
// the bundled libraries) with its per-user folder in DIR, at SIZE when one is
// given; null (and a test failure) when its post-view actions do not show.
inline std::unique_ptr<MainWindow> showMainWindowOnBundledResources(const QTemporaryDir &dir,
                                                                    QSize size = QSize())
{
    auto window = std::make_unique<MainWindow>(
        qApp, baseNamesIn(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include"), dir.filePath("data")));
    if (size.isValid())
        window->resize(size);
    window->show();
    if (!window->showPostViewActions()) {
        ADD_FAILURE() << "the main window's post-view actions did not show";
        return nullptr;
    }
    return window;
}

// WINDOW's folder of the user's own corpora (the library's "User"), made
// where missing; empty (and a test failure) when it has none.
inline QString userCorpusFolder(const MainWindow &window)
{
    const Result<QString> folder = window.getBaseNames.get_application_support_path("corpora/user");
    if (!folder) {
        ADD_FAILURE() << folder.error().text().toStdString();
        return QString();
    }
    QDir().mkpath(*folder);
    return *folder;
}

// Ends WINDOW (when there is one) without the steps of a closing program:
// no questions, no settings saved.
inline void closeMainWindow(std::unique_ptr<MainWindow> &window)
{
    if (window)
        window->clean_close = true;
    window.reset();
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

// The file names a corpus pane lists, top to bottom.
inline QStringList listedFiles(const CorpusListViewer &pane)
{
    QStringList out;
    for (int i = 0; i < pane.listModelCorpus->rowCount(); ++i)
        out << pane.listModelCorpus->index(i).data().toString();
    return out;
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
