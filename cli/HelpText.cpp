#include "cli/HelpText.h"

#include "cli/Translate.h"

namespace kin {

std::string UsageText()
{
    return Translate("kin-search",
                     "Usage: kin-search [--name] [--extension] [--size] [--created] [--modified]\n"
                     "                  [--content] [OPTION]...\n"
                     "                  (--source PATH | --source-from FILE)...\n"
                     "                  (--target PATH | --target-from FILE)...\n");
}

// A text for translators each section; joined, they are the whole help.
std::string HelpText()
{
    const char* const sections[] = {
        Translate("kin-search",
                  "Finds the files of the target that are similar to files of the source.\n"
                  "A pair is similar when it passes every chosen test.\n"),
        Translate("kin-search",
                  "Options of similarity (at least one):\n"
                  "      --name             names without extension equal, ignoring case\n"
                  "      --extension        extensions equal, ignoring case\n"
                  "      --size             sizes equal\n"
                  "      --created          creation (birth) times equal, to the second\n"
                  "      --modified         modification times equal, to the second\n"
                  "      --content          contents equal, byte for byte\n"),
        Translate("kin-search",
                  "Sets (each may be given more than once, in order; a PATH that is a symbolic\n"
                  "link is followed, but symbolic links inside folders are not: they are\n"
                  "counted, and --unmatched says how many):\n"
                  "      --source PATH      a folder or a file of the source\n"
                  "      --target PATH      a folder or a file of the target\n"
                  "      --source-from FILE the source's paths, read from FILE (- for\n"
                  "                         standard input), one a line (a CR before the line\n"
                  "                         feed is dropped)\n"
                  "      --target-from FILE the target's paths, read likewise\n"
                  "      --null             the paths of --source-from and --target-from are\n"
                  "                         separated by NUL bytes, not line feeds\n"),
        Translate("kin-search",
                  "Filters, applied while both sets are listed (a file left out is neither\n"
                  "counted nor compared; sizes apply to every file, names and patterns to what\n"
                  "is found below a set item):\n"
                  "      --min-size N       only files of at least N bytes; N is digits that\n"
                  "                         may end in K, M or G (powers of 1024)\n"
                  "      --max-size N       only files of at most N bytes\n"
                  "      --skip-empty       the same as --min-size 1; given together or more\n"
                  "                         than once, the strictest bounds hold\n"
                  "      --exclude GLOB     leave out the files and folders whose name matches\n"
                  "                         GLOB, or whose path below the set item does when\n"
                  "                         GLOB holds a '/'; may be given more than once.\n"
                  "                         GLOB matches the name's bytes: ? and [...] match\n"
                  "                         one byte, so ? does not match a letter such as\n"
                  "                         'Ä' that UTF-8 writes in two\n"
                  "      --no-hidden        leave out names that begin with '.'\n"
                  "      --one-file-system  do not enter folders on another file system than\n"
                  "                         the set item's\n"
                  "      --skip-same-file   do not pair a source file with itself or with\n"
                  "                         another name of the same file\n"),
        Translate("kin-search",
                  "Output, in the order found:\n"
                  "      (default)          SOURCE<TAB>TARGET<LF> for each similar pair\n"
                  "  -0, --print0           SOURCE<NUL>TARGET<NUL>, the paths' exact bytes\n"
                  "      --json             one object a line: source, target, size (the\n"
                  "                         target file's size in bytes), modified (the\n"
                  "                         target file's modification time in whole seconds\n"
                  "                         since 1970); a path that is not valid UTF-8 is\n"
                  "                         written with replacement characters and gets a\n"
                  "                         source_base64 or target_base64 member with its\n"
                  "                         exact bytes\n"
                  "      --csv              the window's CSV export: a header line, then\n"
                  "                         source,target,size,modified, lines ending in CR LF\n"
                  "      --unmatched        instead of pairs, each source file that has no\n"
                  "                         similar target file that is another file: PATH<LF>,\n"
                  "                         PATH<NUL> with --print0, path, size and modified\n"
                  "                         (and path_base64) with --json, or path,size,modified\n"
                  "                         with --csv. The same file reached twice (through a\n"
                  "                         link, a hard link or a bind mount) is no copy of\n"
                  "                         itself, and a source file that could not be read is\n"
                  "                         listed too. Standard error ends with the count:\n"
                  "                         \"N of M source files have no similar target file\"\n"
                  "      --progress         a progress line on standard error even when it is\n"
                  "                         not a terminal\n"
                  "  -q, --quiet            no summary, no warnings about unreadable folders\n"
                  "                         and files (the exit status still tells of them)\n"
                  "      --threads N        threads for reading and comparing, at most 4096;\n"
                  "                         1 uses one thread; 0 (the default) one for each\n"
                  "                         CPU the process may run on (its affinity and its\n"
                  "                         cgroup's CPU quota) that other work leaves free,\n"
                  "                         at most 8, so one alone where more threads are\n"
                  "                         ready to run than there are CPUs; helpers start\n"
                  "                         only once the work is large enough to gain\n"
                  "  -h, --help             this text\n"
                  "      --version          the version\n"),
        Translate("kin-search",
                  "An option may be shortened to any prefix that names only it; -- ends the\n"
                  "options.\n"),
        Translate("kin-search",
                  "Ctrl+C asks whether to interrupt, on the controlling terminal, when standard\n"
                  "input is a terminal, and interrupts at once otherwise; an interrupted search\n"
                  "prints what it found.\n"),
        Translate("kin-search",
                  "Exit status: 0 pairs found, 1 none, 2 error, 130 interrupted, 141 standard\n"
                  "output closed by its reader (no summary). With --unmatched: 0 every source\n"
                  "file has a similar target file that is another file, 1 some have none.\n"
                  "As with grep, the status is 2 whenever a set item, a folder or a file could\n"
                  "not be read or examined (each is named in a warning), after the whole\n"
                  "search and whatever else it found: such a search is never a complete answer.\n"
                  "A set that no file of passes the filters ends the search like an empty one\n"
                  "(2, \"No files in the source!\" or \"No files in the target!\"), where a\n"
                  "mistyped option names itself in its message.\n"),
        Translate("kin-search",
                  "Report bugs with reportbug(1) on Debian (reportbug kin-search).\n"),
    };
    std::string text;
    for (const char* section : sections)
        text += (text.empty() ? "" : "\n") + std::string(section);
    return text;
}

std::string VersionText()
{
    return "kin-search (Kin) " KIN_VERSION "\n" +
           std::string(Translate(
               "kin-search",
               "Copyright (C) 2026 Velmora Lab\n"
               "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n"));
}

} // namespace kin
