// Test helper: the paths of a throw-away resource tree and per-user folder
// for a main window under test (a development run on Linux whose
// XDG_DATA_HOME is DATA_HOME).
#pragma once

#include "base/get_base_names.h"

#include <QTest>
#include <QWidget>

namespace lexmera {

inline GetBaseNames baseNamesIn(const QString &resourceRoot, const QString &dataHome)
{
    GetBaseNames::Setup setup;
    setup.resourceRoot = resourceRoot;
    setup.os = OsKind::Linux;
    setup.developmentRun = true;
    setup.env = [dataHome](const QString &name) {
        return name == QLatin1String("XDG_DATA_HOME") ? dataHome : QString();
    };
    setup.homeDir = dataHome + "/home";
    return GetBaseNames(setup);
}

// With LEXMERA_TEST_SHOTS naming a folder (a run under a real display), saves
// WINDOW there as NAME.png for the developer to look at.
inline void saveTestShot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("LEXMERA_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300); // pending layouts and paints first
    window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace lexmera
