// The ChatAI prompt bar and prompt editor.
#include "tools/chatai/ui/chatai_controller.h"

#include "tools/chatai/engine/chatai_settings.h"
#include "widgets/bold_label.h"
#include "widgets/settings_io.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {
namespace chatai {

namespace {

SettingsClass &controllers()
{
    return *chatai_settings::module().find(QStringLiteral("Controllers"));
}

// The object name doubles as the settings key: SettingsIO binds widgets to settings by it, and
// askResend writes controllers().set(option->objectName(), ...) for the key that
// requestFromSettings reads.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TextEditKeyPress::TextEditKeyPress(QWidget *parent) : QTextEdit(parent) {}

bool TextEditKeyPress::is_plain_text_paste_shortcut(const QKeyEvent *event)
{
    // The keypad modifier is ignored; any other extra modifier means the shortcut does not match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_V && (mods == (Qt::ControlModifier | Qt::ShiftModifier) ||
                                         mods == (Qt::MetaModifier | Qt::ShiftModifier));
}

void TextEditKeyPress::paste_as_plain_text()
{
    // Only the clipboard's plain text is inserted at the cursor, dropping any formatting; an empty
    // clipboard changes nothing.
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        textCursor().insertText(text);
}

bool TextEditKeyPress::can_paste_plain_text() const
{
    return !QApplication::clipboard()->text().isEmpty();
}

QMenu *TextEditKeyPress::createPromptContextMenu()
{
    // The caller owns the returned menu; contextMenuEvent deletes it.
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    QAction *paste = menu->addAction(QStringLiteral("Paste as Plain Text"));
    paste->setEnabled(can_paste_plain_text());
    connect(paste, &QAction::triggered, this, &TextEditKeyPress::paste_as_plain_text);
    return menu;
}

void TextEditKeyPress::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Only Shift alone with Return or keypad Enter submits. Plain Enter and other modifier mixes
    // fall through and insert a new line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        mods == Qt::ShiftModifier) {
        emit signalSubmit();
        return;
    }
    if (is_plain_text_paste_shortcut(event)) {
        paste_as_plain_text();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextEditKeyPress::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createPromptContextMenu();
    // exec blocks until the menu closes, so deleting it right after is allowed.
    menu->exec(event->globalPos());
    delete menu;
}

Controller::Controller(QWidget *parent) : SearchBar(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *limits = new QHBoxLayout;
    checkBoxMaxTokens = named(new QCheckBox(QStringLiteral("Max Tokens")), "checkBoxMaxTokens");
    QFont bold = checkBoxMaxTokens->font();
    bold.setBold(true);
    checkBoxMaxTokens->setFont(bold);
    spinBoxMaxTokens = named(new QSpinBox, "spinBoxMaxTokens");
    // Max tokens range from 1 to 9999; temperature from 0.0 to 2.0 in steps of 0.1.
    spinBoxMaxTokens->setRange(1, 9999);
    checkBoxTempOn = named(new QCheckBox, "checkBoxTempOn");
    spinBoxTemp = named(new QDoubleSpinBox, "spinBoxTemp");
    spinBoxTemp->setRange(0.0, 2.0);
    spinBoxTemp->setDecimals(1);
    spinBoxTemp->setSingleStep(0.1);
    checkBoxStreamResponse =
        named(new QCheckBox(QStringLiteral("Stream")), "checkBoxStreamResponse");
    checkBoxStreamResponse->setFont(bold);
    limits->addWidget(checkBoxMaxTokens);
    limits->addWidget(spinBoxMaxTokens);
    limits->addWidget(checkBoxTempOn);
    limits->addWidget(boldLabel(QStringLiteral("Temp")));
    limits->addWidget(spinBoxTemp);
    limits->addWidget(checkBoxStreamResponse);
    limits->addStretch();
    layout->addLayout(limits);

    auto *source = new QHBoxLayout;
    checkBoxUseSource = named(new QCheckBox, "checkBoxUseSource");
    comboBoxSource = named(new QComboBox, "comboBoxSource");
    comboBoxCustomPrompt = named(new QComboBox, "comboBoxCustomPrompt");
    // "None" carries an empty string, so choosing it empties the editor through add_custom_prompt.
    comboBoxCustomPrompt->addItem(QStringLiteral("None"), QString());
    pushButtonSavePrompt =
        named(new QPushButton(QStringLiteral("Save Prompt")), "pushButtonSavePrompt");
    source->addWidget(checkBoxUseSource);
    source->addWidget(boldLabel(QStringLiteral("Source")));
    source->addWidget(comboBoxSource);
    source->addWidget(boldLabel(QStringLiteral("Prompt History")));
    source->addWidget(comboBoxCustomPrompt, 1);
    source->addWidget(pushButtonSavePrompt);
    layout->addLayout(source);

    auto *policy = new QHBoxLayout;
    radioButtonContextRemove = named(new QRadioButton(QStringLiteral("Remove previous context")),
                                     "radioButtonContextRemove");
    radioButtonContextRolling =
        named(new QRadioButton(QStringLiteral("Maintain rolling context window")),
              "radioButtonContextRolling");
    policy->addWidget(boldLabel(QStringLiteral("Context Policy")));
    policy->addWidget(radioButtonContextRemove);
    policy->addWidget(radioButtonContextRolling);
    policy->addStretch();
    layout->addLayout(policy);

    textEdit = named(new TextEditKeyPress, "textEdit");
    textEdit->setPlaceholderText(QStringLiteral("Type your prompt here."));
    layout->addWidget(textEdit, 1);

    auto *buttons = new QHBoxLayout;
    pushButtonClear = named(new QPushButton(QStringLiteral("Clear")), "pushButtonClear");
    pushButtonStart = named(new QPushButton(QStringLiteral("Start")), "pushButtonStart");
    pushButtonStop = named(new QPushButton(QStringLiteral("Stop")), "pushButtonStop");
    buttons->addStretch();
    buttons->addWidget(pushButtonClear);
    buttons->addWidget(pushButtonStart);
    buttons->addWidget(pushButtonStop);
    layout->addLayout(buttons);

    // Bound before the bar's own handlers (the binding clears a combo box's
    // index handlers when it connects).
    settingsIO = new SettingsIO(this, &controllers());
    // Any bound value change re-runs the enabling rules.
    connect(this, &SearchBar::valueChanged, this, &Controller::updateInterface);
    connect(comboBoxCustomPrompt, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &Controller::add_custom_prompt);
    connect(pushButtonSavePrompt, &QPushButton::clicked, this, &Controller::save_prompt);
    // Shift+Enter and the Start button raise the same signal.
    connect(textEdit, &TextEditKeyPress::signalSubmit, this, &Controller::signalStart);
    connect(pushButtonStart, &QPushButton::clicked, this, &Controller::signalStart);
    connect(pushButtonStop, &QPushButton::clicked, this, &Controller::signalStop);
    connect(pushButtonClear, &QPushButton::clicked, this, &Controller::signalClear);
}

void Controller::setupInterface()
{
    // Loads the saved source list first so that setValues can select the saved source; "KWIC" is
    // chosen only if nothing overrides it.
    set_sources(controllers().toStringList(QStringLiteral("comboBoxSources")),
                QStringLiteral("KWIC"));
    const Status filled = settingsIO->setValues();
    // A failure to load the saved values is posted as a status warning, and the bar is still set
    // up with what loaded.
    if (!filled)
        postStatusWarning(this, filled.error().text(), false);
    updateInterface();
}

void Controller::updateInterface(QWidget *)
{
    // The widget argument is ignored; each spin box and the source list are enabled only while
    // their check boxes are on.
    comboBoxSource->setEnabled(checkBoxUseSource->isChecked());
    spinBoxMaxTokens->setEnabled(checkBoxMaxTokens->isChecked());
    spinBoxTemp->setEnabled(checkBoxTempOn->isChecked());
}

void Controller::set_sources(const QStringList &names, const QString &wanted)
{
    // The list is stored in the settings as well, so the next setupInterface starts from it.
    controllers().set(QStringLiteral("comboBoxSources"), names);
    // Signals are blocked, so filling the list raises no index change and does not reset the tab's
    // source-sent state.
    const QSignalBlocker blocker(comboBoxSource);
    comboBoxSource->clear();
    comboBoxSource->addItems(names);
    // findText returns -1 when the wanted name is missing, which leaves no source selected.
    comboBoxSource->setCurrentIndex(comboBoxSource->findText(wanted));
}

QStringList Controller::sources() const
{
    QStringList names;
    for (int i = 0; i < comboBoxSource->count(); ++i)
        names << comboBoxSource->itemText(i);
    return names;
}

void Controller::clear_search()
{
    textEdit->clear();
}

void Controller::save_prompt()
{
    const QString text = textEdit->toPlainText();
    // Blank or whitespace-only text is not saved.
    if (text.trimmed().isEmpty())
        return;
    // Prompts are stored by their first six characters, so a prompt that starts like an earlier
    // one replaces it in the saved map, yet still gets a new list entry.
    const QString key = text.left(6);
    QVariantMap saved = controllers().toMap(QStringLiteral("comboBoxCustomPrompts"));
    saved.insert(key, text);
    controllers().set(QStringLiteral("comboBoxCustomPrompts"), saved);
    // The first entry is "None"; saved prompts are counted from 1.
    const QString label = QStringLiteral("%1: %2").arg(comboBoxCustomPrompt->count()).arg(key);
    comboBoxCustomPrompt->addItem(label, text);
    // Selecting the new entry calls add_custom_prompt, which puts the same text back in the
    // editor.
    comboBoxCustomPrompt->setCurrentIndex(comboBoxCustomPrompt->count() - 1);
}

void Controller::add_custom_prompt(int index)
{
    // -1 arrives when the list is cleared.
    if (index < 0)
        return;
    textEdit->setPlainText(comboBoxCustomPrompt->itemData(index).toString());
}

} // namespace chatai
} // namespace lexmera
