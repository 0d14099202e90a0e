// WidgetMaskOptions: the "Mask settings" page of the Wordcloud's appearance
// tool box and the manager of the mask library, the resource tree's "masks"
// folder with one folder per category ("default", "regular", "brands",
// "solid", "custom"). A mask is named "category/file.svg" (or ".png"); the
// list shows the masks of the chosen categories with their pictures, and
// exactly one ticked entry, the current mask, which the page writes into
// comboBoxMaskName itself. "Add Mask" copies files into "custom"; "Delete
// Mask" removes the current mask's file after a question. Every copy and
// removal stays inside the masks folder. Interface thread only; messages are
// modal boxes shown at once.
#pragma once

#include "base/get_base_names.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace lexmera {

class SettingsIO;

class WidgetMaskOptions : public QWidget
{
    Q_OBJECT
public:
    // PATHS gives the resource tree that holds the library.
    explicit WidgetMaskOptions(QWidget *parent = nullptr,
                               const GetBaseNames &paths = GetBaseNames());

    // The library folder ("{resource tree}/masks").
    QString masksFolder() const;

    // Rebuilds the list: every ".svg" and ".png" file of each category's
    // folder, categories in the given order, then marks CURRENT. Every entry
    // shows, whatever the search text.
    void set_mask_types(const QStringList &categories, const QString &current);
    // Ticks the entries named NAME (choosing the mask) and shows NAME as the
    // current setting, also when no entry has it.
    void set_default_value(const QString &name);

    // "Add Mask" and "Delete Mask".
    void addMasks();
    void deleteMask();

    QLabel *labelCurrentMask;
    QCheckBox *checkBoxUseMask;
    QCheckBox *checkBoxMaskIsTransparent;
    QCheckBox *checkBoxShowOutline;
    QSpinBox *spinBoxOutlineWidth;
    QLineEdit *lineEditSearch;
    QPushButton *pushButtonAddMask;
    QPushButton *pushButtonDeleteMask;
    QListWidget *listWidgetMasks;
    SettingsIO *settingsIO;

signals:
    void valueChanged(QWidget *control);

private:
    void addEntry(const QString &name, const QString &path);
    void chooseEntry(QListWidgetItem *item);
    void applySearch(const QString &text);
    QListWidgetItem *tickedEntry() const;
    void warn(const QString &message);

    GetBaseNames m_paths;
};

} // namespace lexmera
