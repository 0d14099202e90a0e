// The "Wordcloud" tab: sources, the cloud's thread, the scratch pad's AI fill.
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include "ai/ai_search_worker.h"
#include "base/global.h"
#include "tools/common/search_tool_widget.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "tools/wordcloud/ui/appearance_pages.h"
#include "tools/wordcloud/ui/widget_mask_options.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "tools/wordcloud/ui/wordcloud_controller.h"
#include "tools/wordcloud/ui/wordcloud_viewer.h"
#include "widgets/settings_io.h"
#include "widgets/tool_registry.h"
#include "widgets/warning_queue.h"
#include "widgets/web_grip_splitter.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace lexmera {

namespace {

// The one source the tab always offers first. Its data is read from the "textEditScratchPad"
// controller value, not from another tab.
const QString kScratchpad = QStringLiteral("Scratchpad");

SettingsClass &controllers()
{
    // The result of find is dereferenced unchecked, so the module must hold a "Controllers" class.
    return *wordcloud_settings::module().find(QStringLiteral("Controllers"));
}

SettingsClass &preferences()
{
    // The same precondition holds here: the module must hold a "Preferences" class.
    return *wordcloud_settings::module().find(QStringLiteral("Preferences"));
}

// Sources the generator splits into words and counts itself.
bool isTextSource(const QString &source)
{
    // The comparison is exact and case-sensitive. Any other name is treated as a tab whose column
    // headers fill the label and value lists.
    return source == kScratchpad || source == QLatin1String("File View") ||
           source == QLatin1String("KWIC");
}

QString firstOffered(const QComboBox *list, const QStringList &candidates)
{
    // The first candidate in the order of CANDIDATES wins, not the order of the list. If the list
    // offers "Type" then "Word", this returns "Word". It returns an empty string if none is
    // offered.
    for (const QString &candidate : candidates) {
        if (list->findText(candidate) >= 0)
            return candidate;
    }
    return QString();
}

// Moves WORKER into THREAD, whose start runs ENTRY; when the thread ends,
// ONEND runs on CONTEXT's thread and both are deleted later. The thread has
// no parent: it is waited for, never destroyed while it runs. ONEND is
// connected first, so it runs before the deletion can clear a QPointer that
// names the thread.
template <class Worker, class Entry, class OnEnd>
void startInThread(Worker *worker, Entry entry, QThread *thread, QObject *context, OnEnd onEnd)
{
    // The worker must have no parent to be moved. Moving it before start lets ENTRY run in THREAD
    // through a queued call.
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, entry);
    QObject::connect(thread, &QThread::finished, context, onEnd);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

Wordcloud::Wordcloud(QWidget *mainWindow, const QString &corpusPath, const GetBaseNames &paths)
    : ToolWidget(QStringLiteral("Wordcloud"), mainWindow, corpusPath), m_paths(paths)
{
    m_warnings = new WarningQueue(this);

    // The viewer and view controller are made without a parent; the splitter adopts them on
    // addWidget.
    m_viewer = new wordcloud::Viewer;
    view_controller = new wordcloud::ViewController(nullptr, m_paths);
    // Zeroed margins and spacing let both panes meet the splitter handle directly.
    for (QWidget *part :
         {static_cast<QWidget *>(m_viewer), static_cast<QWidget *>(view_controller)}) {
        part->setContentsMargins(0, 0, 0, 0);
        part->layout()->setContentsMargins(0, 0, 0, 0);
        part->layout()->setSpacing(0);
    }
    m_splitter = new WebGripSplitter(Qt::Horizontal);
    m_splitter->setHandleWidth(16);
    m_splitter->addWidget(m_viewer);
    m_splitter->addWidget(view_controller);
    // The 3:1 stretch only shares later size changes. The initial split is set below.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    // This is deferred to the event loop so the splitter has its real width. A width of 1000 gives
    // sizes 500 and 500.
    QTimer::singleShot(0, this, [this] {
        const int half = m_splitter->width() / 2;
        m_splitter->setSizes({half, half});
    });

    m_bar = new wordcloud::Controller;
    // controller and viewer are not declared in Wordcloud. They are pointed at the same bar and
    // image view as m_bar and m_viewer.
    controller = m_bar;
    viewer = m_viewer;
    // Both calls need m_bar and view_controller, so they run only after both exist.
    apply_preferences();
    set_default_tool_values();
    // A user's change of source refills the label and value lists without preferring the stored
    // pair.
    connect(m_bar->comboBoxSource, &QComboBox::currentTextChanged, this,
            [this] { set_default_tool_values(); });

    // This assumes the base widget installs a QVBoxLayout, so the splitter takes all spare height
    // and the bar keeps its own.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_splitter, 1);
    box->addWidget(m_bar, 0);
    setAutoFillBackground(true);

    connect(m_bar, &wordcloud::Controller::signalStart, this, &Wordcloud::generate_wordcloud);
    connect(m_bar->comboBoxLabel, &QComboBox::currentTextChanged, this, &Wordcloud::update_label);
    connect(m_bar->comboBoxValue, &QComboBox::currentTextChanged, this, &Wordcloud::update_value);
    connect(view_controller->scratchpad, &WidgetScratchPad::signalStartAI, this,
            &Wordcloud::populate_scratchpad_with_ai);
}

Wordcloud::~Wordcloud()
{
    // The threads have no parent: they are waited for, never destroyed here.
    endAiRequest();
    if (isSearchRunning()) {
        // qobject_cast gives null if obj is gone or is not a generator. In that case the thread is
        // only asked to quit.
        if (auto *generator = qobject_cast<WordCloudGenerator *>(obj.data()))
            generator->requestStop();
        objThread->quit();
        // wait has no timeout, so destruction blocks until the generator's thread returns.
        objThread->wait();
    }
}

void Wordcloud::setToolRegistry(const ToolRegistry *registry)
{
    ToolWidget::setToolRegistry(registry);
    QStringList sources{kScratchpad};
    if (registry) {
        // Registry order is kept. With entries KWIC, Plot, Wordcloud and Collocates, the sources
        // become Scratchpad and KWIC.
        for (const ToolRegistry::Entry &entry : *registry) {
            if (entry.second == this)
                break; // only the tabs made before this one
            if (entry.first != QLatin1String("Plot"))
                sources << entry.first;
        }
    }
    // The shown source is kept across the refill. If it is no longer offered, indexOf gives -1,
    // max turns that into 0, and Scratchpad is chosen.
    const QString shown = m_bar->comboBoxSource->currentText();
    {
        // With signals blocked, clear and addItems cannot trigger one refill per change. Only the
        // explicit refill below runs.
        const QSignalBlocker blocker(m_bar->comboBoxSource);
        m_bar->comboBoxSource->clear();
        m_bar->comboBoxSource->addItems(sources);
        m_bar->comboBoxSource->setCurrentIndex(std::max(0, sources.indexOf(shown)));
    }
    set_default_tool_values();
}

ToolWidget *Wordcloud::sourceTool(const QString &label) const
{
    return toolRegistry() ? toolRegistry()->value(label) : nullptr;
}

void Wordcloud::set_default_tool_values(bool preferStored)
{
    const QString source = m_bar->comboBoxSource->currentText();
    QComboBox *labels = m_bar->comboBoxLabel;
    QComboBox *values = m_bar->comboBoxValue;
    // The blockers keep update_label and update_value from recording the passing texts while the
    // lists are cleared and refilled.
    const QSignalBlocker labelBlocker(labels);
    const QSignalBlocker valueBlocker(values);
    labels->clear();
    values->clear();
    if (isTextSource(source)) {
        labels->addItem(QStringLiteral("Word"));
        values->addItem(QStringLiteral("Freq"));
    } else if (ToolWidget *tool = sourceTool(source)) {
        const QStringList headers = tool->get_headers();
        labels->addItems(headers);
        values->addItems(headers);
    }

    const QString storedLabel = controllers().toString(QStringLiteral("comboBoxLabel"));
    const QString storedValue = controllers().toString(QStringLiteral("comboBoxValue"));
    // The stored value is tried only when the stored label is offered. A stored value whose label
    // is gone is ignored.
    if (preferStored && labels->findText(storedLabel) >= 0) {
        labels->setCurrentText(storedLabel);
        if (values->findText(storedValue) >= 0)
            values->setCurrentText(storedValue);
    } else if (default_tool_labels.contains(source)) {
        // A remembered text no longer offered leaves the first entry.
        labels->setCurrentIndex(std::max(0, labels->findText(default_tool_labels.value(source))));
        values->setCurrentIndex(std::max(0, values->findText(default_tool_values.value(source))));
    } else {
        // First use of a source. For headers Rank, Type and Freq this picks Type and Freq, and
        // remembers both for that source.
        const QString label =
            firstOffered(labels, {QStringLiteral("Word"), QStringLiteral("Cluster"),
                                  QStringLiteral("Type"), QStringLiteral("Collocate")});
        const QString value = firstOffered(
            values, {QStringLiteral("Freq"), QStringLiteral("FreqLR"), QStringLiteral("Freq_Tar")});
        if (!label.isEmpty()) {
            labels->setCurrentText(label);
            default_tool_labels.insert(source, label);
        }
        if (!value.isEmpty()) {
            values->setCurrentText(value);
            default_tool_values.insert(source, value);
        }
    }
    // The shown pair is written back to the store. It is empty text when the lists are empty.
    controllers().set(QStringLiteral("comboBoxLabel"), labels->currentText());
    controllers().set(QStringLiteral("comboBoxValue"), values->currentText());
}

void Wordcloud::update_label(const QString &label)
{
    // Reached only for real user changes, because refills block the combo's signals. The label is
    // remembered per source name.
    default_tool_labels.insert(m_bar->comboBoxSource->currentText(), label);
}

void Wordcloud::update_value(const QString &value)
{
    default_tool_values.insert(m_bar->comboBoxSource->currentText(), value);
}

void Wordcloud::apply_preferences()
{
    const SettingsClass &p = preferences();
    QStringList families;
    // Colour families are always listed in this fixed order, whatever order the boxes were ticked
    // in. The stored colour theme is passed along for the view controller to select.
    if (p.toBool(QStringLiteral("checkBoxShowColorPerceptionallySequential")))
        families << QStringLiteral("Perceptually Uniform Sequential");
    if (p.toBool(QStringLiteral("checkBoxShowColorSequential")))
        families << QStringLiteral("Sequential");
    if (p.toBool(QStringLiteral("checkBoxShowColorQualitative")))
        families << QStringLiteral("Qualitative");
    view_controller->set_colormap_types(
        families, controllers().toString(QStringLiteral("comboBoxColorTheme")));

    QStringList categories;
    const std::pair<const char *, const char *> switches[] = {
        {"checkBoxShowMasksDefault", "default"},
        {"checkBoxShowMasksRegular", "regular"},
        {"checkBoxShowMasksBrands", "brands"},
        {"checkBoxShowMasksSolid", "solid"}};
    for (const auto &entry : switches) {
        if (p.toBool(QLatin1String(entry.first)))
            categories << QLatin1String(entry.second);
    }
    // "custom" is always offered, last. With only Regular and Solid on, the list is regular,
    // solid, custom.
    categories << QStringLiteral("custom");
    view_controller->set_mask_types(categories,
                                    controllers().toString(QStringLiteral("comboBoxMaskName")));
}

void Wordcloud::setupInterface()
{
    auto *box = static_cast<QVBoxLayout *>(layout());
    // Removing and re-adding leaves the splitter (stretch 1) and the bar (stretch 0) as the last
    // two items of the layout.
    box->removeWidget(m_splitter);
    box->removeWidget(m_bar);
    box->addWidget(m_splitter, 1);
    box->addWidget(m_bar, 0);

    // The stored source is read before the bar's controls are refilled. It is then set by text
    // under a blocker, so a source not in the list leaves the combo as it is.
    const QString stored = controllers().toString(QStringLiteral("comboBoxSource"));
    m_bar->settingsIO->setValues();
    {
        const QSignalBlocker blocker(m_bar->comboBoxSource);
        const int index = m_bar->comboBoxSource->findText(stored);
        if (index >= 0)
            m_bar->comboBoxSource->setCurrentIndex(index);
    }
    // Whatever source is shown is what gets stored.
    controllers().set(QStringLiteral("comboBoxSource"), m_bar->comboBoxSource->currentText());
    // Here the stored label and value win wherever the source still offers them.
    set_default_tool_values(true);

    view_controller->scratchpad->settingsIO->setValues();
    view_controller->scratchpad->toggleAIPrompt();
    view_controller->mask_options->settingsIO->setValues();
    view_controller->color_options->settingsIO->setValues();
    view_controller->color_options->paintSwatches();
    view_controller->font_options->settingsIO->setValues();
    // Runs after the option pages are refilled.
    apply_preferences();
}

void Wordcloud::showWarning(const QString &message)
{
    m_warnings->showWarning(message);
}

void Wordcloud::generate_wordcloud()
{
    // A cloud counts until its end has been handled here, also while its
    // thread is already finishing.
    if (objThread) {
        showWarning(QStringLiteral("Wait for the previous action to finish."));
        return;
    }
    // Scratchpad text is taken from the store, so what was typed or filled by AI is used.
    const QString source = m_bar->comboBoxSource->currentText();
    QString data;
    if (source == kScratchpad) {
        data = controllers().toString(QStringLiteral("textEditScratchPad"));
    } else {
        emit signalStatus(Global::General().toBool(QStringLiteral("useQueryAST"))
                              ? QStringLiteral("WordCloud source query path: AST (upstream tool)")
                              : QStringLiteral("WordCloud source query path: legacy "
                                               "QueryProcessor (upstream tool)"));
        ToolWidget *tool = sourceTool(source);
        const std::optional<SavedContents> contents =
            tool ? tool->save_contents() : std::optional<SavedContents>();
        // Only plain-text output is accepted; a tab with no content or other output is refused
        // with a warning.
        if (!contents || contents->extension != QLatin1String(".txt")) {
            showWarning(QStringLiteral("No exportable data is available from \"%1\" for "
                                       "wordcloud generation.")
                            .arg(source));
            return;
        }
        data = contents->text;
    }
    // Whitespace-only data counts as empty.
    if (data.trimmed().isEmpty()) {
        showWarning(QStringLiteral("No data is available to plot."));
        return;
    }

    // Start is disabled before the generator is made. If construction throws, both handlers warn,
    // generator stays null, and Start is enabled again.
    m_bar->pushButtonStart->setEnabled(false);
    WordCloudGenerator *generator = nullptr;
    try {
        generator = new WordCloudGenerator(data, nullptr, m_paths);
    } catch (const std::exception &error) {
        showWarning(wordcloudGenerationWarning(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        showWarning(wordcloudGenerationWarning(QStringLiteral("The generator could not be made.")));
    }
    if (!generator) {
        m_bar->pushButtonStart->setEnabled(true);
        return;
    }

    auto *thread = new QThread;
    // The generator lives in the new thread, so these connections to this object are queued and
    // run on the interface thread.
    connect(generator, &WordCloudGenerator::signalProgress, this, &ToolWidget::signalProgress);
    connect(generator, &WordCloudGenerator::signalTime, this, &ToolWidget::signalTime);
    connect(generator, &WordCloudGenerator::signalStatus, this, &ToolWidget::signalStatus);
    connect(generator, &WordCloudGenerator::signalResult, this, &Wordcloud::showResults);
    connect(generator, &WordCloudGenerator::signalWarning, this, &Wordcloud::showWarning);
    // When the generator reports that it is done, its thread quits. The thread's finished signal
    // then runs the end handler and deletes both objects.
    connect(generator, &WordCloudGenerator::signalFinished, thread, &QThread::quit);
    objThread = thread;
    obj = generator;
    // The run's number, not the thread's pointer, names it: a thread already
    // deleted would no longer compare equal to objThread.
    const quint64 run = ++m_cloudRun;
    startInThread(generator, &WordCloudGenerator::start, thread, this, [this, run] {
        if (run == m_cloudRun)
            threadFinished();
    });
}

void Wordcloud::showResults(const QImage &image)
{
    // Kept for copy_contents and save_contents.
    wordcloud = image;
    m_viewer->show_wordcloud(image);
}

void Wordcloud::threadFinished()
{
    // Clearing objThread lets the next generate_wordcloud pass its first check.
    m_bar->pushButtonStart->setEnabled(true);
    obj = nullptr;
    objThread = nullptr;
}

void Wordcloud::populate_scratchpad_with_ai()
{
    // The request is silently ignored while AI search is switched off in the controllers.
    if (!controllers().toBool(QStringLiteral("checkBoxAISearch")))
        return;
    if (isAiRunning()) {
        showWarning(QStringLiteral("Wait for the previous AI action to finish."));
        return;
    }
    const QString prompt = controllers().toString(QStringLiteral("lineEditAIPrompt")).trimmed();
    if (prompt.isEmpty()) {
        showWarning(QStringLiteral("No AI prompt has been entered."));
        return;
    }
    AIParams params;
    // The system message is the Preferences prompt and the user message is the typed prompt, in
    // that order. The reply is asked for in one piece rather than streamed.
    params.messages = {{QStringLiteral("system"),
                        preferences().toString(QStringLiteral("plainTextEditSystemPrompt"))},
                       {QStringLiteral("user"), prompt}};
    params.streamResponse = false;

    // Start and the prompt line stay disabled until aiSearchFinished. Warnings from an earlier
    // fill are dropped first.
    m_bar->pushButtonStart->setEnabled(false);
    view_controller->scratchpad->lineEditAIPrompt->setEnabled(false);
    m_aiWarnings.clear();

    auto *thread = new QThread;
    auto *worker = new AISearchWorker(params);
    connect(worker, &AISearchWorker::signalResponse, this,
            &Wordcloud::process_scratchpad_ai_response);
    connect(worker, &AISearchWorker::signalWarning, this, &Wordcloud::collectAiWarning);
    connect(worker, &AISearchWorker::signalFinished, thread, &QThread::quit);
    connect(worker, &AISearchWorker::signalFinished, this, &Wordcloud::aiSearchFinished);
    aiThread = thread;
    aiWorker = worker;
    startInThread(worker, &AISearchWorker::run, thread, this, [this, thread] {
        // Only clears the references if no later fill has replaced aiThread.
        if (aiThread == thread)
            clearAIThreadRefs();
    });
}

void Wordcloud::process_scratchpad_ai_response(const QString &response)
{
    const QString text = response.trimmed();
    // The trimmed reply goes to both the store and the editor, so a later Scratchpad cloud reads
    // the same text.
    controllers().set(QStringLiteral("textEditScratchPad"), text);
    view_controller->scratchpad->textEditScratchPad->setPlainText(text);
}

void Wordcloud::collectAiWarning(const QString &message)
{
    if (!message.trimmed().isEmpty())
        m_aiWarnings << message.trimmed();
}

void Wordcloud::aiSearchFinished()
{
    // Start stays disabled if a cloud is still running, since that run disabled it and its end
    // enables it.
    if (!isSearchRunning())
        m_bar->pushButtonStart->setEnabled(true);
    if (controllers().toBool(QStringLiteral("checkBoxAISearch")))
        view_controller->scratchpad->lineEditAIPrompt->setEnabled(true);
    // All warnings of the fill are shown together, once, and only if any were kept.
    const QString combined = SearchToolWidget::combineAiWarnings(m_aiWarnings);
    m_aiWarnings.clear();
    if (!combined.isEmpty())
        showWarning(combined);
}

void Wordcloud::clearAIThreadRefs()
{
    aiThread = nullptr;
    aiWorker = nullptr;
}

void Wordcloud::clear_tool()
{
    m_viewer->clear();
}

void Wordcloud::copy_contents()
{
    // Before the first cloud there is nothing to copy.
    if (wordcloud.isNull())
        return;
    // The image is converted to RGBA8888 before it is put on the clipboard as a pixmap.
    QApplication::clipboard()->setPixmap(
        QPixmap::fromImage(wordcloud.convertToFormat(QImage::Format_RGBA8888)));
}

std::optional<SavedContents> Wordcloud::save_contents()
{
    if (wordcloud.isNull())
        return std::nullopt;
    // The text part is empty; only the image is saved.
    return SavedContents{QStringLiteral(".png"), QString(), wordcloud};
}

SettingsModule &Wordcloud::getSettings()
{
    return wordcloud_settings::module();
}

void Wordcloud::closeEvent(QCloseEvent *event)
{
    // Each running thread is asked to quit and waited for at most 2000 ms. The close then proceeds
    // either way.
    if (isAiRunning()) {
        aiThread->quit();
        aiThread->wait(2000);
    }
    if (isSearchRunning()) {
        objThread->quit();
        objThread->wait(2000);
    }
    ToolWidget::closeEvent(event);
}

} // namespace lexmera
