// Test support for the Wordcloud's widgets: a throw-away resource tree with
// the project's masks and a few colour-map previews, clean settings per test,
// answers to the modal dialogs the pages open, and source tabs with canned
// exports.
#pragma once

#include "../../../ai/fake_lm_studio.h"
#include "base/get_base_names.h"
#include "base/global.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "widgets/tool_widget.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lexmera::testing {

inline QString sourceResource(const QString &relative)
{
    return QStringLiteral(LEXMERA_SOURCE_DIR "/to_include/") + relative;
}

// Fills the resource tree under ROOT with the masks folders, the shipped
// masks and the previews of the named colour maps.
inline void copyWordcloudResources(const QString &root, const QStringList &colormaps)
{
    for (const char *category : {"default", "regular", "brands", "solid", "custom"}) {
        const QString folder = root + "/masks/" + category;
        QDir().mkpath(folder);
        const QDir shipped(sourceResource(QStringLiteral("masks/") + category));
        for (const QString &file : shipped.entryList({"*.svg", "*.png"}, QDir::Files))
            QFile::copy(shipped.filePath(file), folder + "/" + file);
    }
    QDir().mkpath(root + "/colormaps");
    for (const QString &name : colormaps)
        QFile::copy(sourceResource("colormaps/" + name + ".png"),
                    root + "/colormaps/" + name + ".png");
}

// A resource tree under ROOT filled as above.
inline GetBaseNames resourceTreeIn(const QString &root, const QStringList &colormaps = {})
{
    copyWordcloudResources(root, colormaps);
    GetBaseNames::Setup setup;
    setup.resourceRoot = root;
    setup.os = OsKind::Linux;
    setup.developmentRun = true;
    setup.env = [](const QString &) { return QString(); };
    setup.homeDir = root;
    return GetBaseNames(setup);
}

inline SettingsClass &wordcloudControllers()
{
    return *wordcloud_settings::module().find(QStringLiteral("Controllers"));
}

inline SettingsClass &wordcloudPreferences()
{
    return *wordcloud_settings::module().find(QStringLiteral("Preferences"));
}

// Runs ANSWER on the next modal dialog that opens (polled every 10 ms for up
// to 20 s), then stops looking.
inline void answerNextModal(std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto deadline = std::make_shared<QDeadlineTimer>(20000);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers the next modal message box with the button whose text is BUTTON,
// recording its text in *TEXT.
inline void answerMessageBox(QString *text, const QString &button = QStringLiteral("OK"),
                             std::function<void()> then = {})
{
    answerNextModal([=](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << modal->metaObject()->className();
            modal->close();
            return;
        }
        *text = box->text();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text().remove('&') == button) {
                if (then)
                    then();
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button.toStdString();
        box->reject();
    });
}

// A source tab with a canned export and column titles.
class FakeSourceTool : public ToolWidget
{
public:
    FakeSourceTool(const QString &label, QWidget *parent) : ToolWidget(label, parent) {}
    std::optional<SavedContents> save_contents() override { return contents; }
    QStringList get_headers() const override { return headers; }
    SettingsModule &getSettings() override { return module; }

    std::optional<SavedContents> contents;
    QStringList headers;
    SettingsModule module;
};

// Clean Global and Wordcloud settings for every test.
class WordcloudUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        wordcloud_settings::module().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        paths = std::make_unique<GetBaseNames>(resourceTreeIn(
            dir.filePath("resources"), {"viridis", "plasma", "inferno", "magma", "cividis", "Greys",
                                        "Blues", "Pastel1", "tab10"}));
    }
    void TearDown() override
    {
        wordcloud_settings::module().resetToDefaults();
        Global::resetToDefaults();
    }
    QString masks(const QString &relative = QString()) const
    {
        return dir.filePath("resources/masks") + (relative.isEmpty() ? "" : "/" + relative);
    }

    QTemporaryDir dir;
    std::unique_ptr<GetBaseNames> paths;
};

} // namespace lexmera::testing
