// Writes the table of simple case folding that FoldCase looks up, taken from
// Qt's own, so that kin-search folds names exactly as Qt does without loading
// Qt at all. Run at build time; its only argument is the file to write.

#include <QChar>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fputs("// Written by CaseFoldTableGen at build time; do not edit.\n", out);
    int entries = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        QString one;
        if (QChar::requiresSurrogates(cp)) {
            one.append(QChar(QChar::highSurrogate(cp)));
            one.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            one.append(QChar(static_cast<char16_t>(cp)));
        }
        const QString folded = one.toCaseFolded();
        char32_t to = 0;
        if (folded.size() == 1 && !folded[0].isSurrogate()) {
            to = folded[0].unicode();
        } else if (folded.size() == 2 && folded[0].isHighSurrogate() &&
                   folded[1].isLowSurrogate()) {
            to = QChar::surrogateToUcs4(folded[0], folded[1]);
        } else {
            // A folding into several characters would need a table of its own.
            std::fprintf(stderr, "U+%04X folds into %d code units\n", static_cast<unsigned>(cp),
                         static_cast<int>(folded.size()));
            std::fclose(out);
            return 1;
        }
        if (to == cp)
            continue;
        std::fprintf(out, "{0x%X, 0x%X},\n", static_cast<unsigned>(cp), static_cast<unsigned>(to));
        ++entries;
    }
    // ASCII is folded by hand; an empty table would mean a broken Qt.
    return std::fclose(out) == 0 && entries > 0 ? 0 : 1;
}
