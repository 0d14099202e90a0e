// The Files page: path view, corpus file types and encoding errors.
#include "prefs/global_pref_files.h"

#include "base/global.h"
#include "widgets/checkable_list.h"
#include "widgets/settings_io.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lexmera {
namespace {

// Key in Global.Files for the ticked extensions; its default value supplies the built-in types.
const QString kValidExtensions = QStringLiteral("validExtensions");

} // namespace

FileSettings::FileSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("File Settings"), QStringLiteral("files"), &Global::Files(),
                         parent)
{
    QVBoxLayout *scroll = addScrollArea();
    radioButtonFullPath =
        namedButton<QRadioButton>("radioButtonFullPath", QStringLiteral("Full path"));
    radioButtonNameOnly =
        namedButton<QRadioButton>("radioButtonNameOnly", QStringLiteral("Name only"));
    QGroupBox *pathView =
        stackedGroup(QStringLiteral("Path View"), {radioButtonFullPath, radioButtonNameOnly});
    // A QButtonGroup is exclusive by default, so ticking one of this pair unticks the other.
    auto *pathGroup = new QButtonGroup(pathView);
    pathGroup->addButton(radioButtonFullPath);
    pathGroup->addButton(radioButtonNameOnly);
    scroll->addWidget(pathView);

    listWidgetCheckable = new ListWidgetCheckable;
    listWidgetCheckable->setObjectName(QStringLiteral("listWidgetCheckable"));
    // Stretch factor 1 gives the type list the spare height of the scroll area.
    scroll->addWidget(stackedGroup(QStringLiteral("Corpus File Types (Default/Drag-Drop)"),
                                   {listWidgetCheckable}),
                      1);

    radioButtonShowEncodingErrors =
        namedButton<QRadioButton>("radioButtonShowEncodingErrors", QStringLiteral("Show errors"));
    radioButtonIgnoreEncodingErrors = namedButton<QRadioButton>("radioButtonIgnoreEncodingErrors",
                                                                QStringLiteral("Ignore errors"));
    // Added to bodyLayout(), not to the scroll area, so this group does not scroll with the type
    // list.
    bodyLayout()->addWidget(
        stackedGroup(QStringLiteral("Corpus File Encoding Errors"),
                     {radioButtonShowEncodingErrors, radioButtonIgnoreEncodingErrors}));

    // The built-in types first, in their order, then other stored ones; only
    // the stored ones start ticked.
    const QStringList stored = Global::Files().toStringList(kValidExtensions);
    // Example: defaults A, B and stored B, X give the list A, B, X, with B and X ticked.
    file_types = Global::Files().defaultValue(kValidExtensions).toStringList();
    for (const QString &extension : stored) {
        // A stored built-in type is skipped here, so no type appears twice.
        if (!file_types.contains(extension))
            file_types << extension;
    }
    listWidgetCheckable->addItems(file_types);
    listWidgetCheckable->checkItems(stored);

    // Each tick or untick rewrites validExtensions at once.
    connect(listWidgetCheckable, &ListWidgetCheckable::checkedSignal, this,
            &FileSettings::updateInterface);
    // A change in any other bound control also rewrites validExtensions from the current ticks.
    connect(this, &SettingsPage::valueChanged, this, &FileSettings::updateInterface);
    setupInterface();
}

void FileSettings::updateInterface()
{
    QStringList checked;
    for (int row : listWidgetCheckable->getCheckedRows())
        checked << listWidgetCheckable->item(row)->text();
    // With nothing ticked, an empty list is written.
    Global::Files().set(kValidExtensions, checked);
}

void FileSettings::restoreBackupSettings()
{
    // Untick first, so a type ticked now but absent from the snapshot does not stay ticked.
    listWidgetCheckable->uncheckAllItems();
    // backup_list holds the snapshot taken when the page was set up.
    restoreSettings(Global::Files(), backup_list);
    // The ticks are read back from Global.Files after the write, so they match the restored value.
    listWidgetCheckable->checkItems(Global::Files().toStringList(kValidExtensions));
    setupInterface();
}

} // namespace lexmera
