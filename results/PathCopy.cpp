#include "results/PathCopy.h"

#include "platform/DisplayText.h"
#include "results/ResultActions.h"
#include "results/ResultFormat.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <string>

namespace {

// "57 464 498", grouped as the sizes in the lists are.
QString Grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    QString text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.append(QLatin1Char(' '));
        text.append(QLatin1Char(digits[i]));
    }
    return text;
}

} // namespace

bool CPathCopy::Add(std::string_view path, const QString& rest)
{
    if (m_full || m_count >= kMaxPaths)
        return false;
    bool escaped = false;
    QString line = kin::CopyText(path, &escaped);
    line.append(rest);
    QByteArray url;
    AppendFileUrl(std::string(path), url);
    url.append("\r\n");
    const qsizetype after =
        (m_text.size() + line.size() + 1) * qsizetype(sizeof(QChar)) + m_uris.size() + url.size();
    if (after > kMaxBytes) {
        m_full = true;
        return false;
    }
    if (m_count > 0)
        m_text.append(QLatin1Char('\n'));
    m_text.append(line);
    m_uris.append(url);
    ++m_count;
    m_escaped += escaped ? 1 : 0;
    return true;
}

QString CPathCopy::Summary(std::uint64_t wanted) const
{
    // English has a text of its own for 1; the other counts, and every count
    // in another language, take the %n text's forms.
    QString text;
    if (m_count < wanted)
        text = tr("Copied the first %1 of %2: a copy holds at most %3 paths or %4 MB.")
                   .arg(Grouped(m_count), Grouped(wanted), Grouped(kMaxPaths),
                        QString::number(kMaxBytes >> 20));
    else if (m_count == 1)
        text = tr("Copied 1 path.");
    else
        text = tr("Copied %1 paths.", nullptr, kin::TextCount(m_count)).arg(Grouped(m_count));
    if (m_escaped == 1)
        text += QLatin1Char(' ') +
                tr("1 path holds bytes a line of text cannot hold, copied as escapes such as \\n "
                   "and \\xHH; a file manager pastes it exactly.");
    else if (m_escaped > 1)
        text += QLatin1Char(' ') +
                tr("%1 paths hold bytes a line of text cannot hold, copied as escapes such as \\n "
                   "and \\xHH; a file manager pastes them exactly.",
                   nullptr, kin::TextCount(m_escaped))
                    .arg(Grouped(m_escaped));
    return text;
}

QString CommandName(QString menuText)
{
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    menuText.replace(mnemonic, QStringLiteral("\\1"));
    for (const QString& ellipsis : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (menuText.endsWith(ellipsis))
            menuText.chop(ellipsis.size());
    return menuText.trimmed();
}

ELargeCopy AskLargeCopy(QWidget* parent, std::uint64_t rows, ELargeCopyOf of,
                        const QString& exportCommand)
{
    // There are always more rows than a copy holds.
    const int form = kin::TextCount(rows);
    QString text =
        (of == ELargeCopyOf::Selection
             ? CPathCopy::tr("The selection holds %1 paths. A copy holds at most %2 of them.",
                             nullptr, form)
             : CPathCopy::tr("The list holds %1 paths. A copy holds at most %2 of them.", nullptr,
                             form))
            .arg(Grouped(rows), Grouped(CPathCopy::kMaxPaths));
    if (!exportCommand.isEmpty())
        text += QLatin1Char(' ') +
                CPathCopy::tr("%1 writes them all to a file.").arg(CommandName(exportCommand));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kin"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* copy =
        box.addButton(CPathCopy::tr("&Copy the First %1").arg(Grouped(CPathCopy::kMaxPaths)),
                      QMessageBox::AcceptRole);
    QPushButton* exporting = nullptr;
    if (!exportCommand.isEmpty())
        exporting = box.addButton(exportCommand, QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(exporting ? exporting : copy);
    box.exec();
    if (box.clickedButton() == copy)
        return ELargeCopy::CopyFirst;
    if (exporting && box.clickedButton() == exporting)
        return ELargeCopy::Export;
    return ELargeCopy::Cancel;
}
