// The N-Gram tab's settings page.
#include "tools/ngram/ui/ngram_settings_viewer.h"

#include "tools/ngram/engine/ngram_settings.h"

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

NgramSettingsViewer::NgramSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("N-gram Settings"), QStringLiteral("ngram"),
                         &ngram_settings::Preferences(), parent)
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
    checkBoxOnlyTrueNgrams =
        checkBox(QStringLiteral("Only include ngrams with whitespace separators"),
                 QStringLiteral("checkBoxOnlyTrueNgrams"), filterLayout);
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
