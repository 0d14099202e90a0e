// WidgetCorpusViewer: the "Corpus Details" dialog of a library row's Info
// button: the corpus file name and every column of its `corpus_info` table as
// a Category / Description table, the `indexed` flag brought up to date first.
// A corpus that another program writes or replaces is named busy at once.
// Interface thread only.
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
    void add_row(const QString &category, const QString &description);
    // "_" to blanks; a letter after any non-letter starts a word: a capital,
    // then lower case ("db_version" -> "Db Version").
    static QString format_title(const QString &text);
    void showWarning(const QString &text);

    QLineEdit *nameLine() const { return m_name; }
    QTableWidget *table() const { return m_table; }

private:
    QString m_path;
    QLineEdit *m_name;
    QTableWidget *m_table;
};

} // namespace lexmera
