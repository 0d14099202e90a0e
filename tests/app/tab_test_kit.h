// What the offscreen tests of the list tabs share: the warnings a tab's queue
// shows, the views' own warning boxes, a table column's texts, a tab opened
// on a corpus, a small tagged corpus and a folder for a suite's corpora.
#pragma once

#include "../tools/word/word_test_corpora.h"
#include "tools/common/search_tool_widget.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {

// The texts of TAB's warnings shown from now on; each box is closed.
class Warnings
{
public:
    explicit Warnings(SearchToolWidget &tab)
        : m_queue(tab.warningQueue()), m_spy(m_queue, &WarningQueue::warningShown)
    {
    }
    // Lets the queue show what it holds for MS milliseconds, then closes its
    // current box.
    QStringList take(int ms = 200)
    {
        QTest::qWait(ms);
        QStringList texts;
        for (const QList<QVariant> &args : m_spy)
            texts << args.value(0).toString();
        m_spy.clear();
        if (QMessageBox *box = m_queue->currentBox())
            box->close();
        return texts;
    }

private:
    WarningQueue *m_queue;
    QSignalSpy m_spy;
};

// The texts of the visible message boxes (a view's own warnings and any
// other), each closed.
inline QStringList closeViewerBoxes()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            texts << box->text();
            box->close();
        }
    }
    return texts;
}

// The texts of column C of TABLE, top to bottom.
inline QStringList column(const TableWidgetCopyContents *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

// A tab of type TAB without a parent, on CORPUS, with the bar's format and
// list types filled.
template <class Tab> std::unique_ptr<Tab> tabOn(const QString &corpus)
{
    auto tab = std::make_unique<Tab>(nullptr);
    tab->setCorpusPath(corpus);
    tab->set_format_and_list_types();
    return tab;
}

// A tagged corpus "tagged" in DIR of one text: "the_DT_the cat_NN_cat".
inline QString buildTaggedCorpus(const QString &dir)
{
    word_test::TextCorpus tagged;
    tagged.tagged = true;
    tagged.texts = {{"t.txt", "the_DT_the cat_NN_cat\n"}};
    return word_test::buildTextCorpus(dir, "tagged", tagged);
}

// A fixture whose corpora are made once for the suite, in a folder removed
// after it.
class CorpusSuiteTest : public ::testing::Test
{
protected:
    // The suite's folder, made on first use.
    static QString suiteFolder()
    {
        if (!s_folder)
            s_folder = new QTemporaryDir;
        return s_folder->path();
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

private:
    static inline QTemporaryDir *s_folder = nullptr;
};

} // namespace lexmera
