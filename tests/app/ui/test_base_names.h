// Test helper: the paths of a throw-away resource tree and per-user folder
// for a main window under test (a development run on Linux whose
// XDG_DATA_HOME is DATA_HOME).
#pragma once

#include "app/get_base_names.h"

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

} // namespace lexmera
