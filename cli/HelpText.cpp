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
                  "Saved sets: compare with the drive in the drawer.\n"
                  "      --save-set FILE    write the target set's listing and the SHA-256 of\n"
                  "                         each file's bytes to FILE (JSON Lines, see\n"
                  "                         kin-search(1)); no --source, no option of\n"
                  "                         similarity. FILE is written whole or not at all,\n"
                  "                         never inside the set\n"
                  "      --target-set FILE  a saved set as part of the target, beside\n"
                  "                         --target; may be given more than once. Every test\n"
                  "                         compares the facts saved; Content compares the\n"
                  "                         digests, and says so (with --json, each pair's\n"
                  "                         member by is digest)\n"
                  "      --verify-set FILE  what changed since FILE was saved, a line each:\n"
                  "                         changed<TAB>size,mtime,digest<TAB>PATH,\n"
                  "                         missing<TAB>-<TAB>PATH or new<TAB>-<TAB>PATH;\n"
                  "                         exit status 0 none, 1 some, 2 error\n"
                  "  kin-search --save-set photos.kinset --target /media/backup/Photos\n"
                  "  kin-search --unmatched --content --source ~/Photos \\\n"
                  "             --target-set photos.kinset   # with the drive away\n"),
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
                  "Folder coverage, for \"Is this folder already in my archive?\":\n"
                  "      --coverage         instead of pairs, each folder of the source (each\n"
                  "                         set item and every folder below it, in the order\n"
                  "                         the walk enters them) with how much of it has a\n"
                  "                         copy in the target, counting everything below it:\n"
                  "                         PERCENT<TAB>COVERED/FILES<TAB>BYTES<TAB>FOLDER<LF>.\n"
                  "                         COVERED counts the files that have a similar\n"
                  "                         target file that is another file, PERCENT is their\n"
                  "                         share rounded down (\"-\" for a folder without\n"
                  "                         files), BYTES all the files' bytes. It reads 100.0%\n"
                  "                         only when every file has a copy and nothing in the\n"
                  "                         folder went unread or uncompared (a symbolic link).\n"
                  "                         With --print0 a NUL ends each line; --json gives\n"
                  "                         one object a folder: files, bytes, covered_files,\n"
                  "                         covered_bytes, unread and links of the folder's own,\n"
                  "                         the same with tree_ for everything below it,\n"
                  "                         covered, percent, and targets: [{folder, files}],\n"
                  "                         the target folders holding copies of its own files,\n"
                  "                         most first; --csv the same figures with the main\n"
                  "                         target folder. It takes no --unmatched, and no\n"
                  "                         filter but --skip-same-file: a file left out would\n"
                  "                         read as no loss. Exit status: 0 every source\n"
                  "                         folder is wholly covered (one that holds nothing\n"
                  "                         is), 1 some is not, 2 as below.\n"),
        Translate("kin-search",
                  "What is not yet on the backup, and what differs?\n"
                  "      --mirror           with exactly one --source folder and one --target\n"
                  "                         folder, compare them path by path; --mirror alone\n"
                  "                         means --mirror --content (other options of\n"
                  "                         similarity choose what similar means, and the\n"
                  "                         filters choose the files of both folders). For\n"
                  "                         each source file, by its path below the source\n"
                  "                         folder, in the order found, STATE<TAB>SOURCE<LF>:\n"
                  "                           same     the target file at the same path is\n"
                  "                                    similar (other copies do not matter)\n"
                  "                           differs  something else is at that path: a file\n"
                  "                                    that is not similar, a folder, a link,\n"
                  "                                    a file left out or unreadable, or the\n"
                  "                                    source file itself\n"
                  "                           moved    nothing at that path, but a similar\n"
                  "                                    file elsewhere, the first in the\n"
                  "                                    target's order, written as\n"
                  "                                    moved<TAB>SOURCE<TAB>TARGET<LF>\n"
                  "                           missing  nothing at that path, no similar file\n"
                  "                         then extra<TAB>TARGET<LF> for each target file\n"
                  "                         with no source file at its path and similar to\n"
                  "                         none. -0 ends each field with NUL, --json writes\n"
                  "                         state, source and target members (and *_base64),\n"
                  "                         --csv state,source,target. A target file that is\n"
                  "                         the source file itself (a hard link, the source\n"
                  "                         through a link or a bind mount) is never a copy.\n"
                  "                         Exit status: 0 only when every line is same and\n"
                  "                         no symbolic link inside the source was passed\n"
                  "                         over, 1 otherwise, 2 when anything could not be\n"
                  "                         read or examined (never 0 then), 130 and 141 as\n"
                  "                         below. Standard error ends with the count of\n"
                  "                         each state.\n"),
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
