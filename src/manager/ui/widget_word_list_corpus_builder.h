// The "Corpus Builder (Word Lists)" page (`WidgetWordListCorpusBuilder`): a
// corpus name and either one word-list file ("Simple Word List") or three
// files describing corpus, list and rows ("Advanced Word List"); Create runs
// the matching word-list creator in a thread of its own and ends with the
// closing message that offers the corpus as target or reference corpus. The
// two pages share the name, so one import per tab runs at a time. Every
// corpus goes into the per-user "corpora/user" folder; no indexes are built.
// Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "corpus/create/wordlist_creator.h"
#include "ui_manager_complex_wordlist_options.h"
#include "ui_manager_simple_wordlist_options.h"
#include "widgets/box_sequence.h"

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace lexmera {

class FileIOGUI;
class LineEditFilePathDragDrop;

// What the simple and the advanced page share: the file fields, the import
// run and its messages.
class WordListImportPage : public QWidget
{
    Q_OBJECT
public:
    // IS_TAB_BUSY tells whether an import of the tab (either page) runs.
    WordListImportPage(QWidget *parent, FileIOGUI *fileDialogs, GetBaseNames baseNames,
                       std::function<bool()> isTabBusy);
    ~WordListImportPage() override;

    QPointer<QThread> objThread;
    QPointer<WordListCorpusCreator> obj;
    bool isBuilding() const { return objThread != nullptr; }

    // Puts a chosen file into FIELD; a cancelled dialog changes nothing.
    void openFile(LineEditFilePathDragDrop *field);

public slots:
    virtual void create_corpus() = 0;
    // The page's boxes open one at a time, in the order they are asked for
    // (a box asked for while another is open waits for it to close).
    void showWarning(const QString &message);
    void show_scroll_warning(const QString &message, const QString &details);
    void show_corpus_created_message(const QString &repoType, const QString &path,
                                     const QString &kind);
    void reset();

signals:
    void corpusCreated(const QString &repoType, const QString &path, const QString &role);
    void settingsChanged();
    void valueChanged(QWidget *control);

protected:
    // Binds the page's controls to the record and wires each field's Add
    // and Clear buttons and warnings.
    void setUpFields(
        const QList<std::tuple<QPushButton *, QPushButton *, LineEditFilePathDragDrop *>> &fields);
    // The corpus name of the record, or nothing after a refusal was shown.
    std::optional<QString> corpusName();
    // The "corpora/user" folder, created when missing; empty after a warning.
    QString userFolder();
    // False when the existing corpus must stay (in use, or the user said No).
    bool mayWrite(const QString &folder, const QString &name);
    void start(WordListCorpusCreator *creator, QPushButton *create, QProgressBar *progress);
    bool refuseWhileBusy();

private:
    FileIOGUI *m_fileDialogs;
    GetBaseNames m_baseNames;
    std::function<bool()> m_isTabBusy;
    bool m_result = false;
    bool m_cursorSet = false;
    BoxSequence m_boxes;
};

class WidgetSimpleWordListOptions : public WordListImportPage
{
    Q_OBJECT
public:
    using WordListImportPage::WordListImportPage;
    void build();

    Ui_ManagerSimpleWordListForm ui;

public slots:
    void create_corpus() override;
};

class WidgetComplexWordListOptions : public WordListImportPage
{
    Q_OBJECT
public:
    using WordListImportPage::WordListImportPage;
    void build();

    Ui_ManagerComplexWordListForm ui;

public slots:
    void create_corpus() override;
};

class WidgetWordListCorpusBuilder : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetWordListCorpusBuilder(QWidget *parent = nullptr,
                                         GetBaseNames baseNames = GetBaseNames());
    ~WidgetWordListCorpusBuilder() override;

    std::unique_ptr<FileIOGUI> loadFileIOGUI;
    QLineEdit *lineEditCorpusName;
    QRadioButton *radioButtonSimple;
    QRadioButton *radioButtonComplex;
    QStackedWidget *stackedWidget;
    WidgetSimpleWordListOptions *widgetSimpleWordListOptions;
    WidgetComplexWordListOptions *widgetComplexWordListOptions;

    bool isBuilding() const;

signals:
    void corpusCreated(const QString &repoType, const QString &path, const QString &role);
    void valueChanged(QWidget *control);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace lexmera
