// The Keyword tab's search bar (Controller): the shared search-bar behaviour
// of SearchBarFrame plus "Min. Freq", "Min. Range", the "Source" choice,
// "Sort by" and "Invert Order", in a frameless scroll area. A change of
// "Sort by" reaching the settings starts a search (signalStart, so with the
// tab's guards); "Invert Order", the source and the limits count from the
// next search. Only the tab fills and enables the source choice. For a
// target imported from word lists the search box and the Words, Case, Regex
// and "Adv Search" boxes are locked until the tab unlocks them. Interface
// thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

class QComboBox;
class QSpinBox;

namespace lexmera {
namespace keyword {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QSpinBox *spinBoxKeywordMinFreq = nullptr;
    QSpinBox *spinBoxKeywordMinRange = nullptr;
    QComboBox *comboBoxSource = nullptr;
    QComboBox *comboBoxKeywordSortBy = nullptr;
    QCheckBox *checkBoxKeywordInvert = nullptr;

    // The frame's steps, the lock, then the source choice disabled.
    void setupInterface() override;
    // With the box's signals blocked: SOURCES in order, DEFAULTSOURCE chosen
    // when among them, else the first (none for an empty list).
    void set_sources(const QStringList &sources,
                     const QString &defaultSource = QStringLiteral("Word"));
    // With signals blocked: the item with exactly SOURCE, if any.
    void set_source(const QString &source);
    void set_source_enabled(bool enabled);

protected:
    void updateInterface(QWidget *control) override;
};

} // namespace keyword
} // namespace lexmera
