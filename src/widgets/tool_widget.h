// The contract every analysis tab offers the main window, the connection layer
// and the corpus manager's delete check: its operations, signals and the
// members read from outside. Tabs derive from ToolWidget and override what
// they have; an operation a tab lacks keeps the base's "does nothing" form.
#pragma once

#include "base/result.h"
#include "base/settings_class.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <optional>

namespace lexmera {

class DataTableExportJob;
struct DataTableExportRequest;
class SettingsIO;
class ToolRegistry;

// What KWIC and Plot send for a jump into File View: the document, every hit
// of the tool's last search in it (each hit its consecutive doc_token_id
// values, in the order of the stored results) and the position of the clicked
// hit in that list, -1 when it is not among them.
struct JumpValues
{
    qint64 docId = 0;
    QVector<QVector<qint64>> hits;
    int position = -1;
};

// The search bar of a tab (its `controller`). A search tab binds its named
// controls (comboBoxSearchTerm, checkBoxWords, checkBoxCase, checkBoxRegex,
// checkBoxAdvSearch and, in KWIC, Plot and File View, checkBoxFullRegex) to
// its Controllers class through `settingsIO`; the binding announces every
// change through valueChanged, which the connection layer shares with the
// other tabs. The Wordcloud and ChatAI bars emit valueChanged but have none
// of these controls.
class SearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchBar(QWidget *parent = nullptr) : QWidget(parent) {}

    SettingsIO *settingsIO = nullptr;        // binding to the tab's Controllers
    QWidget *dialogAdvancedSearch = nullptr; // where the tab has one
    virtual void updateSizing() {}           // sizes the controls for the font
    virtual void toggleRegex() {}            // "Words" only without (Full) Regex
    virtual void applyFullRegexMode() {}     // KWIC, Plot, File View
    virtual void toggleAdvancedSearch(bool showDialog = true) { Q_UNUSED(showDialog) }

signals:
    void valueChanged(QWidget *control);
};

// What save_contents hands the main window: ".txt" with text, or ".png" with
// an image.
struct SavedContents
{
    QString extension;
    QString text;
    QImage image;
};

class ToolWidget : public QWidget
{
    Q_OBJECT
public:
    // The object name is the tab label ("KWIC", "File View", ...); the main
    // window is the parent and CORPUS_PATH the initial target corpus. The tab
    // gets a vertical layout without margins for its contents. Interface
    // thread only, like every member here.
    ToolWidget(const QString &label, QWidget *parent, const QString &corpusPath = QString());

    QString label() const { return objectName(); }

    // The main window given at construction (the tab widget becomes the Qt
    // parent once the tab is added), and the registry of all tabs that the
    // main window hands over when it adds the tab; nullptr before that.
    QWidget *mainWindow() const { return m_mainWindow; }
    const ToolRegistry *toolRegistry() const { return m_registry; }
    // Virtual: a tab that offers other tabs as sources rebuilds its choices.
    virtual void setToolRegistry(const ToolRegistry *registry) { m_registry = registry; }

    // Members read from outside.
    QString corpus_path;           // target corpus; empty = none
    QWidget *controller = nullptr; // the search bar, once the tab has one
    QWidget *viewer = nullptr;     // the result view, once the tab has one
    QPointer<QThread> objThread;   // thread of the current or last search
    QPointer<QObject> obj;         // its worker
    QPointer<QThread> aiThread;    // thread of the running "AI Search"
    QPointer<QObject> aiWorker;    // its worker

    // The controller as a SearchBar; nullptr while the tab has none.
    SearchBar *searchBar() const { return qobject_cast<SearchBar *>(controller); }

    // Whether a search or an "AI Search" request of this tab runs now.
    bool isSearchRunning() const { return objThread && objThread->isRunning(); }
    bool isAiRunning() const { return aiThread && aiThread->isRunning(); }
    // An AI request still running has its transfer ended and is waited for up
    // to 5 s; a thread still running then is left to end and delete itself.
    void endAiRequest();

    // The corpus files this tab works on (Keyword: target and reference),
    // without empty entries: what the delete check compares a file with.
    virtual QStringList corpusPaths() const;

    // Stores the target corpus path (empty = none); opens nothing.
    virtual void setCorpusPath(const QString &path);

    // True for the seven tabs with a list type (KWIC, File View, Cluster,
    // N-Gram, Collocate, Word, Keyword): the main window calls
    // set_format_and_list_types and set_list_type only on these.
    virtual bool hasListType() const { return false; }
    // For an empty corpus path empties Preferences.comboBoxListTypes and
    // comboBoxListType; reading a corpus's list types belongs to the tab.
    virtual void set_format_and_list_types();
    // Stores the list type in Preferences.comboBoxListType (list-type tabs).
    virtual void set_list_type(const QString &listType);
    // Rebuilds the sort choices from the current list type (the Word tab);
    // nothing elsewhere.
    virtual void set_sort_by_options() {}

    virtual void clear_tool() {}
    virtual void copy_contents() {}
    virtual void select_all_contents() {}
    // ".txt" with the shown results as text (empty while nothing is shown);
    // no value where a tab has nothing to save yet (Wordcloud before a cloud).
    virtual std::optional<SavedContents> save_contents();
    // False for a tab without data tables (File View): the main window
    // refuses "Save Current Tab Database Tables..." before calling.
    virtual bool hasDataTables() const { return true; }
    // Writes corpus_info and whichever of the tab's result tables its corpus
    // holds (from this run or an earlier one) into a new ZIP at zipPath. A
    // tab that writes in the background returns once the export has
    // started, is isSavingDataTables until it ends and then emits
    // dataTablesSaved. The base writes nothing (a tab without tables).
    virtual Status save_datatables(const QString &zipPath);
    virtual bool isSavingDataTables() const;
    // Header texts of the result table, hidden columns included.
    virtual QStringList get_headers() const { return {}; }
    // The tab's process-wide settings module (Preferences, Controllers).
    virtual SettingsModule &getSettings() = 0;
    // Lays the view out again and pushes the stored settings into it.
    virtual void setupInterface() {}
    // Targets of the jumps and keys of the main window; a tab without them
    // keeps these "does nothing" forms. KWIC and File View: search with the
    // values of the search bar (File View in Global.General.activeCorpusFileID).
    virtual void findHits() {}
    // KWIC: the collocate's own tokens (comma-separated ascending corpus ids)
    // as hits, each centred in its line; the search box does not change.
    virtual void findHitsForCollocateTool(const QString &collocate, const QString &ids)
    {
        Q_UNUSED(collocate)
        Q_UNUSED(ids)
    }
    // File View: the document with the hit list marked and the hit at
    // `position` current (-1: none).
    virtual void showFile(qint64 docId, const QVector<QVector<qint64>> &hits = {},
                          int position = -1)
    {
        Q_UNUSED(docId)
        Q_UNUSED(hits)
        Q_UNUSED(position)
    }
    // KWIC: switches Preferences.checkBoxHideFileName.
    virtual void toggle_file_view_setting() {}
    // Wordcloud: offers the colour maps and masks again from its settings.
    virtual void apply_preferences() {}
    // Keyboard focus into the search box (nothing where there is none yet).
    using QWidget::setFocus;
    virtual void setFocus() {}

signals:
    void signalProgress(int value); // negative: busy; else 0..100
    void signalTime(const QString &label, double seconds);
    void signalStatus(const QString &text);
    // The end of a background save_datatables: ERROR empty on success;
    // WARNING names the tables left out of the archive, if any.
    void dataTablesSaved(const QString &error, const QString &warning);

    // Jumps between tabs; a tab whose viewer reports the click re-emits it
    // here. KWIC: a double-clicked concordance line. File View: the text of a
    // double-clicked hit; Cluster, N-Gram, Word: the entry's text; Keyword:
    // the text, or for a list built from collocates a map with "mode"
    // "collocate", "term" and "ids". Collocate: the collocate and the
    // comma-separated ascending ids of its tokens.
    void doubleClickAction(const lexmera::JumpValues &values);
    void doubleClickAction(const QVariant &value);
    void doubleClickAction(const QString &collocate, const QString &ids);
    // Plot: a clicked hit line (also after the tab rebuilt its view).
    void clickAction(const lexmera::JumpValues &values);

protected:
    // The background form of save_datatables for the table tabs: REQUEST
    // runs in a thread of its own with its progress on signalProgress, ends
    // with dataTablesSaved, and is stopped and waited for when the tab goes.
    // Refused while a search or an export of this tab runs (the search
    // rewrites the tables) and without a corpus.
    Status startDataTableExport(const DataTableExportRequest &request);
    // The same for TABLES of the tab's corpus, read as they stand.
    Status startDataTableExport(const QStringList &tables, const QString &zipPath);

private:
    QPointer<QWidget> m_mainWindow;
    const ToolRegistry *m_registry = nullptr;
    DataTableExportJob *m_tableExport = nullptr; // made by the first export
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::JumpValues)
