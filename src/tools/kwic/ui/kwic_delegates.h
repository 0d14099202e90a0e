// Cell painters of the KWIC table: three painters that lay a cell's HTML out
// without wrapping and draw it clipped, right-aligned (Left Context),
// centred (Hit, Media) or left-aligned (Right Context), and the KPF painter
// that shows a line's pattern frequency, its group size and the folding
// arrow of a group's first line. Each painter keeps its own font. Laid-out
// documents are cached per painter, keyed by HTML and font, since the table
// asks for the same cell's layout for sizing and again for every paint.
// Interface thread only.
#pragma once

#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace lexmera {

// Item data roles of a KPF cell, from Qt::UserRole upward.
enum KpfRole {
    ROLE_GROUP_SIZE = Qt::UserRole,
    ROLE_IS_GROUP_START,
    ROLE_IS_GROUP_MEMBER,
    ROLE_GROUP_END,
    ROLE_COLLAPSED,
    ROLE_GROUP_KEY,
    ROLE_DISPLAY_SIZE,
};

// Shared by the three HTML painters: the font, the document cache, the frame.
class HTMLDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Align { Left, Center, Right };

    HTMLDelegate(Align align, QObject *parent = nullptr);

    void setFont(const QFont &font);
    QFont font() const { return defaultFont; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the document of width DOC_WIDTH is drawn in TEXT_RECT and the
    // rectangle it is clipped to (whole pixels).
    QRect documentRect(const QRect &textRect, const QSizeF &docSize) const;

protected:
    QFont defaultFont;

private:
    // The laid-out document of HTML; WITH_FONT: in this painter's font, else
    // in the default document font (the size hint's layout).
    QTextDocument *document(const QString &html, bool withFont) const;

    Align m_align;
    mutable QCache<QString, QTextDocument> m_documents;
};

class HTMLDelegateAlignLeft : public HTMLDelegate
{
    Q_OBJECT
public:
    explicit HTMLDelegateAlignLeft(QObject *parent = nullptr) : HTMLDelegate(Align::Left, parent) {}
};

class HTMLDelegateAlignCenter : public HTMLDelegate
{
    Q_OBJECT
public:
    explicit HTMLDelegateAlignCenter(QObject *parent = nullptr)
        : HTMLDelegate(Align::Center, parent)
    {
    }
};

class HTMLDelegateAlignRight : public HTMLDelegate
{
    Q_OBJECT
public:
    explicit HTMLDelegateAlignRight(QObject *parent = nullptr) : HTMLDelegate(Align::Right, parent)
    {
    }
};

class KPFDisplayDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int HORIZONTAL_PADDING = 6;

    explicit KPFDisplayDelegate(QObject *parent = nullptr);

    void setFont(const QFont &font) { defaultFont = font; }
    QFont font() const { return defaultFont; }

    // "value:display size", then "(group size)" when the group is larger.
    static QString displayText(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QFont defaultFont;
};

// The interface font of the settings: family and whole point size, not bold.
QFont interfaceFont();

} // namespace lexmera
