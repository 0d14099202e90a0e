// Update dialogs: the rows and their texts, the buttons and what they store,
// and the browser seam that only passes http and https addresses; and the
// Help menu's check against a lab's release server named in the previous
// run's settings file, and the words of a check that cannot reach it.
#include "app/update_dialogs.h"

#include "../base/https_test_server.h"
#include "app/main_window.h"
#include "app/system_browser.h"
#include "base/global.h"
#include "base/update_checker.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

QJsonObject manifestOf(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Looks up the QLabel whose object name is the caption itself. A missing row yields "<no row>"
// rather than an empty string, so an absent row never matches a row whose text is empty.
QString rowValue(const QDialog &dialog, const QString &caption)
{
    const QLabel *label = dialog.findChild<QLabel *>(caption);
    return label ? label->text() : QStringLiteral("<no row>");
}

// Each test starts from default settings. The browser seam is replaced with an opener that only
// records the address and reports success, so no real browser is launched. TearDown hands the seam
// an empty function.
class UpdateDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        setSystemBrowserOpener([this](const QString &address) {
            opened << address;
            return true;
        });
    }
    void TearDown() override { setSystemBrowserOpener({}); }
    // Addresses that reached the opener, in call order. An empty list proves the dialog never
    // called the browser.
    QStringList opened;
};

// Traces the thresholds. Below 1024 a size stays in bytes. 1536 / 1024 gives "1.5 KB", 157286400 /
// 1048576 gives "150.0 MB", and gigabytes take two decimals ("1.00 GB"). A string passes through
// unchanged, while an empty string, null or undefined gives no text at all.
TEST(DownloadSizeTest, Formats)
{
    struct Case
    {
        QJsonValue size;
        // nullopt stands for "no Download Size row". It is kept distinct from an empty string.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {512, QString("512 bytes")},
        {0, QString("0 bytes")},
        {1023, QString("1023 bytes")},
        {1024, QString("1.0 KB")},
        {1536, QString("1.5 KB")},
        {1048576, QString("1.0 MB")},
        {157286400, QString("150.0 MB")},
        {1073741824, QString("1.00 GB")},
        {QString("about 2 GB"), QString("about 2 GB")},
        {QString(), std::nullopt},
        {QJsonValue(), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
    };
    // The case's size is streamed as text, so a failing line names its input.
    for (const Case &c : cases)
        EXPECT_EQ(formatDownloadSize(c.size), c.expected)
            << c.size.toVariant().toString().toStdString();
}

TEST_F(UpdateDialogsTest, RowsFollowTheManifest)
{
    // Every optional field is present, so every row appears. The numeric build 2 shows as "2" and
    // the size 512 shows as "512 bytes".
    UpdateDialog full(manifestOf(R"({"version":"2.3.1","release_date":"March 3, 2027",
        "release_notes_url":"https://example.org/notes",
        "platforms":{"linux":{"url":"https://example.org/l","build":2,"size":512}}})"),
                      "2.3.1");
    EXPECT_EQ(full.windowTitle(), "Update Available");
    EXPECT_EQ(rowValue(full, "Current Version:"), "2.3.1");
    EXPECT_EQ(rowValue(full, "New Version:"), "2.3.1");
    EXPECT_EQ(rowValue(full, "New Build:"), "2");
    EXPECT_EQ(rowValue(full, "Release Date:"), "March 3, 2027");
    EXPECT_EQ(rowValue(full, "Download Size:"), "512 bytes");
    EXPECT_TRUE(full.buttonReleaseNotes->isEnabled());
    EXPECT_TRUE(full.buttonDownload->isDefault());
    // The dialog has this size straight after construction, before it is ever shown.
    EXPECT_EQ(full.size(), QSize(760, 380));

    // A bare manifest: with no version the row reads "Unknown". A null build, a missing date and a
    // missing size each drop their row. With no release-notes URL the button is disabled.
    UpdateDialog bare(manifestOf(R"({"platforms":{"linux":{"build":null}}})"), "2.3.1");
    EXPECT_EQ(rowValue(bare, "New Version:"), "Unknown");
    for (const char *caption : {"New Build:", "Release Date:", "Download Size:"})
        EXPECT_EQ(rowValue(bare, caption), "<no row>") << caption;
    EXPECT_FALSE(bare.buttonReleaseNotes->isEnabled());
}

TEST_F(UpdateDialogsTest, DownloadWithoutUrlWarnsAndStaysOpen)
{
    // The platform entry has a size but no "url", so Download cannot proceed.
    UpdateDialog dialog(manifestOf(R"({"version":"2.4","platforms":{"linux":{"size":1}}})"),
                        "2.3.1");
    dialog.show();
    QString warning;
    // The answer is registered before the click, because the warning box opens during that click.
    answerWindow("Download Error", [&](QWidget *w) {
        warning = static_cast<QMessageBox *>(w)->text();
        static_cast<QMessageBox *>(w)->accept();
    });
    dialog.buttonDownload->click();
    EXPECT_EQ(warning, "Could not determine the download URL for your platform.");
    // The dialog stays open and the seam is never called.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateDialogsTest, DownloadOpensTheBrowserAndStoresTheStartupChoice)
{
    UpdateDialog dialog(
        manifestOf(R"({"version":"2.4","platforms":{"linux":{"url":"https://example.org/pkg"}}})"),
        "2.3.1");
    dialog.show();
    // Unticking the box writes nothing by itself, as the next line checks. The choice is stored
    // only by the button that closes the dialog.
    dialog.checkBoxStartup->setChecked(false);
    EXPECT_TRUE(Global::Updates().toBool("checkOnStartup")) << "ticking alone stores nothing";
    QString info;
    answerWindow("Download Started", [&](QWidget *w) {
        info = static_cast<QMessageBox *>(w)->text();
        static_cast<QMessageBox *>(w)->accept();
    });
    dialog.buttonDownload->click();
    EXPECT_EQ(opened, QStringList{"https://example.org/pkg"});
    EXPECT_EQ(info, "Your browser has been opened to download the update.\n\nPlease install the "
                    "new version after the download completes.");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(Global::Updates().toBool("checkOnStartup"));
}

// The four blocks share the global settings, which are not reset between them, so their order
// matters. Close leaves checkOnStartup false, which is what makes Remind's stored true observable.
TEST_F(UpdateDialogsTest, SkipRemindCloseAndEscape)
{
    const QJsonObject manifest = manifestOf(R"({"version":"2.4","platforms":{"linux":{}}})");
    {
        UpdateDialog dialog(manifest, "2.3.1");
        dialog.show();
        dialog.buttonSkip->click();
        EXPECT_EQ(Global::Updates().toString("skippedVersion"), "2.4");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        UpdateDialog dialog(manifest, "2.3.1");
        dialog.show();
        dialog.checkBoxStartup->setChecked(false);
        // Escape rejects without storing the unticked box. Close also rejects but does store it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(Global::Updates().toBool("checkOnStartup")) << "Escape stores nothing";
    }
    {
        UpdateDialog dialog(manifest, "2.3.1");
        dialog.show();
        dialog.checkBoxStartup->setChecked(false);
        dialog.buttonClose->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(Global::Updates().toBool("checkOnStartup"));
    }
    {
        UpdateDialog dialog(manifest, "2.3.1");
        dialog.show();
        dialog.checkBoxStartup->setChecked(true);
        dialog.buttonRemind->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(Global::Updates().toBool("checkOnStartup"));
    }
}

TEST_F(UpdateDialogsTest, ReleaseNotesAndTheBrowserSeamTakeOnlyWebAddresses)
{
    // The custom raw-string delimiter is needed because the text contains `)"` after "alert(1",
    // which would end a plain R"(...)" literal.
    UpdateDialog dialog(
        manifestOf(R"j({"version":"2.4","release_notes_url":"javascript:alert(1)"})j"), "2.3.1");
    dialog.show();
    dialog.buttonReleaseNotes->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    for (const char *refused :
         {"file:///etc/passwd", "", "notes.html", "ftp://example.org/x", "https://"})
        EXPECT_FALSE(openInSystemBrowser(refused)) << refused;
    EXPECT_TRUE(openInSystemBrowser("http://example.org/a"));
    // Surrounding spaces are trimmed and the scheme is lower-cased before the opener sees the
    // address, as the expected list shows.
    EXPECT_TRUE(openInSystemBrowser(" HTTPS://example.org/b "));
    EXPECT_EQ(opened, (QStringList{"http://example.org/a", "https://example.org/b"}));
}

TEST_F(UpdateDialogsTest, NoUpdateDialogNamesTheVersion)
{
    // The bold font setting must reach the dialog's style sheet.
    Global::Fonts().set("checkBoxFontBold", true);
    NoUpdateDialog dialog("2.3.1");
    EXPECT_EQ(dialog.windowTitle(), "No Updates Available");
    EXPECT_EQ(dialog.findChild<QLabel *>("labelMessage")->text(),
              "You are running the latest version of Lexmera.\n\nCurrent version: 2.3.1");
    EXPECT_TRUE(dialog.styleSheet().contains("font-weight: bold"));
    EXPECT_EQ(dialog.size(), QSize(600, 240));
}

// Help > "Check for updates" in a main window whose custom_settings.ini holds
// GLOBAL (the release server's settings), read after the window is built: the
// window titled TITLE that the check opens goes to ANSWER. False when none
// opened.
bool checkForUpdatesFromTheHelpMenu(const QJsonObject &global, const QString &title,
                                    const std::function<void(QWidget *)> &answer)
{
    qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
    Global::resetToDefaults();
    QTemporaryDir dir;
    // EXPECT is used rather than ASSERT, because gtest's ASSERT macros only compile in functions
    // that return void.
    EXPECT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("resources");
    const GetBaseNames baseNames = baseNamesIn(dir.filePath("resources"), dir.filePath("data"));
    // The file is written before the window is built. It is a JSON document with a format marker,
    // where "global" maps each "Group.key" to a typed value such as {"str": ...}.
    QFile settings(*baseNames.get_application_support_path("custom_settings.ini"));
    EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QJsonDocument(QJsonObject{{"__format__", "lexmera_settings_v2"},
                                             {"global", global},
                                             {"tools", QJsonObject()}})
                       .toJson());
    settings.close();

    MainWindow window(qApp, baseNames);
    EXPECT_TRUE(window.showPostViewActions());
    window.show();
    // The settings file is read after construction, so the check is not triggered until the
    // release server has arrived from it.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !Global::Updates().toString("releaseServer").isEmpty(); }, 10000));
    bool seen = false;
    answerWindow(title, answer, &seen);
    window.findChild<QAction *>("actionHelp_CheckForUpdates")->trigger();
    const bool opened = QTest::qWaitFor([&] { return seen; }, 20000);
    // Waits for the checker's thread before the window goes out of scope. The global settings are
    // then reset, so the next caller starts from defaults.
    if (window.update_checker)
        window.update_checker->wait();
    window.clean_close = true;
    Global::resetToDefaults();
    return opened;
}

// The release server and its certificates come from custom_settings.ini;
// the check from the Help menu reaches it.
TEST(UpdateCheckFromTheHelpMenu, ReachesTheReleaseServerOfTheSettingsFile)
{
    HttpsTestServer lab;
    ASSERT_TRUE(lab.start());
    lab.setReply("/software/lexmera/releases/latest_version.json",
                 {200, "OK", R"({"version":"9.0","platforms":{"linux":{"url":"u"}}})"});
    // Both the server's base address and its CA file come from the test server, so the check's
    // HTTPS connection can be verified against it.
    const QJsonObject global{{"Updates.releaseServer", QJsonObject{{"str", lab.url("")}}},
                             {"Updates.releaseServerCaFile", QJsonObject{{"str", lab.caFile()}}}};
    QString newVersion;
    EXPECT_TRUE(checkForUpdatesFromTheHelpMenu(global, "Update Available", [&](QWidget *w) {
        newVersion = w->findChild<QLabel *>("New Version:")->text();
        static_cast<QDialog *>(w)->reject();
    }));
    EXPECT_EQ(newVersion, "9.0");
    // Exactly one request was made, to the manifest path under the configured base.
    EXPECT_EQ(lab.requestedPaths,
              QList<QByteArray>{"/software/lexmera/releases/latest_version.json"});
}

// The captions of the update box show whole, as the main window sizes the
// box: on the 800 x 600 offscreen screen it gets the 720 x 320 that a
// 1280 x 800 or a 1024 x 640 screen gives it too (half the width and 0.4 of
// the height, raised to the box's floors), unless its rows need more; at the
// default interface font and at a larger and a bold one from the settings.
TEST(UpdateCheckFromTheHelpMenu, TheCaptionsOfTheUpdateBoxShowWhole)
{
    // The full manifest yields five captioned rows, and 157286400 bytes shows as "150.0 MB". Each
    // font case writes its size and boldness into the settings file, and SCOPED_TRACE labels
    // failures, for example "14 pt bold".
    HttpsTestServer lab;
    ASSERT_TRUE(lab.start());
    lab.setReply("/software/lexmera/releases/latest_version.json",
                 {200, "OK", R"({"version":"9.0","release_date":"March 3, 2027",
                     "platforms":{"linux":{"url":"u","build":2,"size":157286400}}})"});
    struct FontCase
    {
        int size;
        bool bold;
    };
    for (const FontCase &font : {FontCase{11, false}, FontCase{11, true}, FontCase{14, true}}) {
        SCOPED_TRACE(
            QStringLiteral("%1 pt%2").arg(font.size).arg(font.bold ? " bold" : "").toStdString());
        const QJsonObject global{
            {"Updates.releaseServer", QJsonObject{{"str", lab.url("")}}},
            {"Updates.releaseServerCaFile", QJsonObject{{"str", lab.caFile()}}},
            {"Fonts.comboBoxFontSize", QJsonObject{{"int", font.size}}},
            {"Fonts.checkBoxFontBold", QJsonObject{{"bool", font.bold}}}};
        QStringList cut;
        EXPECT_TRUE(checkForUpdatesFromTheHelpMenu(global, "Update Available", [&](QWidget *box) {
            int captions = 0;
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                const QString text = label->text();
                // Only captions end in ':'. Value labels such as "9.0" are skipped.
                if (!text.endsWith(':'))
                    continue;
                ++captions;
                // The label's rectangle is mapped into box coordinates. It must lie inside the box
                // and be at least as wide as its text's advance and as tall as the font's line
                // height.
                const QRect shown(label->mapTo(box, QPoint(0, 0)), label->size());
                const QFontMetrics metrics = label->fontMetrics();
                if (!box->rect().contains(shown) ||
                    shown.width() < metrics.horizontalAdvance(text) ||
                    shown.height() < metrics.height())
                    cut << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                               .arg(text)
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(box->width())
                               .arg(box->height());
            }
            EXPECT_EQ(captions, 5);
            static_cast<QDialog *>(box)->reject();
        }));
        // Each clipped caption is collected with its position and size and the box's size, so one
        // failure lists every offender.
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    }
}

// Help > "Check for updates" against the release server that custom_settings.ini
// names: the text of the box that the failed check shows, or "<no box>".
QString failureShownFor(const QString &releaseServer)
{
    // Stays "<no box>" if no failure box with that title appears.
    QString shown = QStringLiteral("<no box>");
    checkForUpdatesFromTheHelpMenu(
        QJsonObject{{"Updates.releaseServer", QJsonObject{{"str", releaseServer}}}},
        "Update Check Failed", [&](QWidget *w) {
            shown = static_cast<QMessageBox *>(w)->text();
            static_cast<QMessageBox *>(w)->accept();
        });
    return shown;
}

// A release server that cannot serve the check: the box names the address
// that was tried and the setting to change. A plain HTTP address is refused
// before any request, with the words that the server must be reached over
// HTTPS; a server that takes no connection is named with libcurl's words.
TEST(UpdateCheckFromTheHelpMenu, AReleaseServerThatCannotServeTheCheckIsNamedWithItsSetting)
{
    // Listening on port 0 takes a free port, and closing it leaves a local address that accepts no
    // connection.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    const QString head = "Failed to check for updates:\n\nNetwork error: Unable to connect to "
                         "update server.\n";
    const QString manifest = "/software/lexmera/releases/latest_version.json";

    // The plain HTTP address is refused before any request is made. The message gives the full
    // manifest address and both ways to set the server.
    EXPECT_EQ(failureShownFor("http://127.0.0.1:" + port),
              head +
                  "The release server must be reached over HTTPS, but the address "
                  "http://127.0.0.1:" +
                  port + manifest +
                  " is not an https:// one; set an https:// address for the release server "
                  "with Updates.releaseServer in the settings file or the environment "
                  "variable LEXMERA_RELEASE_SERVER.");

    const QString refused = failureShownFor("https://127.0.0.1:" + port + "/");
    EXPECT_TRUE(refused.startsWith(head +
                                   "No connection could be made to the server "
                                   "\"127.0.0.1:" +
                                   port + "\" of the address https://127.0.0.1:" + port + manifest +
                                   " ("))
        << refused.toStdString();
    // Only the start and end are checked, because the words in parentheses come from libcurl.
    EXPECT_TRUE(refused.endsWith("); check the release server address set with "
                                 "Updates.releaseServer in the settings file or the environment "
                                 "variable LEXMERA_RELEASE_SERVER."))
        << refused.toStdString();
}

} // namespace
} // namespace lexmera
