// The "tokens" subcommand: counts the tokens of a UTF-8 text file with the
// AI features' byte-pair-encoding counter and prints bytes, tokens, seconds
// and MB per second (the file read and decoded before the clock starts).
//
//   lexmera-bench tokens FILE [--model M]
#include "bench_figures.h"

#include "ai/token_counts.h"

#include <QFile>

#include <cstdio>

namespace lexmera::bench {

int runTokens(const QStringList &args)
{
    QString path;
    QString model = QStringLiteral("gpt-4o");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--model") && i + 1 < args.size())
            model = args[++i];
        else if (path.isEmpty())
            path = args[i];
        else
            return 2;
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    get_num_tokens_from_string(QString(), model); // loads the ranks outside the clock
    const Stopwatch clock;
    const int64_t tokens = get_num_tokens_from_string(text, model);
    const double seconds = clock.seconds();
    std::printf("bytes: %lld\n", static_cast<long long>(bytes.size()));
    std::printf("tokens: %lld\n", static_cast<long long>(tokens));
    std::printf("seconds: %.3f\n", seconds);
    std::printf("MB/s: %.2f\n", seconds > 0 ? double(bytes.size()) / 1e6 / seconds : 0.0);
    return 0;
}

} // namespace lexmera::bench
