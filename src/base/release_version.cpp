// Parsing and order of release versions.
#include "base/release_version.h"

#include <QRegularExpression>

#include <algorithm>

namespace lexmera {

namespace {

// Keeps at least one digit: "007" gives "7", and "000" gives "0".
QString withoutLeadingZeros(const QString &digits)
{
    int i = 0;
    while (i + 1 < digits.size() && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// Digit texts without leading zeros: the longer is the larger.
int compareDigits(const QString &a, const QString &b)
{
    // Exact only because both texts come without leading zeros, as withoutLeadingZeros makes them.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int stageOf(const QString &tag)
{
    if (tag == QLatin1String("a") || tag == QLatin1String("alpha"))
        return 0;
    if (tag == QLatin1String("b") || tag == QLatin1String("beta"))
        return 1;
    return 2; // rc, c, pre, preview
}

} // namespace

Result<ReleaseVersion> parseReleaseVersion(const QString &text)
{
    // Longer tag spellings first, so "preview" is not read as "pre" + "view".
    static const QRegularExpression form(
        QStringLiteral("^v?(\\d+(?:\\.\\d+)*)"
                       "(?:[-_.]?(alpha|beta|preview|pre|rc|a|b|c)(?:[-_.]?(\\d+))?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // For example, " v1.02-rc.3 " gives the release "1", "2" with stage 2 and number "3", and
    // "1.0beta" gives stage 1 with number "0".
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return makeError(QStringLiteral("Invalid version: '%1'").arg(text));

    ReleaseVersion version;
    for (const QString &part : match.captured(1).split(QLatin1Char('.')))
        version.release << withoutLeadingZeros(part);
    const QString tag = match.captured(2).toLower();
    if (!tag.isEmpty()) {
        version.stage = stageOf(tag);
        if (!match.captured(3).isEmpty())
            version.stageNumber = withoutLeadingZeros(match.captured(3));
    }
    return version;
}

int compareReleaseVersions(const ReleaseVersion &a, const ReleaseVersion &b)
{
    // A missing trailing number counts as "0", so "1.0" equals "1". Resulting order: 1.0a1 < 1.0b2
    // < 1.0rc1 < 1.0.
    const int n = std::max(a.release.size(), b.release.size());
    const QString zero = QStringLiteral("0");
    for (int i = 0; i < n; ++i) {
        const int c = compareDigits(i < a.release.size() ? a.release.at(i) : zero,
                                    i < b.release.size() ? b.release.at(i) : zero);
        if (c != 0)
            return c;
    }
    if (a.stage != b.stage)
        return a.stage < b.stage ? -1 : 1;
    // Both are releases, and a release carries no stage number to compare.
    if (a.stage == 3)
        return 0;
    // A tag without a number keeps "0", so "rc" equals "rc0".
    return compareDigits(a.stageNumber, b.stageNumber);
}

} // namespace lexmera
