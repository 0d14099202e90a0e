// The "Corpus Metadata" dialog of a corpus pane: one searchable choice list
// per visible metadata column, ticked from the pane's stored filter. Changes
// are stored 120 ms after the last one (so a run of quick ticks lists the
// documents once), "Clear" removes the filter, "Close" accepts; a change still
// waiting when the dialog finishes is applied then. Interface thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QPushButton;
class QTimer;

namespace lexmera {

class ChoiceWidget;
class ChoicesWidget;
class CorpusListViewer;

class CorpusMetadataDialog : public QDialog
{
    Q_OBJECT
public:
    // Built from PANE's metadata; PANE must outlive the dialog and is its
    // parent.
    explicit CorpusMetadataDialog(CorpusListViewer *pane);

    ChoicesWidget *choices = nullptr;
    // (column name, its list), in the pane's column order.
    std::vector<std::pair<QString, ChoiceWidget *>> lists;
    QTimer *timerApply = nullptr; // single shot, 120 ms
    QPushButton *pushButtonClear = nullptr;
    QPushButton *pushButtonClose = nullptr;

    // Stores the ticked options as the pane's filter, then updates the badge
    // and lists the documents again.
    void applyFilter();
    // Removes the pane's filter and unticks every option; stores nothing later.
    void clearFilter();

private:
    void tickStoredFilter();
    void applyPending();

    CorpusListViewer *m_pane;
};

} // namespace lexmera
