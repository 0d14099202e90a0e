// Release versions as the update check reads them: a release number (whole
// numbers joined by dots, optionally after "v") and an optional pre-release
// tag (alpha "a", beta "b", release candidate "rc"/"c"/"pre"/"preview") with
// an optional number, the tag and its number each optionally after ".", "-"
// or "_". Case and surrounding white space do not matter. Any other text is
// refused. Used by the update checker; any thread.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace lexmera {

struct ReleaseVersion
{
    // The release numbers as digit texts without leading zeros ("0" for zero),
    // so that numbers of any length compare exactly.
    QStringList release;
    // 0 alpha, 1 beta, 2 release candidate, 3 the release itself.
    int stage = 3;
    QString stageNumber = QStringLiteral("0");
};

// The version TEXT stands for; the failure message names the text.
Result<ReleaseVersion> parseReleaseVersion(const QString &text);

// Negative, zero or positive as A is before, equal to or after B. Release
// numbers compare from the left, a missing trailing number counting as 0;
// with equal numbers a pre-release comes before its release, alpha before
// beta before a release candidate, equal tags by their number (none = 0).
int compareReleaseVersions(const ReleaseVersion &a, const ReleaseVersion &b);

} // namespace lexmera
