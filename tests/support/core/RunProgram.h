#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kin::test {

struct SProgramResult
{
    int status = -1; // -1 when it did not end by itself within two minutes
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `args` through /bin/sh: each argument is spelled in
// octal for the shell's printf, so any bytes pass, which a QString argument
// would not carry. `before` is shell text run first (a ulimit), `after` text
// after the command (a redirection); `input` is given on standard input.
SProgramResult RunProgram(const QString& program, const QList<QByteArray>& args,
                          const QString& before = {}, const QString& after = {},
                          const QByteArray& input = {});

} // namespace kin::test
