// The token definition dialog.
#include "manager/ui/token_settings.h"

#include "corpus/tokens/get_regex.h"
#include "corpus/tokens/icu_regex.h"
#include "corpus/tokens/token_definition_filters.h"
#include "corpus/tokens/tokens.h"
#include "widgets/settings_io.h"

#include <QGroupBox>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <map>

namespace lexmera {

namespace {

// Pixels above and below the contents of each group box.
constexpr int kBoxMargin = 3;

} // namespace

// Builds the form, narrows the group boxes, binds the controls to the live Tokens settings, and
// wires the buttons. The connections and the SettingsIO come before setupInterface, because
// setupInterface fills the controls through m_settingsIO.
TokenSettings::TokenSettings(QWidget *owner) : QDialog(owner)
{
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("Token Definition Settings"));
    // The dialog is shown at 1248 x 702, what a 1280 x 800 screen leaves under
    // a title bar. With the style's margins inside its dozen group boxes the
    // form stands taller than the scroll area shows there, and "Test", at the
    // bottom, lies out of sight; narrow margins above and below each box's
    // contents keep the whole form in view.
    for (QGroupBox *box : findChildren<QGroupBox *>()) {
        if (QLayout *inner = box->layout()) {
            int left = 0, top = 0, right = 0, bottom = 0;
            inner->getContentsMargins(&left, &top, &right, &bottom);
            // Left and right margins stay as the layout has them, while top and bottom are capped
            // at kBoxMargin. A top of 9 becomes 3, and a top of 2 stays 2.
            inner->setContentsMargins(left, std::min(top, kBoxMargin), right,
                                      std::min(bottom, kBoxMargin));
        }
    }
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                   Qt::WindowMaximizeButtonHint);

    // The dialog parents the SettingsIO, so both go away together.
    m_settingsIO = new SettingsIO(this, &Tokens::settings());
    // Every edit rebuilds tokenDefinition at once, so Tokens::settings() always holds the pattern
    // of the current choices.
    connect(this, &TokenSettings::valueChanged, this, [this] { updateValues(); });
    for (QRadioButton *type : {ui.radioButtonTypeCharacterClasses, ui.radioButtonTypeUserDefined,
                               ui.radioButtonTypeRegex})
        connect(type, &QRadioButton::clicked, this, [this] { toggleDefinitionType(); });
    connect(ui.groupBoxNumbers, &QGroupBox::toggled, this, [this] { toggleDefinitionType(); });
    connect(ui.pushButtonReset, &QPushButton::clicked, this, [this] { restoreBackupSettings(); });
    connect(ui.pushButtonTest, &QPushButton::clicked, this, [this] { testTokenDefinition(); });
    // Edits are already in the live settings, so Apply only announces the "tokens" class and
    // closes.
    connect(ui.buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
        emit updateSettings(QStringLiteral("tokens"));
        close();
    });
    setupInterface();
}

void TokenSettings::setupInterface()
{
    // A failed fill is reported with a warning, but the dialog still goes on to show whatever
    // values it has.
    const Status filled = m_settingsIO->setValues();
    if (!filled)
        postStatusWarning(this, filled.error().text(), false);
    const SettingsClass &tokens = Tokens::settings();
    {
        // The blockers last to the closing brace, so setting the two texts emits no change signals
        // from these editors.
        const QSignalBlocker regex(ui.plainTextEditRegex);
        ui.plainTextEditRegex->setPlainText(tokens.toString(QStringLiteral("plainTextEditRegex")));
        const QSignalBlocker chars(ui.plainTextEditUserDefChars);
        ui.plainTextEditUserDefChars->setPlainText(
            tokens.toString(QStringLiteral("plainTextEditUserDefChars")));
    }
    // The snapshot is taken after the fill, so Reset returns exactly to what the controls show
    // now.
    backupSettings(tokens, settings_backup);
    toggleDefinitionType();
}

void TokenSettings::toggleDefinitionType()
{
    // Character classes are page 0, and also the fallback when neither other type is checked.
    int page = 0;
    if (ui.radioButtonTypeUserDefined->isChecked())
        page = 1;
    else if (ui.radioButtonTypeRegex->isChecked())
        page = 2;
    ui.groupBoxClasses->setEnabled(page == 0);
    ui.plainTextEditUserDefChars->setEnabled(page == 1);
    ui.plainTextEditRegex->setEnabled(page == 2);
    ui.stackedWidget->setCurrentIndex(page);
    ui.groupBoxReplaceNumbers->setEnabled(ui.groupBoxNumbers->isChecked());
}

QString TokenSettings::convertToTokenDefinition() const
{
    return buildTokenDefinition(Tokens::global());
}

void TokenSettings::updateValues()
{
    Tokens::settings().set(QStringLiteral("tokenDefinition"), convertToTokenDefinition());
}

void TokenSettings::testTokenDefinition()
{
    // A filter failure returns before the results list is cleared, so the last test's results stay
    // on screen.
    const Tokens tokens = Tokens::global();
    const TokenDefinitionFilters filters(tokens);
    const Result<QString> filtered = filters.apply_filters(tokens.plainTextEditTestingArea);
    if (!filtered) {
        showWarning(filtered.error().message);
        return;
    }

    ui.listWidgetTestingResults->clear();
    const auto fail = [this](const QString &detail) {
        showWarning(QStringLiteral("The token definition could not be processed. Please check "
                                   "the settings.\n\nDetails: ") +
                    detail);
    };
    // From here on a failure leaves the list empty and shows the warning with the engine's
    // details.
    const Result<IcuRegex> regex = IcuRegex::compile(convertToTokenDefinition());
    if (!regex) {
        fail(regex.error().message);
        return;
    }
    const QString &text = *filtered;
    std::map<QString, int> counts;
    // Each match is counted by its text. For the text "a b a" with a word pattern, counts becomes
    // {"a": 2, "b": 1}.
    const Status matched = regex->forEachMatch(text, [&](int start, int end) {
        ++counts[text.mid(start, end - start)];
        return true;
    });
    if (!matched) {
        fail(matched.error().message);
        return;
    }

    // Rows are keyed by UCS-4 so that ties sort by code point. UTF-16 order would put characters
    // above U+FFFF before some characters of the basic plane.
    std::vector<std::pair<QVector<uint>, int>> rows;
    for (const auto &entry : counts)
        rows.emplace_back(entry.first.toUcs4(), entry.second);
    // Highest count first; equal counts in code-point order.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                            b.first.end());
    });
    for (const auto &row : rows) {
        // One line per token, shown as the token, a tab, then its count. For counts {a: 3, b: 1,
        // c: 1} this gives "a 3", then "b 1", then "c 1".
        ui.listWidgetTestingResults->addItem(
            QString::fromUcs4(row.first.constData(), row.first.size()) + QLatin1Char('\t') +
            QString::number(row.second));
    }
}

void TokenSettings::restoreBackupSettings()
{
    // setupInterface refills the controls and takes a new snapshot of the restored values.
    restoreSettings(Tokens::settings(), settings_backup);
    setupInterface();
}

void TokenSettings::showWarning(const QString &message)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), message);
}

} // namespace lexmera
