#include "results/PathCopy.h"

#include "platform/DisplayText.h"
#include "results/ResultActions.h"

#include <QMessageBox>
#include <QPushButton>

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

QString Paths(std::uint64_t count)
{
    return QStringLiteral("%1 %2").arg(Grouped(count), count == 1 ? QStringLiteral("path")
                                                                  : QStringLiteral("paths"));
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
    QString text;
    if (m_count < wanted) {
        text = QStringLiteral("Copied the first %1 of %2: a copy holds at most %3 paths or %4 MB.")
                   .arg(Grouped(m_count), Grouped(wanted), Grouped(kMaxPaths),
                        QString::number(kMaxBytes >> 20));
    } else {
        text = QStringLiteral("Copied %1.").arg(Paths(m_count));
    }
    if (m_escaped > 0)
        text +=
            QStringLiteral(" %1 %2 bytes a line of text cannot hold, copied as escapes such as "
                           "\\n and \\xHH; a file manager pastes %3 exactly.")
                .arg(Grouped(m_escaped),
                     m_escaped == 1 ? QStringLiteral("path holds") : QStringLiteral("paths hold"),
                     m_escaped == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    return text;
}

ELargeCopy AskLargeCopy(QWidget* parent, std::uint64_t rows, const QString& what,
                        const QString& exportName)
{
    QString text = QStringLiteral("%1 %2. A copy holds at most %3 of them.")
                       .arg(what, Paths(rows), Grouped(CPathCopy::kMaxPaths));
    if (!exportName.isEmpty())
        text += QStringLiteral(" %1 writes them all to a file.").arg(exportName);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kin"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* copy =
        box.addButton(QStringLiteral("&Copy the First %1").arg(Grouped(CPathCopy::kMaxPaths)),
                      QMessageBox::AcceptRole);
    QPushButton* exporting = nullptr;
    if (!exportName.isEmpty())
        exporting =
            box.addButton(QStringLiteral("&%1...").arg(exportName), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(exporting ? exporting : copy);
    box.exec();
    if (box.clickedButton() == copy)
        return ELargeCopy::CopyFirst;
    if (exporting && box.clickedButton() == exporting)
        return ELargeCopy::Export;
    return ELargeCopy::Cancel;
}
