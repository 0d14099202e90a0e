// The option tool box of the raw-files builder page (`WidgetRawOptions`):
// four pages ("Indexer Options", "Encoding, Token Definition, Row
// Processor", "Metatable Table(s)", "Headword/Lemma/Grouping List") whose
// controls edit the live `RawFilesBuilderPreferences` class or hold file
// choices, and the five reads with which the page collects the options when
// a build starts. The basic-options page owns the token definition dialog.
// Interface thread only.
#pragma once

#include "ui_manager_raw_headwords.h"
#include "ui_manager_raw_metadata.h"
#include "ui_manager_raw_options.h"
#include "widgets/file_io_gui.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;

namespace lexmera {

class SettingsIO;
class TokenSettings;
class WidgetArrowToolBox;

class WidgetManagerIndexerOptions : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetManagerIndexerOptions(QWidget *parent = nullptr);

    QComboBox *comboBoxIndexer;
    QCheckBox *checkBoxStoreFullTextForFullRegex;
    QCheckBox *checkBoxBuildIndexes;

signals:
    void valueChanged(QWidget *control);
    void settingsChanged();
};

class WidgetManagerBasicOptions : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetManagerBasicOptions(QWidget *parent = nullptr);

    Ui_ManagerRawOptionsForm ui;
    TokenSettings *tokenSettings; // made with the page, a window of its own

    // "Show Token Definition Settings": the dialog, modal without blocking.
    void showTokenSettings();

signals:
    void valueChanged(QWidget *control);
    void settingsChanged();

private:
    void updateEncodingChoice();
};

class WidgetManagerMetadata : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetManagerMetadata(QWidget *parent = nullptr);

    Ui_ManagerRawMetadataForm ui;
    FileIOGUI fileDialogs;

signals:
    void valueChanged(QWidget *control);
    void settingsChanged();
};

class WidgetManagerHeadwords : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetManagerHeadwords(QWidget *parent = nullptr);

    Ui_ManagerRawHeadwordsForm ui;
    FileIOGUI fileDialogs;

signals:
    void valueChanged(QWidget *control);
    void settingsChanged();
};

class WidgetRawOptions : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetRawOptions(QWidget *parent = nullptr);

    WidgetArrowToolBox *toolBox;
    WidgetManagerIndexerOptions *indexerOptions;
    WidgetManagerBasicOptions *basicOptions;
    WidgetManagerMetadata *metadataOptions;
    WidgetManagerHeadwords *headwordOptions;

    // The indexer's name and its indexer type ("type" or "type_pos_headword").
    QPair<QString, QString> get_indexer_name_and_type() const;
    // Tokens.tokenDefinition for "simple_word_indexer", else "\s+".
    QString get_token_definition() const;
    // "utf_8_sig" for "UTF-8", else the chosen entry's codec name.
    QString get_encoding() const;
    QStringList get_metadata_files() const;
    QString get_headword_path() const; // full path, or empty

signals:
    void valueChanged(QWidget *control);
    void settingsChanged();
};

} // namespace lexmera
