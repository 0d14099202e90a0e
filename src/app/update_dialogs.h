// The dialogs of the update check: UpdateDialog presents an available
// release (versions, build, date, size) with "Download Now", "Skip This
// Version", "Remind Me Later" and "Close"; NoUpdateDialog says the program is
// up to date. Both take the interface font of Global.Fonts. The main window
// sizes them and runs them modally. Interface thread only.
#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

class QCheckBox;
class QPushButton;

namespace lexmera {

// The "size" of a platform entry as shown: a text as written; a number of
// bytes as bytes, KB, MB (one decimal) or GB (two decimals); no value for a
// missing or empty size.
std::optional<QString> formatDownloadSize(const QJsonValue &size);

// font-family, font-size and (when bold) font-weight of Global.Fonts.
QString updateDialogStyleSheet();

class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(const QJsonObject &manifest, const QString &currentVersion,
                 QWidget *parent = nullptr);

    QCheckBox *checkBoxStartup = nullptr;
    QPushButton *buttonReleaseNotes = nullptr;
    QPushButton *buttonDownload = nullptr;
    QPushButton *buttonSkip = nullptr;
    QPushButton *buttonRemind = nullptr;
    QPushButton *buttonClose = nullptr;

private:
    void storeStartupChoice();
    void downloadNow();

    QJsonObject m_manifest;
    QJsonObject m_entry; // this platform's entry
};

class NoUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NoUpdateDialog(const QString &currentVersion, QWidget *parent = nullptr);
};

} // namespace lexmera
