// The Wordcloud page of the Tool Settings dialog.
#include "tools/wordcloud/ui/wordcloud_settings_viewer.h"

#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "widgets/bold_label.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Sets the Qt object name and hands back the same pointer, so a control is made and named in one
// expression. The names equal the Preferences keys that Wordcloud::apply_preferences and the AI
// fill read, such as "checkBoxShowMasksBrands" and "plainTextEditSystemPrompt".
template <class Control> Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

QCheckBox *checkBox(const QString &text, const QString &name)
{
    // The box is made without a parent. It is reparented when the caller adds it to a layout that
    // is installed on a group box.
    return named(new QCheckBox(text), name);
}

} // namespace

// The page is keyed "wordcloud" and bound to the Preferences class of the wordcloud module, the
// same class that Wordcloud::apply_preferences reads.
WordcloudSettingsViewer::WordcloudSettingsViewer(QWidget *parent)
    : SettingsPage(QStringLiteral("wordcloud"),
                   wordcloud_settings::module().find(QStringLiteral("Preferences")), parent)
{
    // From top to bottom: the title row with Reset, the three option groups, the AI box, then the
    // dialog buttons.
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(boldLabel(QStringLiteral("Wordcloud Settings")));
    top->addStretch();
    // pushButtonReset and buttonBox are not declared in this class. They come from SettingsPage
    // and are only placed here.
    top->addWidget(pushButtonReset);
    layout->addLayout(top);

    auto *general = new QGroupBox(QStringLiteral("General View"));
    auto *generalForm = new QFormLayout(general);
    comboBoxLayout = named(new QComboBox, QStringLiteral("comboBoxLayout"));
    comboBoxLayout->addItems(
        {QStringLiteral("Distance Transform"), QStringLiteral("Spiral"), QStringLiteral("Square")});
    spinBoxMargin = named(new QSpinBox, QStringLiteral("spinBoxMargin"));
    // QSpinBox clamps into 1..10, so a typed 12 becomes 10.
    spinBoxMargin->setRange(1, 10);
    doubleSpinBoxCanvasScaler =
        named(new QDoubleSpinBox, QStringLiteral("doubleSpinBoxCanvasScaler"));
    // Arrows step by 0.1 within 1.0..3.0. With two decimals a typed 1.25 is kept, but 1.255 is
    // rounded.
    doubleSpinBoxCanvasScaler->setRange(1.0, 3.0);
    doubleSpinBoxCanvasScaler->setSingleStep(0.1);
    doubleSpinBoxCanvasScaler->setDecimals(2);
    generalForm->addRow(QStringLiteral("Layout"), comboBoxLayout);
    generalForm->addRow(QStringLiteral("Margin"), spinBoxMargin);
    generalForm->addRow(QStringLiteral("Canvas Grow Speed"), doubleSpinBoxCanvasScaler);
    layout->addWidget(general);

    auto *colors = new QGroupBox(QStringLiteral("Color Theme Options"));
    auto *colorsLayout = new QVBoxLayout(colors);
    checkBoxShowColorPerceptionallySequential =
        checkBox(QStringLiteral("Perceptually uniform sequential"),
                 QStringLiteral("checkBoxShowColorPerceptionallySequential"));
    checkBoxShowColorSequential =
        checkBox(QStringLiteral("Sequential"), QStringLiteral("checkBoxShowColorSequential"));
    checkBoxShowColorQualitative =
        checkBox(QStringLiteral("Qualitative"), QStringLiteral("checkBoxShowColorQualitative"));
    // The loop order is the order in which the boxes appear in the group.
    for (QCheckBox *box : {checkBoxShowColorPerceptionallySequential, checkBoxShowColorSequential,
                           checkBoxShowColorQualitative})
        colorsLayout->addWidget(box);
    layout->addWidget(colors);

    auto *masks = new QGroupBox(QStringLiteral("Mask Theme Options"));
    auto *masksLayout = new QVBoxLayout(masks);
    checkBoxShowMasksDefault =
        checkBox(QStringLiteral("Default"), QStringLiteral("checkBoxShowMasksDefault"));
    checkBoxShowMasksRegular =
        checkBox(QStringLiteral("Regular"), QStringLiteral("checkBoxShowMasksRegular"));
    checkBoxShowMasksBrands =
        checkBox(QStringLiteral("Brands"), QStringLiteral("checkBoxShowMasksBrands"));
    checkBoxShowMasksSolid =
        checkBox(QStringLiteral("Solid shapes"), QStringLiteral("checkBoxShowMasksSolid"));
    for (QCheckBox *box : {checkBoxShowMasksDefault, checkBoxShowMasksRegular,
                           checkBoxShowMasksBrands, checkBoxShowMasksSolid})
        masksLayout->addWidget(box);
    layout->addWidget(masks);

    auto *ai = new QGroupBox(QStringLiteral("AI Settings"));
    auto *aiLayout = new QVBoxLayout(ai);
    aiLayout->addWidget(new QLabel(QStringLiteral("AI System Prompt")));
    plainTextEditSystemPrompt =
        named(new QPlainTextEdit, QStringLiteral("plainTextEditSystemPrompt"));
    aiLayout->addWidget(plainTextEditSystemPrompt);
    // A stretch of 1 gives all spare height to the AI box, so the prompt editor grows and the
    // groups above keep their natural height.
    layout->addWidget(ai, 1);
    layout->addWidget(buttonBox);

    // Made only after every named control is a child of this page, and before setupInterface,
    // which calls its setValues.
    settingsIO = new SettingsIO(this, settingsGroup());
    setupInterface();
}

void WordcloudSettingsViewer::setupInterface()
{
    // The controls are filled before the base call, so whatever SettingsPage::setupInterface
    // records sees the stored values.
    settingsIO->setValues();
    SettingsPage::setupInterface();
}

} // namespace lexmera
