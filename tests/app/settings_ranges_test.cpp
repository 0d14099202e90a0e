// The range table of numeric settings against the controls that edit them:
// every spin box of the tool tabs and of the settings pages that is bound to
// a saved setting has its range in the table, with the same bounds, and so
// has the font-size box; and every default lies within its range. Reading a
// settings file keeps numbers to these ranges, so a control added or changed
// without its entry would let a file put any number there.
#include "app/main_window.h"

#include "base/global.h"
#include "base/settings_ranges.h"
#include "prefs/dialog_global_settings.h"
#include "prefs/dialog_tool_settings.h"
#include "tab_window_kit.h"
#include "test_base_names.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace lexmera {
namespace {

// A settings class and the name of the module that holds it.
struct Owner
{
    const SettingsModule *module = nullptr;
    const SettingsClass *cls = nullptr;
};

// Spin boxes whose range follows the data on screen (the hit shown in File
// View), and so has no fixed entry.
const QSet<QString> kDataRanged = {QStringLiteral("spinBoxFileHitLocation")};

class SettingsRangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = makeMainWindow(dir);
        ASSERT_TRUE(window->showPostViewActions());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window->clean_close = true;
        Global::resetToDefaults();
    }

    // Checks CONTROL (bound to the field of its name in OWNER) against the
    // table, and records that its entry was met.
    void check(QWidget *control, const Owner &owner, double minimum, double maximum)
    {
        const QString key = owner.cls->name() + "." + control->objectName();
        const QString where = owner.module->name() + " " + key;
        met.insert(where);
        const std::optional<SettingRange> range = settingRange(owner.module->name(), key);
        ASSERT_TRUE(range.has_value()) << where.toStdString() << " has no range";
        EXPECT_EQ(range->minimum, minimum) << where.toStdString();
        EXPECT_EQ(range->maximum, maximum) << where.toStdString();
        EXPECT_EQ(range->whole, qobject_cast<QSpinBox *>(control) != nullptr ||
                                    qobject_cast<QComboBox *>(control) != nullptr)
            << where.toStdString();
    }

    // Every number control under ROOT whose name is a field of a class that
    // OWNERFOR gives.
    void checkAll(QWidget *root,
                  const std::function<std::optional<Owner>(const QString &)> &ownerFor)
    {
        for (QSpinBox *box : root->findChildren<QSpinBox *>()) {
            const std::optional<Owner> owner = ownerFor(box->objectName());
            if (owner && !kDataRanged.contains(box->objectName()))
                check(box, *owner, box->minimum(), box->maximum());
        }
        for (QDoubleSpinBox *box : root->findChildren<QDoubleSpinBox *>()) {
            const std::optional<Owner> owner = ownerFor(box->objectName());
            if (owner)
                check(box, *owner, box->minimum(), box->maximum());
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    QSet<QString> met;
};

TEST_F(SettingsRangesTest, EveryBoundNumberControlHasItsRangeInTheTable)
{
    // The tool tabs: a control belongs to the class of the tool's module
    // that has a field of its name.
    for (const auto &entry : window->tools) {
        const SettingsModule &module = entry.second->getSettings();
        checkAll(entry.second, [&](const QString &name) -> std::optional<Owner> {
            for (const SettingsClass &cls : module.classes()) {
                if (cls.has(name))
                    return Owner{&module, &cls};
            }
            return std::nullopt;
        });
    }

    // The settings pages: a control belongs to its page's class, which lives
    // in Global or in one tool's module.
    QList<const SettingsModule *> modules{&Global::module()};
    for (const auto &entry : window->tools)
        modules << &entry.second->getSettings();
    auto moduleOf = [&](const SettingsClass *cls) -> const SettingsModule * {
        for (const SettingsModule *module : modules) {
            for (const SettingsClass &c : module->classes()) {
                if (&c == cls)
                    return module;
            }
        }
        return nullptr;
    };
    GlobalSettings global;
    ToolSettings toolPages;
    QList<QPair<QString, SettingsPage *>> pages = global.settings;
    pages << toolPages.settings;
    for (const auto &page : pages) {
        SettingsClass *cls = page.second->settingsGroup();
        const SettingsModule *module = cls ? moduleOf(cls) : nullptr;
        if (!module)
            continue;
        checkAll(page.second, [&](const QString &name) -> std::optional<Owner> {
            if (!cls->has(name))
                return std::nullopt;
            return Owner{module, cls};
        });
        // The font sizes offered are the range of the font size.
        if (auto *sizes = page.second->findChild<QComboBox *>("comboBoxFontSize")) {
            int low = INT_MAX, high = INT_MIN;
            for (int i = 0; i < sizes->count(); ++i) {
                low = std::min(low, sizes->itemText(i).toInt());
                high = std::max(high, sizes->itemText(i).toInt());
            }
            check(sizes, Owner{module, cls}, low, high);
        }
    }

    // And every entry of the table was met on screen: none is left over.
    for (const RangedSetting &entry : rangedSettings())
        EXPECT_TRUE(met.contains(entry.module + " " + entry.key))
            << (entry.module + " " + entry.key).toStdString() << " has no control";
}

TEST_F(SettingsRangesTest, EveryDefaultLiesWithinItsRange)
{
    QList<const SettingsModule *> modules{&Global::module()};
    for (const auto &entry : window->tools)
        modules << &entry.second->getSettings();
    for (const SettingsModule *module : modules) {
        for (const SettingsClass &cls : module->classes()) {
            for (const QString &field : cls.fieldNames()) {
                const QString key = cls.name() + "." + field;
                const std::optional<SettingRange> range = settingRange(module->name(), key);
                if (!range)
                    continue;
                const double value = cls.toDouble(field, -1e300);
                EXPECT_GE(value, range->minimum) << key.toStdString();
                EXPECT_LE(value, range->maximum) << key.toStdString();
            }
        }
    }
}

} // namespace
} // namespace lexmera
