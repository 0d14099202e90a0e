// The "AI" page of the Global Settings dialog.
#include "prefs/ai_settings.h"

#include "ai/chat_ai_engine.h"
#include "base/api_key_store.h"
#include "base/get_base_names.h"
#include "base/global.h"
#include "widgets/bold_label.h"
#include "widgets/settings_io.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {

namespace {

// Global.AI field holding "All" or "Recommended"; setupInterface treats any stored value other
// than "All" as Recommended.
const QString kModelListMode = QStringLiteral("model_list_mode");
// Global.AI field holding the display name of the current service, as the combo lists it, not a
// key such as "openai".
const QString kCurrentService = QStringLiteral("current_service");

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// Where the service's model list comes from, as the update's notice says.
QString modelsAddress(const QString &serviceKey)
{
    // Only "openai" and "gemini" are matched; any other key, "claude" among them, takes the
    // Anthropic branch.
    if (serviceKey == QLatin1String("openai"))
        return withoutTrailingSlashes(ChatAIEngine::setup().openaiBaseUrl) +
               QStringLiteral("/models");
    QString base;
    if (serviceKey == QLatin1String("gemini")) {
        // A non-empty environment value wins; an empty or unset one falls back to the engine's
        // built-in address.
        base = aiEnvironmentValue(QStringLiteral("GEMINI_OPENAI_BASE_URL"));
        if (base.isEmpty())
            base = ChatAIEngine::GEMINI_OPENAI_BASE_URL();
    } else {
        base = aiEnvironmentValue(QStringLiteral("ANTHROPIC_BASE_URL"));
        if (base.isEmpty())
            base = ChatAIEngine::CLAUDE_BASE_URL();
    }
    return withoutTrailingSlashes(base) + QStringLiteral("/models");
}

// Refills BOX with ITEMS, signals blocked; the current text stays when the
// new list holds it, else the first entry (none for an empty list).
void refill(QComboBox *box, const QStringList &items)
{
    // The text is read before clear(), which empties it. Example: current "b", new list ["a","b"]
    // gives index 1; new list ["a","c"] gives index 0; an empty list gives -1 and no text.
    const QString current = box->currentText();
    // While blocked, clear, addItems and setCurrentIndex emit no currentTextChanged, so
    // onLiveChange sees none of the intermediate states; callers that need the new choice saved
    // save it themselves.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(items);
    const int index = box->findText(current);
    box->setCurrentIndex(index >= 0 ? index : (items.isEmpty() ? -1 : 0));
}

} // namespace

// The order matters: buildPage creates the widgets and m_rows, setupInterface fills them, and the
// live-change connections come last so that the first fill triggers no save.
AISettings::AISettings(QWidget *parent)
    : SettingsPage(QStringLiteral("chatai"), &Global::AI(), parent)
{
    buildPage();
    // This takes the place of the base's Apply connection, which buildPage removed.
    connect(applyButton(), &QPushButton::clicked, this, &AISettings::apply_and_close);
    setupInterface();

    for (const ServiceRow &row : m_rows) {
        connect(row.modelList, &QComboBox::currentTextChanged, this, &AISettings::onLiveChange);
        connect(row.keyEdit, &QLineEdit::textChanged, this, &AISettings::onLiveChange);
    }
    connect(lineEditLlamafileEndpoint, &QLineEdit::textChanged, this, &AISettings::onLiveChange);
    connect(lineEditLMStudioEndpoint, &QLineEdit::textChanged, this, &AISettings::onLiveChange);
    connect(checkBoxShowAIServiceWarning, &QCheckBox::toggled, this, &AISettings::onLiveChange);
    // Both radio buttons are connected because each toggles on a switch; onListModeToggled ignores
    // the one turned off.
    connect(radioModelListRecommended, &QRadioButton::toggled, this,
            &AISettings::onListModeToggled);
    connect(radioModelListAll, &QRadioButton::toggled, this, &AISettings::onListModeToggled);
}

void AISettings::buildPage()
{
    // The base connects Apply to a plain report; this page saves first.
    disconnect(applyButton(), &QPushButton::clicked, this, &SettingsPage::applySettings);

    // The layout is installed on the page itself; pushButtonReset and buttonBox are not created
    // here and are only placed.
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(boldLabel(QStringLiteral("AI Settings")));
    top->addStretch();
    top->addWidget(pushButtonReset);
    layout->addLayout(top);

    auto *serviceRow = new QHBoxLayout;
    serviceRow->addWidget(new QLabel(QStringLiteral("Current service")));
    comboCurrentService = new QComboBox;
    comboCurrentService->setObjectName(QStringLiteral("comboCurrentService"));
    // These display names are what kCurrentService stores and what setupInterface matches by text.
    comboCurrentService->addItems({ChatAIEngine::SERVICE_OPENAI(), ChatAIEngine::SERVICE_GEMINI(),
                                   ChatAIEngine::SERVICE_CLAUDE(),
                                   ChatAIEngine::SERVICE_LLAMAFILE(),
                                   ChatAIEngine::SERVICE_LMSTUDIO()});
    serviceRow->addWidget(comboCurrentService, 1);
    checkBoxShowAIServiceWarning = new QCheckBox(QStringLiteral("Show AI Service warning"));
    serviceRow->addWidget(checkBoxShowAIServiceWarning);
    layout->addLayout(serviceRow);

    auto *cloud = new QGroupBox(QStringLiteral("API Services"));
    auto *grid = new QGridLayout(cloud);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Model List")));
    radioModelListRecommended = new QRadioButton(QStringLiteral("Recommended"));
    radioModelListRecommended->setObjectName(QStringLiteral("radioModelListRecommended"));
    radioModelListAll = new QRadioButton(QStringLiteral("All"));
    radioModelListAll->setObjectName(QStringLiteral("radioModelListAll"));
    modeRow->addWidget(radioModelListRecommended);
    modeRow->addWidget(radioModelListAll);
    modeRow->addStretch();
    grid->addLayout(modeRow, 0, 0, 1, 4);
    grid->addWidget(boldLabel(QStringLiteral("Cloud Service")), 1, 0);
    grid->addWidget(boldLabel(QStringLiteral("API Key")), 1, 1);
    grid->addWidget(boldLabel(QStringLiteral("Model")), 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Update Models")), 1, 3);

    // One entry per cloud service: label, object names, service key, credential-store entry and
    // field prefix, plus the addresses of the member pointers the loop fills.
    struct CloudRow
    {
        const char *label, *keyName, *modelName, *buttonName, *key, *service, *field;
        QLineEdit **keyEdit;
        QComboBox **modelList;
        QPushButton **button;
    };
    // The order of the entries sets both the grid rows and the order of m_rows, and update_models
    // pairs its saved choices with rows by that index.
    const CloudRow cloudRows[] = {
        {"OpenAI", "lineEditOpenAIKey", "comboOpenAIModel", "btnUpdateOpenAIModels", "openai",
         "OpenAI", "openai", &lineEditOpenAIKey, &comboOpenAIModel, &btnUpdateOpenAIModels},
        {"Google Gemini", "lineEditGeminiKey", "comboGeminiModel", "btnUpdateGeminiModels",
         "gemini", "Google Gemini", "gemini", &lineEditGeminiKey, &comboGeminiModel,
         &btnUpdateGeminiModels},
        {"Anthropic Claude", "lineEditClaudeKey", "comboClaudeModel", "btnUpdateClaudeModels",
         "claude", "Claude", "claude", &lineEditClaudeKey, &comboClaudeModel,
         &btnUpdateClaudeModels},
    };
    // Row 0 holds the mode buttons and row 1 the headings, so OpenAI lands on row 2, Gemini on 3
    // and Claude on 4.
    int gridRow = 2;
    for (const CloudRow &row : cloudRows) {
        auto *keyEdit = new QLineEdit;
        keyEdit->setObjectName(QLatin1String(row.keyName));
        keyEdit->setEchoMode(QLineEdit::Password);
        auto *modelList = new QComboBox;
        modelList->setObjectName(QLatin1String(row.modelName));
        // Because the box is not editable, a model can only be one of the listed entries.
        modelList->setEditable(false);
        modelList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        modelList->setMinimumContentsLength(10);
        auto *button = new QPushButton(QStringLiteral("Update"));
        button->setObjectName(QLatin1String(row.buttonName));
        *row.keyEdit = keyEdit;
        *row.modelList = modelList;
        *row.button = button;
        grid->addWidget(new QLabel(QLatin1String(row.label)), gridRow, 0);
        grid->addWidget(keyEdit, gridRow, 1);
        grid->addWidget(modelList, gridRow, 2);
        grid->addWidget(button, gridRow, 3);
        ++gridRow;
        const QString key = QLatin1String(row.key);
        const QString field = QLatin1String(row.field);
        // The prefix yields the three field names; "openai" gives "openai_api_key", "openai_model"
        // and "openai_models".
        m_rows.append({key, QLatin1String(row.service), keyEdit, modelList,
                       field + QStringLiteral("_api_key"), field + QStringLiteral("_model"),
                       field + QStringLiteral("_models")});
        // The key is captured by value, so each button refreshes its own service.
        connect(button, &QPushButton::clicked, this, [this, key] { update_models(key); });
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(cloud);

    auto *local = new QGroupBox(QStringLiteral("Local AI Services"));
    auto *localGrid = new QGridLayout(local);
    localGrid->addWidget(boldLabel(QStringLiteral("Local Service")), 0, 0);
    localGrid->addWidget(boldLabel(QStringLiteral("Port")), 0, 1);
    // The endpoints are free text; the save only trims them.
    lineEditLlamafileEndpoint = new QLineEdit;
    lineEditLlamafileEndpoint->setObjectName(QStringLiteral("lineEditLlamafileEndpoint"));
    lineEditLMStudioEndpoint = new QLineEdit;
    lineEditLMStudioEndpoint->setObjectName(QStringLiteral("lineEditLMStudioEndpoint"));
    localGrid->addWidget(new QLabel(ChatAIEngine::SERVICE_LLAMAFILE()), 1, 0);
    localGrid->addWidget(lineEditLlamafileEndpoint, 1, 1);
    localGrid->addWidget(new QLabel(ChatAIEngine::SERVICE_LMSTUDIO()), 2, 0);
    localGrid->addWidget(lineEditLMStudioEndpoint, 2, 1);
    localGrid->setColumnStretch(1, 1);
    layout->addWidget(local);

    layout->addStretch();
    layout->addWidget(buttonBox);

    // This is connected before the constructor's fill, which blocks the combo's signals while
    // setting its index, and onServiceChosen also returns while m_filling is set.
    connect(comboCurrentService, &QComboBox::currentTextChanged, this,
            &AISettings::onServiceChosen);
}

// Returns an empty path when the support folder cannot be resolved; update_models treats that as a
// failed write.
QString AISettings::cachePath(const QString &serviceKey)
{
    const Result<QString> path = GetBaseNames().get_application_support_path(
        QStringLiteral("ai_models/") + modelCacheFileName(serviceKey));
    return path ? *path : QString();
}

// Runs at every fill and gives each model-list field an empty list and the mode field
// "Recommended" as defaults.
void AISettings::addMissingFields()
{
    SettingsClass &ai = Global::AI();
    for (const ServiceRow &row : m_rows)
        ai.addField(row.listField, QStringList(), FieldType::TextList);
    ai.addField(kModelListMode, QStringLiteral("Recommended"), FieldType::Text);
}

bool AISettings::showAll() const
{
    return radioModelListAll->isChecked();
}

ModelRules AISettings::rulesFor(const QString &serviceKey) const
{
    // QHash::value gives a default ModelCacheContent for a service whose cache was never read, so
    // its default rules go to rulesInForce.
    return rulesInForce(serviceKey, m_cacheContent.value(serviceKey).rules);
}

void AISettings::refillModelLists()
{
    // Each list comes from Global.AI and is filtered by displayModels for the current mode and
    // that service's rules.
    for (const ServiceRow &row : m_rows)
        refill(row.modelList, displayModels(Global::AI().toStringList(row.listField), showAll(),
                                            rulesFor(row.key)));
}

void AISettings::setupInterface()
{
    // While m_filling is set, onLiveChange, onListModeToggled and onServiceChosen return at once,
    // so filling the controls saves nothing.
    m_filling = true;
    SettingsClass &ai = Global::AI();
    addMissingFields();
    // The flag is one-shot: the fill right after a failed cache write keeps the list update_models
    // put into Global.AI instead of the stale cache, and m_cacheContent keeps its earlier entries.
    if (m_skipCacheRead) {
        m_skipCacheRead = false;
    } else {
        for (const ServiceRow &row : m_rows) {
            const ModelCacheContent content = readModelCache(cachePath(row.key));
            m_cacheContent.insert(row.key, content);
            // A cache without models leaves the list already in Global.AI as it is.
            if (!content.models.isEmpty())
                ai.set(row.listField, content.models);
        }
    }
    // The page shows the keys: the store is asked for those this run has not
    // read yet (a refusal is reported by the key store itself).
    load_api_keys();
    for (const ServiceRow &row : m_rows)
        row.keyEdit->setText(ai.toString(row.keyField));
    {
        // The blockers keep these toggles from reaching onListModeToggled; the refill below is
        // called explicitly instead.
        const QSignalBlocker recommended(radioModelListRecommended);
        const QSignalBlocker all(radioModelListAll);
        if (ai.toString(kModelListMode) == QLatin1String("All"))
            radioModelListAll->setChecked(true);
        else
            radioModelListRecommended->setChecked(true);
    }
    // The refill runs before the stored model is selected; a stored model that the filtered list
    // lacks leaves the refill's choice in place.
    refillModelLists();
    for (const ServiceRow &row : m_rows) {
        const int stored = row.modelList->findText(ai.toString(row.modelField));
        if (stored >= 0)
            row.modelList->setCurrentIndex(stored);
    }
    lineEditLlamafileEndpoint->setText(ai.toString(QStringLiteral("llamafile_endpoint")));
    lineEditLMStudioEndpoint->setText(ai.toString(QStringLiteral("lmstudio_endpoint")));
    {
        const QSignalBlocker blocker(comboCurrentService);
        // An empty or unknown stored service falls back to the first entry.
        const int index = comboCurrentService->findText(ai.toString(kCurrentService));
        comboCurrentService->setCurrentIndex(index >= 0 ? index : 0);
    }
    checkBoxShowAIServiceWarning->setChecked(
        ai.toBool(QStringLiteral("show_ai_service_warning"), true));
    // The snapshot is taken after the fill, cache lists included, so Reset returns to exactly what
    // this fill showed.
    backupSettings(ai, backup_list);
    m_filling = false;
}

void AISettings::saveInterfaceToSettings()
{
    SettingsClass &ai = Global::AI();
    // Read before it is overwritten, so the check at the end can tell a switch away from
    // llamafile.
    const QString before = ai.toString(kCurrentService).trimmed();
    const QString service = comboCurrentService->currentText().trimmed();
    ai.set(kCurrentService, service);
    ai.set(QStringLiteral("show_ai_service_warning"), checkBoxShowAIServiceWarning->isChecked());
    ai.set(kModelListMode, showAll() ? QStringLiteral("All") : QStringLiteral("Recommended"));
    for (const ServiceRow &row : m_rows) {
        const QString key = row.keyEdit->text().trimmed();
        // Only a key that differs from the Global.AI field goes to the store; since every
        // keystroke saves, each changed keystroke reaches store_api_key.
        if (key != ai.toString(row.keyField))
            store_api_key(row.service, key);
        // An empty list offers no model: the stored one stays.
        const QString model = row.modelList->currentText().trimmed();
        if (!model.isEmpty())
            ai.set(row.modelField, model);
    }
    ai.set(QStringLiteral("llamafile_endpoint"), lineEditLlamafileEndpoint->text().trimmed());
    ai.set(QStringLiteral("lmstudio_endpoint"), lineEditLMStudioEndpoint->text().trimmed());
    // Only leaving llamafile stops it; staying on it or switching to it does nothing.
    if (before == ChatAIEngine::SERVICE_LLAMAFILE() && service != before)
        ChatAIEngine::shutdown_llamafile_server();
}

void AISettings::onLiveChange()
{
    if (m_filling)
        return;
    // valueChanged is emitted before the save, so a receiver that runs at once still finds the
    // previous values in Global.AI.
    emit valueChanged(this);
    saveInterfaceToSettings();
}

void AISettings::onListModeToggled(bool checked)
{
    // Both buttons toggle on one switch; the one turned on handles it.
    if (m_filling || !checked)
        return;
    {
        // The refill is not a user's choice of model.
        const bool wasFilling = m_filling;
        m_filling = true;
        refillModelLists();
        m_filling = wasFilling;
    }
    // Saves the new mode and each list's choice, which the refill may have moved to the first
    // entry.
    saveInterfaceToSettings();
}

void AISettings::onServiceChosen(const QString &service)
{
    // Reads the stored setting rather than the checkbox; toggling the box saves at once through
    // onLiveChange, so the two agree. LM Studio gets no message.
    if (m_filling || !Global::AI().toBool(QStringLiteral("show_ai_service_warning"), true))
        return;
    const QString intro = QStringLiteral("You have selected ") + service +
                          QStringLiteral(" as your current service. ");
    if (service == ChatAIEngine::SERVICE_OPENAI() || service == ChatAIEngine::SERVICE_GEMINI() ||
        service == ChatAIEngine::SERVICE_CLAUDE())
        showWarning(intro + QStringLiteral("Make sure you have entered a valid API key and have an "
                                           "active internet connection. If you experience issues, "
                                           "you can switch back to a local service like Lexmera "
                                           "(Llamafile) or LM Studio (Bridge)."));
    else if (service == ChatAIEngine::SERVICE_LLAMAFILE())
        showWarning(intro + QStringLiteral("Make sure you have selected an AI model in the File => "
                                           "AI Model Manager. If you experience issues, you can "
                                           "switch back to one of the cloud services."));
}

void AISettings::update_models(const QString &serviceKey)
{
    QStringList models;
    {
        // The cursor is restored once get_models returns; the engine lives only for this block.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ChatAIEngine engine;
        models = engine.get_models(serviceKey);
        QApplication::restoreOverrideCursor();
    }
    // An empty answer leaves the list, the cache and the page unchanged.
    if (models.isEmpty()) {
        showWarning(QStringLiteral("No models returned for ") + serviceKey + QStringLiteral("."));
        return;
    }
    const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                  [&](const ServiceRow &r) { return r.key == serviceKey; });
    // An unknown key returns silently, after the request was already made.
    if (row == m_rows.end())
        return;
    SettingsClass &ai = Global::AI();
    ai.set(row->listField, models);

    const QString path = cachePath(serviceKey);
    // An empty path becomes an error, so it takes the same warning path as a failed write.
    const Status written =
        path.isEmpty() ? Status(makeError(QString()))
                       : writeModelCache(path, serviceKey, models, rulesFor(serviceKey), showAll());
    if (!written) {
        showWarning(QStringLiteral("Updated model list for ") + serviceKey +
                    QStringLiteral(", but could not write ") + modelCacheFileName(serviceKey) +
                    QStringLiteral("."));
        // Without this flag the fill below would replace the new list in Global.AI with the old
        // cache's one.
        m_skipCacheRead = true;
    }

    // setupInterface selects the stored model in each list, so the current choices are captured
    // first and put back by row index where the new lists hold them.
    QStringList chosen;
    for (const ServiceRow &r : m_rows)
        chosen << r.modelList->currentText();
    setupInterface();
    // Guards the reselection so the combos' currentTextChanged does not save through onLiveChange.
    m_filling = true;
    for (int i = 0; i < m_rows.size(); ++i) {
        const int index = m_rows.at(i).modelList->findText(chosen.at(i));
        if (index >= 0)
            m_rows.at(i).modelList->setCurrentIndex(index);
    }
    m_filling = false;

    showInformation(QStringLiteral("Updated model list for ") + serviceKey + QStringLiteral(".\n") +
                    QStringLiteral("Endpoint: ") + modelsAddress(serviceKey));
}

void AISettings::restoreBackupSettings()
{
    SettingsClass &ai = Global::AI();
    // Writes back every row's key, changed or not, then refills; that fill reads the caches again
    // unless the skip flag is set.
    restoreSettings(ai, backup_list);
    // The restored keys go back into the credential store too, so that the
    // next start reads what the page shows.
    for (const ServiceRow &row : m_rows)
        store_api_key(row.service, ai.toString(row.keyField));
    setupInterface();
}

void AISettings::apply_and_close()
{
    // The current-service combo is not connected to onLiveChange, so its choice reaches Global.AI
    // only through this save or another control's live change.
    saveInterfaceToSettings();
    applySettings();
}

void AISettings::showWarning(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    this);
    // exec blocks until the box is closed; the page is its parent.
    box.exec();
}

void AISettings::showInformation(const QString &message)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), message,
                    QMessageBox::Ok, this);
    box.exec();
}

} // namespace lexmera
