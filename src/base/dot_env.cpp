// ".env" parsing and lookup of one variable.
#include "base/dot_env.h"

#include <QFile>
#include <QRegularExpression>

namespace lexmera {

namespace {

bool isValidName(const QString &name)
{
    // A name starts with a letter or "_" and goes on with letters, digits and "_"; "1KEY" or
    // "MY-KEY" fail, and parseDotEnv then skips their line.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString unquote(QString value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        // Quotes go only when the first and last character are the same quote mark, so a lone " or
        // 'a" stays as written; the two characters \n become a line break only between double
        // quotes.
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
            value = value.mid(1, value.size() - 2);
            if (first == QLatin1Char('"'))
                value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            return value;
        }
    }
    // An inline comment needs the space before "#": "abc #note" gives "abc", while "abc#note" is
    // kept whole.
    const int comment = value.indexOf(QStringLiteral(" #"));
    if (comment >= 0)
        value = value.left(comment).trimmed();
    return value;
}

} // namespace

QVector<QPair<QString, QString>> parseDotEnv(const QByteArray &text)
{
    QVector<QPair<QString, QString>> result;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // trimmed() also drops the carriage return that Windows line endings leave at the end of
        // each line.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("export ")))
            line = line.mid(7).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // eq == 0 is a line such as "=x", which has no name.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        if (!isValidName(name))
            continue;
        result.append({name, unquote(line.mid(eq + 1).trimmed())});
    }
    return result;
}

QString environmentOrDotEnv(const QString &path, const QString &name)
{
    const QByteArray variable = name.toLocal8Bit();
    // A variable set to the empty text still wins over the file.
    if (qEnvironmentVariableIsSet(variable.constData()))
        return qEnvironmentVariable(variable.constData());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    // The file is read and parsed anew at each call; the first assignment of NAME wins over later
    // ones.
    for (const auto &entry : parseDotEnv(file.readAll())) {
        if (entry.first == name)
            return entry.second;
    }
    return QString();
}

} // namespace lexmera
