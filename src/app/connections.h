// Connections: the layer that joins the tool tabs of the main window. It keeps
// the search bars of the search tabs in step, turns a double-click or click in
// one tab into an action in another (a hit into File View, a list entry into
// a KWIC search, a collocate into its own occurrences in KWIC), keeps
// Global.General.activeCorpusFileID equal to the target pane's current
// document, routes every tab's status texts to the status line and puts the
// focus into the search box of the tab that becomes current. What each tab
// does with a jump is the tab's own. Interface thread only.
#pragma once

#include "widgets/tool_widget.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QModelIndex;
class QTabWidget;

namespace lexmera {

class CorpusListViewer;
class ToolRegistry;

class Connections : public QObject
{
    Q_OBJECT
public:
    using StatusSink = std::function<void(const QString &text)>;

    // Connects the target pane's document list (double-click: showFile;
    // change of current row: updateActiveDocId), wires every tab of `tools`
    // (setupConnections) and focuses the current tab. The registry, tab
    // widget and pane must outlive this object; `status` receives every
    // tab's signalStatus.
    Connections(const ToolRegistry &tools, QTabWidget *tabWidgetTools,
                CorpusListViewer *tarCorpusViewer, StatusSink status, QObject *parent = nullptr);

    // Tab change to setFocus, every search bar's valueChanged to
    // updateToolInterfaces, every signalStatus to the status sink and the
    // jump signals to their handlers.
    void setupConnections();

    // After settings were read from a file: every search bar's search box
    // takes Global.Controllers.comboBoxSearchTerm; every Full Regex box takes
    // Global.Controllers.checkBoxFullRegex and its tab applies its Full Regex
    // mode. The controls change with their signals live.
    void setupToolInterfaces();

    // After the Plot tab rebuilt its view: its clicks jump into File View.
    void reConnectPlotView();

public slots:
    // The current tab's tool takes the keyboard focus.
    void setFocus();
    // Shares one search-bar change of `source` with the other search tabs.
    void updateToolInterfaces(QWidget *control, lexmera::ToolWidget *source);
    // activeCorpusFileID: the id of the pane's current row, no value without
    // one (or for the single row of a word-list corpus).
    void updateActiveDocId(const QModelIndex &current);
    // Shows the pane's current document in File View.
    void showFile();
    void jumpToFileHit(const lexmera::JumpValues &values);
    // A text starts a KWIC search for it; a map with "mode" "collocate" shows
    // the collocate's occurrences ("term", "ids").
    void jumpToKWIC(const QVariant &value);
    void jumpToKWICforCollocate(const QString &collocate, const QString &ids);

private:
    ToolWidget *currentTool() const;
    void makeCurrent(const QString &label);
    // The search tabs that share their bar: every tab with a search bar but
    // "Wordcloud" and "ChatAI", in tab order.
    QList<ToolWidget *> sharedSearchTools() const;
    static QComboBox *searchBox(ToolWidget *tool);
    static QCheckBox *checkBox(ToolWidget *tool, const QString &name);
    static void setControllerField(ToolWidget *tool, const QString &name, const QVariant &value);

    const ToolRegistry &m_tools;
    QPointer<QTabWidget> m_tabs;
    QPointer<CorpusListViewer> m_tarPane;
    StatusSink m_status;
};

} // namespace lexmera
