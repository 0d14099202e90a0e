// Defaults of the tool widget contract.
#include "widgets/tool_widget.h"

#include <QVBoxLayout>

namespace lexmera {

ToolWidget::ToolWidget(const QString &label, QWidget *parent, const QString &corpusPath)
    : QWidget(parent), corpus_path(corpusPath), m_mainWindow(parent)
{
    setObjectName(label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QStringList ToolWidget::corpusPaths() const
{
    return corpus_path.isEmpty() ? QStringList() : QStringList{corpus_path};
}

void ToolWidget::setCorpusPath(const QString &path)
{
    corpus_path = path;
}

void ToolWidget::set_format_and_list_types()
{
    if (!hasListType() || !corpus_path.isEmpty())
        return;
    SettingsModule &settings = getSettings();
    settings.set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListTypes"), QStringList());
    settings.set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListType"), QString());
}

void ToolWidget::set_list_type(const QString &listType)
{
    if (hasListType())
        getSettings().set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListType"),
                          listType);
}

std::optional<SavedContents> ToolWidget::save_contents()
{
    // Nothing is shown until the tab has a result view: the results text of
    // an empty table is empty, without a header line.
    return SavedContents{QStringLiteral(".txt"), QString(), QImage()};
}

Status ToolWidget::save_datatables(const QString &)
{
    return makeError(QStringLiteral("The %1 tool cannot save its data tables yet.").arg(label()));
}

} // namespace lexmera
