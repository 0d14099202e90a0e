// Row of named controls in a library tree cell; see cell_button_group.h.
#include "manager/ui/cell_button_group.h"

#include "base/get_base_names.h"
#include "base/global.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "widgets/svg_icon.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>

namespace lexmera {

namespace {

// Tooltip text by control name. A name missing from this table uses the name itself as its
// tooltip.
const QHash<QString, QString> &tooltips()
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Download"), QStringLiteral("Download this item from the cloud.")},
        {QStringLiteral("Index"), QStringLiteral("Create indexes for this corpus.")},
        {QStringLiteral("Tar"), QStringLiteral("Use as the target corpus.")},
        {QStringLiteral("Ref"), QStringLiteral("Use as the reference corpus.")},
        {QStringLiteral("Select"), QStringLiteral("Select this item.")},
        {QStringLiteral("Whisper"), QStringLiteral("Use this item for Whisper transcription.")},
        {QStringLiteral("Open"), QStringLiteral("Open this item.")},
        {QStringLiteral("Close"), QStringLiteral("Close this view.")},
        {QStringLiteral("Info"), QStringLiteral("Show information about this item.")},
        {QStringLiteral("Save"), QStringLiteral("Save this item to another location.")},
        {QStringLiteral("Delete"), QStringLiteral("Delete this item from the local storage. It "
                                                  "will be still available in the cloud.")},
    };
    return texts;
}

// Icons of the plain push buttons.
const QHash<QString, QString> &pushIcons()
{
    // A push-button name missing from this table gets a button with neither icon nor text.
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Open"), QStringLiteral("circle-check-solid.svg")},
        {QStringLiteral("Close"), QStringLiteral("circle-xmark-solid.svg")},
        {QStringLiteral("Info"), QStringLiteral("circle-info-solid.svg")},
        {QStringLiteral("Save"), QStringLiteral("floppy-disk-solid.svg")},
        {QStringLiteral("Delete"), QStringLiteral("trash-solid.svg")},
    };
    return icons;
}

} // namespace

QString libraryFontStyleSheet()
{
    const SettingsClass &fonts = Global::Fonts();
    return QStringLiteral("font: %1%2pt '%3'")
        .arg(fonts.toBool(QStringLiteral("checkBoxFontBold")) ? QStringLiteral("bold ") : QString(),
             fonts.toString(QStringLiteral("comboBoxFontSize")),
             fonts.toString(QStringLiteral("comboBoxFontType")));
}

QString interfaceIconPath(const QString &name)
{
    // The base-name lookup is built on the first call and reused by every later call.
    static const GetBaseNames baseNames;
    return baseNames.get_resource_path(QStringLiteral("icons/interface/") + name);
}

CellButtonGroup::CellButtonGroup(const QStringList &names, QWidget *parent)
    : QWidget(parent), m_names(names)
{
    // Controls are laid out left to right in the order of NAMES with 5 pixels between them and no
    // margins.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    setStyleSheet(libraryFontStyleSheet());

    WidgetTogglePushButton *tar = nullptr;
    WidgetTogglePushButton *ref = nullptr;
    // The colour is read once and shared by every push-button icon in the group.
    const QString actionColor = Global::Colors().toString(QStringLiteral("labelActionWidgetColor"));

    for (const QString &name : names) {
        QWidget *made = nullptr;
        if (name.contains(QLatin1String("Label-"))) {
            // "Label-My corpus" shows "My corpus", the text after the first '-'. The label's
            // object name stays the full name, so control("Label-My corpus") finds it.
            made = new QLabel(name.mid(name.indexOf('-') + 1), this);
        } else if (name == QLatin1String("Download")) {
            auto *download = new WidgetDownload(this);
            // Only the download widget and the indexer forward finished, status and warning. Only
            // the download widget's click becomes signalDownload.
            connect(download, &WidgetDownload::clicked, this, &CellButtonGroup::signalDownload);
            connect(download, &WidgetDownload::signalFinished, this,
                    &CellButtonGroup::signalFinished);
            connect(download, &WidgetDownload::signalStatus, this, &CellButtonGroup::signalStatus);
            connect(download, &WidgetDownload::signalWarning, this,
                    &CellButtonGroup::signalWarning);
            made = download;
        } else if (name == QLatin1String("Index")) {
            auto *indexer = new WidgetIndexer(this);
            connect(indexer, &WidgetIndexer::signalFinished, this,
                    &CellButtonGroup::signalFinished);
            connect(indexer, &WidgetIndexer::signalStatus, this, &CellButtonGroup::signalStatus);
            connect(indexer, &WidgetIndexer::signalWarning, this, &CellButtonGroup::signalWarning);
            made = indexer;
        } else if (name == QLatin1String("Tar") || name == QLatin1String("Ref") ||
                   name == QLatin1String("Select") || name == QLatin1String("Whisper")) {
            // Tar and Ref are not connected one by one. After the loop they are joined into one
            // role signal when both exist.
            const bool role = name == QLatin1String("Tar") || name == QLatin1String("Ref");
            const QString icon = name == QLatin1String("Tar") ? QStringLiteral("tar.svg")
                                 : name == QLatin1String("Ref")
                                     ? QStringLiteral("ref.svg")
                                     : QStringLiteral("circle-check-solid.svg");
            // Whisper shows green when on, and Tar, Ref and Select show red.
            const QString onColor = name == QLatin1String("Whisper") ? QStringLiteral("#008000")
                                                                     : QStringLiteral("#FF0000");
            auto *button = new WidgetTogglePushButton(interfaceIconPath(icon), {}, QString(),
                                                      onColor, 24, this);
            button->setFixedWidth(40);
            if (role) {
                (name == QLatin1String("Tar") ? tar : ref) = button;
            } else if (name == QLatin1String("Select")) {
                connect(button,
                        qOverload<bool, const QVariantMap &>(&WidgetTogglePushButton::toggled),
                        this, &CellButtonGroup::signalSelectChanged);
            } else {
                connect(button,
                        qOverload<bool, const QVariantMap &>(&WidgetTogglePushButton::toggled),
                        this, &CellButtonGroup::signalWhisperChanged);
            }
            made = button;
        } else {
            // Any other name becomes a plain button, including a name with no icon or signal
            // below, which then does nothing when clicked.
            auto *button = new QPushButton(this);
            button->setFixedWidth(40);
            const QString icon = pushIcons().value(name);
            if (!icon.isEmpty()) {
                button->setIcon(
                    get_icon_from_svg_with_color(interfaceIconPath(icon), actionColor, 24));
                button->setIconSize(QSize(24, 24));
            }
            if (name == QLatin1String("Open"))
                connect(button, &QPushButton::clicked, this, &CellButtonGroup::signalOpen);
            else if (name == QLatin1String("Close"))
                connect(button, &QPushButton::clicked, this, &CellButtonGroup::signalClose);
            else if (name == QLatin1String("Info"))
                connect(button, &QPushButton::clicked, this, &CellButtonGroup::signalInfo);
            else if (name == QLatin1String("Save"))
                connect(button, &QPushButton::clicked, this, &CellButtonGroup::signalSave);
            else if (name == QLatin1String("Delete"))
                connect(button, &QPushButton::clicked, this, &CellButtonGroup::signalDelete);
            made = button;
        }
        // The object name is the key that control() searches for.
        made->setObjectName(name);
        made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The controls never take keyboard focus, and their sizes are fixed rather than stretched
        // by the layout.
        made->setFocusPolicy(Qt::NoFocus);
        // Labels, indexers and download widgets get no tooltip from the table.
        if (!qobject_cast<QLabel *>(made) && !qobject_cast<WidgetIndexer *>(made) &&
            !qobject_cast<WidgetDownload *>(made))
            made->setToolTip(tooltips().value(name, name));
        layout->addWidget(made);
        m_controls.append(made);
    }
    // The trailing stretch keeps the fixed-size controls packed to the left of the cell.
    layout->addStretch();

    // Toggling either button emits both states together, each read from its button when the signal
    // arrives, with the info of the button that changed. For example: {"Tar": true, "Ref": false}.
    if (tar && ref) {
        auto emitRoles = [this, tar, ref](bool, const QVariantMap &info) {
            emit signalRoleChanged(
                {{QStringLiteral("Tar"), tar->is_on()}, {QStringLiteral("Ref"), ref->is_on()}},
                info);
        };
        connect(tar, qOverload<bool, const QVariantMap &>(&WidgetTogglePushButton::toggled), this,
                emitRoles);
        connect(ref, qOverload<bool, const QVariantMap &>(&WidgetTogglePushButton::toggled), this,
                emitRoles);
    }
}

QWidget *CellButtonGroup::control(const QString &name) const
{
    // This is a linear search in creation order, so with duplicate names the first control made is
    // returned.
    for (QWidget *widget : m_controls) {
        if (widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

} // namespace lexmera
