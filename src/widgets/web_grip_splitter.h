// Splitter whose handles draw a small two-line grip that darkens under the
// pointer. Used by the main window, the ChatAI and Wordcloud tools and the
// settings dialogs; it changes only how the handles look.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

namespace lexmera {

class WebGripSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    WebGripSplitterHandle(Qt::Orientation orientation, QSplitter *parent);

    // True while the pointer is over the handle.
    bool isHovered() const { return m_hovered; }
    // Alpha of the grip pen: 200 while hovered, 140 otherwise.
    int gripAlpha() const { return m_hovered ? 200 : 140; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

class WebGripSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit WebGripSplitter(QWidget *parent = nullptr);
    explicit WebGripSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    QSplitterHandle *createHandle() override;
};

} // namespace lexmera
