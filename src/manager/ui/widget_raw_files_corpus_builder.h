// The "Corpus Builder (Files)" page (`WidgetRawFilesCorpusBuilder`): a corpus
// name, the listed input files and the build options; "Create" sorts the
// files into documents and media (build_inputs.h), runs the corpus creator
// and then, when asked, the indexer, each in a thread of its own, and ends
// with the closing message that offers the new corpus as target or reference
// corpus. It also builds quick corpora for the main window. One build at a
// time: a second request while one runs is refused. Every corpus goes into
// the per-user "corpora/user" folder. Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "corpus/create/corpus_creator.h"
#include "manager/build_inputs.h"
#include "widgets/box_sequence.h"

#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lexmera {

class CorpusIndexer;
class ListViewDragDrop;
class WidgetRawOptions;
class FileIOGUI;

class WidgetRawFilesCorpusBuilder : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetRawFilesCorpusBuilder(QWidget *parent = nullptr,
                                         GetBaseNames baseNames = GetBaseNames());
    ~WidgetRawFilesCorpusBuilder() override;

    QLineEdit *lineEditCorpusName;
    QPushButton *pushButtonAddFiles;
    QPushButton *pushButtonAddDir;
    QPushButton *pushButtonClear;
    QLabel *labelFilesCount;
    ListViewDragDrop *listWidgetFilesList;
    QCheckBox *checkBoxAutoGenerateMetadata;
    WidgetRawOptions *widgetRawOptions;
    QPushButton *pushButtonCreate;
    QProgressBar *progressBar;

    // The running build (null when idle or once the thread has ended).
    QPointer<QThread> objThread;
    QPointer<CorpusCreator> obj;
    QPointer<QThread> indexThread;
    QPointer<CorpusIndexer> indexer;

    // True from the start of a build until its end has been reported (the
    // closing message answered, or the failure restored the cursor).
    bool isBuilding() const { return m_building; }

    // The corpus name as the corpus-name rule gives it (trimmed, one ".db"
    // cut), or the rule's message.
    static Result<QString> corpusNameFrom(const QString &typed);

    // The creator inputs of a page build into CORPUS_PATH, from the current
    // options and the media matching's result.
    CorpusCreatorParams pageBuildParams(const QString &corpusName, const QString &corpusPath,
                                        const MediaMatchingResult &media) const;
    // The creator inputs of a quick corpus.
    CorpusCreatorParams quickBuildParams(const QString &corpusName, const QString &corpusPath,
                                         const QStringList &files) const;

    // The page's accepted extensions for TEXT_EXTENSIONS (list and dialogs).
    void setTextExtensions(const QStringList &textExtensions);
    QStringList acceptedExtensions() const { return m_accepted; }

    // The quick-corpus naming rules, offered for the main window.
    static QString get_next_quick_corpus_name(const QString &folder);
    static Result<QString> normalize_quick_corpus_name(const QString &name);

    // The per-user "corpora/user" folder (created when missing), or empty.
    QString userCorporaFolder() const;

public slots:
    void create_corpus();
    // True when the build started; false when it was refused (a message
    // has been shown).
    bool create_quick_corpus(const QStringList &files, const QString &corpusName);
    void add_raw_files();
    void add_dir_of_raw_files();
    void clear_raw_files();
    void update_raw_file_count();
    // The page's boxes open one at a time, in the order they are asked for:
    // one asked for while another is open (a worker's report) opens once that
    // one has closed, and the call returns at once.
    void showWarning(const QString &message);
    void show_scroll_warning(const QString &message, const QString &details);
    void show_corpus_created_message(const QString &repoType, const QString &path,
                                     const QString &kind);

signals:
    void settingsChanged();
    void corpusCreated(const QString &repoType, const QString &path, const QString &role);
    void quickCorpusProg(int value);
    void valueChanged(QWidget *control);

private:
    enum class Kind { Normal, Quick };
    // Refuses with a message while a build runs.
    bool refuseWhileBuilding();
    // Refuses with a message when CORPUS_PATH is in use by a role or a search.
    bool refuseCorpusInUse(const QString &corpusPath);
    void startCreator(CorpusCreatorParams params, Kind kind);
    void onCreatorResult(const QString &path);
    void onCreatorFinished();
    void startIndexer(const QString &path);
    // Puts PERCENT of a run on the page's bar: STEP 0 is a build followed by
    // indexing, 1 that indexing, -1 a run that has the bar to itself.
    void showBuildProgress(int step, int percent);
    void onIndexerResult();
    void onIndexerFinished();
    void finishBuild(bool showMessage);
    void restoreCursor();

    GetBaseNames m_baseNames;
    std::unique_ptr<FileIOGUI> m_fileDialogs;
    QStringList m_accepted;
    bool m_building = false;
    bool m_cursorSet = false;
    QString m_pendingRepoType;
    QString m_pendingPath;
    Kind m_pendingKind = Kind::Normal;
    bool m_indexesRequested = false;
    bool m_creatorResult = false;
    bool m_indexerResult = false;
    // The page's warnings and its closing message, one box at a time.
    BoxSequence m_boxes;
};

} // namespace lexmera
