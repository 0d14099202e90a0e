// The "Word" tab: the frequency list. It holds the result view (Viewer) above
// the search bar (Controller), builds the records of a run from the Word
// settings, the advanced-search record and the document filters, and runs
// the frequency-list engine for a corpus built from texts or the word-list
// reader for a corpus imported from word lists, one run at a time in a thread
// of its own (SearchWorkerRunner). A double-click on a Type cell asks for a
// KWIC search of its text. Closing the tab (or the program) interrupts a
// running statement and waits for the thread. Interface thread only.
#pragma once

#include "tools/common/list_tool_widget.h"
#include "tools/word/engine/wordlist_params.h"

#include <optional>

namespace lexmera {

class SearchWorkerRunner;

namespace wordlist {
class Controller;
class Viewer;
} // namespace wordlist

class Wordlist : public ListToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Wordlist(QWidget *mainWindow, const QString &corpusPath = QString());
    ~Wordlist() override;

    wordlist::Controller *wordController() const { return m_controller; }
    wordlist::Viewer *wordViewer() const { return m_viewer; }

    // The `format` of the target's corpus_info; none until read.
    std::optional<QString> corpus_format;

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
    void set_format_and_list_types() override;
    void set_list_type(const QString &listType) override;
    void set_sort_by_options() override;
    void clear_tool() override;
    void setupInterface() override;

    void findHits() override;
    void showResults(const WordListResult &result);

    // The records findHits builds now (for the engine; the reader takes the
    // path and the sort fields of the same record).
    struct Records
    {
        WordListParams params;
        ContextParams context;
        SQLParams sql;
    };
    Records buildRecords() const;

private:
    wordlist::Controller *m_controller;
    wordlist::Viewer *m_viewer;
};

} // namespace lexmera
