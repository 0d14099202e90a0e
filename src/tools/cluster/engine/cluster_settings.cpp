// Fields and defaults of the Cluster tab's settings module. Each field bears
// the object name of the control that edits it.
#include "tools/cluster/engine/cluster_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

#include <utility>

namespace lexmera {
namespace cluster_settings {

// Starts from the fields shared by the search tabs, then adds the Cluster fields to its two
// classes. The Controllers defaults (size 2, frequency 1, range 1, "Frequency", On Left, not
// inverted) match ClusterParams' defaults of 2, 1, 1, "freq", "left" and false.
SettingsModule makeDefaults()
{
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("cluster_settings"), {true, true, true, false});
    // declare returns the class, so the declarations chain on one statement.
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("checkBoxOnlyTrueClusters"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxShowRawValues"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowNormValues"), FieldType::Boolean, false)
        .declare(QStringLiteral("comboBoxPageSize"), FieldType::Text, QStringLiteral("100 hits"));
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxClusterMinSize"), FieldType::Integer, 2)
        .declare(QStringLiteral("spinBoxClusterMinFreq"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxClusterMinRange"), FieldType::Integer, 1)
        .declare(QStringLiteral("comboBoxClusterSortBy"), FieldType::Text,
                 QStringLiteral("Frequency"))
        .declare(QStringLiteral("checkBoxClusterInvert"), FieldType::Boolean, false)
        .declare(QStringLiteral("radioButtonClusterOnLeft"), FieldType::Boolean, true)
        .declare(QStringLiteral("radioButtonClusterOnRight"), FieldType::Boolean, false)
        .declare(QStringLiteral("radioButtonClusterOnLeftRight"), FieldType::Boolean, false);
    return settings;
}

SettingsModule &module()
{
    // Built from makeDefaults on the first call, then the same object is returned on every later
    // call; C++ makes that first construction happen once, even across threads.
    static SettingsModule settings = makeDefaults();
    return settings;
}

SettingsClass &Preferences()
{
    return *module().find(QStringLiteral("Preferences"));
}

SettingsClass &Controllers()
{
    return *module().find(QStringLiteral("Controllers"));
}

// For example, with rightToLeft true and On Left checked, the result is "right". When neither On
// Left nor On Right is on, whether On Left/Right is checked or not, the result is "leftright".
QString positionOf(const SettingsClass &controllers, bool rightToLeft)
{
    QString left = QStringLiteral("left");
    QString right = QStringLiteral("right");
    if (rightToLeft)
        std::swap(left, right);
    if (controllers.toBool(QStringLiteral("radioButtonClusterOnLeft")))
        return left;
    if (controllers.toBool(QStringLiteral("radioButtonClusterOnRight")))
        return right;
    return QStringLiteral("leftright");
}

// The comparison is case-sensitive and exact, so "frequency" maps to the empty text, which
// orderSql in the worker refuses.
QString sortKeyOfLabel(const QString &label)
{
    static const std::pair<const char *, const char *> kKeys[] = {
        {"Type", "type"}, {"TypeEnd", "type_end"}, {"Frequency", "freq"}, {"Range", "range"}};
    for (const auto &entry : kKeys) {
        if (label == QLatin1String(entry.first))
            return QLatin1String(entry.second);
    }
    return QString();
}

} // namespace cluster_settings
} // namespace lexmera
