// ElidedLabel: a one-line label whose text, when longer than the label, is
// shown cut at its end with "…" and whole as the tooltip. Its minimum width
// does not follow the text, so a long text never widens the window that holds
// the label nor pushes its own start out of sight (the main window's status
// line). text() is the whole text. Interface thread only.
#pragma once

#include <QLabel>

namespace lexmera {

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // TEXT as the label's text and tooltip (no tooltip for an empty text).
    void setText(const QString &text);

    // The text as painted now: whole, or cut at its end.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};

} // namespace lexmera
