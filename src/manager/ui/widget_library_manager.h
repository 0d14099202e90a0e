// WidgetLibraryManager: the page that shows one resource library (the corpus
// manager's "Corpus Library" tab; the AI model manager's body): import and
// export buttons, the view controls with the catalogue update and the
// target/reference swap, and the library tree. It copies files and folders
// into the user library and writes or reads the whole library as a ZIP
// archive, each on a thread of its own behind a busy box (runWhileBusy); a
// quit meanwhile stops that work at its next step. The hosting window
// configures it through the setters, then calls initUI once.
#pragma once

#include "manager/library_entry.h"
#include "manager/ui/widget_corpus_manager.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace lexmera {

class CellButtonGroup;
class FileIOGUI;
class TreeWidgetLibrary;

class WidgetLibraryManager : public QWidget, public CorpusLibraryPage
{
    Q_OBJECT
public:
    explicit WidgetLibraryManager(QWidget *parent = nullptr);
    ~WidgetLibraryManager() override;

    // Configuration, before initUI.
    void set_defer_initial_tree_load(bool defer) { m_defer = defer; }
    // Buttons in order: object name -> text; check boxes: object name -> text.
    void set_widget_names(const QVector<QPair<QString, QString>> &buttons,
                          const QMap<QString, QString> &checkboxes);
    void set_updater_params(const QString &updater_url, const QString &updater_local_path);
    void set_role(const QString &role) { m_role = role; }
    QString role() const { return m_role; }
    void set_valid_types(const QStringList &types) { m_validTypes = types; }
    void set_import_file_dialog(const QStringList &extensions);
    void set_export_file_dialog(const QStringList &extensions);
    void set_import_library_dialog(const QStringList &extensions);
    void set_export_library_dialog(const QStringList &extensions);
    // The per-user folder that holds the library; empty: the process's own.
    void set_per_user_root(const QString &root) { m_perUserRoot = root; }

    void initUI();
    // Fills the tree the first time; later calls do nothing.
    void ensure_tree_loaded() override;
    // What the corpus manager asks of its library tab (CorpusLibraryPage).
    void selectBuiltCorpus(const QString &repoType, const QString &path,
                           const QString &role) override;
    void deactivate_current_corpus() override;
    void stopJobs() override;
    bool treeLoaded() const { return m_loaded; }

    void set_default_expand_state();
    void set_default_checkbox_state();
    void set_expand_setting(const QString &setting);
    void set_checkbox_state();

    void show_import_file_dialog();
    void show_import_db_dir_dialog();
    void show_import_library();
    void show_export_library();
    // The actions after their dialogs.
    void import_files(const QStringList &files, const QStringList &destinations = {});
    void import_folder(const QString &folder);
    void export_library(const QString &chosenPath);
    void import_library(const QString &zipPath);

    TreeWidgetLibrary *tree_widget = nullptr;
    QComboBox *comboBoxExpand = nullptr;
    QCheckBox *checkbox_show_online = nullptr;
    CellButtonGroup *updater = nullptr;
    QPushButton *swapButton = nullptr;

signals:
    void signalCorpusRoleChanged(const QString &action, const LibraryEntry &tar,
                                 const LibraryEntry &ref);
    void signalSelectChanged(bool isOn, const LibraryEntry &entry);
    void signalWhisperChanged(bool isOn, const LibraryEntry &entry);
    void signalStatus(const QString &text);
    void signalWarning(const QString &message);

private:
    // The files that must not be replaced now: those holding a role in the
    // tree or the main window, and those a running tool task uses. Taken
    // before an import starts, for the import's thread to ask.
    QStringList filesInUse() const;

    bool m_defer = false;
    bool m_loaded = false;
    QString m_role;
    QStringList m_validTypes;
    QVector<QPair<QString, QString>> m_buttons;
    QMap<QString, QString> m_checkboxes;
    QString m_updaterUrl;
    QString m_updaterLocalPath;
    QString m_perUserRoot;
    std::unique_ptr<FileIOGUI> m_importFileDialog;
    std::unique_ptr<FileIOGUI> m_exportFileDialog;
    std::unique_ptr<FileIOGUI> m_importLibraryDialog;
    std::unique_ptr<FileIOGUI> m_exportLibraryDialog;
};

// The corpus manager's "Corpus Library" page, configured and built (its
// first filling deferred) for the library below PER_USER_ROOT.
WidgetLibraryManager *makeCorpusLibraryPage(const QString &perUserRoot);

} // namespace lexmera
