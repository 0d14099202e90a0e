// AISettings: the "AI" page of the Global Settings dialog. The user chooses
// the current AI service, types the three cloud services' API keys (hidden),
// picks each cloud service's model from a list kept in the per-user cache
// files and refreshed from the service ("Update"), chooses between all models
// and a recommended selection, and edits the two local servers' addresses.
// Every change is written into Global.AI at once (the keys through
// store_api_key into the credential store, never into a file or the log; a
// store that refuses them is reported by the key store, once per service);
// Apply also reports "chatai" and closes the dialog; Reset brings back the
// values of the last fill. A save that moves the service away from the
// llamafile server stops the server the program started.
//
// The caches' forms and the recommended selection: prefs/ai_settings_cache.h.
// Listing models blocks the interface thread until the service answers.
// Interface thread only.
#pragma once

#include "prefs/ai_settings_cache.h"
#include "widgets/settings_page.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace lexmera {

class AISettings : public SettingsPage
{
    Q_OBJECT
public:
    // PARENT: the Global Settings dialog (its close_dialog runs on Apply), or
    // none. Builds the page and fills it from Global.AI.
    explicit AISettings(QWidget *parent = nullptr);

    // Fills the page from Global.AI (reading the three caches unless a failed
    // cache write asked to skip that once, and the keys this run has not read
    // from the credential store yet) and takes a new snapshot.
    void setupInterface() override;
    // Writes every control into Global.AI.
    void saveInterfaceToSettings();
    // Refreshes the model list of SERVICE_KEY ("openai", "gemini", "claude")
    // from the service, writes its cache and refills the page.
    void update_models(const QString &serviceKey);
    // Reset: the snapshot back into Global.AI (and the keys into the
    // credential store), then a fill.
    void restoreBackupSettings() override;
    // Apply: save, updateSettings("chatai"), close the dialog.
    void apply_and_close();

    // Modal boxes titled "Warning" and "Information".
    void showWarning(const QString &message);
    void showInformation(const QString &message);

    // The cache file of SERVICE_KEY in the per-user "ai_models" folder.
    static QString cachePath(const QString &serviceKey);

    QComboBox *comboCurrentService = nullptr;
    QCheckBox *checkBoxShowAIServiceWarning = nullptr;
    QRadioButton *radioModelListRecommended = nullptr;
    QRadioButton *radioModelListAll = nullptr;
    QLineEdit *lineEditOpenAIKey = nullptr;
    QLineEdit *lineEditGeminiKey = nullptr;
    QLineEdit *lineEditClaudeKey = nullptr;
    QComboBox *comboOpenAIModel = nullptr;
    QComboBox *comboGeminiModel = nullptr;
    QComboBox *comboClaudeModel = nullptr;
    QPushButton *btnUpdateOpenAIModels = nullptr;
    QPushButton *btnUpdateGeminiModels = nullptr;
    QPushButton *btnUpdateClaudeModels = nullptr;
    QLineEdit *lineEditLlamafileEndpoint = nullptr;
    QLineEdit *lineEditLMStudioEndpoint = nullptr;

private:
    struct ServiceRow
    {
        QString key;          // "openai"
        QString service;      // "OpenAI": the credential store's entry
        QLineEdit *keyEdit;   // its API key
        QComboBox *modelList; // its model drop-down
        QString keyField;     // Global.AI field of the key
        QString modelField;   // Global.AI field of the chosen model
        QString listField;    // Global.AI field of the model list
    };

    void buildPage();
    void addMissingFields();
    bool showAll() const;
    ModelRules rulesFor(const QString &serviceKey) const;
    // Refills every model drop-down; each keeps its choice where it can.
    void refillModelLists();
    void onServiceChosen(const QString &service);
    void onLiveChange();
    void onListModeToggled(bool checked);

    QVector<ServiceRow> m_rows;
    bool m_filling = false;
    bool m_skipCacheRead = false;
    QHash<QString, ModelCacheContent> m_cacheContent;
};

} // namespace lexmera
