// Tool box that marks the open page's title with a down-pointing triangle and
// the closed pages' titles with a right-pointing one. Used by the raw-files
// builder's options and the Wordcloud's appearance controls.
#pragma once

#include <QString>
#include <QToolBox>

namespace lexmera {

// The title without its markers: leading runs of "▸", "▾" and spaces, then of
// "▶", "▼" and spaces, then of "+", "−" and spaces are removed, then the
// ends are trimmed. Pure; any thread.
QString baseToolBoxTitle(const QString &title);

class WidgetArrowToolBox : public QToolBox
{
    Q_OBJECT
public:
    // The titles are marked whenever the current page changes and once on the
    // next turn of the event loop.
    explicit WidgetArrowToolBox(QWidget *parent = nullptr);

    // Adds the page as QToolBox does, marks all titles and returns its index.
    int addItem(QWidget *widget, const QString &text);

    // Marks every title again: "▾ " for the current page, "▸ " for the rest.
    void updateArrows();
};

} // namespace lexmera
