// The "Collocate" tab: the words inside a window around the search term,
// ranked by likelihood or effect size. It holds the result view (Viewer)
// above the search bar (Controller), builds the records of a run from the
// Collocate settings, the advanced-search record, the document filters and
// Global (spans exchanged in right-to-left mode), guards the start (busy, no
// corpus, no term; the term's length is free, since the windows do not depend
// on it) and runs one SearcherCollocate at a time in a thread of its own
// (SearchWorkerRunner), passing the worker's time on before its own. A
// double-click on a collocate asks KWIC for exactly its tokens. Closing the
// tab (or the program) interrupts a running statement and waits for the
// thread. Interface thread only.
#pragma once

#include "tools/collocate/engine/collocate_params.h"
#include "tools/common/list_tool_widget.h"

namespace lexmera {

class SearchWorkerRunner;

namespace collocate {
class Controller;
class Viewer;
} // namespace collocate

class Collocate : public ListToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Collocate(QWidget *mainWindow, const QString &corpusPath = QString());
    ~Collocate() override;

    collocate::Controller *collocateController() const { return m_controller; }
    collocate::Viewer *collocateViewer() const { return m_viewer; }

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
    void clear_tool() override;
    void setupInterface() override;

    void findHits() override;
    void showResults(const CollocateResult &result);

    // The records findHits builds now.
    struct Records
    {
        CollocateParams params;
        ContextParams context;
        SQLParams sql;
    };
    Records buildRecords() const;

private:
    collocate::Controller *m_controller;
    collocate::Viewer *m_viewer;
};

} // namespace lexmera
