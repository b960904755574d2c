<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Kin</source>
        <translation>À propos de Kin</translation>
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
        <translation>Aide en anglais</translation>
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
        <translation>%1 dossier source sur 1 est entièrement couvert par la cible.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n source folders are wholly covered by the target.</source>
        <translation>
            <numerusform>%1 dossier source sur %n est entièrement couvert par la cible.</numerusform>
            <numerusform>%1 dossiers sources sur %n sont entièrement couverts par la cible.</numerusform>
        </translation>
    </message>
    <message>
        <source>Folder Coverage</source>
        <translation>Couverture des dossiers</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Covered</source>
        <translation>Couvert</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Octets</translation>
    </message>
    <message>
        <source>Main target folder</source>
        <translation>Dossier cible principal</translation>
    </message>
    <message>
        <source>Folder coverage</source>
        <translation>Couverture des dossiers</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exporter…</translation>
    </message>
    <message numerus="yes">
        <source>The coverage of %n folders was copied as CSV.</source>
        <translation>
            <numerusform>La couverture de %n dossier a été copiée en CSV.</numerusform>
            <numerusform>La couverture de %n dossiers a été copiée en CSV.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CExportDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>CSV writes a name that is not valid UTF-8 with replacement characters; JSON Lines also keeps its exact bytes in base64.</source>
        <translation>Le format CSV écrit un nom qui n’est pas de l’UTF-8 valide avec des caractères de remplacement&#xa0;; JSON Lines conserve en plus ses octets exacts en base64.</translation>
    </message>
    <message>
        <source>Export Results</source>
        <translation>Exporter les résultats</translation>
    </message>
    <message>
        <source>Export Unmatched Source Files</source>
        <translation>Exporter les fichiers sources sans correspondance</translation>
    </message>
    <message>
        <source>The results could not be written to %1.</source>
        <translation>Les résultats n’ont pas pu être écrits dans %1.</translation>
    </message>
    <message>
        <source>The unmatched source files could not be written to %1.</source>
        <translation>Les fichiers sources sans correspondance n’ont pas pu être écrits dans %1.</translation>
    </message>
    <message>
        <source>The file %1 exists. Replace it?</source>
        <translation>Le fichier %1 existe déjà. Le remplacer&#xa0;?</translation>
    </message>
    <message>
        <source>Exporting...</source>
        <translation>Exportation en cours…</translation>
    </message>
    <message>
        <source>The file was left as it was.</source>
        <translation>Le fichier n’a pas été modifié.</translation>
    </message>
    <message>
        <source>No file was made.</source>
        <translation>Aucun fichier n’a été créé.</translation>
    </message>
    <message>
        <source>Export Folder Coverage</source>
        <translation>Exporter la couverture des dossiers</translation>
    </message>
    <message>
        <source>The folder coverage could not be written to %1.</source>
        <translation>La couverture des dossiers n’a pas pu être écrite dans %1.</translation>
    </message>
</context>
<context>
    <name>CFolderTreeCtrl</name>
    <message>
        <source>Expand</source>
        <translation>Déplier</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>Replier</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>File System</source>
        <translation>Système de fichiers</translation>
    </message>
</context>
<context>
    <name>CFrameSearchHost</name>
    <message>
        <source>Interrupt the search?</source>
        <translation>Interrompre la recherche&#xa0;?</translation>
    </message>
    <message>
        <source>holding more would exhaust this computer&apos;s memory</source>
        <translation>en garder davantage épuiserait la mémoire de cet ordinateur</translation>
    </message>
    <message numerus="yes">
        <source>the list of similar files in the target holds at most %n rows</source>
        <translation>
            <numerusform>la liste des fichiers similaires dans la cible contient au plus %n ligne</numerusform>
            <numerusform>la liste des fichiers similaires dans la cible contient au plus %n lignes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The search stopped after %n similar pairs: %1. Narrow the sets or the options, or use kin-search, which keeps nothing.</source>
        <translation>
            <numerusform>La recherche s’est arrêtée après %n paire similaire&#xa0;: %1. Restreignez la sélection ou les options, ou utilisez kin-search, qui ne garde rien en mémoire.</numerusform>
            <numerusform>La recherche s’est arrêtée après %n paires similaires&#xa0;: %1. Restreignez la sélection ou les options, ou utilisez kin-search, qui ne garde rien en mémoire.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CHelpViewer</name>
    <message>
        <source>The help file %1 cannot be opened.</source>
        <translation>Le fichier d’aide %1 ne peut pas être ouvert.</translation>
    </message>
</context>
<context>
    <name>CHelpWindow</name>
    <message>
        <source>Kin Help</source>
        <translation>Aide de Kin</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Sommaire</translation>
    </message>
    <message>
        <source>Help page</source>
        <translation>Page d’aide</translation>
    </message>
</context>
<context>
    <name>CKinLeftSourceView</name>
    <message>
        <source>Source disks, folders or files</source>
        <translation>Source&#xa0;: disques, dossiers ou fichiers</translation>
    </message>
    <message>
        <source>Source drive</source>
        <translation>Disque source</translation>
    </message>
</context>
<context>
    <name>CKinLeftTargetView</name>
    <message>
        <source>Target disks or folders</source>
        <translation>Cible&#xa0;: disques ou dossiers</translation>
    </message>
    <message>
        <source>Target drive</source>
        <translation>Disque cible</translation>
    </message>
</context>
<context>
    <name>CKinRightSourceView</name>
    <message>
        <source>Similar files in source</source>
        <translation>Fichiers similaires dans la source</translation>
    </message>
</context>
<context>
    <name>CKinRightTargetView</name>
    <message>
        <source>Similar files in target</source>
        <translation>Fichiers similaires dans la cible</translation>
    </message>
</context>
<context>
    <name>CKinRightView</name>
    <message>
        <source>Source file being compared</source>
        <translation>Fichier source en cours de comparaison</translation>
    </message>
    <message>
        <source>Target file being compared</source>
        <translation>Fichier cible en cours de comparaison</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Ready</source>
        <translation>Prêt</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Progress of the search</source>
        <translation>Progression de la recherche</translation>
    </message>
    <message>
        <source>Source files without a match</source>
        <translation>Fichiers sources sans correspondance</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>&amp;Export Results...</source>
        <translation>&amp;Exporter les résultats…</translation>
    </message>
    <message>
        <source>Save the similar pairs to a CSV or JSON Lines file</source>
        <translation>Enregistrer les paires similaires dans un fichier CSV ou JSON Lines</translation>
    </message>
    <message>
        <source>Export results</source>
        <translation>Exporter les résultats</translation>
    </message>
    <message>
        <source>Export &amp;Unmatched Source Files...</source>
        <translation>Exporter les fichiers sources sans &amp;correspondance…</translation>
    </message>
    <message>
        <source>Save the source files similar to no target file to a CSV or JSON Lines file</source>
        <translation>Enregistrer dans un fichier CSV ou JSON Lines les fichiers sources auxquels aucun fichier cible n’est similaire</translation>
    </message>
    <message>
        <source>Export unmatched source files</source>
        <translation>Exporter les fichiers sources sans correspondance</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Quit the application</source>
        <translation>Quitter l’application</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Réinitialiser</translation>
    </message>
    <message>
        <source>Reset settings for comparison</source>
        <translation>Réinitialiser les réglages de la comparaison</translation>
    </message>
    <message>
        <source>Reset settings</source>
        <translation>Réinitialiser les réglages</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>S&amp;tart</source>
        <translation>&amp;Démarrer</translation>
    </message>
    <message>
        <source>Start the search for similar files</source>
        <translation>Démarrer la recherche de fichiers similaires</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>Interrupt the search</source>
        <translation>Interrompre la recherche</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Show &amp;Unread Items...</source>
        <translation>Afficher les éléments &amp;non lus…</translation>
    </message>
    <message>
        <source>List the folders and files the last search could not read</source>
        <translation>Lister les dossiers et fichiers que la dernière recherche n’a pas pu lire</translation>
    </message>
    <message>
        <source>Show unread items</source>
        <translation>Afficher les éléments non lus</translation>
    </message>
    <message>
        <source>Show Unmatched Source &amp;Files...</source>
        <translation>Afficher les fichiers sources sans &amp;correspondance…</translation>
    </message>
    <message>
        <source>List the source files the last search found no similar target file for</source>
        <translation>Lister les fichiers sources pour lesquels la dernière recherche n’a trouvé aucun fichier cible similaire</translation>
    </message>
    <message>
        <source>Show unmatched source files</source>
        <translation>Afficher les fichiers sources sans correspondance</translation>
    </message>
    <message>
        <source>Show &amp;Grid</source>
        <translation>Afficher le &amp;quadrillage</translation>
    </message>
    <message>
        <source>Show or hide gridlines around list items</source>
        <translation>Afficher ou masquer le quadrillage autour des éléments des listes</translation>
    </message>
    <message>
        <source>Toggle grid</source>
        <translation>Afficher ou masquer le quadrillage</translation>
    </message>
    <message>
        <source>Select &amp;Full Row</source>
        <translation>Sélectionner la &amp;ligne entière</translation>
    </message>
    <message>
        <source>Highlight list item and its subitems</source>
        <translation>Mettre en évidence l’élément de la liste et toutes ses colonnes</translation>
    </message>
    <message>
        <source>Highlight the full row of the list</source>
        <translation>Mettre en évidence la ligne entière de la liste</translation>
    </message>
    <message>
        <source>Show Selected &amp;Always</source>
        <translation>&amp;Toujours afficher la sélection</translation>
    </message>
    <message>
        <source>Always show the selected item, even if it does not have the focus</source>
        <translation>Toujours afficher l’élément sélectionné, même quand la liste n’a pas le focus</translation>
    </message>
    <message>
        <source>Always show the selected item</source>
        <translation>Toujours afficher l’élément sélectionné</translation>
    </message>
    <message>
        <source>Show &amp;All</source>
        <translation>&amp;Tout afficher</translation>
    </message>
    <message>
        <source>Show all items of the target list</source>
        <translation>Afficher tous les éléments de la liste cible</translation>
    </message>
    <message>
        <source>Show all items</source>
        <translation>Afficher tous les éléments</translation>
    </message>
    <message>
        <source>Show &amp;Related</source>
        <translation>Afficher les éléments &amp;liés</translation>
    </message>
    <message>
        <source>Show only related items of the target list</source>
        <translation>N’afficher que les éléments liés de la liste cible</translation>
    </message>
    <message>
        <source>Show only related items</source>
        <translation>N’afficher que les éléments liés</translation>
    </message>
    <message>
        <source>&amp;Select Related</source>
        <translation>&amp;Mettre en évidence les éléments liés</translation>
    </message>
    <message>
        <source>Highlight related items of the target list</source>
        <translation>Mettre en évidence les éléments liés de la liste cible</translation>
    </message>
    <message>
        <source>Highlight related items</source>
        <translation>Mettre en évidence les éléments liés</translation>
    </message>
    <message>
        <source>Up One Level &amp;Source</source>
        <translation>Remonter d’un niveau dans la &amp;source</translation>
    </message>
    <message>
        <source>Go up one level in the source tree</source>
        <translation>Remonter d’un niveau dans l’arborescence source</translation>
    </message>
    <message>
        <source>Up Source</source>
        <translation>Source ↑</translation>
    </message>
    <message>
        <source>Up One Level &amp;Target</source>
        <translation>Remonter d’un niveau dans la &amp;cible</translation>
    </message>
    <message>
        <source>Go up one level in the target tree</source>
        <translation>Remonter d’un niveau dans l’arborescence cible</translation>
    </message>
    <message>
        <source>Up Target</source>
        <translation>Cible ↑</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Set mode of view of lists</source>
        <translation>Régler l’affichage des listes</translation>
    </message>
    <message>
        <source>Views of lists</source>
        <translation>Affichage des listes</translation>
    </message>
    <message>
        <source>Relationship</source>
        <translation>Relation</translation>
    </message>
    <message>
        <source>Show relationship between items of the lists</source>
        <translation>Afficher la relation entre les éléments des deux listes</translation>
    </message>
    <message>
        <source>Show relationship</source>
        <translation>Afficher la relation</translation>
    </message>
    <message>
        <source>&amp;Help Topics</source>
        <translation>&amp;Rubriques d’aide</translation>
    </message>
    <message>
        <source>List Help topics</source>
        <translation>Lister les rubriques d’aide</translation>
    </message>
    <message>
        <source>Help Topics</source>
        <translation>Rubriques d’aide</translation>
    </message>
    <message>
        <source>&amp;About Kin...</source>
        <translation>À &amp;propos de Kin…</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright</source>
        <translation>Afficher les informations sur le programme, le numéro de version et le copyright</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos de Kin</translation>
    </message>
    <message>
        <source>Hide &amp;Grid</source>
        <translation>Masquer le &amp;quadrillage</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>A&amp;ctions</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Relationship</source>
        <translation>&amp;Relation</translation>
    </message>
    <message>
        <source>Go &amp;To</source>
        <translation>&amp;Aller à</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Barre d’outils</translation>
    </message>
    <message>
        <source>More buttons</source>
        <translation>Plus de boutons</translation>
    </message>
    <message>
        <source>Show Folder &amp;Coverage...</source>
        <translation>Afficher la cou&amp;verture des dossiers…</translation>
    </message>
    <message>
        <source>Show how much of each source folder the last search found copies of</source>
        <translation>Montrer quelle part de chaque dossier source la dernière recherche a trouvée en copie</translation>
    </message>
    <message>
        <source>Show folder coverage</source>
        <translation>Afficher la couverture des dossiers</translation>
    </message>
</context>
<context>
    <name>COptionBar</name>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Créé</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modifié</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>Contenu</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
</context>
<context>
    <name>CPathCopy</name>
    <message>
        <source>Copied the first %1 of %2: a copy holds at most %3 paths or %4 MB.</source>
        <translation>Les %1 premiers chemins sur %2 ont été copiés&#xa0;: une copie contient au plus %3 chemins ou %4 Mo.</translation>
    </message>
    <message>
        <source>Copied 1 path.</source>
        <translation>1 chemin copié.</translation>
    </message>
    <message numerus="yes">
        <source>Copied %1 paths.</source>
        <translation>
            <numerusform>%1 chemin copié.</numerusform>
            <numerusform>%1 chemins copiés.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 path holds bytes a line of text cannot hold, copied as escapes such as \n and \xHH; a file manager pastes it exactly.</source>
        <translation>1 chemin contient des octets qu’une ligne de texte ne peut pas contenir, copiés sous forme de séquences d’échappement comme \n et \xHH&#xa0;; un gestionnaire de fichiers le colle exactement.</translation>
    </message>
    <message numerus="yes">
        <source>%1 paths hold bytes a line of text cannot hold, copied as escapes such as \n and \xHH; a file manager pastes them exactly.</source>
        <translation>
            <numerusform>%1 chemin contient des octets qu’une ligne de texte ne peut pas contenir, copiés sous forme de séquences d’échappement comme \n et \xHH&#xa0;; un gestionnaire de fichiers le colle exactement.</numerusform>
            <numerusform>%1 chemins contiennent des octets qu’une ligne de texte ne peut pas contenir, copiés sous forme de séquences d’échappement comme \n et \xHH&#xa0;; un gestionnaire de fichiers les colle exactement.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The selection holds %1 paths. A copy holds at most %2 of them.</source>
        <translation>
            <numerusform>La sélection contient %1 chemin. Une copie en contient au plus %2.</numerusform>
            <numerusform>La sélection contient %1 chemins. Une copie en contient au plus %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The list holds %1 paths. A copy holds at most %2 of them.</source>
        <translation>
            <numerusform>La liste contient %1 chemin. Une copie en contient au plus %2.</numerusform>
            <numerusform>La liste contient %1 chemins. Une copie en contient au plus %2.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 writes them all to a file.</source>
        <translation>«&#xa0;%1&#xa0;» les écrit tous dans un fichier.</translation>
    </message>
    <message>
        <source>&amp;Copy the First %1</source>
        <translation>&amp;Copier les %1 premiers</translation>
    </message>
</context>
<context>
    <name>CResultActions</name>
    <message>
        <source>xdg-open, which finds the program for a file, is not installed (it comes with the package xdg-utils).</source>
        <translation>xdg-open, qui trouve le programme d’un fichier, n’est pas installé (il fait partie du paquet xdg-utils).</translation>
    </message>
    <message>
        <source>no program for it could be started.</source>
        <translation>aucun programme n’a pu être lancé pour l’ouvrir.</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2</source>
        <translation>%1 n’a pas pu être ouvert&#xa0;: %2</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Ouvrir</translation>
    </message>
    <message>
        <source>Open &amp;Containing Folder</source>
        <translation>Ouvrir le &amp;dossier parent</translation>
    </message>
    <message>
        <source>Copy &amp;Path</source>
        <translation>Copier le &amp;chemin</translation>
    </message>
    <message>
        <source>The file %1 is no longer there. It may have been moved or deleted since the search.</source>
        <translation>Le fichier %1 n’existe plus. Il a peut-être été déplacé ou supprimé depuis la recherche.</translation>
    </message>
    <message>
        <source>Copying paths...</source>
        <translation>Copie des chemins en cours…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CResultExporter</name>
    <message>
        <source>The device took %1 of %2 bytes.</source>
        <translation>Le périphérique a accepté %1 octets sur %2.</translation>
    </message>
    <message>
        <source>%1 is a folder. Choose a file name.</source>
        <translation>%1 est un dossier. Choisissez un nom de fichier.</translation>
    </message>
    <message>
        <source>%1 is not a regular file (it is a pipe, a socket or a device), so it cannot be replaced. Choose another name.</source>
        <translation>%1 n’est pas un fichier ordinaire (c’est un tube, une socket ou un périphérique) et ne peut donc pas être remplacé. Choisissez un autre nom.</translation>
    </message>
</context>
<context>
    <name>CResultModel</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>In Folder</source>
        <translation>Dans le dossier</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modifié</translation>
    </message>
</context>
<context>
    <name>CUnmatchedDialog</name>
    <message>
        <source>Every source file has a similar target file</source>
        <translation>Chaque fichier source a un fichier cible similaire</translation>
    </message>
    <message>
        <source>1 source file has no similar target file</source>
        <translation>1 fichier source n’a aucun fichier cible similaire</translation>
    </message>
    <message numerus="yes">
        <source>%1 source files have no similar target file</source>
        <translation>
            <numerusform>%1 fichier source n’a aucun fichier cible similaire</numerusform>
            <numerusform>%1 fichiers sources n’ont aucun fichier cible similaire</numerusform>
        </translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modifié</translation>
    </message>
    <message>
        <source>Unmatched Source Files</source>
        <translation>Fichiers sources sans correspondance</translation>
    </message>
    <message>
        <source>%1:</source>
        <extracomment>A label above the list it names, as in &quot;12 source files have no similar target file:&quot;.</extracomment>
        <translation>%1&#xa0;:</translation>
    </message>
    <message>
        <source>Unmatched source files</source>
        <translation>Fichiers sources sans correspondance</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exporter…</translation>
    </message>
</context>
<context>
    <name>CUnreadItemsDialog</name>
    <message>
        <source>%1 and %2 could not be read</source>
        <translation>%1 et %2 n’ont pas pu être lus</translation>
    </message>
    <message>
        <source>1 folder</source>
        <translation>1 dossier</translation>
    </message>
    <message numerus="yes">
        <source>%n folders</source>
        <translation>
            <numerusform>%n dossier</numerusform>
            <numerusform>%n dossiers</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 fichier</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n fichier</numerusform>
            <numerusform>%n fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>1 folder could not be read</source>
        <translation>1 dossier n’a pas pu être lu</translation>
    </message>
    <message numerus="yes">
        <source>%n folders could not be read</source>
        <translation>
            <numerusform>%n dossier n’a pas pu être lu</numerusform>
            <numerusform>%n dossiers n’ont pas pu être lus</numerusform>
        </translation>
    </message>
    <message>
        <source>1 file could not be read</source>
        <translation>1 fichier n’a pas pu être lu</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be read</source>
        <translation>
            <numerusform>%n fichier n’a pas pu être lu</numerusform>
            <numerusform>%n fichiers n’ont pas pu être lus</numerusform>
        </translation>
    </message>
    <message>
        <source>1 link not followed</source>
        <translation>1 lien non suivi</translation>
    </message>
    <message numerus="yes">
        <source>%n links not followed</source>
        <translation>
            <numerusform>%n lien non suivi</numerusform>
            <numerusform>%n liens non suivis</numerusform>
        </translation>
    </message>
    <message>
        <source>Unread Items</source>
        <translation>Éléments non lus</translation>
    </message>
    <message>
        <source>%1:</source>
        <extracomment>A label above the list it names, as in &quot;3 folders could not be read:&quot;.</extracomment>
        <translation>%1&#xa0;:</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Raison</translation>
    </message>
    <message>
        <source>Unread items</source>
        <translation>Éléments non lus</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
</context>
<context>
    <name>ResultFormat</name>
    <message numerus="yes">
        <source>%1 bytes</source>
        <translation>
            <numerusform>%1 octet</numerusform>
            <numerusform>%1 octets</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SearchRun</name>
    <message>
        <source>Under given options of similarity of files
there are %1
for %2.</source>
        <translation>Selon les options de similarité choisies,
il y a %1
pour %2.</translation>
    </message>
    <message>
        <source>Source: %1 of %2</source>
        <translation>Source&#xa0;: %1 sur %2</translation>
    </message>
    <message numerus="yes">
        <source>%n similar files in the target</source>
        <translation>
            <numerusform>%n fichier similaire dans la cible</numerusform>
            <numerusform>%n fichiers similaires dans la cible</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files in the source</source>
        <translation>
            <numerusform>%n fichier de la source</numerusform>
            <numerusform>%n fichiers de la source</numerusform>
        </translation>
    </message>
    <message>
        <source>Choose at least one option of similarity of files!</source>
        <translation>Choisissez au moins une option de similarité&#xa0;!</translation>
    </message>
    <message>
        <source>Counting of files in the source...</source>
        <translation>Décompte des fichiers de la source…</translation>
    </message>
    <message>
        <source>No files in the source!</source>
        <translation>Aucun fichier dans la source&#xa0;!</translation>
    </message>
    <message>
        <source>Counting of files in the target...</source>
        <translation>Décompte des fichiers de la cible…</translation>
    </message>
    <message>
        <source>No files in the target!</source>
        <translation>Aucun fichier dans la cible&#xa0;!</translation>
    </message>
    <message>
        <source>changed while it was read</source>
        <translation>modifié pendant sa lecture</translation>
    </message>
    <message>
        <source>replaced since it was listed</source>
        <translation>remplacé depuis qu’il a été listé</translation>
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
        <translation>Utilisation&#xa0;: kin-search [--name] [--extension] [--size] [--created]
                         [--modified] [--content] [OPTION]...
                         (--source CHEMIN | --source-from FICHIER)...
                         (--target CHEMIN | --target-from FICHIER)...
</translation>
    </message>
    <message>
        <source>Finds the files of the target that are similar to files of the source.
A pair is similar when it passes every chosen test.
</source>
        <translation>Trouve les fichiers de la cible qui sont similaires à des fichiers de la source.
Une paire est similaire quand elle passe chacun des tests choisis.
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
        <translation>Options de similarité (au moins une)&#xa0;:
      --name             noms sans extension égaux, sans distinction de casse
      --extension        extensions égales, sans distinction de casse
      --size             tailles égales
      --created          dates de création (naissance) égales, à la seconde près
      --modified         dates de modification égales, à la seconde près
      --content          contenus égaux, octet par octet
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
        <translation>Ensembles (chacun peut être donné plusieurs fois, dans l’ordre&#xa0;; un CHEMIN qui
est un lien symbolique est suivi, mais les liens symboliques à l’intérieur des
dossiers ne le sont pas&#xa0;: ils sont comptés, et --unmatched dit combien)&#xa0;:
      --source CHEMIN    un dossier ou un fichier de la source
      --target CHEMIN    un dossier ou un fichier de la cible
      --source-from FICHIER
                         les chemins de la source, lus dans FICHIER (- pour
                         l’entrée standard), un par ligne (un CR avant le saut
                         de ligne est supprimé)
      --target-from FICHIER
                         les chemins de la cible, lus de la même façon
      --null             les chemins de --source-from et --target-from sont
                         séparés par des octets NUL, et non par des sauts de
                         ligne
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
        <translation>Filtres, appliqués pendant le listage des deux ensembles (un fichier écarté
n’est ni compté ni comparé&#xa0;; les tailles s’appliquent à chaque fichier, les noms
et les motifs à ce qui est trouvé sous un élément d’ensemble)&#xa0;:
      --min-size N       seulement les fichiers d’au moins N octets&#xa0;; N est fait
                         de chiffres qui peuvent finir par K, M ou G
                         (puissances de 1024)
      --max-size N       seulement les fichiers d’au plus N octets
      --skip-empty       identique à --min-size 1&#xa0;; donnés ensemble ou
                         plusieurs fois, les bornes les plus strictes
                         s’appliquent
      --exclude MOTIF    écarter les fichiers et dossiers dont le nom
                         correspond à MOTIF ou, quand MOTIF contient un «&#xa0;/&#xa0;»,
                         dont le chemin sous l’élément d’ensemble y correspond&#xa0;;
                         peut être donné plusieurs fois. MOTIF porte sur les
                         octets du nom&#xa0;:&#xa0;? et [...] correspondent à un octet,
                         donc&#xa0;? ne correspond pas à une lettre comme «&#xa0;Ä&#xa0;» que
                         l’UTF-8 écrit sur deux octets
      --no-hidden        écarter les noms qui commencent par «&#xa0;.&#xa0;»
      --one-file-system  ne pas entrer dans les dossiers d’un autre système de
                         fichiers que celui de l’élément d’ensemble
      --skip-same-file   ne pas apparier un fichier source avec lui-même ni
                         avec un autre nom du même fichier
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
        <translation>Sortie, dans l’ordre où les paires sont trouvées&#xa0;:
      (par défaut)       SOURCE&lt;TAB&gt;CIBLE&lt;LF&gt; pour chaque paire similaire
  -0, --print0           SOURCE&lt;NUL&gt;CIBLE&lt;NUL&gt;, les octets exacts des chemins
      --json             un objet par ligne&#xa0;: source, target, size (la taille
                         du fichier cible en octets), modified (la date de
                         modification du fichier cible en secondes entières
                         depuis 1970)&#xa0;; un chemin qui n’est pas de l’UTF-8
                         valide est écrit avec des caractères de remplacement
                         et reçoit un membre source_base64 ou target_base64
                         avec ses octets exacts
      --csv              l’export CSV de la fenêtre&#xa0;: une ligne d’en-tête, puis
                         source,target,size,modified, lignes terminées par
                         CR LF
      --unmatched        au lieu des paires, chaque fichier source qui n’a
                         aucun fichier cible similaire qui soit un autre
                         fichier&#xa0;: CHEMIN&lt;LF&gt;, CHEMIN&lt;NUL&gt; avec --print0, path,
                         size et modified (et path_base64) avec --json, ou
                         path,size,modified avec --csv. Le même fichier atteint
                         deux fois (par un lien, un lien physique ou un montage
                         lié) n’est pas une copie de lui-même, et un fichier
                         source qui n’a pas pu être lu est listé aussi. La
                         sortie d’erreur standard se termine par le décompte&#xa0;:
                         «&#xa0;N fichiers sources sur M n’ont aucun fichier cible
                         similaire&#xa0;»
      --progress         une ligne de progression sur la sortie d’erreur
                         standard, même quand ce n’est pas un terminal
  -q, --quiet            pas de résumé, pas d’avertissements sur les dossiers et
                         fichiers illisibles (le code de sortie les signale
                         quand même)
      --threads N        threads de lecture et de comparaison, 4096 au plus&#xa0;;
                         1 utilise un seul thread&#xa0;; 0 (par défaut) un par
                         CPU où le processus peut tourner (son affinité et le
                         quota de CPU de son cgroup) que le reste du travail
                         laisse libre, 8 au plus, donc un seul là où plus de
                         threads sont prêts à tourner qu’il n’y a de CPU&#xa0;;
                         les aides ne démarrent que si le travail le vaut
  -h, --help             ce texte
      --version          la version
</translation>
    </message>
    <message>
        <source>An option may be shortened to any prefix that names only it; -- ends the
options.
</source>
        <translation>Une option peut être abrégée en tout préfixe qui ne désigne qu’elle&#xa0;; -- termine
les options.
</translation>
    </message>
    <message>
        <source>Ctrl+C asks whether to interrupt, on the controlling terminal, when standard
input is a terminal, and interrupts at once otherwise; an interrupted search
prints what it found.
</source>
        <translation>Ctrl+C demande s’il faut interrompre, sur le terminal de contrôle, quand
l’entrée standard est un terminal, et interrompt aussitôt sinon&#xa0;; une recherche
interrompue écrit ce qu’elle a trouvé.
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
        <translation>Code de sortie&#xa0;: 0 paires trouvées, 1 aucune, 2 erreur, 130 interruption,
141 sortie standard fermée par son lecteur (pas de résumé). Avec --unmatched&#xa0;:
0 chaque fichier source a un fichier cible similaire qui est un autre fichier,
1 certains n’en ont pas.
Comme avec grep, le code est 2 dès qu’un élément d’ensemble, un dossier ou un
fichier n’a pas pu être lu ou examiné (chacun est nommé dans un avertissement),
après toute la recherche et quoi qu’elle ait trouvé d’autre&#xa0;: une telle
recherche n’est jamais une réponse complète.
Un ensemble dont aucun fichier ne passe les filtres termine la recherche comme
un ensemble vide (2, «&#xa0;Aucun fichier dans la source&#xa0;!&#xa0;» ou «&#xa0;Aucun fichier dans
la cible&#xa0;!&#xa0;»), alors qu’une option mal tapée se nomme dans son message.
</translation>
    </message>
    <message>
        <source>Report bugs with reportbug(1) on Debian (reportbug kin-search).
</source>
        <translation>Signalez les bogues avec reportbug(1) sur Debian (reportbug kin-search).
</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 Velmora Lab
License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Copyright (C) 2026 Velmora Lab
Licence GPLv3+&#xa0;: GNU GPL version 3 ou ultérieure &lt;https://gnu.org/licenses/gpl.html&gt;.
Ceci est un logiciel libre&#xa0;: vous êtes libre de le modifier et de le redistribuer.
Il n’y a AUCUNE GARANTIE, dans les limites permises par la loi.
</translation>
    </message>
    <message>
        <source>write error: %1</source>
        <translation>erreur d’écriture&#xa0;: %1</translation>
    </message>
    <message>
        <source>Try &apos;kin-search --help&apos; for more information.
</source>
        <translation>Saisissez «&#xa0;kin-search --help&#xa0;» pour plus d’informations.
</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>entrée standard</translation>
    </message>
    <message>
        <source>invalid size: &apos;%1&apos;</source>
        <translation>taille non valide&#xa0;: «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>invalid number of threads: &apos;%1&apos;</source>
        <translation>nombre de threads non valide&#xa0;: «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>unexpected argument: &apos;%1&apos;</source>
        <translation>argument inattendu&#xa0;: «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>--print0, --json and --csv exclude each other</source>
        <translation>--print0, --json et --csv s’excluent mutuellement</translation>
    </message>
    <message>
        <source>standard input can be read only once</source>
        <translation>l’entrée standard ne peut être lue qu’une fois</translation>
    </message>
    <message>
        <source>no --source given</source>
        <translation>aucun --source donné</translation>
    </message>
    <message>
        <source>no --target given</source>
        <translation>aucun --target donné</translation>
    </message>
    <message>
        <source>Interrupt the search? (y/n) </source>
        <translation>Interrompre la recherche&#xa0;? (o/n) </translation>
    </message>
    <message>
        <source>y</source>
        <extracomment>The answer Yes to &quot;Interrupt the search? (y/n) &quot;, as typed.</extracomment>
        <translation>o</translation>
    </message>
    <message>
        <source>n</source>
        <extracomment>The answer No to &quot;Interrupt the search? (y/n) &quot;, as typed.</extracomment>
        <translation>n</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 octet</translation>
    </message>
    <message numerus="yes">
        <source>%n bytes</source>
        <translation>
            <numerusform>%n octet</numerusform>
            <numerusform>%n octets</numerusform>
        </translation>
    </message>
    <message>
        <source>1 of %1 source files has no similar target file (%2).</source>
        <translation>1 fichier source sur %1 n’a aucun fichier cible similaire (%2).</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 source files have no similar target file (%2).</source>
        <translation>
            <numerusform>%n fichier source sur %1 n’a aucun fichier cible similaire (%2).</numerusform>
            <numerusform>%n fichiers sources sur %1 n’ont aucun fichier cible similaire (%2).</numerusform>
        </translation>
    </message>
    <message>
        <source>1 folder or file could not be read or examined: what they hold has no verified copy.</source>
        <translation>1 dossier ou fichier n’a pas pu être lu ou examiné&#xa0;: ce qu’il contient n’a aucune copie vérifiée.</translation>
    </message>
    <message numerus="yes">
        <source>%n folders and files could not be read or examined: what they hold has no verified copy.</source>
        <translation>
            <numerusform>%n dossier ou fichier n’a pas pu être lu ou examiné&#xa0;: ce qu’il contient n’a aucune copie vérifiée.</numerusform>
            <numerusform>%n dossiers et fichiers n’ont pas pu être lus ou examinés&#xa0;: ce qu’ils contiennent n’a aucune copie vérifiée.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 symbolic link inside folders was not followed.</source>
        <translation>1 lien symbolique à l’intérieur des dossiers n’a pas été suivi.</translation>
    </message>
    <message numerus="yes">
        <source>%n symbolic links inside folders were not followed.</source>
        <translation>
            <numerusform>%n lien symbolique à l’intérieur des dossiers n’a pas été suivi.</numerusform>
            <numerusform>%n liens symboliques à l’intérieur des dossiers n’ont pas été suivis.</numerusform>
        </translation>
    </message>
    <message>
        <source>warning: the system refused 1 thread; the search went on with fewer</source>
        <translation>avertissement&#xa0;: le système a refusé 1 thread&#xa0;; la recherche a continué avec moins</translation>
    </message>
    <message numerus="yes">
        <source>warning: the system refused %n threads; the search went on with fewer</source>
        <translation>
            <numerusform>avertissement&#xa0;: le système a refusé %n thread&#xa0;; la recherche a continué avec moins</numerusform>
            <numerusform>avertissement&#xa0;: le système a refusé %n threads&#xa0;; la recherche a continué avec moins</numerusform>
        </translation>
    </message>
    <message>
        <source>out of memory: the search could not go on</source>
        <translation>mémoire épuisée&#xa0;: la recherche n’a pas pu continuer</translation>
    </message>
    <message>
        <source>ICU&apos;s common library could not be loaded: names beyond ASCII were compared by ASCII case alone</source>
        <translation>la bibliothèque commune d’ICU n’a pas pu être chargée&#xa0;: les noms au-delà de l’ASCII n’ont été comparés qu’à la casse ASCII près</translation>
    </message>
    <message>
        <source>--mirror and --unmatched exclude each other</source>
        <translation>--mirror et --unmatched s’excluent mutuellement</translation>
    </message>
    <message>
        <source>--mirror takes exactly one --source folder and one --target folder</source>
        <translation>--mirror demande exactement un dossier --source et un dossier --target</translation>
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
        <translation>Qu’est-ce qui manque encore à la sauvegarde, et qu’est-ce qui diffère&#xa0;?
      --mirror           avec exactement un dossier --source et un dossier
                         --target, les compare chemin par chemin&#xa0;; --mirror
                         seul signifie --mirror --content (les autres options
                         de similarité choisissent ce que similaire veut dire,
                         et les filtres choisissent les fichiers des deux
                         dossiers). Pour chaque fichier source, par son chemin
                         sous le dossier source, dans l’ordre trouvé,
                         ÉTAT&lt;TAB&gt;SOURCE&lt;LF&gt;&#xa0;:
                           same     le fichier cible au même chemin est
                                    similaire (les autres copies ne comptent
                                    pas)
                           differs  autre chose est à ce chemin&#xa0;: un fichier
                                    non similaire, un dossier, un lien, un
                                    fichier laissé de côté ou illisible, ou le
                                    fichier source lui-même
                           moved    rien à ce chemin, mais un fichier
                                    similaire ailleurs, le premier dans
                                    l’ordre de la cible, écrit
                                    moved&lt;TAB&gt;SOURCE&lt;TAB&gt;CIBLE&lt;LF&gt;
                           missing  rien à ce chemin, aucun fichier similaire
                         puis extra&lt;TAB&gt;CIBLE&lt;LF&gt; pour chaque fichier cible
                         sans fichier source à son chemin et similaire à
                         aucun. -0 termine chaque champ par NUL, --json écrit
                         les membres state, source et target (et *_base64),
                         --csv state,source,target. Un fichier cible qui est
                         le fichier source lui-même (un lien physique, la
                         source par un lien ou un montage bind) n’est jamais
                         une copie. Code de sortie&#xa0;: 0 seulement si chaque
                         ligne est same et qu’aucun lien symbolique dans la
                         source n’a été passé, 1 sinon, 2 si quoi que ce soit
                         n’a pas pu être lu ou examiné (jamais 0 alors), 130
                         et 141 comme plus bas. La sortie d’erreur standard se
                         termine par le nombre de chaque état.
</translation>
    </message>
    <message>
        <source>%1 same, %2 differ, %3 moved, %4 missing, %5 extra.</source>
        <translation>identiques (same)&#xa0;: %1, différents (differs)&#xa0;: %2, déplacés (moved)&#xa0;: %3, manquants (missing)&#xa0;: %4, en trop (extra)&#xa0;: %5.</translation>
    </message>
    <message>
        <source>1 symbolic link inside the source folder was not followed: the target was not checked for it.</source>
        <translation>1 lien symbolique dans le dossier source n’a pas été suivi&#xa0;: la cible n’a pas été vérifiée pour lui.</translation>
    </message>
    <message numerus="yes">
        <source>%n symbolic links inside the source folder were not followed: the target was not checked for them.</source>
        <translation>
            <numerusform>%n lien symbolique dans le dossier source n’a pas été suivi&#xa0;: la cible n’a pas été vérifiée pour lui.</numerusform>
            <numerusform>%n liens symboliques dans le dossier source n’ont pas été suivis&#xa0;: la cible n’a pas été vérifiée pour eux.</numerusform>
        </translation>
    </message>
    <message>
        <source>1 source file is itself at its path in the target (a hard link, or the source reached again): it has no copy there.</source>
        <translation>1 fichier source est lui-même à son chemin dans la cible (un lien physique, ou la source atteinte à nouveau)&#xa0;: il n’y a pas de copie.</translation>
    </message>
    <message numerus="yes">
        <source>%n source files are themselves at their paths in the target (hard links, or the source reached again): they have no copy there.</source>
        <translation>
            <numerusform>%n fichier source est lui-même à son chemin dans la cible (un lien physique, ou la source atteinte à nouveau)&#xa0;: il n’y a pas de copie.</numerusform>
            <numerusform>%n fichiers sources sont eux-mêmes à leurs chemins dans la cible (des liens physiques, ou la source atteinte à nouveau)&#xa0;: ils n’y ont pas de copie.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: --mirror compares two folders; this is not a folder</source>
        <translation>%1&#xa0;: --mirror compare deux dossiers&#xa0;; ceci n’est pas un dossier</translation>
    </message>
    <message>
        <source>--coverage and --unmatched exclude each other</source>
        <translation>--coverage et --unmatched s’excluent mutuellement</translation>
    </message>
    <message>
        <source>--coverage counts every file: it takes no --min-size, --max-size, --skip-empty, --exclude, --no-hidden or --one-file-system</source>
        <translation>--coverage compte chaque fichier&#xa0;: il ne prend ni --min-size, ni --max-size, ni --skip-empty, ni --exclude, ni --no-hidden, ni --one-file-system</translation>
    </message>
    <message>
        <source>%1 of 1 source folder is wholly covered by the target.</source>
        <translation>%1 dossier source sur 1 est entièrement couvert par la cible.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n source folders are wholly covered by the target.</source>
        <translation>
            <numerusform>%1 dossier source sur %n est entièrement couvert par la cible.</numerusform>
            <numerusform>%1 dossiers sources sur %n sont entièrement couverts par la cible.</numerusform>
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
        <translation>Couverture des dossiers, pour «&#xa0;Ce dossier est-il déjà dans mon archive&#xa0;?&#xa0;»&#xa0;:
      --coverage         au lieu des paires, chaque dossier de la source
                         (chaque élément d’ensemble et chaque dossier en
                         dessous, dans l’ordre où le parcours y entre) avec
                         la part qui a une copie dans la cible, tout ce qui
                         est en dessous compris&#xa0;:
                         TAUX&lt;TAB&gt;COPIÉS/FICHIERS&lt;TAB&gt;OCTETS&lt;TAB&gt;DOSSIER&lt;LF&gt;.
                         COPIÉS compte les fichiers qui ont un fichier cible
                         similaire qui est un autre fichier, TAUX est leur
                         part en pourcentage, arrondie vers le bas («&#xa0;-&#xa0;»
                         pour un dossier sans fichiers), OCTETS les octets de
                         tous les fichiers. Il ne vaut 100.0% que quand
                         chaque fichier a une copie et que rien dans le dossier
                         n’est resté non lu ou non comparé (un lien
                         symbolique). Avec --print0 un NUL termine chaque
                         ligne&#xa0;; --json donne un objet par dossier&#xa0;: files,
                         bytes, covered_files, covered_bytes, unread et links
                         du dossier lui-même, les mêmes avec tree_ pour tout
                         ce qui est en dessous, covered, percent, et
                         targets&#xa0;: [{folder, files}], les dossiers cibles qui
                         tiennent des copies de ses propres fichiers, les
                         plus nombreux d’abord&#xa0;; --csv les mêmes chiffres
                         avec le premier dossier cible. Il ne prend pas
                         --unmatched, ni de filtre sauf --skip-same-file&#xa0;: un
                         fichier écarté passerait pour aucune perte. Code de
                         sortie&#xa0;: 0 chaque dossier source est entièrement
                         couvert (un dossier vide l’est), 1 l’un ne l’est
                         pas, 2 comme plus bas.
</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 n’a pas pu être écrit&#xa0;: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n files saved to %1 (%2 bytes).</source>
        <translation>
            <numerusform>%n fichier enregistré dans %1 (%2 octets).</numerusform>
            <numerusform>%n fichiers enregistrés dans %1 (%2 octets).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n folders and files could not be read: the saved set keeps them as not read, and they never pair.</source>
        <translation>
            <numerusform>%n dossier ou fichier n’a pas pu être lu&#xa0;: l’ensemble enregistré le garde comme non lu, et il ne forme jamais de paire.</numerusform>
            <numerusform>%n dossiers et fichiers n’ont pas pu être lus&#xa0;: l’ensemble enregistré les garde comme non lus, et ils ne forment jamais de paire.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: not read when the set was saved (%2)</source>
        <translation>%1&#xa0;: non lu lors de l’enregistrement de l’ensemble (%2)</translation>
    </message>
    <message numerus="yes">
        <source>%n saved files: %1 changed, %2 missing, %3 new.</source>
        <translation>
            <numerusform>%n fichier enregistré&#xa0;: %1 modifié(s), %2 manquant(s), %3 nouveau(x).</numerusform>
            <numerusform>%n fichiers enregistrés&#xa0;: %1 modifié(s), %2 manquant(s), %3 nouveau(x).</numerusform>
        </translation>
    </message>
    <message>
        <source>Content was compared by the SHA-256 digest of each file&apos;s bytes.</source>
        <translation>Le contenu a été comparé par l’empreinte SHA-256 des octets de chaque fichier.</translation>
    </message>
    <message>
        <source>--save-set and --verify-set exclude each other</source>
        <translation>--save-set et --verify-set s’excluent</translation>
    </message>
    <message>
        <source>%1 takes no --source</source>
        <translation>%1 ne prend pas de --source</translation>
    </message>
    <message>
        <source>%1 takes no option of similarity</source>
        <translation>%1 ne prend pas d’option de similarité</translation>
    </message>
    <message>
        <source>%1 takes no --target-set</source>
        <translation>%1 ne prend pas de --target-set</translation>
    </message>
    <message>
        <source>%1 takes no --target</source>
        <translation>%1 ne prend pas de --target</translation>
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
        <translation>Ensembles enregistrés&#xa0;: comparer avec le disque resté dans le tiroir.
      --save-set FICHIER écrire la liste de l’ensemble cible et le SHA-256
                         des octets de chaque fichier dans FICHIER (JSON
                         Lines, voir kin-search(1))&#xa0;; sans --source ni
                         option de similarité. FICHIER est écrit en entier
                         ou pas du tout, jamais dans l’ensemble lui-même
      --target-set FICHIER
                         un ensemble enregistré comme partie de la cible, à
                         côté de --target&#xa0;; peut être répété. Chaque test
                         compare les données enregistrées&#xa0;; Content compare
                         les empreintes, et le dit (avec --json, le membre
                         by de chaque paire vaut digest)
      --verify-set FICHIER
                         ce qui a changé depuis l’enregistrement de FICHIER,
                         une ligne chacun&#xa0;: changed&lt;TAB&gt;size,mtime,digest
                         &lt;TAB&gt;CHEMIN, missing&lt;TAB&gt;-&lt;TAB&gt;CHEMIN ou
                         new&lt;TAB&gt;-&lt;TAB&gt;CHEMIN&#xa0;; code de retour 0 rien,
                         1 des changements, 2 erreur
  kin-search --save-set photos.kinset --target /media/backup/Photos
  kin-search --unmatched --content --source ~/Photos \
             --target-set photos.kinset   # sans le disque
</translation>
    </message>
    <message>
        <source>%1: changed since the set was saved: it pairs with nothing</source>
        <translation>%1&#xa0;: modifié depuis l’enregistrement de l’ensemble&#xa0;: ne forme de paire avec rien</translation>
    </message>
    <message>
        <source>1 file saved to %1 (%2 bytes).</source>
        <translation>1 fichier enregistré dans %1 (%2 octets).</translation>
    </message>
    <message>
        <source>1 folder or file could not be read: the saved set keeps it as not read, and it never pairs.</source>
        <translation>1 dossier ou fichier n’a pas pu être lu&#xa0;: l’ensemble enregistré le garde comme non lu, et il ne forme jamais de paire.</translation>
    </message>
    <message>
        <source>1 saved file: %1 changed, %2 missing, %3 new.</source>
        <translation>1 fichier enregistré&#xa0;: %1 modifié(s), %2 manquant(s), %3 nouveau(x).</translation>
    </message>
    <message>
        <source>%1 takes no --save-set, --target-set or --verify-set</source>
        <translation>%1 n’accepte ni --save-set, ni --target-set, ni --verify-set</translation>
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
Licence GPLv3+&#xa0;: GNU GPL version 3 ou ultérieure &lt;https://gnu.org/licenses/gpl.html&gt;.
Ceci est un logiciel libre&#xa0;: vous êtes libre de le modifier et de le redistribuer.
Il n’y a AUCUNE GARANTIE, dans les limites permises par la loi.
</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Affiche cette aide.</translation>
    </message>
    <message>
        <source>Find similar files: check a source and a target set in the window, tick the
options of similarity and press Start. kin-search is the same engine for the
command line. Qt&apos;s own options, such as -platform NAME, are accepted too.</source>
        <translation>Trouver des fichiers similaires&#xa0;: choisissez une source et une cible dans la
fenêtre, cochez les options de similarité et appuyez sur Démarrer. kin-search
offre la même recherche en ligne de commande. Les options propres à Qt, comme
-platform NOM, sont aussi acceptées.</translation>
    </message>
    <message>
        <source>Try &apos;kin --help&apos;.</source>
        <translation>Essayez «&#xa0;kin --help&#xa0;».</translation>
    </message>
    <message>
        <source>%1; kin needs a graphical session: start it from one (or set DISPLAY), or use kin-search on the command line</source>
        <translation>%1&#xa0;; kin a besoin d’une session graphique&#xa0;: lancez-le depuis une telle session (ou définissez DISPLAY), ou utilisez kin-search en ligne de commande</translation>
    </message>
    <message>
        <source>no window system could be reached (DISPLAY and WAYLAND_DISPLAY are unset)</source>
        <translation>aucun système de fenêtrage n’est joignable (DISPLAY et WAYLAND_DISPLAY ne sont pas définies)</translation>
    </message>
    <message>
        <source>no window system could be reached (%1)</source>
        <translation>aucun système de fenêtrage n’est joignable (%1)</translation>
    </message>
    <message>
        <source>no display (DISPLAY and WAYLAND_DISPLAY are unset)</source>
        <translation>aucun affichage (DISPLAY et WAYLAND_DISPLAY ne sont pas définies)</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argument inattendu «&#xa0;%1&#xa0;»</translation>
    </message>
</context>
</TS>
