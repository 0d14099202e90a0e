// The mask page and the mask library in the resource tree.
#include "tools/wordcloud/ui/widget_mask_options.h"

#include "manager/atomic_file.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "widgets/bold_label.h"
#include "widgets/file_io_gui.h"
#include "widgets/message_box_scroll.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Looks up the Wordcloud module's "Controllers" settings class on every call; each read and write
// of the current mask name in this file goes through it.
SettingsClass *controllers()
{
    return wordcloud_settings::module().find(QStringLiteral("Controllers"));
}

// The Controllers key that holds the current mask as "category/file". The constructor reads it,
// chooseEntry writes it, and deleteMask empties it.
const QString kMaskName = QStringLiteral("comboBoxMaskName");

// Copies SOURCE over TARGET through a held temporary file of the program's
// own beside it, which replaces TARGET in one step once it is whole: a copy
// that fails leaves TARGET as it was, and no other file of that folder is
// touched, whatever its name. Empty text on success, else the error.
QString copyReplacing(const QString &source, const QString &target)
{
    // Canonical paths also match a source that reaches the target through a link or another
    // spelling. A missing file has an empty canonical path, so the exists() test stops two missing
    // paths from counting as the same file.
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return QString(); // already in place
    const Status copied = atomicCopyFile(source, target);
    return copied ? QString() : copied.error().message;
}

} // namespace

// Builds the page and binds it to the Controllers. The mask list stays empty until set_mask_types
// runs.
WidgetMaskOptions::WidgetMaskOptions(QWidget *parent, const GetBaseNames &paths)
    : QWidget(parent), m_paths(paths)
{
    labelCurrentMask = new QLabel;
    checkBoxUseMask = new QCheckBox(QStringLiteral("Use mask"));
    checkBoxUseMask->setObjectName(QStringLiteral("checkBoxUseMask"));
    checkBoxMaskIsTransparent = new QCheckBox(QStringLiteral("Has transparent background"));
    checkBoxMaskIsTransparent->setObjectName(QStringLiteral("checkBoxMaskIsTransparent"));
    checkBoxShowOutline = new QCheckBox(QStringLiteral("Show outline"));
    checkBoxShowOutline->setObjectName(QStringLiteral("checkBoxShowOutline"));
    spinBoxOutlineWidth = new QSpinBox;
    spinBoxOutlineWidth->setObjectName(QStringLiteral("spinBoxOutlineWidth"));
    spinBoxOutlineWidth->setRange(1, 10);
    lineEditSearch = new QLineEdit;
    lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    pushButtonAddMask = new QPushButton(QStringLiteral("Add Mask"));
    pushButtonDeleteMask = new QPushButton(QStringLiteral("Delete Mask"));
    listWidgetMasks = new QListWidget;
    listWidgetMasks->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidgetMasks->setIconSize(QSize(32, 32));

    auto *layout = new QVBoxLayout(this);
    auto *current = new QHBoxLayout;
    current->addWidget(new QLabel(QStringLiteral("Current setting")));
    current->addWidget(labelCurrentMask, 1);
    layout->addLayout(current);
    layout->addWidget(checkBoxUseMask);
    layout->addWidget(checkBoxMaskIsTransparent);
    auto *outline = new QHBoxLayout;
    outline->addWidget(checkBoxShowOutline);
    outline->addWidget(new QLabel(QStringLiteral("Outline width")));
    outline->addWidget(spinBoxOutlineWidth);
    outline->addStretch();
    layout->addLayout(outline);
    auto *search = new QHBoxLayout;
    search->addWidget(boldLabel(QStringLiteral("Mask Search")));
    search->addWidget(lineEditSearch, 1);
    search->addWidget(pushButtonAddMask);
    search->addWidget(pushButtonDeleteMask);
    layout->addLayout(search);
    layout->addWidget(listWidgetMasks, 1);

    // setValues fills the bound controls from the stored settings. The label is set by hand from
    // the stored mask name because the list has no entries yet.
    settingsIO = new SettingsIO(this, controllers());
    settingsIO->setValues();
    labelCurrentMask->setText(controllers()->toString(kMaskName));

    // A press chooses an entry, and so does a click on its tick box through itemChanged. Unticking
    // the current entry re-ticks it in chooseEntry, so once a mask is chosen one entry stays
    // ticked.
    connect(listWidgetMasks, &QListWidget::itemPressed, this, &WidgetMaskOptions::chooseEntry);
    connect(listWidgetMasks, &QListWidget::itemChanged, this, &WidgetMaskOptions::chooseEntry);
    connect(lineEditSearch, &QLineEdit::textChanged, this, &WidgetMaskOptions::applySearch);
    connect(pushButtonAddMask, &QPushButton::clicked, this, &WidgetMaskOptions::addMasks);
    connect(pushButtonDeleteMask, &QPushButton::clicked, this, &WidgetMaskOptions::deleteMask);
}

QString WidgetMaskOptions::masksFolder() const
{
    return m_paths.get_resource_path(QStringLiteral("masks"));
}

// The blocker keeps the setup quiet: otherwise setCheckState would emit itemChanged, and
// chooseEntry would make each new entry the current mask.
void WidgetMaskOptions::addEntry(const QString &name, const QString &path)
{
    const QSignalBlocker blocker(listWidgetMasks);
    auto *item = new QListWidgetItem(maskIcon(path), name);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    listWidgetMasks->addItem(item);
}

void WidgetMaskOptions::set_mask_types(const QStringList &categories, const QString &current)
{
    {
        const QSignalBlocker blocker(listWidgetMasks);
        listWidgetMasks->clear();
    }
    const QString folder = masksFolder();
    for (const QString &category : categories) {
        const QDir dir(folder + QLatin1Char('/') + category);
        const QStringList files = dir.entryList({QStringLiteral("*.svg"), QStringLiteral("*.png")},
                                                QDir::Files, QDir::Name);
        for (const QString &file : files)
            addEntry(category + QLatin1Char('/') + file, dir.filePath(file));
    }
    // Runs after the rebuild so that the matching entry, if any, is ticked and written back to the
    // Controllers.
    set_default_value(current);
}

void WidgetMaskOptions::set_default_value(const QString &name)
{
    // Each match is chosen in turn; if a category is listed twice, the last match stays ticked.
    for (int row = 0; row < listWidgetMasks->count(); ++row) {
        if (listWidgetMasks->item(row)->text() == name)
            chooseEntry(listWidgetMasks->item(row));
    }
    // Without a match the label still shows NAME, but the stored setting is left as it was.
    labelCurrentMask->setText(name);
}

// A null item is ignored.
void WidgetMaskOptions::chooseEntry(QListWidgetItem *item)
{
    if (!item)
        return;
    {
        // The check changes would emit itemChanged and re-enter this slot, so they run under the
        // blocker.
        const QSignalBlocker blocker(listWidgetMasks);
        for (int row = 0; row < listWidgetMasks->count(); ++row) {
            QListWidgetItem *other = listWidgetMasks->item(row);
            other->setCheckState(other == item ? Qt::Checked : Qt::Unchecked);
        }
        listWidgetMasks->setCurrentItem(item);
    }
    controllers()->set(kMaskName, item->text());
    labelCurrentMask->setText(item->text());
}

void WidgetMaskOptions::applySearch(const QString &text)
{
    for (int row = 0; row < listWidgetMasks->count(); ++row) {
        QListWidgetItem *item = listWidgetMasks->item(row);
        // Matches substrings with case, e.g. "brands/" keeps only the brands category, and empty
        // text shows all. A hidden entry keeps its tick and stays the current mask.
        item->setHidden(!text.isEmpty() && !item->text().contains(text, Qt::CaseSensitive));
    }
}

// The first ticked row, or null when none is ticked.
QListWidgetItem *WidgetMaskOptions::tickedEntry() const
{
    for (int row = 0; row < listWidgetMasks->count(); ++row) {
        if (listWidgetMasks->item(row)->checkState() == Qt::Checked)
            return listWidgetMasks->item(row);
    }
    return nullptr;
}

// Modal: returns once the box is closed.
void WidgetMaskOptions::warn(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

void WidgetMaskOptions::addMasks()
{
    FileIOGUI dialogs({QStringLiteral(".png"), QStringLiteral(".svg")}, this);
    const QStringList files =
        dialogs.openFiles(this, QStringLiteral("Choose masks to add to the library."));
    // Cancelling the dialog also ends here.
    if (files.isEmpty()) {
        warn(QStringLiteral("No file have been chosen"));
        return;
    }
    // mkpath's result is not checked; a folder that cannot be made shows up as each file's copy
    // error.
    const QString custom = masksFolder() + QStringLiteral("/custom");
    QDir().mkpath(custom);
    QStringList failures;
    for (const QString &file : files) {
        // With '/' separators, fileName takes the last part. Two chosen files with the same name
        // from different folders go to one target, and the later copy wins.
        const QString source = QDir::fromNativeSeparators(file);
        const QString name = QFileInfo(source).fileName();
        const QString error = copyReplacing(source, custom + QLatin1Char('/') + name);
        if (!error.isEmpty()) {
            // One failure does not stop the rest; every failure is reported together after the
            // loop.
            failures << file + QLatin1Char('\n') + error;
            continue;
        }
        // A replaced file keeps its one entry; only its picture changes.
        const QString entry = QStringLiteral("custom/") + name;
        // If "custom" is not among the listed categories, a new entry is still appended at the end
        // of the list.
        const QList<QListWidgetItem *> shown = listWidgetMasks->findItems(entry, Qt::MatchExactly);
        if (shown.isEmpty()) {
            addEntry(entry, custom + QLatin1Char('/') + name);
        } else {
            // setIcon emits itemChanged, which without the blocker would make the replaced mask
            // current.
            const QSignalBlocker blocker(listWidgetMasks);
            shown.first()->setIcon(maskIcon(custom + QLatin1Char('/') + name));
        }
    }
    if (!failures.isEmpty())
        MessageBoxScroll::run(this, QStringLiteral("Warning"),
                              QStringLiteral("The following masks could not be added to the "
                                             "library. See the error report below."),
                              failures.join(QLatin1Char('\n')));
}

void WidgetMaskOptions::deleteMask()
{
    // A ticked entry is required, but the file removed is the one named by the stored setting.
    QListWidgetItem *ticked = tickedEntry();
    if (!ticked) {
        warn(QStringLiteral("The mask does not exist"));
        return;
    }
    const QString name = controllers()->toString(kMaskName);
    // The generator's rule: a name that leads outside the library is no mask.
    if (name.isEmpty() || !isMaskNameInsideLibrary(name))
        return;
    const QString path = masksFolder() + QLatin1Char('/') + name;
    // A name whose file is already gone also ends silently.
    if (!QFileInfo(path).isFile())
        return;
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Warning"),
                         QStringLiteral("Are you sure you want to delete the following mask?\n%1"
                                        "\n\nThis action cannot be undone.")
                             .arg(QFileInfo(path).fileName()),
                         QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so Enter alone never deletes.
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    QFile file(path);
    // On failure, the list, the label and the setting stay unchanged.
    if (!file.remove()) {
        warn(QStringLiteral("The mask could not be deleted. See the error below:\n\n") +
             file.errorString());
        return;
    }
    // Deleting the item removes it from the list, which leaves no entry ticked.
    controllers()->set(kMaskName, QString());
    labelCurrentMask->clear();
    delete ticked;
}

} // namespace lexmera
