// The File View document view (Viewer): a header row with the document's hit,
// type and token counts and its name, above a read-only rich-text area
// (FileViewTextEdit) that shows the rendered document; a double-click on a
// marked hit reports the hit's number. The tab gives it results and asks it to
// scroll to a hit. Interface thread only.
#pragma once

#include "tools/file/engine/file_params.h"

#include <QTextEdit>
#include <QWidget>

class QLabel;

namespace lexmera {
namespace file_view {

class FileViewTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit FileViewTextEdit(QWidget *parent = nullptr);

signals:
    // The link target of the double-clicked mark: the hit's number.
    void doubleClickAction(const QString &hitNumber);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class Viewer : public QWidget
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelFileHits = nullptr;
    QLabel *labelFileTypes = nullptr;
    QLabel *labelFileTokens = nullptr;
    QLabel *labelFileName = nullptr;
    FileViewTextEdit *textEdit = nullptr;

    // The four header values and the document made of RESULT.file_contents.
    void show_results(const FileSearchResult &result);
    // Empties the text and resets the header values.
    void clear_view();
    // Resets the header values ("0", "0", "0" and no name); the text stays.
    void setupInterface();
    // Scrolls to the first mark of hit N; nothing when no mark carries N.
    void scrollToHit(int n);

signals:
    void doubleClickAction(const QString &hitNumber);
};

} // namespace file_view
} // namespace lexmera
