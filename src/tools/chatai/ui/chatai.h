// The "ChatAI" tab: a conversation with a language model, optionally about
// another tool's results. Its conversation view and prompt editor are added
// by the AI subsystem; the tab already offers the once-per-run notice about
// charged cloud calls that the main window asks for when the tab is clicked.
#pragma once

#include "widgets/tool_widget.h"

#include <QMessageBox>
#include <QPointer>

namespace lexmera {

class ChatAI : public ToolWidget
{
    Q_OBJECT
public:
    // demo: whether the tab runs as a demonstration.
    explicit ChatAI(QWidget *mainWindow, const QString &corpusPath = QString(), bool demo = false);

    // ChatAI works on no corpus: the path is ignored and corpus_path stays empty.
    void setCorpusPath(const QString &path) override;
    // Writes nothing: the conversation has no data tables.
    Status save_datatables(const QString &zipPath) override;
    SettingsModule &getSettings() override;

    // Once per run, while a cloud service (OpenAI, Google Gemini, Claude) is
    // current and Global.AI.show_ai_service_warning is on, shows a warning
    // that cloud calls may be charged. Returns whether it showed it now.
    bool show_api_warning();

    bool isDemo() const { return m_demo; }

private:
    bool m_demo;
    bool m_apiWarningShown = false;
    QPointer<QMessageBox> m_apiWarningBox;
};

} // namespace lexmera
