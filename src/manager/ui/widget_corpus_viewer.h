// WidgetCorpusViewer: the "Corpus Details" dialog of a library row's Info
// button: the corpus file name and every column of its `corpus_info` table as
// a Category / Description table, the `indexed` flag brought up to date first.
// A corpus that another program writes is waited for a moment
// (kCorpusDetailsWaitSeconds), one that is being replaced not at all; then
// a box says that it is busy, and the dialog is not shown. Interface thread
// only.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QTableWidget;

namespace lexmera {

class WidgetCorpusViewer : public QDialog
{
    Q_OBJECT
public:
    explicit WidgetCorpusViewer(const QString &corpus_path = QString(), QWidget *parent = nullptr);

    // Fills the table; false after a reported failure (the warning box shows,
    // the table stays empty).
    bool add_corpus_info();
    // Whether the last add_corpus_info failed because the corpus was busy:
    // its box said all there is to say, and the caller shows no dialog.
    bool wasBusy() const { return m_busy; }
    void add_row(const QString &category, const QString &description);
    // "_" to blanks; a letter after any non-letter starts a word: a capital,
    // then lower case ("db_version" -> "Db Version").
    static QString format_title(const QString &text);
    void showWarning(const QString &text);

    QLineEdit *nameLine() const { return m_name; }
    QTableWidget *table() const { return m_table; }

private:
    QString m_path;
    bool m_busy = false;
    QLineEdit *m_name;
    QTableWidget *m_table;
};

} // namespace lexmera
