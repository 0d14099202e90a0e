// The "Wordcloud" tab: a word cloud, words sized by a value, drawn from the
// results another tab shows now, File View's document, or the text of its
// own scratch pad, which the user types or has an AI model write. It joins
// the image view (left), the "Appearance" tool box (right), the bar (bottom),
// the word-cloud generator (prepared here, laid out in a thread of its own)
// and the AI search worker for the scratch pad. It runs no corpus search and
// writes no tables. Warnings of the tab, the generator and the AI fill go
// through one queue of modal boxes. Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "widgets/tool_widget.h"

#include <QHash>
#include <QImage>
#include <QStringList>

class QCloseEvent;

namespace lexmera {

class WarningQueue;
class WebGripSplitter;

namespace wordcloud {
class Controller;
class ViewController;
class Viewer;
} // namespace wordcloud

class Wordcloud : public ToolWidget
{
    Q_OBJECT
public:
    // The main window is the parent. PATHS gives the resource tree (masks,
    // colour-map previews).
    explicit Wordcloud(QWidget *mainWindow, const QString &corpusPath = QString(),
                       const GetBaseNames &paths = GetBaseNames());
    // Stops a running layout and aborts a running AI fill, then waits for
    // their threads (the program's exit).
    ~Wordcloud() override;

    // The sources: "Scratchpad", then the tabs made before this one, without
    // "Plot".
    void setToolRegistry(const ToolRegistry *registry) override;

    void clear_tool() override;
    void copy_contents() override;
    // ".png" with the last cloud; no value before the first cloud.
    std::optional<SavedContents> save_contents() override;
    bool hasDataTables() const override { return false; }
    // The word cloud keeps no data tables: nothing is written.
    SettingsModule &getSettings() override;
    void setupInterface() override;
    void apply_preferences() override;

    // Start: refusals, the source's data, then the generator in a new thread.
    void generate_wordcloud();
    // Return in the scratch pad's prompt line: the AI fill.
    void populate_scratchpad_with_ai();
    void showResults(const QImage &image);
    void showWarning(const QString &message);
    void threadFinished();
    void process_scratchpad_ai_response(const QString &response);
    // Keeps a warning of the running AI fill (trimmed; blank ones dropped).
    void collectAiWarning(const QString &message);
    void aiSearchFinished();
    void clearAIThreadRefs();
    // Refills the label and value lists for the shown source; with
    // PREFERSTORED the stored label and value are chosen first where offered.
    void set_default_tool_values(bool preferStored = false);
    void update_label(const QString &label);
    void update_value(const QString &value);

    wordcloud::Controller *bar() const { return m_bar; }
    wordcloud::ViewController *view_controller = nullptr;
    wordcloud::Viewer *imageViewer() const { return m_viewer; }
    WarningQueue *warningQueue() const { return m_warnings; }

    // The last finished cloud; null before the first.
    QImage wordcloud;
    QHash<QString, QString> default_tool_labels;
    QHash<QString, QString> default_tool_values;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ToolWidget *sourceTool(const QString &label) const;

    GetBaseNames m_paths;
    wordcloud::Controller *m_bar = nullptr;
    wordcloud::Viewer *m_viewer = nullptr;
    WebGripSplitter *m_splitter = nullptr;
    WarningQueue *m_warnings = nullptr;
    QStringList m_aiWarnings;
    quint64 m_cloudRun = 0; // number of the latest cloud run
};

} // namespace lexmera
