// Test doubles for the connection layer and the main window's commands: a
// search bar with the named controls bound to a tab's Controllers through
// SettingsIO (Regex, Full Regex and Adv Search behave as the search tabs'
// bars do), and a tab that records the jumps, searches and focus it gets.
#pragma once

#include "tools/kwic/engine/search_tab_fields.h"
#include "widgets/settings_io.h"
#include "widgets/tool_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace lexmera {

// Each control is a real widget named after the search bars' controls, so SettingsIO can load the
// tab's Controllers into it, and the mode overrides repeat the enabling rules of a search bar
// while counting their calls.
class FakeSearchBar : public SearchBar
{
public:
    // withControls false: a bar like the Wordcloud's, without search controls.
    FakeSearchBar(SettingsClass *controllers, bool withControls, bool fullRegex)
    {
        auto *row = new QHBoxLayout(this);
        if (withControls) {
            box = new QComboBox(this);
            box->setObjectName(QStringLiteral("comboBoxSearchTerm"));
            box->setEditable(true);
            words = addBox(row, QStringLiteral("checkBoxWords"));
            caseBox = addBox(row, QStringLiteral("checkBoxCase"));
            regex = addBox(row, QStringLiteral("checkBoxRegex"));
            if (fullRegex)
                full = addBox(row, QStringLiteral("checkBoxFullRegex"));
            adv = addBox(row, QStringLiteral("checkBoxAdvSearch"));
            // The term box goes in at index 0 after the checkboxes, so it leads the row.
            row->insertWidget(0, box);
        } else {
            other = addBox(row, QStringLiteral("checkBoxOther"));
        }
        // SettingsIO comes last, when every control exists; missing settings are not errors
        // because a bar may lack some Controllers fields, such as the plain bar with only
        // checkBoxOther.
        settingsIO = new SettingsIO(this, controllers);
        settingsIO->setMissingSettingsAreErrors(false);
        settingsIO->setValues();
    }

    // Words is usable only while neither Regex nor Full Regex is checked; on a plain bar, words is
    // null and only the count changes.
    void toggleRegex() override
    {
        ++toggleRegexCalls;
        if (words)
            words->setEnabled(!regex->isChecked() && !(full && full->isChecked()));
    }
    // Full Regex enabled and checked forces Regex on and locks it, and clears and locks Words and
    // Adv. Otherwise Regex and Adv are unlocked, and toggleRegex decides Words. Regex stays
    // checked after Full Regex is unticked, so Words stays disabled until Regex is unticked too.
    // Tabs without Full Regex only count the call.
    void applyFullRegexMode() override
    {
        ++fullRegexModeCalls;
        if (!full)
            return;
        if (full->isEnabled() && full->isChecked()) {
            regex->setChecked(true);
            regex->setEnabled(false);
            words->setChecked(false);
            words->setEnabled(false);
            adv->setChecked(false);
            adv->setEnabled(false);
            box->setEnabled(true);
        } else {
            regex->setEnabled(true);
            adv->setEnabled(true);
            toggleRegex();
        }
    }
    // No dialog is opened; showDialog only decides whether dialogsOpened grows as well.
    void toggleAdvancedSearch(bool showDialog) override
    {
        if (showDialog)
            ++dialogsOpened;
        ++advancedSearchUpdates;
    }

    QComboBox *box = nullptr;
    QCheckBox *words = nullptr;
    QCheckBox *caseBox = nullptr;
    QCheckBox *regex = nullptr;
    QCheckBox *full = nullptr;
    QCheckBox *adv = nullptr;
    QCheckBox *other = nullptr;
    // Counters that the tests read to see which overrides the code under test reached.
    int toggleRegexCalls = 0;
    int fullRegexModeCalls = 0;
    int advancedSearchUpdates = 0;
    int dialogsOpened = 0;

private:
    QCheckBox *addBox(QHBoxLayout *row, const QString &name)
    {
        auto *check = new QCheckBox(name, this);
        check->setObjectName(name);
        row->addWidget(check);
        return check;
    }
};

// A tab whose commands only record what they were given in public fields, so tests can check what
// the main window sent.
class FakeTool : public ToolWidget
{
public:
    // searchBar: none, a bar without search controls, or a full one.
    enum class Bar { None, Plain, Search };

    // The full-regex flag for the settings and for the bar comes from the label, so KWIC, Plot and
    // File View get a Full Regex box and other labels do not.
    FakeTool(const QString &label, QWidget *parent, Bar barKind = Bar::Search)
        : ToolWidget(label, parent),
          settings(makeSearchTabSettings(label, {true, true, true, isFullRegexTab(label)}))
    {
        // Bar::None leaves bar null; Plain builds a bar without search controls; the bar also
        // becomes the tool's controller.
        if (barKind != Bar::None) {
            bar = new FakeSearchBar(settings.find(QStringLiteral("Controllers")),
                                    barKind == Bar::Search, isFullRegexTab(label));
            controller = bar;
            layout()->addWidget(bar);
        }
    }

    static bool isFullRegexTab(const QString &label)
    {
        return label == QLatin1String("KWIC") || label == QLatin1String("Plot") ||
               label == QLatin1String("File View");
    }

    SettingsModule &getSettings() override { return settings; }
    // Reads one value of the Controllers section, which the bar's SettingsIO loaded from.
    QVariant field(const QString &name) const
    {
        return settings.get(QStringLiteral("Controllers"), name);
    }

    void findHits() override { ++findHitsCalls; }
    void findHitsForCollocateTool(const QString &collocate, const QString &ids) override
    {
        collocateSearches << QStringList{collocate, ids};
    }
    void showFile(qint64 docId, const QVector<QVector<qint64>> &hits, int position) override
    {
        shownDoc = docId;
        shownHits = hits;
        shownPosition = position;
    }
    void setFocus() override { ++focusCalls; }
    void clear_tool() override { ++clearCalls; }
    void select_all_contents() override { ++selectAllCalls; }
    void copy_contents() override { ++copyCalls; }
    void toggle_file_view_setting() override { ++fileViewToggles; }
    void setupInterface() override { ++setupInterfaceCalls; }
    void set_list_type(const QString &listType) override { listTypes << listType; }
    void set_sort_by_options() override { ++sortOptionCalls; }
    void apply_preferences() override { ++applyPreferencesCalls; }
    // Records the path and returns datatablesStatus, which is success unless a test sets a
    // failure.
    Status save_datatables(const QString &zipPath) override
    {
        savedZip = zipPath;
        return datatablesStatus;
    }
    std::optional<SavedContents> save_contents() override { return contents; }

    SettingsModule settings;
    FakeSearchBar *bar = nullptr;
    int findHitsCalls = 0;
    QList<QStringList> collocateSearches;
    // shownDoc and shownPosition keep these values until showFile runs.
    qint64 shownDoc = -1;
    QVector<QVector<qint64>> shownHits;
    int shownPosition = -2;
    int focusCalls = 0;
    int clearCalls = 0;
    int selectAllCalls = 0;
    int copyCalls = 0;
    int fileViewToggles = 0;
    int setupInterfaceCalls = 0;
    QStringList listTypes;
    int sortOptionCalls = 0;
    int applyPreferencesCalls = 0;
    Status datatablesStatus = Status::success();
    QString savedZip;
    // Tests may set contents to std::nullopt to make save_contents return none.
    std::optional<SavedContents> contents = SavedContents{".txt", "a\tb\n", QImage()};
};

// Answers the top-level window titled TITLE once it shows, even while a
// nested event loop (a modal exec) runs: a timer looks for it every 10 ms.
// The answer runs once; `seen` (when given) tells whether it ran.
inline void answerWindow(const QString &title, std::function<void(QWidget *)> answer,
                         bool *seen = nullptr)
{
    // The timer has no parent and deletes itself with deleteLater, because the delete happens
    // inside its own timeout handler.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The deadline sits in a shared_ptr so every copy of the lambda counts down the same 30
    // seconds.
    auto deadline = std::make_shared<QDeadlineTimer>(30000);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title) {
                // The timer is stopped before answer runs, so a modal loop that answer starts
                // cannot find the window again and answer it twice.
                timer->stop();
                timer->deleteLater();
                if (seen)
                    *seen = true;
                answer(w);
                return;
            }
        }
        // After 30 s without a matching window, the timer gives up without a word and seen stays
        // unchanged.
        if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace lexmera
