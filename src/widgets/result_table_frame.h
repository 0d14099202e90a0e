// The result view of a list tab (Word, Cluster, N-Gram and the like): a top
// row with two bold-titled counts and the page controls (which move to a
// line of their own when the view is too narrow for both whole), above the
// result table, which is read-only, unsorted, sized to its contents and
// without row numbers.
#pragma once

#include <QStringList>

class QLabel;
class QWidget;

namespace lexmera {

class PaginationController;
class SettingsClass;
class TableWidgetCopyContents;

struct ResultTableFrame
{
    QLabel *firstCount = nullptr;
    QLabel *secondCount = nullptr;
    PaginationController *pages = nullptr;
    TableWidgetCopyContents *table = nullptr;
};

// Lays the frame out in VIEW (which must have no layout yet): the counts
// titled FIRSTTITLE and SECONDTITLE (both showing "0"), page controls on the
// page-size setting of PREFS, and a table with the column HEADERS.
ResultTableFrame buildResultTableFrame(QWidget *view, const QString &firstTitle,
                                       const QString &secondTitle, SettingsClass *prefs,
                                       const QStringList &headers);

} // namespace lexmera
