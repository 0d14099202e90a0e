// The "ChatAI" tab widget.
#include "tools/chatai/ui/chatai.h"

#include "app/global.h"
#include "tools/chatai/engine/chatai_settings.h"

#include <QMessageBox>

namespace lexmera {

ChatAI::ChatAI(QWidget *mainWindow, const QString &, bool demo)
    : ToolWidget(QStringLiteral("ChatAI"), mainWindow), m_demo(demo)
{
}

void ChatAI::setCorpusPath(const QString &) {}

Status ChatAI::save_datatables(const QString &)
{
    return Status::success();
}

SettingsModule &ChatAI::getSettings()
{
    return chatai_settings::module();
}

bool ChatAI::show_api_warning()
{
    static const QStringList cloudServices = {
        QStringLiteral("OpenAI"), QStringLiteral("Google Gemini"), QStringLiteral("Claude")};
    if (m_apiWarningShown)
        return false;
    if (!Global::AI().toBool(QStringLiteral("show_ai_service_warning"), true))
        return false;
    if (!cloudServices.contains(Global::AI().toString(QStringLiteral("current_service"))))
        return false;
    m_apiWarningShown = true;
    // Non-modal: the tab stays usable and no nested event loop runs here.
    m_apiWarningBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                                      QStringLiteral("Remember that cloud API calls may be charged "
                                                     "to your account. Use the ChatAI tool with "
                                                     "caution."),
                                      QMessageBox::Ok, this);
    m_apiWarningBox->setAttribute(Qt::WA_DeleteOnClose);
    m_apiWarningBox->setModal(false);
    m_apiWarningBox->show();
    return true;
}

} // namespace lexmera
