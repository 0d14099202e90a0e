// The "Keyword" tab: words, clusters, n-grams or collocates that are unusually
// frequent in the target corpus compared with the reference corpus. It holds
// both corpus paths and formats, offers the list types the two corpora share
// and the sources they allow, builds the records of a run from the Keyword
// settings (with one copy of the source tools' settings, the text direction
// and both document filters), runs SearcherKeywordList in a thread of its own
// and shows the result in its Viewer above its search bar (Controller). A
// double-click on a Type cell asks KWIC for the entry, or for a list built
// from collocates shows the collocate's own occurrences. Interface thread
// only.
#pragma once

#include "tools/common/list_tool_widget.h"
#include "tools/keyword/engine/searcher_keyword_list.h"

namespace lexmera {

class SearchWorkerRunner;

namespace keyword {
class Controller;
class Viewer;
} // namespace keyword

class Keywordlist : public ListToolWidget
{
    Q_OBJECT
public:
    explicit Keywordlist(QWidget *mainWindow, const QString &tarCorpusPath = QString(),
                         const QString &refCorpusPath = QString());
    ~Keywordlist() override;

    // The sources in the order the search bar offers them.
    static const QStringList AVAILABLE_SOURCES;

    QString tarcorpus_path;    // empty = none
    QString refcorpus_path;    // empty = none
    QString tar_corpus_format; // "raw_files" or "word_list"; empty until read
    QString ref_corpus_format;

    keyword::Controller *keywordController() const { return m_controller; }
    keyword::Viewer *keywordViewer() const { return m_viewer; }

    // Store the path only; the main window then calls
    // set_format_and_list_types (or clears the tab).
    void setTarCorpusPath(const QString &path);
    void setRefCorpusPath(const QString &path);

    // Same as setTarCorpusPath: the target is this tab's corpus.
    void setCorpusPath(const QString &path) override;
    QStringList corpusPaths() const override;
    bool hasListType() const override { return true; }
    // Formats, common list types and sources of both corpora. A corpus that
    // cannot be read gives the unreadable-corpus warning; nothing escapes.
    void set_format_and_list_types() override;
    void set_list_type(const QString &listType) override;
    SettingsModule &getSettings() override;
    void clear_tool() override;
    void setupInterface() override;

    void disable_wordlist_controls();
    void enable_wordlist_controls();

    // Whether either corpus was imported from word lists, the allowed
    // sources and whether the source choice is enabled.
    QStringList allowedSources(bool *enabled = nullptr) const;

    void findHits() override;
    void showResults(const KeywordSearchResult &result);

    // The records findHits builds now.
    struct Records
    {
        KeywordListParams keyword;
        KeywordSearchParams params;
        ContextParams context;
        SQLParams sql;
        SQLParams refSql;
    };
    Records buildRecords() const;
    // The first of the four guards that refuses a start, or empty text.
    QString guardRefusal() const;

private:
    void updateAvailableSources();

    keyword::Controller *m_controller;
    keyword::Viewer *m_viewer;
};

} // namespace lexmera
