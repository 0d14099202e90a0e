// The raw-files builder's option pages.
#include "manager/ui/widget_raw_options.h"

#include "corpus/convert/encodings.h"
#include "corpus/tokens/builder_preferences.h"
#include "corpus/tokens/tokens.h"
#include "manager/build_inputs.h"
#include "manager/ui/headword_preview_dialog.h"
#include "manager/ui/token_settings.h"
#include "widgets/arrow_tool_box.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Also the combo's first entry, so it is the choice when the record holds no other indexer.
const QString kSimpleWordIndexer = QStringLiteral("simple_word_indexer");

// Binds the page's named controls to the builder record and fills them.
void bindToBuilderRecord(QWidget *page)
{
    // Parented to the page, so the binding lives as long as the page; each constructor names its
    // controls before calling this, and a failed fill only posts a warning.
    auto *io = new SettingsIO(page, &RawFilesBuilderPreferences::settings());
    const Status filled = io->setValues();
    if (!filled)
        postStatusWarning(page, filled.error().text(), false);
}

QStringList builderList(const char *field)
{
    // The field name is given as Latin-1 text and read as a string list from the builder record.
    return RawFilesBuilderPreferences::settings().toStringList(QString::fromLatin1(field));
}

} // namespace

WidgetManagerIndexerOptions::WidgetManagerIndexerOptions(QWidget *parent) : QWidget(parent)
{
    comboBoxIndexer = new QComboBox(this);
    comboBoxIndexer->setObjectName(QStringLiteral("comboBoxIndexer"));
    // The items are added before the binding, so a stored indexer name can select its entry.
    comboBoxIndexer->addItems({kSimpleWordIndexer,
                               QStringLiteral("simple_word_pos_headword_indexer"),
                               QStringLiteral("simple_word_bibertag_indexer")});
    checkBoxStoreFullTextForFullRegex =
        new QCheckBox(QStringLiteral("Store full text for Full Regex (KWIC/Plot/File)"), this);
    checkBoxStoreFullTextForFullRegex->setObjectName(
        QStringLiteral("checkBoxStoreFullTextForFullRegex"));
    checkBoxBuildIndexes =
        new QCheckBox(QStringLiteral("Build indexes after corpus creation"), this);
    checkBoxBuildIndexes->setObjectName(QStringLiteral("checkBoxBuildIndexes"));

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Indexer"), comboBoxIndexer);
    layout->addRow(checkBoxStoreFullTextForFullRegex);
    layout->addRow(checkBoxBuildIndexes);

    // Called after the controls exist and are named; the connections below are made afterwards, so
    // filling the stored values emits no settingsChanged.
    bindToBuilderRecord(this);
    connect(comboBoxIndexer, &QComboBox::currentTextChanged, this,
            &WidgetManagerIndexerOptions::settingsChanged);
    // Both check boxes report any toggle as a settings change.
    for (QCheckBox *box : {checkBoxStoreFullTextForFullRegex, checkBoxBuildIndexes})
        connect(box, &QCheckBox::toggled, this, &WidgetManagerIndexerOptions::settingsChanged);
}

WidgetManagerBasicOptions::WidgetManagerBasicOptions(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);
    // The list is filled before the binding, so the stored label selects its entry.
    for (const EncodingEntry &entry : encodings())
        ui.comboBoxEncodingOtherName->addItem(entry.label, entry.codec);
    bindToBuilderRecord(this);

    // The token dialog is created after the binding, so its controls are not bound here.
    tokenSettings = new TokenSettings(this);
    // Any toggle in the encoding group re-evaluates whether the other-encoding list can be used.
    connect(ui.buttonGroup, qOverload<QAbstractButton *, bool>(&QButtonGroup::buttonToggled), this,
            [this] { updateEncodingChoice(); });
    connect(ui.pushButtonTokenDefinition, &QPushButton::clicked, this,
            &WidgetManagerBasicOptions::showTokenSettings);
    // Sets the list's enabled state from the stored radio choice once at construction.
    updateEncodingChoice();
}

void WidgetManagerBasicOptions::updateEncodingChoice()
{
    // The other-encoding list is usable only while the UTF-8 choice is not selected.
    ui.comboBoxEncodingOtherName->setEnabled(!ui.radioButtonEncodingUTF8->isChecked());
    emit settingsChanged();
}

void WidgetManagerBasicOptions::showTokenSettings()
{
    tokenSettings->open();
    // The size is set after open, on the dialog already shown.
    tokenSettings->resize(1248, 702);
    emit settingsChanged();
}

WidgetManagerMetadata::WidgetManagerMetadata(QWidget *parent)
    : QWidget(parent), fileDialogs(builderList("validExtensionsMetadata"))
{
    ui.setupUi(this);
    ui.listWidgetFilesMetadataList->setValidExtensions(builderList("validExtensionsMetadata"));
    bindToBuilderRecord(this);

    ListViewDragDrop *list = ui.listWidgetFilesMetadataList;
    // The count label follows every change of the metadata list, including drag and drop.
    connect(list, &ListViewDragDrop::signalFileListChanged, this, [this, list] {
        ui.labelFilesMetadataCount->setText(QString::number(list->getFileCount()));
    });
    // An empty choice adds nothing, but settingsChanged is still emitted.
    connect(ui.pushButtonFilesAddMetadataFiles, &QPushButton::clicked, this, [this, list] {
        const QStringList files = fileDialogs.openFiles(this);
        if (!files.isEmpty())
            list->addFiles(files);
        emit settingsChanged();
    });
    connect(ui.pushButtonFilesAddMetadataDir, &QPushButton::clicked, this, [this, list] {
        const QStringList files = fileDialogs.openDir(this);
        if (!files.isEmpty())
            list->addFiles(files);
        emit settingsChanged();
    });
    connect(ui.pushButtonFilesClearMetadata, &QPushButton::clicked, this, [this, list] {
        list->removeFiles();
        emit settingsChanged();
    });
}

WidgetManagerHeadwords::WidgetManagerHeadwords(QWidget *parent)
    : QWidget(parent), fileDialogs(builderList("validExtensionsHeadword"))
{
    ui.setupUi(this);
    ui.lineEditHeadwordPath->setValidExtensions(builderList("validExtensionsHeadword"));
    bindToBuilderRecord(this);

    LineEditFilePathDragDrop *field = ui.lineEditHeadwordPath;
    // The field's warnings open directly as modal boxes.
    connect(field, &LineEditFilePathDragDrop::signalWarning, this, [this](const QString &message) {
        QMessageBox::warning(this, QStringLiteral("Warning"), message);
    });
    connect(ui.pushButtonHeadwordAddFile, &QPushButton::clicked, this, [this, field] {
        // The dialog picks a single file, which replaces the field's path; an empty choice leaves
        // it as it is.
        const QString file = fileDialogs.openFile(this);
        if (!file.isEmpty())
            field->set_full_path(file);
        emit settingsChanged();
    });
    connect(ui.pushButtonHeadwordClear, &QPushButton::clicked, this, [this, field] {
        field->clear_contents();
        emit settingsChanged();
    });
    connect(ui.pushButtonHeadwordPreview, &QPushButton::clicked, this,
            [this, field] { HeadwordPreviewDialog::preview(this, field->get_full_path()); });
}

WidgetRawOptions::WidgetRawOptions(QWidget *parent) : QWidget(parent)
{
    toolBox = new WidgetArrowToolBox(this);
    indexerOptions = new WidgetManagerIndexerOptions;
    basicOptions = new WidgetManagerBasicOptions;
    metadataOptions = new WidgetManagerMetadata;
    headwordOptions = new WidgetManagerHeadwords;
    toolBox->addItem(indexerOptions, QStringLiteral("Indexer Options"));
    toolBox->addItem(basicOptions, QStringLiteral("Encoding, Token Definition, Row Processor"));
    toolBox->addItem(metadataOptions, QStringLiteral("Metatable Table(s)"));
    toolBox->addItem(headwordOptions, QStringLiteral("Headword/Lemma/Grouping List"));
    // The indexer options open first.
    toolBox->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBox);

    // Each page's two signals are relayed through this widget's own signals of the same names, so
    // a listener needs to connect to this widget only.
    connect(indexerOptions, &WidgetManagerIndexerOptions::valueChanged, this,
            &WidgetRawOptions::valueChanged);
    connect(indexerOptions, &WidgetManagerIndexerOptions::settingsChanged, this,
            &WidgetRawOptions::settingsChanged);
    connect(basicOptions, &WidgetManagerBasicOptions::valueChanged, this,
            &WidgetRawOptions::valueChanged);
    connect(basicOptions, &WidgetManagerBasicOptions::settingsChanged, this,
            &WidgetRawOptions::settingsChanged);
    connect(metadataOptions, &WidgetManagerMetadata::valueChanged, this,
            &WidgetRawOptions::valueChanged);
    connect(metadataOptions, &WidgetManagerMetadata::settingsChanged, this,
            &WidgetRawOptions::settingsChanged);
    connect(headwordOptions, &WidgetManagerHeadwords::valueChanged, this,
            &WidgetRawOptions::valueChanged);
    connect(headwordOptions, &WidgetManagerHeadwords::settingsChanged, this,
            &WidgetRawOptions::settingsChanged);
}

QPair<QString, QString> WidgetRawOptions::get_indexer_name_and_type() const
{
    const QString name = indexerOptions->comboBoxIndexer->currentText();
    // The type is derived from the name via indexerTypeFor, so the pair always matches the combo's
    // current entry.
    return {name, indexerTypeFor(name)};
}

QString WidgetRawOptions::get_token_definition() const
{
    // The token definition depends on the chosen indexer as well as on the stored definition in
    // the Tokens record.
    return tokenDefinitionForIndexer(
        get_indexer_name_and_type().first,
        Tokens::settings().toString(QStringLiteral("tokenDefinition")));
}

QString WidgetRawOptions::get_encoding() const
{
    // With UTF-8 chosen the codec name is "utf_8_sig"; otherwise it is the codec stored as the
    // entry's data, not its label.
    if (basicOptions->ui.radioButtonEncodingUTF8->isChecked())
        return QStringLiteral("utf_8_sig");
    return basicOptions->ui.comboBoxEncodingOtherName->currentData().toString();
}

QStringList WidgetRawOptions::get_metadata_files() const
{
    // The metadata files in the list's order, as the list reports them.
    return metadataOptions->ui.listWidgetFilesMetadataList->getFileNames();
}

QString WidgetRawOptions::get_headword_path() const
{
    // The headword list's full path, whatever the field displays.
    return headwordOptions->ui.lineEditHeadwordPath->get_full_path();
}

} // namespace lexmera
