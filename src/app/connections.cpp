// Sharing of search-bar changes, the jumps between tabs, the active document
// and status routing.
//
// A copy into another tab's control goes through that tab's own binding, so
// the other tab announces the change too and it is shared again; that pass
// finds every tab in step and stops, because a control that already holds a
// value reports no change.
#include "app/connections.h"

#include "base/global.h"
#include "search/ui/corpus_list_viewer.h"
#include "widgets/settings_io.h"
#include "widgets/tool_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QTabWidget>

namespace lexmera {

namespace {

// These are object names looked up inside each tool's search bar and keys in the shared settings
// stores; kFileView and kKwic are tool labels in the registry.
const QString kSearchTerm = QStringLiteral("comboBoxSearchTerm");
const QString kFullRegex = QStringLiteral("checkBoxFullRegex");
const QString kAdvSearch = QStringLiteral("checkBoxAdvSearch");
const QString kFileView = QStringLiteral("File View");
const QString kKwic = QStringLiteral("KWIC");
// Key of the current document id in the general settings; an invalid QVariant there means no
// document.
const QString kActiveDoc = QStringLiteral("activeCorpusFileID");

// The three option boxes share one branch in updateToolInterfaces: they are copied to the other
// tabs, then every shared tab refreshes its regex controls.
bool isOptionBox(const QString &name)
{
    return name == QLatin1String("checkBoxWords") || name == QLatin1String("checkBoxCase") ||
           name == QLatin1String("checkBoxRegex");
}

void setActiveDoc(const std::optional<qint64> &docId)
{
    Global::General().set(kActiveDoc, docId ? QVariant(qlonglong(*docId)) : QVariant());
}

} // namespace

Connections::Connections(const ToolRegistry &tools, QTabWidget *tabWidgetTools,
                         CorpusListViewer *tarCorpusViewer, StatusSink status, QObject *parent)
    : QObject(parent), m_tools(tools), m_tabs(tabWidgetTools), m_tarPane(tarCorpusViewer),
      m_status(std::move(status))
{
    // The pane is optional; without it, double-clicks and selection are not wired, and
    // updateActiveDocId clears the document.
    if (m_tarPane) {
        connect(m_tarPane->listViewCorpus, &QListView::doubleClicked, this, &Connections::showFile);
        connect(m_tarPane->listViewCorpus->selectionModel(), &QItemSelectionModel::currentChanged,
                this, &Connections::updateActiveDocId);
    }
    // Connections are made before setFocus, so the first focus goes to whichever tab is current.
    setupConnections();
    setFocus();
}

void Connections::setupConnections()
{
    if (m_tabs)
        connect(m_tabs, &QTabWidget::currentChanged, this, &Connections::setFocus);
    // Each registry entry pairs a tab label (first) with its widget (second).
    for (const auto &entry : m_tools) {
        ToolWidget *tool = entry.second;
        if (SearchBar *bar = tool->searchBar()) {
            // The tool is captured so the handler knows which tab reported; any control of the bar
            // can arrive here.
            connect(bar, &SearchBar::valueChanged, this,
                    [this, tool](QWidget *control) { updateToolInterfaces(control, tool); });
        }
        connect(tool, &ToolWidget::signalStatus, this, [this](const QString &text) {
            // Every tool's status goes to one sink; with no sink the text is dropped.
            if (m_status)
                m_status(text);
        });

        const QString &label = entry.first;
        // Each label is wired to the jump that matches its signal's payload: a document hit for
        // KWIC and Plot, a term and ids for Collocate, a value for the list tools; other labels
        // get no jump.
        if (label == kKwic) {
            connect(tool, qOverload<const JumpValues &>(&ToolWidget::doubleClickAction), this,
                    &Connections::jumpToFileHit);
        } else if (label == QLatin1String("Plot")) {
            connect(tool, &ToolWidget::clickAction, this, &Connections::jumpToFileHit);
        } else if (label == QLatin1String("Collocate")) {
            connect(tool,
                    qOverload<const QString &, const QString &>(&ToolWidget::doubleClickAction),
                    this, &Connections::jumpToKWICforCollocate);
        } else if (label == kFileView || label == QLatin1String("Cluster") ||
                   label == QLatin1String("N-Gram") || label == QLatin1String("Word") ||
                   label == QLatin1String("Keyword")) {
            connect(tool, qOverload<const QVariant &>(&ToolWidget::doubleClickAction), this,
                    &Connections::jumpToKWIC);
        }
    }
}

void Connections::reConnectPlotView()
{
    // The Plot tab re-emits the clicks of whatever view it holds; a rebuilt
    // view therefore needs the one tab-level connection, made exactly once.
    ToolWidget *plot = m_tools.value(QStringLiteral("Plot"));
    if (!plot)
        return;
    // Disconnecting first keeps repeated calls to one connection; two connections would run
    // jumpToFileHit twice per click.
    disconnect(plot, &ToolWidget::clickAction, this, &Connections::jumpToFileHit);
    connect(plot, &ToolWidget::clickAction, this, &Connections::jumpToFileHit);
}

ToolWidget *Connections::currentTool() const
{
    // Null without a tab widget, or when the current page is not a ToolWidget.
    return m_tabs ? qobject_cast<ToolWidget *>(m_tabs->currentWidget()) : nullptr;
}

void Connections::makeCurrent(const QString &label)
{
    ToolWidget *tool = m_tools.value(label);
    // An unknown label or a missing tab widget leaves the current tab as it is.
    if (m_tabs && tool)
        m_tabs->setCurrentWidget(tool);
}

QList<ToolWidget *> Connections::sharedSearchTools() const
{
    QList<ToolWidget *> out;
    for (const auto &entry : m_tools) {
        // These two are left out by label even when they have a search bar.
        if (entry.first == QLatin1String("Wordcloud") || entry.first == QLatin1String("ChatAI"))
            continue;
        // Only tools with a search bar are kept, so callers use searchBar() on the result without
        // a null check.
        if (entry.second->searchBar())
            out << entry.second;
    }
    return out;
}

QComboBox *Connections::searchBox(ToolWidget *tool)
{
    SearchBar *bar = tool->searchBar();
    // The control is found by object name among the bar's descendants; null when the bar has no
    // such control.
    return bar ? bar->findChild<QComboBox *>(kSearchTerm) : nullptr;
}

QCheckBox *Connections::checkBox(ToolWidget *tool, const QString &name)
{
    SearchBar *bar = tool->searchBar();
    return bar ? bar->findChild<QCheckBox *>(name) : nullptr;
}

void Connections::setControllerField(ToolWidget *tool, const QString &name, const QVariant &value)
{
    SearchBar *bar = tool->searchBar();
    // The tool's settings field is written even where the control is missing, so the shared value
    // is kept in its settings.
    if (bar && bar->settingsIO && bar->settingsIO->settings())
        bar->settingsIO->settings()->set(name, value);
}

void Connections::setFocus()
{
    if (ToolWidget *tool = currentTool())
        tool->setFocus();
}

void Connections::updateToolInterfaces(QWidget *control, ToolWidget *source)
{
    if (!control || !source)
        return;
    const QList<ToolWidget *> shared = sharedSearchTools();
    if (!shared.contains(source))
        return; // Wordcloud and ChatAI share nothing
    // The copy loops skip the current tab, not the source.
    ToolWidget *current = currentTool();
    const QString name = control->objectName();

    if (name == kSearchTerm) {
        auto *box = qobject_cast<QComboBox *>(control);
        if (!box)
            return;
        const QString text = box->currentText();
        for (ToolWidget *tool : shared) {
            if (tool == current)
                continue;
            if (QComboBox *other = searchBox(tool))
                other->setCurrentText(text);
            setControllerField(tool, kSearchTerm, text);
        }
        // The global controller value is what setupToolInterfaces later writes into every shared
        // tab.
        Global::Controllers().set(kSearchTerm, text);
    } else if (isOptionBox(name)) {
        auto *box = qobject_cast<QCheckBox *>(control);
        if (!box)
            return;
        const bool checked = box->isChecked();
        for (ToolWidget *tool : shared) {
            if (tool == current)
                continue;
            if (QCheckBox *other = checkBox(tool, name))
                other->setChecked(checked);
            setControllerField(tool, name, checked);
        }
        // After every box holds the new state, every shared tab, the current one included,
        // refreshes its regex controls.
        for (ToolWidget *tool : shared)
            tool->searchBar()->toggleRegex();
        Global::Controllers().set(name, checked);
    } else if (name == kFullRegex) {
        auto *box = qobject_cast<QCheckBox *>(control);
        if (!box)
            return;
        const bool checked = box->isChecked();
        // Only tabs whose bar has the full-regex box take part; the others keep their state.
        QList<ToolWidget *> withFullRegex;
        for (ToolWidget *tool : shared) {
            if (checkBox(tool, kFullRegex))
                withFullRegex << tool;
        }
        for (ToolWidget *tool : withFullRegex) {
            if (tool == current)
                continue;
            // Never null here, because withFullRegex holds only tools that have this box.
            checkBox(tool, kFullRegex)->setChecked(checked);
            setControllerField(tool, kFullRegex, checked);
        }
        for (ToolWidget *tool : withFullRegex) {
            // The mode is applied before toggleRegex in each tab, so the refresh runs against the
            // mode just set.
            tool->searchBar()->applyFullRegexMode();
            tool->searchBar()->toggleRegex();
        }
        Global::Controllers().set(kFullRegex, checked);
    } else if (name == kAdvSearch) {
        // The source's binding has written its field already; that field,
        // not the box, is the state to share.
        SearchBar *sourceBar = source->searchBar();
        // Without a settings store the state cannot be read, so nothing is shared.
        if (!sourceBar->settingsIO || !sourceBar->settingsIO->settings())
            return;
        const bool checked = sourceBar->settingsIO->settings()->toBool(kAdvSearch);
        for (ToolWidget *tool : shared) {
            setControllerField(tool, kAdvSearch, checked);
            if (QCheckBox *other = checkBox(tool, kAdvSearch)) {
                // Signals are blocked so that setting the box does not come back through its
                // binding; the field was written just before, so box and field agree.
                const QSignalBlocker blocker(other);
                other->setChecked(checked);
            }
            // This runs for every shared tab, the source included.
            tool->searchBar()->toggleAdvancedSearch(false);
        }
    }
}

void Connections::updateActiveDocId(const QModelIndex &current)
{
    // A missing pane or an invalid index (no current row) clears the active document.
    if (!m_tarPane || !current.isValid()) {
        setActiveDoc(std::nullopt);
        return;
    }
    // The model maps the row to a document id; the row number is not the id.
    setActiveDoc(m_tarPane->listModelCorpus->doc_id_at(current.row()));
}

void Connections::showFile()
{
    if (!m_tarPane)
        return;
    // The corpus format is read from the label's text; word-list corpora have no source files.
    if (m_tarPane->labelFormat->text() == QLatin1String("word_list")) {
        m_tarPane->showWarning(
            QStringLiteral("Word list corpora do not contain source files to show in File View."));
        return;
    }
    const std::optional<qint64> docId = m_tarPane->get_selected_doc_id();
    // With no selection nothing changes, not even the current tab.
    if (!docId)
        return;
    makeCurrent(kFileView);
    // The active document is set before File View runs findHits.
    setActiveDoc(docId);
    if (ToolWidget *fileView = m_tools.value(kFileView))
        fileView->findHits();
}

void Connections::jumpToFileHit(const JumpValues &values)
{
    makeCurrent(kFileView);
    // A document the pane does not list (hidden by a filter set after the
    // search) leaves the pane without a current row: the row at the
    // position equal to the id would mark an unrelated document.
    if (m_tarPane && !m_tarPane->setCurrentDocId(values.docId))
        m_tarPane->setCurrentRow(-1);
    // After the pane's own report of its current row, so the jump wins.
    setActiveDoc(values.docId);
    if (ToolWidget *fileView = m_tools.value(kFileView))
        fileView->showFile(values.docId, values.hits, values.position);
}

void Connections::jumpToKWIC(const QVariant &value)
{
    makeCurrent(kKwic);
    ToolWidget *kwic = m_tools.value(kKwic);
    if (!kwic)
        return;
    // Only a map whose mode is "collocate" takes the collocate path with its term and ids; any
    // other value, another map included, becomes the search text.
    if (value.type() == QVariant::Map) {
        const QVariantMap map = value.toMap();
        if (map.value(QStringLiteral("mode")).toString() == QLatin1String("collocate")) {
            kwic->findHitsForCollocateTool(map.value(QStringLiteral("term")).toString(),
                                           map.value(QStringLiteral("ids")).toString());
            return;
        }
    }
    if (QComboBox *box = searchBox(kwic))
        box->setCurrentText(value.toString());
    kwic->findHits();
}

void Connections::jumpToKWICforCollocate(const QString &collocate, const QString &ids)
{
    makeCurrent(kKwic);
    if (ToolWidget *kwic = m_tools.value(kKwic))
        kwic->findHitsForCollocateTool(collocate, ids);
}

void Connections::setupToolInterfaces()
{
    // These values are read from the global controllers; the term goes to every shared tab, full
    // regex only to tabs that have its box.
    const QString term = Global::Controllers().toString(kSearchTerm);
    const bool fullRegex = Global::Controllers().toBool(kFullRegex);
    for (ToolWidget *tool : sharedSearchTools()) {
        if (QComboBox *box = searchBox(tool))
            box->setCurrentText(term);
    }
    for (ToolWidget *tool : sharedSearchTools()) {
        if (QCheckBox *box = checkBox(tool, kFullRegex)) {
            box->setChecked(fullRegex);
            // The mode is applied only in tabs that have the full-regex box.
            tool->searchBar()->applyFullRegexMode();
        }
    }
}

} // namespace lexmera
