#include "tests/support/core/RunProgram.h"

#include <QProcess>

namespace kin::test {

SProgramResult RunProgram(const QString& program, const QList<QByteArray>& args,
                          const QString& before, const QString& after, const QByteArray& input)
{
    QString script = before + QStringLiteral("exec \"$0\"");
    for (const QByteArray& arg : args) {
        script += QStringLiteral(" \"$(printf '");
        for (const char c : arg)
            script +=
                QStringLiteral("\\%1").arg(static_cast<unsigned char>(c), 3, 8, QLatin1Char('0'));
        script += QStringLiteral("')\"");
    }
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script + after, program});
    process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(120000);
    SProgramResult result;
    result.status =
        finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace kin::test
