<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Kin</source>
        <translation>Über Kin</translation>
    </message>
    <message>
        <source>Kin</source>
        <translation>Kin</translation>
    </message>
    <message>
        <source>Kin 1.0</source>
        <translation>Kin 1.0</translation>
    </message>
    <message>
        <source>Help in English</source>
        <translation>Hilfe auf Englisch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CCoverageWindow</name>
    <message>
        <source>%1 of 1 source folder is wholly covered by the target.</source>
        <translation>%1 von 1 Quellordner ist vom Ziel ganz gedeckt.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n source folders are wholly covered by the target.</source>
        <translation>
            <numerusform>%1 von %n Quellordner ist vom Ziel ganz gedeckt.</numerusform>
            <numerusform>%1 von %n Quellordnern sind vom Ziel ganz gedeckt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Folder Coverage</source>
        <translation>Ordnerabdeckung</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Covered</source>
        <translation>Gedeckt</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Datenmenge</translation>
    </message>
    <message>
        <source>Main target folder</source>
        <translation>Wichtigster Zielordner</translation>
    </message>
    <message>
        <source>Folder coverage</source>
        <translation>Ordnerabdeckung</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren …</translation>
    </message>
    <message numerus="yes">
        <source>The coverage of %n folders was copied as CSV.</source>
        <translation>
            <numerusform>Die Abdeckung von %n Ordner wurde als CSV kopiert.</numerusform>
            <numerusform>Die Abdeckung von %n Ordnern wurde als CSV kopiert.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CExportDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>CSV writes a name that is not valid UTF-8 with replacement characters; JSON Lines also keeps its exact bytes in base64.</source>
        <translation>CSV schreibt einen Namen, der kein gültiges UTF-8 ist, mit Ersatzzeichen; JSON Lines bewahrt zusätzlich seine genauen Bytes in Base64.</translation>
    </message>
    <message>
        <source>Export Results</source>
        <translation>Ergebnisse exportieren</translation>
    </message>
    <message>
        <source>Export Unmatched Source Files</source>
        <translation>Quelldateien ohne Gegenstück exportieren</translation>
    </message>
    <message>
        <source>The results could not be written to %1.</source>
        <translation>Die Ergebnisse konnten nicht in %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>The unmatched source files could not be written to %1.</source>
        <translation>Die Quelldateien ohne Gegenstück konnten nicht in %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>The file %1 exists. Replace it?</source>
        <translation>Die Datei %1 ist bereits vorhanden. Soll sie ersetzt werden?</translation>
    </message>
    <message>
        <source>Exporting...</source>
        <translation>Wird exportiert …</translation>
    </message>
    <message>
        <source>The file was left as it was.</source>
        <translation>Die Datei blieb unverändert.</translation>
    </message>
    <message>
        <source>No file was made.</source>
        <translation>Es wurde keine Datei angelegt.</translation>
    </message>
    <message>
        <source>Export Folder Coverage</source>
        <translation>Ordnerabdeckung exportieren</translation>
    </message>
    <message>
        <source>The folder coverage could not be written to %1.</source>
        <translation>Die Ordnerabdeckung konnte nicht nach %1 geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>CFolderTreeCtrl</name>
    <message>
        <source>Expand</source>
        <translation>Aufklappen</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>Zuklappen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>File System</source>
        <translation>Dateisystem</translation>
    </message>
</context>
<context>
    <name>CFrameSearchHost</name>
    <message>
        <source>Interrupt the search?</source>
        <translation>Die Suche abbrechen?</translation>
    </message>
    <message>
        <source>holding more would exhaust this computer&apos;s memory</source>
        <translation>mehr davon zu behalten, würde den Arbeitsspeicher dieses Computers erschöpfen</translation>
    </message>
    <message numerus="yes">
        <source>the list of similar files in the target holds at most %n rows</source>
        <translation>
            <numerusform>die Liste der ähnlichen Dateien im Ziel fasst höchstens %n Zeile</numerusform>
            <numerusform>die Liste der ähnlichen Dateien im Ziel fasst höchstens %n Zeilen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The search stopped after %n similar pairs: %1. Narrow the sets or the options, or use kin-search, which keeps nothing.</source>
        <translation>
            <numerusform>Die Suche wurde nach %n ähnlichen Paar angehalten: %1. Schränken Sie die Auswahl oder die Optionen ein oder verwenden Sie kin-search, das nichts im Speicher behält.</numerusform>
            <numerusform>Die Suche wurde nach %n ähnlichen Paaren angehalten: %1. Schränken Sie die Auswahl oder die Optionen ein oder verwenden Sie kin-search, das nichts im Speicher behält.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CHelpViewer</name>
    <message>
        <source>The help file %1 cannot be opened.</source>
        <translation>Die Hilfedatei %1 kann nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>CHelpWindow</name>
    <message>
        <source>Kin Help</source>
        <translation>Kin-Hilfe</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Help page</source>
        <translation>Hilfeseite</translation>
    </message>
</context>
<context>
    <name>CKinLeftSourceView</name>
    <message>
        <source>Source disks, folders or files</source>
        <translation>Quelle: Laufwerke, Ordner oder Dateien</translation>
    </message>
    <message>
        <source>Source drive</source>
        <translation>Quelllaufwerk</translation>
    </message>
</context>
<context>
    <name>CKinLeftTargetView</name>
    <message>
        <source>Target disks or folders</source>
        <translation>Ziel: Laufwerke oder Ordner</translation>
    </message>
    <message>
        <source>Target drive</source>
        <translation>Ziellaufwerk</translation>
    </message>
</context>
<context>
    <name>CKinRightSourceView</name>
    <message>
        <source>Similar files in source</source>
        <translation>Ähnliche Dateien in der Quelle</translation>
    </message>
</context>
<context>
    <name>CKinRightTargetView</name>
    <message>
        <source>Similar files in target</source>
        <translation>Ähnliche Dateien im Ziel</translation>
    </message>
</context>
<context>
    <name>CKinRightView</name>
    <message>
        <source>Source file being compared</source>
        <translation>Gerade verglichene Quelldatei</translation>
    </message>
    <message>
        <source>Target file being compared</source>
        <translation>Gerade verglichene Zieldatei</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Progress of the search</source>
        <translation>Fortschritt der Suche</translation>
    </message>
    <message>
        <source>Source files without a match</source>
        <translation>Quelldateien ohne Gegenstück</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>&amp;Export Results...</source>
        <translation>Ergebnisse &amp;exportieren …</translation>
    </message>
    <message>
        <source>Save the similar pairs to a CSV or JSON Lines file</source>
        <translation>Die ähnlichen Paare in einer CSV- oder JSON-Lines-Datei speichern</translation>
    </message>
    <message>
        <source>Export results</source>
        <translation>Ergebnisse exportieren</translation>
    </message>
    <message>
        <source>Export &amp;Unmatched Source Files...</source>
        <translation>Quelldateien &amp;ohne Gegenstück exportieren …</translation>
    </message>
    <message>
        <source>Save the source files similar to no target file to a CSV or JSON Lines file</source>
        <translation>Die Quelldateien, denen keine Zieldatei ähnlich ist, in einer CSV- oder JSON-Lines-Datei speichern</translation>
    </message>
    <message>
        <source>Export unmatched source files</source>
        <translation>Quelldateien ohne Gegenstück exportieren</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Quit the application</source>
        <translation>Das Programm beenden</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>Reset settings for comparison</source>
        <translation>Die Einstellungen für den Vergleich zurücksetzen</translation>
    </message>
    <message>
        <source>Reset settings</source>
        <translation>Einstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>S&amp;tart</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Start the search for similar files</source>
        <translation>Die Suche nach ähnlichen Dateien starten</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>S&amp;toppen</translation>
    </message>
    <message>
        <source>Interrupt the search</source>
        <translation>Die Suche abbrechen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Show &amp;Unread Items...</source>
        <translation>&amp;Nicht gelesene Einträge anzeigen …</translation>
    </message>
    <message>
        <source>List the folders and files the last search could not read</source>
        <translation>Die Ordner und Dateien auflisten, die die letzte Suche nicht lesen konnte</translation>
    </message>
    <message>
        <source>Show unread items</source>
        <translation>Nicht gelesene Einträge anzeigen</translation>
    </message>
    <message>
        <source>Show Unmatched Source &amp;Files...</source>
        <translation>Quelldateien &amp;ohne Gegenstück anzeigen …</translation>
    </message>
    <message>
        <source>List the source files the last search found no similar target file for</source>
        <translation>Die Quelldateien auflisten, zu denen die letzte Suche keine ähnliche Zieldatei gefunden hat</translation>
    </message>
    <message>
        <source>Show unmatched source files</source>
        <translation>Quelldateien ohne Gegenstück anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;Grid</source>
        <translation>&amp;Gitternetzlinien anzeigen</translation>
    </message>
    <message>
        <source>Show or hide gridlines around list items</source>
        <translation>Gitternetzlinien um die Listeneinträge ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Toggle grid</source>
        <translation>Gitternetzlinien ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Select &amp;Full Row</source>
        <translation>Ganze &amp;Zeile markieren</translation>
    </message>
    <message>
        <source>Highlight list item and its subitems</source>
        <translation>Den Listeneintrag mit allen seinen Spalten hervorheben</translation>
    </message>
    <message>
        <source>Highlight the full row of the list</source>
        <translation>Die ganze Zeile der Liste hervorheben</translation>
    </message>
    <message>
        <source>Show Selected &amp;Always</source>
        <translation>Auswahl &amp;immer anzeigen</translation>
    </message>
    <message>
        <source>Always show the selected item, even if it does not have the focus</source>
        <translation>Den ausgewählten Eintrag immer anzeigen, auch wenn die Liste nicht den Fokus hat</translation>
    </message>
    <message>
        <source>Always show the selected item</source>
        <translation>Den ausgewählten Eintrag immer anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;All</source>
        <translation>&amp;Alle anzeigen</translation>
    </message>
    <message>
        <source>Show all items of the target list</source>
        <translation>Alle Einträge der Zielliste anzeigen</translation>
    </message>
    <message>
        <source>Show all items</source>
        <translation>Alle Einträge anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;Related</source>
        <translation>&amp;Zugehörige anzeigen</translation>
    </message>
    <message>
        <source>Show only related items of the target list</source>
        <translation>Nur die zugehörigen Einträge der Zielliste anzeigen</translation>
    </message>
    <message>
        <source>Show only related items</source>
        <translation>Nur zugehörige Einträge anzeigen</translation>
    </message>
    <message>
        <source>&amp;Select Related</source>
        <translation>Zugehörige &amp;hervorheben</translation>
    </message>
    <message>
        <source>Highlight related items of the target list</source>
        <translation>Die zugehörigen Einträge der Zielliste hervorheben</translation>
    </message>
    <message>
        <source>Highlight related items</source>
        <translation>Zugehörige Einträge hervorheben</translation>
    </message>
    <message>
        <source>Up One Level &amp;Source</source>
        <translation>Eine Ebene höher in der &amp;Quelle</translation>
    </message>
    <message>
        <source>Go up one level in the source tree</source>
        <translation>Im Quellbaum eine Ebene nach oben gehen</translation>
    </message>
    <message>
        <source>Up Source</source>
        <translation>Quelle hoch</translation>
    </message>
    <message>
        <source>Up One Level &amp;Target</source>
        <translation>Eine Ebene höher im &amp;Ziel</translation>
    </message>
    <message>
        <source>Go up one level in the target tree</source>
        <translation>Im Zielbaum eine Ebene nach oben gehen</translation>
    </message>
    <message>
        <source>Up Target</source>
        <translation>Ziel hoch</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Set mode of view of lists</source>
        <translation>Die Darstellung der Listen einstellen</translation>
    </message>
    <message>
        <source>Views of lists</source>
        <translation>Darstellung der Listen</translation>
    </message>
    <message>
        <source>Relationship</source>
        <translation>Beziehung</translation>
    </message>
    <message>
        <source>Show relationship between items of the lists</source>
        <translation>Die Beziehung zwischen den Einträgen der beiden Listen anzeigen</translation>
    </message>
    <message>
        <source>Show relationship</source>
        <translation>Beziehung anzeigen</translation>
    </message>
    <message>
        <source>&amp;Help Topics</source>
        <translation>&amp;Hilfethemen</translation>
    </message>
    <message>
        <source>List Help topics</source>
        <translation>Die Hilfethemen auflisten</translation>
    </message>
    <message>
        <source>Help Topics</source>
        <translation>Hilfethemen</translation>
    </message>
    <message>
        <source>&amp;About Kin...</source>
        <translation>&amp;Über Kin …</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright</source>
        <translation>Programminformationen, Versionsnummer und Copyright anzeigen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Kin</translation>
    </message>
    <message>
        <source>Hide &amp;Grid</source>
        <translation>&amp;Gitternetzlinien ausblenden</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>&amp;Aktionen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>An&amp;sicht</translation>
    </message>
    <message>
        <source>&amp;Relationship</source>
        <translation>&amp;Beziehung</translation>
    </message>
    <message>
        <source>Go &amp;To</source>
        <translation>Ge&amp;he zu</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>More buttons</source>
        <translation>Weitere Schaltflächen</translation>
    </message>
    <message>
        <source>Show Folder &amp;Coverage...</source>
        <translation>Ordner&amp;abdeckung anzeigen …</translation>
    </message>
    <message>
        <source>Show how much of each source folder the last search found copies of</source>
        <translation>Zeigen, von wie viel jedes Quellordners die letzte Suche Kopien fand</translation>
    </message>
    <message>
        <source>Show folder coverage</source>
        <translation>Ordnerabdeckung anzeigen</translation>
    </message>
</context>
<context>
    <name>COptionBar</name>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Endung</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
</context>
<context>
    <name>CPathCopy</name>
    <message>
        <source>Copied the first %1 of %2: a copy holds at most %3 paths or %4 MB.</source>
        <translation>Die ersten %1 von %2 kopiert: Eine Kopie fasst höchstens %3 Pfade oder %4 MB.</translation>
    </message>
    <message>
        <source>Copied 1 path.</source>
        <translation>1 Pfad kopiert.</translation>
    </message>
    <message numerus="yes">
        <source>Copied %1 paths.</source>
        <translation>
            <numerusform>%1 Pfad kopiert.</numerusform>
            <numerusform>%1 Pfade kopiert.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 path holds bytes a line of text cannot hold, copied as escapes such as \n and \xHH; a file manager pastes it exactly.</source>
        <translation>1 Pfad enthält Bytes, die eine Textzeile nicht fassen kann; sie wurden als Escape-Sequenzen wie \n und \xHH kopiert. Ein Dateimanager fügt ihn genau ein.</translation>
    </message>
    <message numerus="yes">
        <source>%1 paths hold bytes a line of text cannot hold, copied as escapes such as \n and \xHH; a file manager pastes them exactly.</source>
        <translation>
            <numerusform>%1 Pfad enthält Bytes, die eine Textzeile nicht fassen kann; sie wurden als Escape-Sequenzen wie \n und \xHH kopiert. Ein Dateimanager fügt ihn genau ein.</numerusform>
            <numerusform>%1 Pfade enthalten Bytes, die eine Textzeile nicht fassen kann; sie wurden als Escape-Sequenzen wie \n und \xHH kopiert. Ein Dateimanager fügt sie genau ein.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The selection holds %1 paths. A copy holds at most %2 of them.</source>
        <translation>
            <numerusform>Die Auswahl enthält %1 Pfad. Eine Kopie fasst höchstens %2 davon.</numerusform>
            <numerusform>Die Auswahl enthält %1 Pfade. Eine Kopie fasst höchstens %2 davon.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The list holds %1 paths. A copy holds at most %2 of them.</source>
        <translation>
            <numerusform>Die Liste enthält %1 Pfad. Eine Kopie fasst höchstens %2 davon.</numerusform>
            <numerusform>Die Liste enthält %1 Pfade. Eine Kopie fasst höchstens %2 davon.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 writes them all to a file.</source>
        <translation>„%1“ schreibt sie alle in eine Datei.</translation>
    </message>
    <message>
        <source>&amp;Copy the First %1</source>
        <translation>Die ersten %1 &amp;kopieren</translation>
    </message>
</context>
<context>
    <name>CResultActions</name>
    <message>
        <source>xdg-open, which finds the program for a file, is not installed (it comes with the package xdg-utils).</source>
        <translation>xdg-open, das das Programm für eine Datei findet, ist nicht installiert (es gehört zum Paket xdg-utils).</translation>
    </message>
    <message>
        <source>no program for it could be started.</source>
        <translation>es konnte kein Programm dafür gestartet werden.</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2</source>
        <translation>%1 konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Open &amp;Containing Folder</source>
        <translation>&amp;Enthaltenden Ordner öffnen</translation>
    </message>
    <message>
        <source>Copy &amp;Path</source>
        <translation>&amp;Pfad kopieren</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. It may have been moved or deleted since the search.</source>
        <translation>Die Datei %1 ist nicht mehr vorhanden. Vielleicht wurde sie seit der Suche verschoben oder gelöscht.</translation>
    </message>
    <message>
        <source>Copying paths...</source>
        <translation>Pfade werden kopiert …</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CResultExporter</name>
    <message>
        <source>The device took %1 of %2 bytes.</source>
        <translation>Das Gerät hat %1 von %2 Bytes angenommen.</translation>
    </message>
    <message>
        <source>%1 is a folder. Choose a file name.</source>
        <translation>%1 ist ein Ordner. Wählen Sie einen Dateinamen.</translation>
    </message>
    <message>
        <source>%1 is not a regular file (it is a pipe, a socket or a device), so it cannot be replaced. Choose another name.</source>
        <translation>%1 ist keine gewöhnliche Datei (sondern eine Pipe, ein Socket oder ein Gerät) und kann daher nicht ersetzt werden. Wählen Sie einen anderen Namen.</translation>
    </message>
</context>
<context>
    <name>CResultModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>In Folder</source>
        <translation>Im Ordner</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
</context>
<context>
    <name>CUnmatchedDialog</name>
    <message>
        <source>Every source file has a similar target file</source>
        <translation>Jede Quelldatei hat eine ähnliche Zieldatei</translation>
    </message>
    <message>
        <source>1 source file has no similar target file</source>
        <translation>1 Quelldatei hat keine ähnliche Zieldatei</translation>
    </message>
    <message numerus="yes">
        <source>%1 source files have no similar target file</source>
        <translation>
            <numerusform>%1 Quelldatei hat keine ähnliche Zieldatei</numerusform>
            <numerusform>%1 Quelldateien haben keine ähnliche Zieldatei</numerusform>
        </translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Unmatched Source Files</source>
        <translation>Quelldateien ohne Gegenstück</translation>
    </message>
    <message>
        <source>%1:</source>
        <extracomment>A label above the list it names, as in &quot;12 source files have no similar target file:&quot;.</extracomment>
        <translation>%1:</translation>
    </message>
    <message>
        <source>Unmatched source files</source>
        <translation>Quelldateien ohne Gegenstück</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren …</translation>
    </message>
</context>
<context>
    <name>CUnreadItemsDialog</name>
    <message>
        <source>%1 and %2 could not be read</source>
        <translation>%1 und %2 konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>1 folder</source>
        <translation>1 Ordner</translation>
    </message>
    <message numerus="yes">
        <source>%n folders</source>
        <translation>
            <numerusform>%n Ordner</numerusform>
            <numerusform>%n Ordner</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>1 folder could not be read</source>
        <translation>1 Ordner konnte nicht gelesen werden</translation>
    </message>
    <message numerus="yes">
        <source>%n folders could not be read</source>
        <translation>
            <numerusform>%n Ordner konnte nicht gelesen werden</numerusform>
            <numerusform>%n Ordner konnten nicht gelesen werden</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file could not be read</source>
        <translation>1 Datei konnte nicht gelesen werden</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be read</source>
        <translation>
            <numerusform>%n Datei konnte nicht gelesen werden</numerusform>
            <numerusform>%n Dateien konnten nicht gelesen werden</numerusform>
        </translation>
    </message>
    <message>
        <source>1 link not followed</source>
        <translation>1 Verknüpfung nicht verfolgt</translation>
    </message>
    <message numerus="yes">
        <source>%n links not followed</source>
        <translation>
            <numerusform>%n Verknüpfung nicht verfolgt</numerusform>
            <numerusform>%n Verknüpfungen nicht verfolgt</numerusform>
        </translation>
    </message>
    <message>
        <source>Unread Items</source>
        <translation>Nicht gelesene Einträge</translation>
    </message>
    <message>
        <source>%1:</source>
        <extracomment>A label above the list it names, as in &quot;3 folders could not be read:&quot;.</extracomment>
        <translation>%1:</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>Unread items</source>
        <translation>Nicht gelesene Einträge</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
</context>
<context>
    <name>ResultFormat</name>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 Byte</numerusform>
            <numerusform>%1 Bytes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SearchRun</name>
    <message>
        <source>Under given options of similarity of files
there are %1
for %2.</source>
        <translation>Bei den gewählten Optionen der Ähnlichkeit
gibt es %1
zu %2.</translation>
    </message>
    <message>
        <source>Source: %1 of %2</source>
        <translation>Quelle: %1 von %2</translation>
    </message>
    <message numerus="yes">
        <source>%n similar files in the target</source>
        <translation>
            <numerusform>%n ähnliche Datei im Ziel</numerusform>
            <numerusform>%n ähnliche Dateien im Ziel</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files in the source</source>
        <translation>
            <numerusform>%n Datei der Quelle</numerusform>
            <numerusform>%n Dateien der Quelle</numerusform>
        </translation>
    </message>
    <message>
        <source>Choose at least one option of similarity of files!</source>
        <translation>Wählen Sie mindestens eine Option der Ähnlichkeit!</translation>
    </message>
    <message>
        <source>Counting of files in the source...</source>
        <translation>Die Dateien der Quelle werden gezählt …</translation>
    </message>
    <message>
        <source>No files in the source!</source>
        <translation>Keine Dateien in der Quelle!</translation>
    </message>
    <message>
        <source>Counting of files in the target...</source>
        <translation>Die Dateien des Ziels werden gezählt …</translation>
    </message>
    <message>
        <source>No files in the target!</source>
        <translation>Keine Dateien im Ziel!</translation>
    </message>
    <message>
        <source>changed while it was read</source>
        <translation>wurde während des Lesens verändert</translation>
    </message>
    <message>
        <source>replaced since it was listed</source>
        <translation>wurde seit dem Auflisten ersetzt</translation>
    </message>
</context>
<context>
    <name>kin-search</name>
    <message>
        <source>Usage: kin-search [--name] [--extension] [--size] [--created] [--modified]
                  [--content] [OPTION]...
                  (--source PATH | --source-from FILE)...
                  (--target PATH | --target-from FILE)...
</source>
        <translation>Aufruf: kin-search [--name] [--extension] [--size] [--created] [--modified]
                   [--content] [OPTION]...
                   (--source PFAD | --source-from DATEI)...
                   (--target PFAD | --target-from DATEI)...
</translation>
    </message>
    <message>
        <source>Finds the files of the target that are similar to files of the source.
A pair is similar when it passes every chosen test.
</source>
        <translation>Findet die Dateien des Ziels, die Dateien der Quelle ähnlich sind.
Ein Paar ist ähnlich, wenn es jeden gewählten Test besteht.
</translation>
    </message>
    <message>
        <source>Options of similarity (at least one):
      --name             names without extension equal, ignoring case
      --extension        extensions equal, ignoring case
      --size             sizes equal
      --created          creation (birth) times equal, to the second
      --modified         modification times equal, to the second
      --content          contents equal, byte for byte
</source>
        <translation>Optionen der Ähnlichkeit (mindestens eine):
      --name             Namen ohne Endung gleich, ohne Rücksicht auf Groß- und
                         Kleinschreibung
      --extension        Endungen gleich, ohne Rücksicht auf Groß- und
                         Kleinschreibung
      --size             Größen gleich
      --created          Erstellungszeiten (Geburtszeiten) gleich, auf die
                         Sekunde
      --modified         Änderungszeiten gleich, auf die Sekunde
      --content          Inhalte gleich, Byte für Byte
</translation>
    </message>
    <message>
        <source>Sets (each may be given more than once, in order; a PATH that is a symbolic
link is followed, but symbolic links inside folders are not: they are
counted, and --unmatched says how many):
      --source PATH      a folder or a file of the source
      --target PATH      a folder or a file of the target
      --source-from FILE the source&apos;s paths, read from FILE (- for
                         standard input), one a line (a CR before the line
                         feed is dropped)
      --target-from FILE the target&apos;s paths, read likewise
      --null             the paths of --source-from and --target-from are
                         separated by NUL bytes, not line feeds
</source>
        <translation>Mengen (jede darf mehrmals angegeben werden, in ihrer Reihenfolge; einem PFAD,
der eine symbolische Verknüpfung ist, wird gefolgt, symbolischen Verknüpfungen
in Ordnern aber nicht: Sie werden gezählt, und --unmatched sagt, wie viele):
      --source PFAD      ein Ordner oder eine Datei der Quelle
      --target PFAD      ein Ordner oder eine Datei des Ziels
      --source-from DATEI
                         die Pfade der Quelle, gelesen aus DATEI (- für die
                         Standardeingabe), einer je Zeile (ein CR vor dem
                         Zeilenvorschub wird entfernt)
      --target-from DATEI
                         die Pfade des Ziels, ebenso gelesen
      --null             die Pfade von --source-from und --target-from sind
                         durch NUL-Bytes getrennt, nicht durch Zeilenvorschübe
</translation>
    </message>
    <message>
        <source>Filters, applied while both sets are listed (a file left out is neither
counted nor compared; sizes apply to every file, names and patterns to what
is found below a set item):
      --min-size N       only files of at least N bytes; N is digits that
                         may end in K, M or G (powers of 1024)
      --max-size N       only files of at most N bytes
      --skip-empty       the same as --min-size 1; given together or more
                         than once, the strictest bounds hold
      --exclude GLOB     leave out the files and folders whose name matches
                         GLOB, or whose path below the set item does when
                         GLOB holds a &apos;/&apos;; may be given more than once.
                         GLOB matches the name&apos;s bytes: ? and [...] match
                         one byte, so ? does not match a letter such as
                         &apos;Ä&apos; that UTF-8 writes in two
      --no-hidden        leave out names that begin with &apos;.&apos;
      --one-file-system  do not enter folders on another file system than
                         the set item&apos;s
      --skip-same-file   do not pair a source file with itself or with
                         another name of the same file
</source>
        <translation>Filter, angewandt beim Auflisten beider Mengen (eine ausgelassene Datei wird
weder gezählt noch verglichen; Größen gelten für jede Datei, Namen und Muster
für das, was unterhalb eines Elements einer Menge gefunden wird):
      --min-size N       nur Dateien von mindestens N Bytes; N sind Ziffern,
                         die auf K, M oder G enden dürfen (Potenzen von 1024)
      --max-size N       nur Dateien von höchstens N Bytes
      --skip-empty       dasselbe wie --min-size 1; zusammen oder mehrfach
                         angegeben, gelten die strengsten Grenzen
      --exclude MUSTER   die Dateien und Ordner auslassen, deren Name auf
                         MUSTER passt oder, wenn MUSTER ein „/“ enthält, deren
                         Pfad unterhalb des Elements der Menge; darf mehrmals
                         angegeben werden. MUSTER passt auf die Bytes des
                         Namens: ? und [...] passen auf ein Byte, also passt ?
                         nicht auf einen Buchstaben wie „Ä“, den UTF-8 mit
                         zwei Bytes schreibt
      --no-hidden        Namen auslassen, die mit „.“ beginnen
      --one-file-system  keine Ordner auf einem anderen Dateisystem als dem des
                         Elements der Menge betreten
      --skip-same-file   eine Quelldatei weder mit sich selbst noch mit einem
                         anderen Namen derselben Datei paaren
</translation>
    </message>
    <message>
        <source>Output, in the order found:
      (default)          SOURCE&lt;TAB&gt;TARGET&lt;LF&gt; for each similar pair
  -0, --print0           SOURCE&lt;NUL&gt;TARGET&lt;NUL&gt;, the paths&apos; exact bytes
      --json             one object a line: source, target, size (the
                         target file&apos;s size in bytes), modified (the
                         target file&apos;s modification time in whole seconds
                         since 1970); a path that is not valid UTF-8 is
                         written with replacement characters and gets a
                         source_base64 or target_base64 member with its
                         exact bytes
      --csv              the window&apos;s CSV export: a header line, then
                         source,target,size,modified, lines ending in CR LF
      --unmatched        instead of pairs, each source file that has no
                         similar target file that is another file: PATH&lt;LF&gt;,
                         PATH&lt;NUL&gt; with --print0, path, size and modified
                         (and path_base64) with --json, or path,size,modified
                         with --csv. The same file reached twice (through a
                         link, a hard link or a bind mount) is no copy of
                         itself, and a source file that could not be read is
                         listed too. Standard error ends with the count:
                         &quot;N of M source files have no similar target file&quot;
      --progress         a progress line on standard error even when it is
                         not a terminal
  -q, --quiet            no summary, no warnings about unreadable folders
                         and files (the exit status still tells of them)
      --threads N        threads for reading and comparing, at most 4096;
                         1 uses one thread; 0 (the default) one for each
                         CPU the process may run on (its affinity and its
                         cgroup&apos;s CPU quota) that other work leaves free,
                         at most 8, so one alone where more threads are
                         ready to run than there are CPUs; helpers start
                         only once the work is large enough to gain
  -h, --help             this text
      --version          the version
</source>
        <translation>Ausgabe, in der Reihenfolge des Findens:
      (Vorgabe)          QUELLE&lt;TAB&gt;ZIEL&lt;LF&gt; für jedes ähnliche Paar
  -0, --print0           QUELLE&lt;NUL&gt;ZIEL&lt;NUL&gt;, die genauen Bytes der Pfade
      --json             ein Objekt je Zeile: source, target, size (die Größe
                         der Zieldatei in Bytes), modified (die Änderungszeit
                         der Zieldatei in ganzen Sekunden seit 1970); ein
                         Pfad, der kein gültiges UTF-8 ist, wird mit
                         Ersatzzeichen geschrieben und erhält ein Element
                         source_base64 oder target_base64 mit seinen genauen
                         Bytes
      --csv              der CSV-Export des Fensters: eine Kopfzeile, dann
                         source,target,size,modified, Zeilen enden auf CR LF
      --unmatched        statt der Paare jede Quelldatei, die keine ähnliche
                         Zieldatei hat, die eine andere Datei ist: PFAD&lt;LF&gt;,
                         PFAD&lt;NUL&gt; mit --print0, path, size und modified (und
                         path_base64) mit --json oder path,size,modified mit
                         --csv. Dieselbe Datei, zweimal erreicht (über eine
                         Verknüpfung, einen harten Link oder einen
                         Bind-Mount), ist keine Kopie ihrer selbst, und eine
                         Quelldatei, die nicht gelesen werden konnte, wird
                         ebenfalls aufgeführt. Die Standardfehlerausgabe endet
                         mit der Anzahl: „N von M Quelldateien haben keine
                         ähnliche Zieldatei“
      --progress         eine Fortschrittszeile auf der Standardfehlerausgabe,
                         auch wenn sie kein Terminal ist
  -q, --quiet            keine Zusammenfassung, keine Warnungen über nicht
                         lesbare Ordner und Dateien (der Exit-Status meldet
                         sie trotzdem)
      --threads N        Threads zum Lesen und Vergleichen, höchstens 4096;
                         1 nutzt einen Thread; 0 (die Vorgabe) einen je CPU,
                         auf der der Prozess laufen darf (seine Affinität und
                         die CPU-Quote seiner cgroup) und die andere Arbeit
                         freilässt, höchstens 8, also nur einen, wo mehr
                         Threads laufbereit sind als es CPUs gibt; Helfer
                         starten erst, wenn die Arbeit groß genug ist
  -h, --help             dieser Text
      --version          die Version
</translation>
    </message>
    <message>
        <source>An option may be shortened to any prefix that names only it; -- ends the
options.
</source>
        <translation>Eine Option darf auf jeden Anfang gekürzt werden, der nur sie benennt; --
beendet die Optionen.
</translation>
    </message>
    <message>
        <source>Ctrl+C asks whether to interrupt, on the controlling terminal, when standard
input is a terminal, and interrupts at once otherwise; an interrupted search
prints what it found.
</source>
        <translation>Strg+C fragt auf dem steuernden Terminal, ob abgebrochen werden soll, wenn die
Standardeingabe ein Terminal ist, und bricht sonst sofort ab; eine abgebrochene
Suche gibt aus, was sie gefunden hat.
</translation>
    </message>
    <message>
        <source>Exit status: 0 pairs found, 1 none, 2 error, 130 interrupted, 141 standard
output closed by its reader (no summary). With --unmatched: 0 every source
file has a similar target file that is another file, 1 some have none.
As with grep, the status is 2 whenever a set item, a folder or a file could
not be read or examined (each is named in a warning), after the whole
search and whatever else it found: such a search is never a complete answer.
A set that no file of passes the filters ends the search like an empty one
(2, &quot;No files in the source!&quot; or &quot;No files in the target!&quot;), where a
mistyped option names itself in its message.
</source>
        <translation>Exit-Status: 0 Paare gefunden, 1 keine, 2 Fehler, 130 abgebrochen, 141
Standardausgabe von ihrem Leser geschlossen (keine Zusammenfassung). Mit
--unmatched: 0 jede Quelldatei hat eine ähnliche Zieldatei, die eine andere
Datei ist, 1 einige haben keine.
Wie bei grep ist der Status 2, sobald ein Element einer Menge, ein Ordner oder
eine Datei nicht gelesen oder untersucht werden konnte (jedes wird in einer
Warnung genannt), nach der ganzen Suche und gleich, was sie sonst gefunden hat:
Eine solche Suche ist nie eine vollständige Antwort.
Eine Menge, von der keine Datei die Filter passiert, beendet die Suche wie eine
leere (2, „Keine Dateien in der Quelle!“ oder „Keine Dateien im Ziel!“),
während eine falsch geschriebene Option sich in ihrer Meldung selbst nennt.
</translation>
    </message>
    <message>
        <source>Report bugs with reportbug(1) on Debian (reportbug kin-search).
</source>
        <translation>Fehler melden Sie mit reportbug(1) unter Debian (reportbug kin-search).
</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 Velmora Lab
License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Copyright (C) 2026 Velmora Lab
Lizenz GPLv3+: GNU GPL Version 3 oder neuer &lt;https://gnu.org/licenses/gpl.html&gt;.
Dies ist freie Software: Sie dürfen sie verändern und weitergeben.
Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.
</translation>
    </message>
    <message>
        <source>write error: %1</source>
        <translation>Schreibfehler: %1</translation>
    </message>
    <message>
        <source>Try &apos;kin-search --help&apos; for more information.
</source>
        <translation>Weitere Informationen mit „kin-search --help“.
</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>Standardeingabe</translation>
    </message>
    <message>
        <source>invalid size: &apos;%1&apos;</source>
        <translation>ungültige Größe: „%1“</translation>
    </message>
    <message>
        <source>invalid number of threads: &apos;%1&apos;</source>
        <translation>ungültige Anzahl von Threads: „%1“</translation>
    </message>
    <message>
        <source>unexpected argument: &apos;%1&apos;</source>
        <translation>unerwartetes Argument: „%1“</translation>
    </message>
    <message>
        <source>--print0, --json and --csv exclude each other</source>
        <translation>--print0, --json und --csv schließen einander aus</translation>
    </message>
    <message>
        <source>standard input can be read only once</source>
        <translation>die Standardeingabe kann nur einmal gelesen werden</translation>
    </message>
    <message>
        <source>no --source given</source>
        <translation>kein --source angegeben</translation>
    </message>
    <message>
        <source>no --target given</source>
        <translation>kein --target angegeben</translation>
    </message>
    <message>
        <source>Interrupt the search? (y/n) </source>
        <translation>Die Suche abbrechen? (j/n) </translation>
    </message>
    <message>
        <source>y</source>
        <extracomment>The answer Yes to &quot;Interrupt the search? (y/n) &quot;, as typed.</extracomment>
        <translation>j</translation>
    </message>
    <message>
        <source>n</source>
        <extracomment>The answer No to &quot;Interrupt the search? (y/n) &quot;, as typed.</extracomment>
        <translation>n</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <translation>
            <numerusform>%n Byte</numerusform>
            <numerusform>%n Bytes</numerusform>
        </translation>
    </message>
    <message>
        <source>1 of %1 source files has no similar target file (%2).</source>
        <translation>1 von %1 Quelldateien hat keine ähnliche Zieldatei (%2).</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 source files have no similar target file (%2).</source>
        <translation>
            <numerusform>%n von %1 Quelldateien hat keine ähnliche Zieldatei (%2).</numerusform>
            <numerusform>%n von %1 Quelldateien haben keine ähnliche Zieldatei (%2).</numerusform>
        </translation>
    </message>
    <message>
        <source>1 folder or file could not be read or examined: what they hold has no verified copy.</source>
        <translation>1 Ordner oder Datei konnte nicht gelesen oder untersucht werden: Für den Inhalt gibt es keine bestätigte Kopie.</translation>
    </message>
    <message numerus="yes">
        <source>%n folders and files could not be read or examined: what they hold has no verified copy.</source>
        <translation>
            <numerusform>%n Ordner oder Datei konnte nicht gelesen oder untersucht werden: Für den Inhalt gibt es keine bestätigte Kopie.</numerusform>
            <numerusform>%n Ordner und Dateien konnten nicht gelesen oder untersucht werden: Für ihren Inhalt gibt es keine bestätigte Kopie.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 symbolic link inside folders was not followed.</source>
        <translation>1 symbolische Verknüpfung in Ordnern wurde nicht verfolgt.</translation>
    </message>
    <message numerus="yes">
        <source>%n symbolic links inside folders were not followed.</source>
        <translation>
            <numerusform>%n symbolische Verknüpfung in Ordnern wurde nicht verfolgt.</numerusform>
            <numerusform>%n symbolische Verknüpfungen in Ordnern wurden nicht verfolgt.</numerusform>
        </translation>
    </message>
    <message>
        <source>warning: the system refused 1 thread; the search went on with fewer</source>
        <translation>Warnung: Das System hat 1 Thread verweigert; die Suche lief mit weniger weiter</translation>
    </message>
    <message numerus="yes">
        <source>warning: the system refused %n threads; the search went on with fewer</source>
        <translation>
            <numerusform>Warnung: Das System hat %n Thread verweigert; die Suche lief mit weniger weiter</numerusform>
            <numerusform>Warnung: Das System hat %n Threads verweigert; die Suche lief mit weniger weiter</numerusform>
        </translation>
    </message>
    <message>
        <source>out of memory: the search could not go on</source>
        <translation>Kein Speicher mehr frei: Die Suche konnte nicht weitergehen</translation>
    </message>
    <message>
        <source>ICU&apos;s common library could not be loaded: names beyond ASCII were compared by ASCII case alone</source>
        <translation>Die Bibliothek von ICU konnte nicht geladen werden: Namen mit Zeichen jenseits von ASCII wurden nur ohne Unterschied der ASCII-Groß- und -Kleinschreibung verglichen</translation>
    </message>
    <message>
        <source>--mirror and --unmatched exclude each other</source>
        <translation>--mirror und --unmatched schließen einander aus</translation>
    </message>
    <message>
        <source>--mirror takes exactly one --source folder and one --target folder</source>
        <translation>--mirror verlangt genau einen Ordner --source und einen Ordner --target</translation>
    </message>
    <message>
        <source>What is not yet on the backup, and what differs?
      --mirror           with exactly one --source folder and one --target
                         folder, compare them path by path; --mirror alone
                         means --mirror --content (other options of
                         similarity choose what similar means, and the
                         filters choose the files of both folders). For
                         each source file, by its path below the source
                         folder, in the order found, STATE&lt;TAB&gt;SOURCE&lt;LF&gt;:
                           same     the target file at the same path is
                                    similar (other copies do not matter)
                           differs  something else is at that path: a file
                                    that is not similar, a folder, a link,
                                    a file left out or unreadable, or the
                                    source file itself
                           moved    nothing at that path, but a similar
                                    file elsewhere, the first in the
                                    target&apos;s order, written as
                                    moved&lt;TAB&gt;SOURCE&lt;TAB&gt;TARGET&lt;LF&gt;
                           missing  nothing at that path, no similar file
                         then extra&lt;TAB&gt;TARGET&lt;LF&gt; for each target file
                         with no source file at its path and similar to
                         none. -0 ends each field with NUL, --json writes
                         state, source and target members (and *_base64),
                         --csv state,source,target. A target file that is
                         the source file itself (a hard link, the source
                         through a link or a bind mount) is never a copy.
                         Exit status: 0 only when every line is same and
                         no symbolic link inside the source was passed
                         over, 1 otherwise, 2 when anything could not be
                         read or examined (never 0 then), 130 and 141 as
                         below. Standard error ends with the count of
                         each state.
</source>
        <translation>Was ist noch nicht im Backup, und was weicht ab?
      --mirror           mit genau einem Ordner --source und einem Ordner
                         --target: vergleicht sie Pfad für Pfad; --mirror
                         allein heißt --mirror --content (andere Optionen
                         der Ähnlichkeit wählen, was ähnlich heißt, und die
                         Filter wählen die Dateien beider Ordner). Für jede
                         Quelldatei, nach ihrem Pfad unter dem Quellordner,
                         in der gefundenen Reihenfolge, ZUSTAND&lt;TAB&gt;QUELLE&lt;LF&gt;:
                           same     die Zieldatei am selben Pfad ist ähnlich
                                    (andere Kopien zählen nicht)
                           differs  an dem Pfad ist etwas anderes: eine nicht
                                    ähnliche Datei, ein Ordner, eine
                                    Verknüpfung, eine ausgelassene oder nicht
                                    lesbare Datei oder die Quelldatei selbst
                           moved    an dem Pfad nichts, aber eine ähnliche
                                    Datei anderswo, die erste in der
                                    Reihenfolge des Ziels, geschrieben als
                                    moved&lt;TAB&gt;QUELLE&lt;TAB&gt;ZIEL&lt;LF&gt;
                           missing  an dem Pfad nichts, keine ähnliche Datei
                         danach extra&lt;TAB&gt;ZIEL&lt;LF&gt; für jede Zieldatei ohne
                         Quelldatei an ihrem Pfad, die keiner ähnlich ist.
                         -0 beendet jedes Feld mit NUL, --json schreibt die
                         Elemente state, source und target (und *_base64),
                         --csv state,source,target. Eine Zieldatei, die die
                         Quelldatei selbst ist (ein harter Link, die Quelle
                         über eine Verknüpfung oder einen Bind-Mount), ist
                         nie eine Kopie. Exit-Status: 0 nur, wenn jede Zeile
                         same ist und keine symbolische Verknüpfung in der
                         Quelle übergangen wurde, sonst 1, 2 wenn etwas nicht
                         gelesen oder untersucht werden konnte (dann nie 0),
                         130 und 141 wie unten. Die Standardfehlerausgabe
                         endet mit der Anzahl jedes Zustands.
</translation>
    </message>
    <message>
        <source>%1 same, %2 differ, %3 moved, %4 missing, %5 extra.</source>
        <translation>gleich (same): %1, abweichend (differs): %2, verschoben (moved): %3, fehlend (missing): %4, zusätzlich (extra): %5.</translation>
    </message>
    <message>
        <source>1 symbolic link inside the source folder was not followed: the target was not checked for it.</source>
        <translation>1 symbolische Verknüpfung im Quellordner wurde nicht verfolgt: Das Ziel wurde nicht auf sie geprüft.</translation>
    </message>
    <message numerus="yes">
        <source>%n symbolic links inside the source folder were not followed: the target was not checked for them.</source>
        <translation>
            <numerusform>%n symbolische Verknüpfung im Quellordner wurde nicht verfolgt: Das Ziel wurde nicht auf sie geprüft.</numerusform>
            <numerusform>%n symbolische Verknüpfungen im Quellordner wurden nicht verfolgt: Das Ziel wurde nicht auf sie geprüft.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 source file is itself at its path in the target (a hard link, or the source reached again): it has no copy there.</source>
        <translation>1 Quelldatei ist an ihrem Pfad im Ziel sie selbst (ein harter Link oder die Quelle noch einmal erreicht): Sie hat dort keine Kopie.</translation>
    </message>
    <message numerus="yes">
        <source>%n source files are themselves at their paths in the target (hard links, or the source reached again): they have no copy there.</source>
        <translation>
            <numerusform>%n Quelldatei ist an ihrem Pfad im Ziel sie selbst (ein harter Link oder die Quelle noch einmal erreicht): Sie hat dort keine Kopie.</numerusform>
            <numerusform>%n Quelldateien sind an ihren Pfaden im Ziel sie selbst (harte Links oder die Quelle noch einmal erreicht): Sie haben dort keine Kopie.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: --mirror compares two folders; this is not a folder</source>
        <translation>%1: --mirror vergleicht zwei Ordner; dies ist kein Ordner</translation>
    </message>
    <message>
        <source>--coverage and --unmatched exclude each other</source>
        <translation>--coverage und --unmatched schließen einander aus</translation>
    </message>
    <message>
        <source>--coverage counts every file: it takes no --min-size, --max-size, --skip-empty, --exclude, --no-hidden or --one-file-system</source>
        <translation>--coverage zählt jede Datei: Es nimmt kein --min-size, --max-size, --skip-empty, --exclude, --no-hidden oder --one-file-system</translation>
    </message>
    <message>
        <source>%1 of 1 source folder is wholly covered by the target.</source>
        <translation>%1 von 1 Quellordner ist vom Ziel ganz gedeckt.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n source folders are wholly covered by the target.</source>
        <translation>
            <numerusform>%1 von %n Quellordner ist vom Ziel ganz gedeckt.</numerusform>
            <numerusform>%1 von %n Quellordnern sind vom Ziel ganz gedeckt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Folder coverage, for &quot;Is this folder already in my archive?&quot;:
      --coverage         instead of pairs, each folder of the source (each
                         set item and every folder below it, in the order
                         the walk enters them) with how much of it has a
                         copy in the target, counting everything below it:
                         PERCENT&lt;TAB&gt;COVERED/FILES&lt;TAB&gt;BYTES&lt;TAB&gt;FOLDER&lt;LF&gt;.
                         COVERED counts the files that have a similar
                         target file that is another file, PERCENT is their
                         share rounded down (&quot;-&quot; for a folder without
                         files), BYTES all the files&apos; bytes. It reads 100.0%
                         only when every file has a copy and nothing in the
                         folder went unread or uncompared (a symbolic link).
                         With --print0 a NUL ends each line; --json gives
                         one object a folder: files, bytes, covered_files,
                         covered_bytes, unread and links of the folder&apos;s own,
                         the same with tree_ for everything below it,
                         covered, percent, and targets: [{folder, files}],
                         the target folders holding copies of its own files,
                         most first; --csv the same figures with the main
                         target folder. It takes no --unmatched, and no
                         filter but --skip-same-file: a file left out would
                         read as no loss. Exit status: 0 every source
                         folder is wholly covered (one that holds nothing
                         is), 1 some is not, 2 as below.
</source>
        <translation>Ordnerabdeckung, für „Ist dieser Ordner schon in meinem Archiv?“:
      --coverage         statt der Paare jeder Ordner der Quelle (jedes
                         Element der Menge und jeder Ordner darunter, in der
                         Reihenfolge, in der der Durchlauf sie betritt) mit
                         dem Anteil, der eine Kopie im Ziel hat, alles
                         darunter mitgezählt:
                         PROZENT&lt;TAB&gt;GEDECKT/DATEIEN&lt;TAB&gt;BYTES&lt;TAB&gt;ORDNER&lt;LF&gt;.
                         GEDECKT zählt die Dateien, die eine ähnliche
                         Zieldatei haben, die eine andere Datei ist, PROZENT
                         ist ihr Anteil, abgerundet („-“ für einen Ordner
                         ohne Dateien), BYTES die Bytes aller Dateien. Es
                         zeigt 100.0% nur, wenn jede Datei eine Kopie hat
                         und nichts im Ordner ungelesen oder unverglichen
                         blieb (eine symbolische Verknüpfung). Mit --print0
                         endet jede Zeile mit NUL; --json gibt ein Objekt je
                         Ordner: files, bytes, covered_files, covered_bytes,
                         unread und links des Ordners selbst, dieselben mit
                         tree_ für alles darunter, covered, percent und
                         targets: [{folder, files}], die Zielordner mit
                         Kopien seiner eigenen Dateien, die meisten zuerst;
                         --csv dieselben Zahlen mit dem ersten Zielordner.
                         Es nimmt kein --unmatched und keinen Filter außer
                         --skip-same-file: Eine ausgelassene Datei sähe wie
                         kein Verlust aus. Exit-Status: 0 jeder Quellordner
                         ist ganz gedeckt (einer, der nichts enthält, ist
                         es), 1 einer ist es nicht, 2 wie unten.
</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n files saved to %1 (%2 bytes).</source>
        <translation>
            <numerusform>%n Datei in %1 gespeichert (%2 Bytes).</numerusform>
            <numerusform>%n Dateien in %1 gespeichert (%2 Bytes).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n folders and files could not be read: the saved set keeps them as not read, and they never pair.</source>
        <translation>
            <numerusform>%n Ordner oder Datei konnte nicht gelesen werden: die gespeicherte Menge führt sie als nicht gelesen, und sie bilden nie ein Paar.</numerusform>
            <numerusform>%n Ordner und Dateien konnten nicht gelesen werden: die gespeicherte Menge führt sie als nicht gelesen, und sie bilden nie ein Paar.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: not read when the set was saved (%2)</source>
        <translation>%1: beim Speichern der Menge nicht gelesen (%2)</translation>
    </message>
    <message numerus="yes">
        <source>%n saved files: %1 changed, %2 missing, %3 new.</source>
        <translation>
            <numerusform>%n gespeicherte Datei: %1 geändert, %2 fehlend, %3 neu.</numerusform>
            <numerusform>%n gespeicherte Dateien: %1 geändert, %2 fehlend, %3 neu.</numerusform>
        </translation>
    </message>
    <message>
        <source>Content was compared by the SHA-256 digest of each file&apos;s bytes.</source>
        <translation>Der Inhalt wurde über den SHA-256 der Bytes jeder Datei verglichen.</translation>
    </message>
    <message>
        <source>--save-set and --verify-set exclude each other</source>
        <translation>--save-set und --verify-set schließen einander aus</translation>
    </message>
    <message>
        <source>%1 takes no --source</source>
        <translation>%1 nimmt kein --source</translation>
    </message>
    <message>
        <source>%1 takes no option of similarity</source>
        <translation>%1 nimmt keine Option der Ähnlichkeit</translation>
    </message>
    <message>
        <source>%1 takes no --target-set</source>
        <translation>%1 nimmt kein --target-set</translation>
    </message>
    <message>
        <source>%1 takes no --target</source>
        <translation>%1 nimmt kein --target</translation>
    </message>
    <message>
        <source>Saved sets: compare with the drive in the drawer.
      --save-set FILE    write the target set&apos;s listing and the SHA-256 of
                         each file&apos;s bytes to FILE (JSON Lines, see
                         kin-search(1)); no --source, no option of
                         similarity. FILE is written whole or not at all,
                         never inside the set
      --target-set FILE  a saved set as part of the target, beside
                         --target; may be given more than once. Every test
                         compares the facts saved; Content compares the
                         digests, and says so (with --json, each pair&apos;s
                         member by is digest)
      --verify-set FILE  what changed since FILE was saved, a line each:
                         changed&lt;TAB&gt;size,mtime,digest&lt;TAB&gt;PATH,
                         missing&lt;TAB&gt;-&lt;TAB&gt;PATH or new&lt;TAB&gt;-&lt;TAB&gt;PATH;
                         exit status 0 none, 1 some, 2 error
  kin-search --save-set photos.kinset --target /media/backup/Photos
  kin-search --unmatched --content --source ~/Photos \
             --target-set photos.kinset   # with the drive away
</source>
        <translation>Gespeicherte Mengen: mit dem Laufwerk in der Schublade vergleichen.
      --save-set DATEI   die Auflistung der Zielmenge und den SHA-256 der
                         Bytes jeder Datei in DATEI schreiben (JSON Lines,
                         siehe kin-search(1)); kein --source, keine Option
                         der Ähnlichkeit. DATEI wird ganz oder gar nicht
                         geschrieben, nie in die Menge selbst
      --target-set DATEI eine gespeicherte Menge als Teil des Ziels, neben
                         --target; mehrfach möglich. Jeder Test vergleicht
                         die gespeicherten Angaben; Content vergleicht die
                         Prüfsummen und sagt es (mit --json ist das Feld by
                         jedes Paars digest)
      --verify-set DATEI was sich seit dem Speichern von DATEI geändert hat,
                         je eine Zeile: changed&lt;TAB&gt;size,mtime,digest&lt;TAB&gt;PFAD,
                         missing&lt;TAB&gt;-&lt;TAB&gt;PFAD oder new&lt;TAB&gt;-&lt;TAB&gt;PFAD;
                         Rückgabewert 0 nichts, 1 etwas, 2 Fehler
  kin-search --save-set fotos.kinset --target /media/backup/Fotos
  kin-search --unmatched --content --source ~/Fotos \
             --target-set fotos.kinset   # ohne das Laufwerk
</translation>
    </message>
    <message>
        <source>%1: changed since the set was saved: it pairs with nothing</source>
        <translation>%1: seit dem Speichern der Menge geändert: bildet mit nichts ein Paar</translation>
    </message>
    <message>
        <source>1 file saved to %1 (%2 bytes).</source>
        <translation>1 Datei in %1 gespeichert (%2 Bytes).</translation>
    </message>
    <message>
        <source>1 folder or file could not be read: the saved set keeps it as not read, and it never pairs.</source>
        <translation>1 Ordner oder Datei konnte nicht gelesen werden: die gespeicherte Menge führt sie als nicht gelesen, und sie bildet nie ein Paar.</translation>
    </message>
    <message>
        <source>1 saved file: %1 changed, %2 missing, %3 new.</source>
        <translation>1 gespeicherte Datei: %1 geändert, %2 fehlend, %3 neu.</translation>
    </message>
    <message>
        <source>%1 takes no --save-set, --target-set or --verify-set</source>
        <translation>%1 nimmt kein --save-set, --target-set oder --verify-set</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Copyright (C) 2026 Velmora Lab
License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Copyright (C) 2026 Velmora Lab
Lizenz GPLv3+: GNU GPL Version 3 oder neuer &lt;https://gnu.org/licenses/gpl.html&gt;.
Dies ist freie Software: Sie dürfen sie verändern und weitergeben.
Es gibt KEINE GARANTIE, soweit gesetzlich zulässig.
</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Zeigt diese Hilfe an.</translation>
    </message>
    <message>
        <source>Find similar files: check a source and a target set in the window, tick the
options of similarity and press Start. kin-search is the same engine for the
command line. Qt&apos;s own options, such as -platform NAME, are accepted too.</source>
        <translation>Ähnliche Dateien finden: Wählen Sie im Fenster eine Quelle und ein Ziel aus,
kreuzen Sie die Optionen der Ähnlichkeit an und drücken Sie Start. kin-search
bietet dieselbe Suche auf der Befehlszeile. Auch Qts eigene Optionen wie
-platform NAME werden angenommen.</translation>
    </message>
    <message>
        <source>Try &apos;kin --help&apos;.</source>
        <translation>Weitere Informationen mit „kin --help“.</translation>
    </message>
    <message>
        <source>%1; kin needs a graphical session: start it from one (or set DISPLAY), or use kin-search on the command line</source>
        <translation>%1; kin braucht eine grafische Sitzung: Starten Sie es aus einer solchen (oder setzen Sie DISPLAY), oder verwenden Sie kin-search auf der Befehlszeile</translation>
    </message>
    <message>
        <source>no window system could be reached (DISPLAY and WAYLAND_DISPLAY are unset)</source>
        <translation>kein Fenstersystem erreichbar (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt)</translation>
    </message>
    <message>
        <source>no window system could be reached (%1)</source>
        <translation>kein Fenstersystem erreichbar (%1)</translation>
    </message>
    <message>
        <source>no display (DISPLAY and WAYLAND_DISPLAY are unset)</source>
        <translation>keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt)</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unerwartetes Argument „%1“</translation>
    </message>
</context>
</TS>
