// The Cluster tab's settings page.
#include "tools/cluster/ui/cluster_settings_viewer.h"

#include "tools/cluster/engine/cluster_settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lexmera {

namespace {

QCheckBox *checkBox(const QString &text, const QString &name, QLayout *layout)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

} // namespace

ClusterSettingsViewer::ClusterSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("Cluster Settings"), QStringLiteral("cluster"),
                         &cluster_settings::Preferences(), parent)
{
    auto *display = new QGroupBox(QStringLiteral("Display Options"));
    auto *displayLayout = new QVBoxLayout(display);
    checkBoxShowRawValues = checkBox(QStringLiteral("Show raw values"),
                                     QStringLiteral("checkBoxShowRawValues"), displayLayout);
    checkBoxShowNormValues = checkBox(QStringLiteral("Show normalized values"),
                                      QStringLiteral("checkBoxShowNormValues"), displayLayout);
    scrollLayout()->addWidget(display);

    auto *filter = new QGroupBox(QStringLiteral("Filter Options"));
    auto *filterLayout = new QVBoxLayout(filter);
    checkBoxOnlyTrueClusters =
        checkBox(QStringLiteral("Only include clusters with whitespace separators"),
                 QStringLiteral("checkBoxOnlyTrueClusters"), filterLayout);
    scrollLayout()->addWidget(filter);

    auto *ai = new QGroupBox(QStringLiteral("AI Settings"));
    auto *aiLayout = new QVBoxLayout(ai);
    aiLayout->addWidget(new QLabel(QStringLiteral("AI System Prompt")));
    plainTextEditSystemPrompt = new QPlainTextEdit;
    plainTextEditSystemPrompt->setObjectName(QStringLiteral("plainTextEditSystemPrompt"));
    aiLayout->addWidget(plainTextEditSystemPrompt);
    scrollLayout()->addWidget(ai);
    scrollLayout()->addStretch();
}

} // namespace lexmera
