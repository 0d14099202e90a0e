// Layout and actions of the update dialogs.
#include "app/update_dialogs.h"

#include "app/system_browser.h"
#include "base/global.h"
#include "base/update_checker.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Takes the information icon from the parent's style at 48 by 48 pixels; the parent must not be
// null, since its style is read. Top alignment keeps the icon level with the first line of text
// when the text beside it wraps over several lines.
QLabel *iconLabel(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}

// Made without a parent: the dialog takes ownership when the frame is added to one of its layouts.
QFrame *sunkenLine()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Bounds DIALOG, once its layout is built, between MINIMUM and MAXIMUM, each
// raised where the layout needs more at the dialog's own font: Qt takes a
// minimum set by hand over the layout's, and a dialog sized below what its
// layout needs squeezes its rows until their text is cut.
void boundSize(QDialog *dialog, const QSize &minimum, const QSize &maximum)
{
    dialog->ensurePolished(); // the style sheet's font, which the layout measures in
    // The requested minimum grows to what the layout needs, and the maximum grows with it, so the
    // minimum never exceeds the maximum. For example, a minimum of 720x320 and a layout needing
    // 700x400 give a minimum of 720x400 and a maximum of 920x560; a layout needing 950 wide raises
    // both to 950 wide.
    const QSize needed = minimum.expandedTo(dialog->minimumSizeHint());
    dialog->setMinimumSize(needed);
    dialog->setMaximumSize(maximum.expandedTo(needed));
}

// A JSON value as written in the manifest (numbers without a needless ".0").
QString asWritten(const QJsonValue &value)
{
    // The 'g' format with 17 significant digits prints 3.0 as "3" and 1.5 as "1.5", and keeps
    // enough digits to read the same double back. Null, arrays and objects give an empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

} // namespace

// A non-empty text is returned unparsed. Numbers are scaled by powers of 1024: 500 gives "500
// bytes", 1536 gives "1.5 KB" and 3221225472 gives "3.00 GB". Negative numbers fall into the bytes
// branch.
std::optional<QString> formatDownloadSize(const QJsonValue &size)
{
    if (size.isString())
        return size.toString().isEmpty() ? std::nullopt : std::optional<QString>(size.toString());
    if (!size.isDouble())
        return std::nullopt;
    const double n = size.toDouble();
    if (n < 1024)
        return QStringLiteral("%1 bytes").arg(asWritten(size));
    if (n < 1048576)
        return QStringLiteral("%1 KB").arg(n / 1024, 0, 'f', 1);
    if (n < 1073741824)
        return QStringLiteral("%1 MB").arg(n / 1048576, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(n / 1073741824, 0, 'f', 2);
}

QString updateDialogStyleSheet()
{
    // Values are read from Global at each call, so a font setting changed since the last dialog
    // shows in the next one.
    QString sheet = QStringLiteral("font-family: '%1'; font-size: %2pt;")
                        .arg(Global::Fonts().toString(QStringLiteral("comboBoxFontType")))
                        .arg(Global::fontSize());
    if (Global::Fonts().toBool(QStringLiteral("checkBoxFontBold")))
        sheet += QStringLiteral(" font-weight: bold;");
    return sheet;
}

UpdateDialog::UpdateDialog(const QJsonObject &manifest, const QString &currentVersion,
                           QWidget *parent)
    : QDialog(parent), m_manifest(manifest)
{
    // A missing "platforms" object or platform key gives an empty object. Later lookups then find
    // nothing: no build or size row is added, and the download URL is empty.
    m_entry = manifest.value(QStringLiteral("platforms"))
                  .toObject()
                  .value(updatePlatformKey())
                  .toObject();
    setStyleSheet(updateDialogStyleSheet());
    setWindowTitle(QStringLiteral("Update Available"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    auto *header = new QHBoxLayout;
    header->addWidget(iconLabel(this));
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("A new version of Lexmera is available!"));
    title->setObjectName(QStringLiteral("labelTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
    title->setWordWrap(true);
    auto *question = new QLabel(QStringLiteral("Would you like to download it now?"));
    question->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(question);
    header->addLayout(texts, 1);
    layout->addLayout(header);
    layout->addWidget(sunkenLine());

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    // Each call places its row under the existing ones by using rowCount() as the new index. The
    // value label is named after its caption, for example "New Version:", so it can be found by
    // that text.
    auto addRow = [grid](const QString &caption, const QString &value, bool bold = false) {
        const int row = grid->rowCount();
        auto *captionLabel = new QLabel(caption);
        captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *valueLabel = new QLabel(value);
        valueLabel->setObjectName(caption);
        if (bold)
            valueLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
        grid->addWidget(captionLabel, row, 0);
        grid->addWidget(valueLabel, row, 1);
    };
    addRow(QStringLiteral("Current Version:"), currentVersion);
    const QString newVersion = manifest.value(QStringLiteral("version")).toString();
    addRow(QStringLiteral("New Version:"),
           newVersion.isEmpty() ? QStringLiteral("Unknown") : newVersion, true);
    // Only a build that is present and not null is shown; a whole number such as 42 prints as "42"
    // through asWritten.
    const QJsonValue build = m_entry.value(QStringLiteral("build"));
    if (!build.isUndefined() && !build.isNull())
        addRow(QStringLiteral("New Build:"), asWritten(build));
    // A release date that is neither a text, a number nor a boolean still adds the row, with an
    // empty value.
    if (manifest.contains(QStringLiteral("release_date")))
        addRow(QStringLiteral("Release Date:"),
               asWritten(manifest.value(QStringLiteral("release_date"))));
    if (const std::optional<QString> size =
            formatDownloadSize(m_entry.value(QStringLiteral("size"))))
        addRow(QStringLiteral("Download Size:"), *size);
    layout->addLayout(grid);

    buttonReleaseNotes = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                         QStringLiteral("View Release Notes"));
    // Only the key's presence enables the button; the handler still checks for an empty URL,
    // because a non-text or empty value converts to an empty string.
    buttonReleaseNotes->setEnabled(manifest.contains(QStringLiteral("release_notes_url")));
    connect(buttonReleaseNotes, &QPushButton::clicked, this, [this] {
        const QString url = m_manifest.value(QStringLiteral("release_notes_url")).toString();
        if (!url.isEmpty())
            openInSystemBrowser(url);
    });
    auto *notesRow = new QHBoxLayout;
    notesRow->addWidget(buttonReleaseNotes);
    notesRow->addStretch();
    layout->addLayout(notesRow);
    layout->addWidget(sunkenLine());

    checkBoxStartup = new QCheckBox(QStringLiteral("Automatically check for updates on startup"));
    checkBoxStartup->setChecked(Global::Updates().toBool(QStringLiteral("checkOnStartup")));
    layout->addWidget(checkBoxStartup);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttonDownload = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown),
                                     QStringLiteral("Download Now"));
    // As the default button, Download Now is triggered by Enter.
    buttonDownload->setDefault(true);
    buttonSkip = new QPushButton(QStringLiteral("Skip This Version"));
    buttonRemind = new QPushButton(QStringLiteral("Remind Me Later"));
    buttonClose = new QPushButton(QStringLiteral("Close"));
    for (QPushButton *button : {buttonDownload, buttonSkip, buttonRemind, buttonClose})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    // Each of the four buttons stores the checkbox first. Closing the dialog in any other way
    // leaves the startup setting as it was.
    connect(buttonDownload, &QPushButton::clicked, this, [this] {
        storeStartupChoice();
        downloadNow();
    });
    // Skip records the manifest's version, possibly empty, as the skipped one and accepts. Remind
    // accepts without recording anything. Close rejects, so the caller can tell Close from the
    // other buttons by the result code.
    connect(buttonSkip, &QPushButton::clicked, this, [this] {
        storeStartupChoice();
        Global::Updates().set(QStringLiteral("skippedVersion"),
                              m_manifest.value(QStringLiteral("version")).toString());
        accept();
    });
    connect(buttonRemind, &QPushButton::clicked, this, [this] {
        storeStartupChoice();
        accept();
    });
    connect(buttonClose, &QPushButton::clicked, this, [this] {
        storeStartupChoice();
        reject();
    });
    // The bounds are set before resize, so Qt clamps the requested size into them: a layout
    // needing 400 rows of height opens the dialog 400 high instead of 380.
    boundSize(this, QSize(720, 320), QSize(920, 560));
    resize(760, 380);
}

void UpdateDialog::storeStartupChoice()
{
    Global::Updates().set(QStringLiteral("checkOnStartup"), checkBoxStartup->isChecked());
}

void UpdateDialog::downloadNow()
{
    const QString url = m_entry.value(QStringLiteral("url")).toString();
    // The dialog stays open on this path, so the user can still skip, postpone or close.
    if (url.isEmpty()) {
        QMessageBox::warning(
            this, QStringLiteral("Download Error"),
            QStringLiteral("Could not determine the download URL for your platform."));
        return;
    }
    // Accepts only after the information box is dismissed, since the box runs modally.
    openInSystemBrowser(url);
    QMessageBox::information(
        this, QStringLiteral("Download Started"),
        QStringLiteral("Your browser has been opened to download the update.\n\n"
                       "Please install the new version after the download "
                       "completes."));
    accept();
}

NoUpdateDialog::NoUpdateDialog(const QString &currentVersion, QWidget *parent) : QDialog(parent)
{
    setStyleSheet(updateDialogStyleSheet());
    setWindowTitle(QStringLiteral("No Updates Available"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(iconLabel(this));
    auto *text = new QLabel(QStringLiteral("You are running the latest version of Lexmera.\n\n"
                                           "Current version: ") +
                            currentVersion);
    text->setObjectName(QStringLiteral("labelMessage"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    layout->addLayout(row);
    layout->addStretch();
    // addStretch above the button box takes any extra height, so the message stays at the top and
    // the OK button stays at the bottom.
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(box);
    // The same bounding as UpdateDialog applies, with bounds suited to a dialog that shows a
    // single message.
    boundSize(this, QSize(560, 220), QSize(760, 340));
    resize(600, 240);
}

} // namespace lexmera
