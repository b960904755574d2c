#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string_view>

class QWidget;

// The paths of one copy to the clipboard, a line each: the text of CopyText
// and, beside it, a text/uri-list of file URLs that keep their exact bytes.
// A copy holds at most kMaxPaths lines and kMaxBytes of text and URLs
// together, so copying a list of tens of millions of rows never takes the
// machine's memory: what is larger is for Export.
class CPathCopy
{
    Q_DECLARE_TR_FUNCTIONS(CPathCopy)

public:
    static constexpr std::uint64_t kMaxPaths = 100'000;
    static constexpr qsizetype kMaxBytes = qsizetype(64) << 20;

    // Appends one line, the path's text followed by `rest`; false, adding
    // nothing, once the copy is full.
    bool Add(std::string_view path, const QString& rest = {});

    std::uint64_t Count() const { return m_count; }
    // Lines whose path had to be escaped (see CopyText).
    std::uint64_t Escaped() const { return m_escaped; }
    const QString& Text() const { return m_text; }
    const QByteArray& UriList() const { return m_uris; }

    // What the user is told once the copy of `wanted` lines is made:
    // "Copied 3 paths.", how many were left out and why, and which were
    // written with escapes.
    QString Summary(std::uint64_t wanted) const;

private:
    QString m_text;
    QByteArray m_uris;
    std::uint64_t m_count = 0;
    std::uint64_t m_escaped = 0;
    bool m_full = false;
};

enum class ELargeCopy
{
    CopyFirst,
    Export,
    Cancel
};

// What a large copy would copy.
enum class ELargeCopyOf
{
    Selection,
    List
};

// Asks, in a box titled "Kin", what to do with `rows` lines, more than a copy
// holds: copy the first CPathCopy::kMaxPaths, export them all (offered when
// `exportCommand` is the menu text of the command that does, "&Export
// Results..."), or nothing.
ELargeCopy AskLargeCopy(QWidget* parent, std::uint64_t rows, ELargeCopyOf of,
                        const QString& exportCommand);

// A command's menu text as a sentence names it: "&Export Results..." is
// "Export Results", without its mnemonic and its ellipsis.
QString CommandName(QString menuText);
