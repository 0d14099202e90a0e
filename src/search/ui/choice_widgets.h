// Searchable check-box lists for choosing metadata values: ChoiceWidget (one
// framed list with a count badge, a search field, a tri-state "All" box and
// optional chips), ChoicesWidget (a horizontally scrolling row of them) and
// ChoiceChip. They hold no filter logic: the corpus pane's metadata dialog
// reads the ticked boxes and talks to the filter store. Interface thread only.
#pragma once

#include <QFrame>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace lexmera {

class FlowLayout;

// A small rounded label with a remove button ("×").
class ChoiceChip : public QFrame
{
    Q_OBJECT
public:
    // ON_REMOVE, when set, receives TEXT when the remove button is pressed.
    ChoiceChip(const QString &text, std::function<void(const QString &)> on_remove,
               QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QLabel *label = nullptr;
    QAbstractButton *removeButton = nullptr;

private:
    QString m_text;
    std::function<void(const QString &)> m_onRemove;
};

// One list. Users are notified through the state-change signals of the boxes
// in option_cbs and of all_cb; the widget emits nothing of its own. Setting a
// box with its signals blocked must be followed by _option_changed().
class ChoiceWidget : public QFrame
{
    Q_OBJECT
public:
    ChoiceWidget(const QString &title, const QStringList &options, QWidget *parent = nullptr,
                 bool show_chips = false);

    // Option text -> its box, in option order (the order given).
    struct OptionBox
    {
        QString text;
        QCheckBox *box;
    };
    const std::vector<OptionBox> &option_cbs() const { return m_options; }
    // The box of OPTION, or nullptr.
    QCheckBox *option_cb(const QString &option) const;

    QCheckBox *all_cb = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *badge = nullptr;
    QLineEdit *searchEdit = nullptr;
    QScrollArea *optionScroll = nullptr;
    QWidget *chipFooter = nullptr;

    // Ticked options in option order, hidden ones included.
    QStringList selected_options() const;
    // Refresh after option states changed: the "All" state (set without
    // notification), the chips (when shown) and the badge.
    void _option_changed();
    // The width the list fixes for itself: at least 160, no upper limit.
    int computeWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySearch(const QString &text);
    void onAllClicked(bool checked);
    void applyWidth();
    void rebuildChips();
    void layoutChips();

    std::vector<OptionBox> m_options;
    std::map<QString, QCheckBox *> m_byText;
    QWidget *m_optionContent = nullptr;
    FlowLayout *m_chipLayout = nullptr;
    bool m_showChips = false;
};

// A scroll area holding one row of ChoiceWidgets followed by a stretch.
class ChoicesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChoicesWidget(QWidget *parent = nullptr);

    // Appends CHOICE_WIDGET at the right end of the row (the row takes it over).
    void add_choice(ChoiceWidget *choice_widget);
    // Lets the row's container take its new size and re-activates its layout.
    void refresh_layout();

    QScrollArea *scrollArea = nullptr;
    QWidget *rowWidget = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
};

} // namespace lexmera
