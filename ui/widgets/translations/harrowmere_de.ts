<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Harrowmere</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Items left</source>
        <translation>Verbleibende Elemente</translation>
    </message>
    <message>
        <source>Items done</source>
        <translation>Erledigte Elemente</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>Verbleibende Zeit</translation>
    </message>
    <message>
        <source>Time needed</source>
        <translation>Benötigte Zeit</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Do not show again</source>
        <translation>&amp;Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>&amp;Export checked patterns only</source>
        <translation>Nur markierte Muster &amp;exportieren</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importieren</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>A group named &quot;%s&quot; already exists</source>
        <translation>Eine Gruppe namens „%s“ gibt es bereits</translation>
    </message>
    <message>
        <source>Add &amp;Group</source>
        <translation>&amp;Gruppe hinzufügen</translation>
    </message>
    <message>
        <source>Add &amp;Pattern</source>
        <translation>&amp;Muster hinzufügen</translation>
    </message>
    <message>
        <source>Adds a new pattern for the selected file group</source>
        <translation>Fügt der gewählten Dateigruppe ein neues Muster hinzu</translation>
    </message>
    <message>
        <source>Associated file types</source>
        <translation>Zugeordnete Dateitypen</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Markieren</translation>
    </message>
    <message>
        <source>Check the selected pattern</source>
        <translation>Das gewählte Muster markieren</translation>
    </message>
    <message>
        <source>Delete the selected pattern</source>
        <translation>Das gewählte Muster löschen</translation>
    </message>
    <message>
        <source>Deletes the selected pattern</source>
        <translation>Löscht das gewählte Muster</translation>
    </message>
    <message>
        <source>Do you really want to delete the group &quot;%s&quot;?</source>
        <translation>Möchten Sie die Gruppe „%s“ wirklich löschen?</translation>
    </message>
    <message>
        <source>Domain:</source>
        <translation>Domäne:</translation>
    </message>
    <message>
        <source>Edit Pattern</source>
        <translation>Muster bearbeiten</translation>
    </message>
    <message>
        <source>Edit the selected pattern</source>
        <translation>Das gewählte Muster bearbeiten</translation>
    </message>
    <message>
        <source>Error while zooming Treemap: </source>
        <translation>Fehler beim Zoomen der Treemap: </translation>
    </message>
    <message>
        <source>Export the patterns as XML file to restore it later</source>
        <translation>Die Muster als XML-Datei exportieren, um sie später wiederherzustellen</translation>
    </message>
    <message>
        <source>Extension must not contain:</source>
        <translation>Die Erweiterung darf nicht enthalten:</translation>
    </message>
    <message>
        <source>Extension not added.</source>
        <translation>Erweiterung nicht hinzugefügt.</translation>
    </message>
    <message>
        <source>Group definitions</source>
        <translation>Gruppendefinitionen</translation>
    </message>
    <message>
        <source>Import patterns from an XML file that was exported before</source>
        <translation>Muster aus einer früher exportierten XML-Datei importieren</translation>
    </message>
    <message>
        <source>Load patterns from XML file</source>
        <translation>Muster aus XML-Datei laden</translation>
    </message>
    <message>
        <source>Name: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Next &gt;</source>
        <translation>Weiter &gt;</translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>Pfad: </translation>
    </message>
    <message>
        <source>Please enter a description for the new file type group</source>
        <translation>Bitte geben Sie eine Beschreibung für die neue Dateitypgruppe ein</translation>
    </message>
    <message>
        <source>Please enter your patterns:</source>
        <translation>Bitte geben Sie Ihre Muster ein:</translation>
    </message>
    <message>
        <source>Please note, that the standard system account has no access to network drives!</source>
        <translation>Bitte beachten Sie, dass das Standard-Systemkonto keinen Zugriff auf Netzlaufwerke hat!</translation>
    </message>
    <message>
        <source>Please select a user account with sufficient access rights to the directories you want to scan.</source>
        <translation>Bitte wählen Sie ein Benutzerkonto mit ausreichenden Zugriffsrechten auf die zu scannenden Verzeichnisse.</translation>
    </message>
    <message>
        <source>Printer Error</source>
        <translation>Druckerfehler</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>Ent&amp;fernen</translation>
    </message>
    <message>
        <source>Save patterns as XML file</source>
        <translation>Muster als XML-Datei speichern</translation>
    </message>
    <message>
        <source>Scan Service Log On</source>
        <translation>Anmeldung des Scandienstes</translation>
    </message>
    <message>
        <source>Select &quot;No&quot; to logon the system service as local system account.</source>
        <translation>Wählen Sie „Nein“, um den Dienst mit dem lokalen Systemkonto anzumelden.</translation>
    </message>
    <message>
        <source>Select &quot;Yes&quot; to correct your settings.</source>
        <translation>Wählen Sie „Ja“, um Ihre Einstellungen zu korrigieren.</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Einrichtung</translation>
    </message>
    <message>
        <source>Size: </source>
        <translation>Größe: </translation>
    </message>
    <message>
        <source>The extension contains invalid characters.</source>
        <translation>Die Erweiterung enthält ungültige Zeichen.</translation>
    </message>
    <message>
        <source>The user account you entered is not valid.</source>
        <translation>Das eingegebene Benutzerkonto ist ungültig.</translation>
    </message>
    <message>
        <source>There is no default printer currently selected.</source>
        <translation>Zurzeit ist kein Standarddrucker ausgewählt.</translation>
    </message>
    <message>
        <source>To use the standard system account leave all fields blank (not recommended).</source>
        <translation>Um das Standard-Systemkonto zu verwenden, lassen Sie alle Felder leer (nicht empfohlen).</translation>
    </message>
    <message>
        <source>Uncheck</source>
        <translation>Markierung aufheben</translation>
    </message>
    <message>
        <source>Uncheck the selected pattern</source>
        <translation>Die Markierung des gewählten Musters aufheben</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Which user account should be used to perform the scans?</source>
        <translation>Welches Benutzerkonto soll die Scans ausführen?</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>which can produce errors while scanning network drives.</source>
        <translation>was beim Scannen von Netzlaufwerken zu Fehlern führen kann.</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Opens your web browser to search our Knowledge Base</source>
        <translation>Öffnet Ihren Webbrowser für eine Suche in unserer Wissensdatenbank</translation>
    </message>
    <message>
        <source>This task requires administrator</source>
        <translation>Diese Aufgabe erfordert</translation>
    </message>
    <message>
        <source>privileges</source>
        <translation>Administratorrechte</translation>
    </message>
    <message>
        <source>To perform this task, you must log on using an administrator account.</source>
        <translation>Um diese Aufgabe auszuführen, müssen Sie sich mit einem Administratorkonto anmelden.</translation>
    </message>
    <message>
        <source>Navigation in this direction is not possible</source>
        <translation>Navigation in diese Richtung ist nicht möglich</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Branch</source>
        <translation>&amp;Zweig</translation>
    </message>
    <message>
        <source>S&amp;can</source>
        <translation>S&amp;can</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Sort</source>
        <translation>S&amp;ortieren</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>S&amp;earch / Filter</source>
        <translation>S&amp;uche / Filter</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Select Directory...</source>
        <translation>Verzeichnis &amp;auswählen...</translation>
    </message>
    <message>
        <source>&amp;Load XML Report...</source>
        <translation>XML-Bericht &amp;laden...</translation>
    </message>
    <message>
        <source>Save Report As &amp;XML...</source>
        <translation>Bericht als &amp;XML speichern...</translation>
    </message>
    <message>
        <source>Send b&amp;y email</source>
        <translation>Per E-&amp;Mail senden</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>&amp;Print Report...</source>
        <translation>Bericht &amp;drucken...</translation>
    </message>
    <message>
        <source>P&amp;rint Chart...</source>
        <translation>Dia&amp;gramm drucken...</translation>
    </message>
    <message>
        <source>Page Set&amp;up...</source>
        <translation>Seite ein&amp;richten...</translation>
    </message>
    <message>
        <source>Recent &amp;Files</source>
        <translation>&amp;Zuletzt verwendete Dateien</translation>
    </message>
    <message>
        <source>Ex&amp;it</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Tool&amp;bars</source>
        <translation>&amp;Symbolleisten</translation>
    </message>
    <message>
        <source>&amp;Right Pane</source>
        <translation>&amp;Rechter Bereich</translation>
    </message>
    <message>
        <source>D&amp;ecimals</source>
        <translation>&amp;Nachkommastellen</translation>
    </message>
    <message>
        <source>E&amp;xpand</source>
        <translation>&amp;Erweitern</translation>
    </message>
    <message>
        <source>Export &amp;Selected Folder</source>
        <translation>Ausgewählten &amp;Ordner exportieren</translation>
    </message>
    <message>
        <source>&amp;Copy to Clipboard</source>
        <translation>In die &amp;Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Save to &amp;Text File...</source>
        <translation>Als &amp;Textdatei speichern...</translation>
    </message>
    <message>
        <source>&amp;Save to CSV File...</source>
        <translation>Als &amp;CSV-Datei speichern...</translation>
    </message>
    <message>
        <source>Save to &amp;CSV File...</source>
        <translation>Als &amp;CSV-Datei speichern...</translation>
    </message>
    <message>
        <source>Save to &amp;Excel File...</source>
        <translation>Als &amp;Excel-Datei speichern...</translation>
    </message>
    <message>
        <source>Save to &amp;HTML File...</source>
        <translation>Als &amp;HTML-Datei speichern...</translation>
    </message>
    <message>
        <source>Save to &amp;PDF File...</source>
        <translation>Als &amp;PDF-Datei speichern...</translation>
    </message>
    <message>
        <source>&amp;Print Report</source>
        <translation>Bericht &amp;drucken</translation>
    </message>
    <message>
        <source>C&amp;ustomize...</source>
        <translation>&amp;Anpassen...</translation>
    </message>
    <message>
        <source>Reload Directory</source>
        <translation>Verzeichnis neu laden</translation>
    </message>
    <message>
        <source>Remove Node (temporarily)</source>
        <translation>Knoten (vorübergehend) entfernen</translation>
    </message>
    <message>
        <source>Apply File System &amp;Compression</source>
        <translation>Dateisystem&amp;komprimierung anwenden</translation>
    </message>
    <message>
        <source>&amp;Decompress</source>
        <translation>&amp;Dekomprimieren</translation>
    </message>
    <message>
        <source>Edit Annotation</source>
        <translation>Anmerkung bearbeiten</translation>
    </message>
    <message>
        <source>Save Check States to Database</source>
        <translation>Markierungen in der Datenbank speichern</translation>
    </message>
    <message>
        <source>Load Check States from Database</source>
        <translation>Markierungen aus der Datenbank laden</translation>
    </message>
    <message>
        <source>&amp;Move Checked Files...</source>
        <translation>Markierte Dateien &amp;verschieben...</translation>
    </message>
    <message>
        <source>Move Checked Items...</source>
        <translation>Markierte Elemente verschieben...</translation>
    </message>
    <message>
        <source>Move Checked Duplicates...</source>
        <translation>Markierte Duplikate verschieben...</translation>
    </message>
    <message>
        <source>&amp;Reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>R&amp;emove from Tree</source>
        <translation>Aus dem Baum ent&amp;fernen</translation>
    </message>
    <message>
        <source>C&amp;onfigure Scans...</source>
        <translation>Scans &amp;konfigurieren...</translation>
    </message>
    <message>
        <source>&amp;Charts</source>
        <translation>Dia&amp;gramme</translation>
    </message>
    <message>
        <source>&amp;History</source>
        <translation>&amp;Verlauf</translation>
    </message>
    <message>
        <source>D&amp;etails</source>
        <translation>De&amp;tails</translation>
    </message>
    <message>
        <source>E&amp;xtensions</source>
        <translation>&amp;Erweiterungen</translation>
    </message>
    <message>
        <source>&amp;Users</source>
        <translation>Ben&amp;utzer</translation>
    </message>
    <message>
        <source>&amp;Top 100 Files</source>
        <translation>T&amp;op 100 Dateien</translation>
    </message>
    <message>
        <source>Du&amp;plicate Files</source>
        <translation>Do&amp;ppelte Dateien</translation>
    </message>
    <message>
        <source>D&amp;istributions</source>
        <translation>Verte&amp;ilungen</translation>
    </message>
    <message>
        <source>&amp;Reset Toolbars</source>
        <translation>Symbolleisten &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>&amp;Extensions</source>
        <translation>&amp;Erweiterungen</translation>
    </message>
    <message>
        <source>Dup&amp;licate Files</source>
        <translation>Doppe&amp;lte Dateien</translation>
    </message>
    <message>
        <source>S&amp;imilar Folders</source>
        <translation>Ähnl&amp;iche Ordner</translation>
    </message>
    <message>
        <source>S&amp;how Details Flat</source>
        <translation>Details &amp;flach anzeigen</translation>
    </message>
    <message>
        <source>Show Files</source>
        <translation>Dateien anzeigen</translation>
    </message>
    <message>
        <source>Per Directory</source>
        <translation>Pro Verzeichnis</translation>
    </message>
    <message>
        <source>Reload the list for each directory selected in the tree</source>
        <translation>Die Liste für jedes im Baum ausgewählte Verzeichnis neu laden</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>O&amp;ptions...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>Configure File Groups</source>
        <translation>Dateigruppen konfigurieren</translation>
    </message>
    <message>
        <source>Show Distribution Options </source>
        <translation>Verteilungsoptionen anzeigen </translation>
    </message>
    <message>
        <source>&amp;Empty Trash</source>
        <translation>&amp;Papierkorb leeren</translation>
    </message>
    <message>
        <source>&amp;Add/Remove Software</source>
        <translation>Software hinzufügen/&amp;entfernen</translation>
    </message>
    <message>
        <source>Connect &amp;Network Drive</source>
        <translation>&amp;Netzlaufwerk verbinden</translation>
    </message>
    <message>
        <source>&amp;F.A.Q.</source>
        <translation>Häufige &amp;Fragen</translation>
    </message>
    <message>
        <source>&amp;Quickstart</source>
        <translation>&amp;Schnellstart</translation>
    </message>
    <message>
        <source>W&amp;eb Access</source>
        <translation>&amp;Webzugriff</translation>
    </message>
    <message>
        <source>&amp;What's New?</source>
        <translation>&amp;Neuigkeiten</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Values in B&amp;ytes</source>
        <translation>Werte in B&amp;ytes</translation>
    </message>
    <message>
        <source>Byte</source>
        <translation>Byte</translation>
    </message>
    <message>
        <source>Values in &amp;KB</source>
        <translation>Werte in &amp;KB</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Values in &amp;MB</source>
        <translation>Werte in &amp;MB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Values in &amp;GB</source>
        <translation>Werte &amp;in GB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>Values in &amp;TB</source>
        <translation>Werte in &amp;TB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>Automat&amp;ic Unit</source>
        <translation>&amp;Automatische Einheit</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Si&amp;ze</source>
        <translation>&amp;Größe</translation>
    </message>
    <message>
        <source>&amp;Size</source>
        <translation>&amp;Größe</translation>
    </message>
    <message>
        <source>&amp;Allocated Space</source>
        <translation>&amp;Belegter Speicher</translation>
    </message>
    <message>
        <source>&amp;Percent</source>
        <translation>&amp;Prozent</translation>
    </message>
    <message>
        <source>Optica&amp;l media</source>
        <translation>Optische Me&amp;dien</translation>
    </message>
    <message>
        <source>Optical media</source>
        <translation>Optische Medien</translation>
    </message>
    <message>
        <source>Number of &amp;Files</source>
        <translation>Anzahl Dat&amp;eien</translation>
    </message>
    <message>
        <source>Sort By &amp;Name</source>
        <translation>Nach &amp;Name sortieren</translation>
    </message>
    <message>
        <source>Sort By &amp;Size</source>
        <translation>Nach &amp;Größe sortieren</translation>
    </message>
    <message>
        <source>&amp;Scan</source>
        <translation>&amp;Scan</translation>
    </message>
    <message>
        <source>&amp;Data</source>
        <translation>&amp;Daten</translation>
    </message>
    <message>
        <source>&amp;Overview</source>
        <translation>Ü&amp;bersicht</translation>
    </message>
    <message>
        <source>S&amp;can Directory Now</source>
        <translation>Verzeichnis jetzt &amp;scannen</translation>
    </message>
    <message>
        <source>&amp;Delete Directory from Database</source>
        <translation>Verzeichnis aus der &amp;Datenbank löschen</translation>
    </message>
    <message>
        <source>&amp;Show Previous Scan Sizes</source>
        <translation>&amp;Frühere Scangrößen anzeigen</translation>
    </message>
    <message>
        <source>&amp;Deactivate Previous Sizes</source>
        <translation>Frühere Größen &amp;deaktivieren</translation>
    </message>
    <message>
        <source>Show List of &amp;Scans</source>
        <translation>Scan&amp;liste anzeigen</translation>
    </message>
    <message>
        <source>Show Checkbo&amp;xes</source>
        <translation>Kontrollkästchen an&amp;zeigen</translation>
    </message>
    <message>
        <source>Hi&amp;de Empty Folders</source>
        <translation>Leere Ordner a&amp;usblenden</translation>
    </message>
    <message>
        <source>Sho&amp;w size changes in tree</source>
        <translation>Größen&amp;veränderungen im Baum anzeigen</translation>
    </message>
    <message>
        <source>&amp;Full Expand</source>
        <translation>&amp;Vollständig erweitern</translation>
    </message>
    <message>
        <source>To Level &amp;%1</source>
        <translation>Bis Ebene &amp;%1</translation>
    </message>
    <message>
        <source>Expand Folder &amp;over: xxx MB</source>
        <translation>Ordner erweitern &amp;ab: xxx MB</translation>
    </message>
    <message>
        <source>Set &amp;Minimum Size</source>
        <translation>&amp;Mindestgröße festlegen</translation>
    </message>
    <message>
        <source>Select Parent Node</source>
        <translation>Übergeordneten Knoten auswählen</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorwärts</translation>
    </message>
    <message>
        <source>Group all Scans in &amp;Container</source>
        <translation>Alle Scans in &amp;Container gruppieren</translation>
    </message>
    <message>
        <source>&amp;Pie Chart</source>
        <translation>&amp;Kreisdiagramm</translation>
    </message>
    <message>
        <source>&amp;Bar Chart</source>
        <translation>&amp;Balkendiagramm</translation>
    </message>
    <message>
        <source>Tree &amp;Map</source>
        <translation>Tree&amp;map</translation>
    </message>
    <message>
        <source>Age of &amp;Files</source>
        <translation>Datei&amp;alter</translation>
    </message>
    <message>
        <source>&amp;Size of Files</source>
        <translation>Dateig&amp;rößen</translation>
    </message>
    <message>
        <source>Select Directory...</source>
        <translation>Verzeichnis auswählen...</translation>
    </message>
    <message>
        <source>Configure Scans...</source>
        <translation>Scans konfigurieren...</translation>
    </message>
    <message>
        <source>Files left:</source>
        <translation>Verbleibende Dateien:</translation>
    </message>
    <message>
        <source>Files done:</source>
        <translation>Erledigte Dateien:</translation>
    </message>
    <message>
        <source>Choose the category to save your current check states in.</source>
        <translation>Wählen Sie die Kategorie, in der die aktuellen Markierungen gespeichert werden.</translation>
    </message>
    <message>
        <source>Choose the category of check states to load from database.</source>
        <translation>Wählen Sie die Kategorie der Markierungen, die aus der Datenbank geladen werden.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete the selected items (Shift: permanently)</source>
        <translation>Die ausgewählten Elemente löschen (Umschalt: endgültig)</translation>
    </message>
    <message>
        <source>Entries left:</source>
        <translation>Verbleibende Einträge:</translation>
    </message>
    <message>
        <source>Entries done:</source>
        <translation>Erledigte Einträge:</translation>
    </message>
    <message>
        <source>&amp;Copy Here</source>
        <translation>Hierher &amp;kopieren</translation>
    </message>
    <message>
        <source>&amp;Move Here</source>
        <translation>Hierher &amp;verschieben</translation>
    </message>
    <message>
        <source>Create &amp;Links Here</source>
        <translation>Hier &amp;Verknüpfungen erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>O&amp;pen File after Saving</source>
        <translation>Datei nach dem Speichern ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Load XML Report</source>
        <translation>XML-Bericht laden</translation>
    </message>
    <message>
        <source>&amp;Copy List</source>
        <translation>Liste &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy the contents of this list to the clipboard. If more than one item is selected, copy only selected items.</source>
        <translation>Den Inhalt dieser Liste in die Zwischenablage kopieren. Sind mehrere Elemente ausgewählt, werden nur diese kopiert.</translation>
    </message>
    <message>
        <source>&amp;Save List...</source>
        <translation>Liste &amp;speichern...</translation>
    </message>
    <message>
        <source>Save the list content to a file</source>
        <translation>Den Inhalt der Liste in einer Datei speichern</translation>
    </message>
    <message>
        <source>&amp;Print List...</source>
        <translation>Liste &amp;drucken...</translation>
    </message>
    <message>
        <source>Print the contents of this list</source>
        <translation>Den Inhalt dieser Liste drucken</translation>
    </message>
    <message>
        <source>S&amp;end List</source>
        <translation>Liste s&amp;enden</translation>
    </message>
    <message>
        <source>Send the list content via email.</source>
        <translation>Den Inhalt der Liste per E-Mail senden.</translation>
    </message>
    <message>
        <source>If two or more items are selected, only the selected items will be exported.</source>
        <translation>Sind zwei oder mehr Elemente ausgewählt, werden nur diese exportiert.</translation>
    </message>
    <message>
        <source>Copy Full Path to Clip&amp;board</source>
        <translation>Vollständigen Pfad in die &amp;Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Copies the path of the currently selected directory to the clipboard as text</source>
        <translation>Kopiert den Pfad des ausgewählten Verzeichnisses als Text in die Zwischenablage</translation>
    </message>
    <message>
        <source>Copy &amp;List of Files</source>
        <translation>Datei&amp;liste kopieren</translation>
    </message>
    <message>
        <source>Copies a list of all files in the scanned branch to the clipboard</source>
        <translation>Kopiert eine Liste aller Dateien des gescannten Zweigs in die Zwischenablage</translation>
    </message>
    <message>
        <source>List of scans</source>
        <translation>Scanliste</translation>
    </message>
    <message>
        <source>Details list</source>
        <translation>Detailliste</translation>
    </message>
    <message>
        <source>Extensions list</source>
        <translation>Erweiterungsliste</translation>
    </message>
    <message>
        <source>Users list</source>
        <translation>Benutzerliste</translation>
    </message>
    <message>
        <source>Top 100 files list</source>
        <translation>Liste der Top 100 Dateien</translation>
    </message>
    <message>
        <source>Duplicate files</source>
        <translation>Doppelte Dateien</translation>
    </message>
    <message>
        <source>&amp;List</source>
        <translation>&amp;Liste</translation>
    </message>
    <message>
        <source>Open Containing Folder</source>
        <translation>Übergeordneten Ordner öffnen</translation>
    </message>
    <message>
        <source>Opens the parent folder in the file manager</source>
        <translation>Öffnet den übergeordneten Ordner im Dateimanager</translation>
    </message>
    <message>
        <source>Check Selected Items</source>
        <translation>Ausgewählte Elemente markieren</translation>
    </message>
    <message>
        <source>Uncheck Selected Items</source>
        <translation>Markierung der ausgewählten Elemente aufheben</translation>
    </message>
    <message>
        <source>&amp;Share (\\server\share):</source>
        <translation>&amp;Freigabe (\\server\freigabe):</translation>
    </message>
    <message>
        <source>Connect Network Drive</source>
        <translation>Netzlaufwerk verbinden</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>Move To</source>
        <translation>Verschieben nach</translation>
    </message>
    <message>
        <source>Updating Database...</source>
        <translation>Datenbank wird aktualisiert...</translation>
    </message>
    <message>
        <source>Restore Files</source>
        <translation>Dateien wiederherstellen</translation>
    </message>
    <message>
        <source>Open Original Folder</source>
        <translation>Ursprünglichen Ordner öffnen</translation>
    </message>
    <message>
        <source>Open Destination Folder</source>
        <translation>Zielordner öffnen</translation>
    </message>
    <message>
        <source>Set File Name Filter</source>
        <translation>Dateinamenfilter festlegen</translation>
    </message>
    <message>
        <source>Set a file name pattern filter</source>
        <translation>Einen Filter nach Dateinamensmuster festlegen</translation>
    </message>
    <message>
        <source>Remove File Name Filter</source>
        <translation>Dateinamenfilter entfernen</translation>
    </message>
    <message>
        <source>Remove the active file name pattern filter</source>
        <translation>Den aktiven Dateinamenfilter entfernen</translation>
    </message>
    <message>
        <source>File Name filter</source>
        <translation>Dateinamenfilter</translation>
    </message>
    <message>
        <source>Please enter a pattern to filter the file name by</source>
        <translation>Bitte geben Sie ein Muster für den Dateinamenfilter ein</translation>
    </message>
    <message>
        <source>&amp;Update List of Scans</source>
        <translation>Scanliste &amp;aktualisieren</translation>
    </message>
    <message>
        <source>Copy selected items to the clipboard</source>
        <translation>Die ausgewählten Elemente in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Save the contents of the list to a file</source>
        <translation>Den Inhalt der Liste in einer Datei speichern</translation>
    </message>
    <message>
        <source>Scan Directory Now</source>
        <translation>Verzeichnis jetzt scannen</translation>
    </message>
    <message>
        <source>Rescan the directories selected in this list</source>
        <translation>Die in dieser Liste ausgewählten Verzeichnisse erneut scannen</translation>
    </message>
    <message>
        <source>Delete Directory from Database</source>
        <translation>Verzeichnis aus der Datenbank löschen</translation>
    </message>
    <message>
        <source>Remove the directories selected in this list from the database</source>
        <translation>Die in dieser Liste ausgewählten Verzeichnisse aus der Datenbank entfernen</translation>
    </message>
    <message>
        <source>Limit to This Extension</source>
        <translation>Auf diese Erweiterung beschränken</translation>
    </message>
    <message>
        <source>Limit the tree to the files of the selected rows</source>
        <translation>Den Baum auf die Dateien der ausgewählten Zeilen beschränken</translation>
    </message>
    <message>
        <source>S&amp;how all Files of this Extension</source>
        <translation>Alle Dateien dieser Erweiterung an&amp;zeigen</translation>
    </message>
    <message>
        <source>Limit the tree to the files of the selected rows and list them all</source>
        <translation>Den Baum auf die Dateien der ausgewählten Zeilen beschränken und alle auflisten</translation>
    </message>
    <message>
        <source>Show All Extensions</source>
        <translation>Alle Erweiterungen anzeigen</translation>
    </message>
    <message>
        <source>Remove the filter from the tree and show the complete size information in the tree</source>
        <translation>Den Filter vom Baum entfernen und die vollständigen Größenangaben im Baum anzeigen</translation>
    </message>
    <message>
        <source>Copy List of Files of this Extension</source>
        <translation>Dateiliste dieser Erweiterung kopieren</translation>
    </message>
    <message>
        <source>Copy the list of the files of the selected rows to the clipboard</source>
        <translation>Die Liste der Dateien der ausgewählten Zeilen in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Show all Distribution intervals</source>
        <translation>Alle Verteilungsintervalle anzeigen</translation>
    </message>
    <message>
        <source>Remove the distribution's limit from the tree</source>
        <translation>Die Beschränkung auf die Verteilung vom Baum entfernen</translation>
    </message>
    <message>
        <source>Simulate Previous File System</source>
        <translation>Früheres Dateisystem nachbilden</translation>
    </message>
    <message>
        <source>Choose a day, for which the file system should be simulated.</source>
        <translation>Wählen Sie den Tag, dessen Dateisystem nachgebildet werden soll.</translation>
    </message>
    <message>
        <source>Calculate Size Growth</source>
        <translation>Größenzuwachs berechnen</translation>
    </message>
    <message>
        <source>Deletes the selected items</source>
        <translation>Löscht die ausgewählten Elemente</translation>
    </message>
    <message>
        <source>Group file types by purpose</source>
        <translation>Dateitypen nach Zweck gruppieren</translation>
    </message>
    <message>
        <source>Group similar file types in one group</source>
        <translation>Ähnliche Dateitypen in einer Gruppe zusammenfassen</translation>
    </message>
    <message>
        <source>Extensions</source>
        <translation>Erweiterungen</translation>
    </message>
    <message>
        <source>Top %1 Files</source>
        <translation>Top %1 Dateien</translation>
    </message>
    <message>
        <source>&amp;Configure...</source>
        <translation>&amp;Konfigurieren...</translation>
    </message>
    <message>
        <source>Configure Search Filter</source>
        <translation>Suchfilter konfigurieren</translation>
    </message>
    <message>
        <source>&amp;Deactivate Filter</source>
        <translation>Filter &amp;deaktivieren</translation>
    </message>
    <message>
        <source>Remove Active Filter</source>
        <translation>Aktiven Filter entfernen</translation>
    </message>
    <message>
        <source>Charts</source>
        <translation>Diagramme</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Top 100 Files</source>
        <translation>Top 100 Dateien</translation>
    </message>
    <message>
        <source>Duplicate Files</source>
        <translation>Doppelte Dateien</translation>
    </message>
    <message>
        <source>Distributions</source>
        <translation>Verteilungen</translation>
    </message>
    <message>
        <source>Similar Folders</source>
        <translation>Ähnliche Ordner</translation>
    </message>
    <message>
        <source>Dash Board</source>
        <translation>Dashboard</translation>
    </message>
    <message>
        <source>Post Scan</source>
        <translation>Nach dem Scan</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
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
        <source>Last Modified</source>
        <translation>Zuletzt geändert</translation>
    </message>
    <message>
        <source>Last Accessed</source>
        <translation>Letzter Zugriff</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>Besitzer</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>Erstellungsdatum</translation>
    </message>
    <message>
        <source>The report cannot be sent: no e-mail sender is set up in this program.</source>
        <translation>Der Bericht kann nicht gesendet werden: In diesem Programm ist kein E-Mail-Versand eingerichtet.</translation>
    </message>
    <message>
        <source>There are no columns selected for this export.</source>
        <translation>Für diesen Export sind keine Spalten ausgewählt.</translation>
    </message>
    <message>
        <source>Do you want to customize the columns for this export now?</source>
        <translation>Möchten Sie die Spalten für diesen Export jetzt anpassen?</translation>
    </message>
    <message>
        <source>The list cannot be sent: no e-mail sender is set up in this program.</source>
        <translation>Die Liste kann nicht gesendet werden: In diesem Programm ist kein E-Mail-Versand eingerichtet.</translation>
    </message>
    <message>
        <source>Error while exporting files:</source>
        <translation>Fehler beim Exportieren der Dateien:</translation>
    </message>
    <message>
        <source>The software centre could not be started.</source>
        <translation>Das Software-Center konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The Trash could not be emptied completely.</source>
        <translation>Der Papierkorb konnte nicht vollständig geleert werden.</translation>
    </message>
    <message>
        <source>This option could result in a long Details list.</source>
        <translation>Diese Option kann zu einer langen Detailliste führen.</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Destination path is empty.</source>
        <translation>Der Zielpfad ist leer.</translation>
    </message>
    <message>
        <source>The selected directories do not include any files.</source>
        <translation>Die ausgewählten Verzeichnisse enthalten keine Dateien.</translation>
    </message>
    <message>
        <source>Please select at least one file to perform this operation.</source>
        <translation>Bitte wählen Sie für diesen Vorgang mindestens eine Datei aus.</translation>
    </message>
    <message>
        <source>The operation will be canceled.</source>
        <translation>Der Vorgang wird abgebrochen.</translation>
    </message>
    <message>
        <source>Do you want to delete them anyway?</source>
        <translation>Möchten Sie sie trotzdem löschen?</translation>
    </message>
    <message>
        <source>These files were not restored:</source>
        <translation>Diese Dateien wurden nicht wiederhergestellt:</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; does not exist any more. It is removed from the recent files.</source>
        <translation>Die Datei „%1“ existiert nicht mehr. Sie wird aus den zuletzt verwendeten Dateien entfernt.</translation>
    </message>
    <message>
        <source>This function can only be used for directories that are scanned at least twice.</source>
        <translation>Diese Funktion kann nur für Verzeichnisse verwendet werden, die mindestens zweimal gescannt wurden.</translation>
    </message>
    <message>
        <source>Windows Explorer</source>
        <translation>Windows-Explorer</translation>
    </message>
    <message>
        <source>Limit to This User</source>
        <translation>Auf diesen Benutzer beschränken</translation>
    </message>
    <message>
        <source>S&amp;how all Files of this User</source>
        <translation>Alle Dateien dieses Benutzers an&amp;zeigen</translation>
    </message>
    <message>
        <source>Show All Users</source>
        <translation>Alle Benutzer anzeigen</translation>
    </message>
    <message>
        <source>Copy List of &amp;Files of this User</source>
        <translation>Datei&amp;liste dieses Benutzers kopieren</translation>
    </message>
    <message>
        <source>Limit to This Annotation</source>
        <translation>Auf diese Anmerkung beschränken</translation>
    </message>
    <message>
        <source>S&amp;how all Files of this Annotation</source>
        <translation>Alle Dateien dieser Anmerkung an&amp;zeigen</translation>
    </message>
    <message>
        <source>Show All Annotations</source>
        <translation>Alle Anmerkungen anzeigen</translation>
    </message>
    <message>
        <source>Copy List of Files of this Annotation</source>
        <translation>Dateiliste dieser Anmerkung kopieren</translation>
    </message>
</context>
<context>
    <name>HarrowmereCmdLineParser</name>
    <message>
        <source>You can not call %1 without command line options.</source>
        <translation>%1 kann nicht ohne Befehlszeilenoptionen aufgerufen werden.</translation>
    </message>
    <message>
        <source>To get a list of valid command line options please call &quot;%1 --help&quot;.</source>
        <translation>Eine Liste der gültigen Befehlszeilenoptionen zeigt &quot;%1 --help&quot;.</translation>
    </message>
    <message>
        <source>Unknown switch &quot;%1&quot;.</source>
        <translation>Unbekannter Schalter &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>TChartTabs</name>
    <message>
        <source>&amp;Pie Chart</source>
        <translation>&amp;Kreisdiagramm</translation>
    </message>
    <message>
        <source>&amp;Bar Chart</source>
        <translation>&amp;Balkendiagramm</translation>
    </message>
    <message>
        <source>Tree &amp;Map</source>
        <translation>Tree&amp;map</translation>
    </message>
    <message>
        <source>Show Folders in Pie Chart</source>
        <translation>Ordner im Kreisdiagramm anzeigen</translation>
    </message>
    <message>
        <source>Show Extensions in Pie Chart</source>
        <translation>Erweiterungen im Kreisdiagramm anzeigen</translation>
    </message>
    <message>
        <source>Show Users in Pie Chart</source>
        <translation>Benutzer im Kreisdiagramm anzeigen</translation>
    </message>
    <message>
        <source>&amp;History</source>
        <translation>&amp;Verlauf</translation>
    </message>
    <message>
        <source>Age of &amp;Files</source>
        <translation>Datei&amp;alter</translation>
    </message>
    <message>
        <source>&amp;Size of Files</source>
        <translation>Dateig&amp;rößen</translation>
    </message>
    <message>
        <source>3D view</source>
        <translation>3D-Ansicht</translation>
    </message>
    <message>
        <source>Show Chart Legend</source>
        <translation>Diagrammlegende anzeigen</translation>
    </message>
    <message>
        <source>Horizontal grid</source>
        <translation>Horizontale Gitterlinien</translation>
    </message>
    <message>
        <source>Vertical grid</source>
        <translation>Vertikale Gitterlinien</translation>
    </message>
    <message>
        <source>Show background</source>
        <translation>Hintergrund anzeigen</translation>
    </message>
    <message>
        <source>Show long tooltips</source>
        <translation>Ausführliche QuickInfos anzeigen</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Show &amp;labels</source>
        <translation>&amp;Beschriftungen anzeigen</translation>
    </message>
    <message>
        <source>Sh&amp;ow data points</source>
        <translation>&amp;Datenpunkte anzeigen</translation>
    </message>
    <message>
        <source>Start at 0</source>
        <translation>Bei 0 beginnen</translation>
    </message>
    <message>
        <source>Start left axis values with 0.</source>
        <translation>Die Werte der linken Achse bei 0 beginnen.</translation>
    </message>
    <message>
        <source>Total Disk Space</source>
        <translation>Gesamter Speicherplatz</translation>
    </message>
    <message>
        <source>Show the total disk space of the drive for a selected root folder.</source>
        <translation>Für einen ausgewählten Stammordner den gesamten Speicherplatz des Laufwerks anzeigen.</translation>
    </message>
    <message>
        <source>Equalize Chart</source>
        <translation>Diagramm ausgleichen</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Allocated</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Durchschnitt</translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>Update the History chart</source>
        <translation>Das Verlaufsdiagramm aktualisieren</translation>
    </message>
    <message>
        <source>Show &amp;Free Space</source>
        <translation>&amp;Freien Speicher anzeigen</translation>
    </message>
    <message>
        <source>Set value for &quot;Other&quot; slice</source>
        <translation>Wert für das Segment „Sonstige“ festlegen</translation>
    </message>
    <message>
        <source>&amp;Reset Chart Colors</source>
        <translation>Diagrammfarben &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>Show horizontal bar chart</source>
        <translation>Horizontales Balkendiagramm anzeigen</translation>
    </message>
    <message>
        <source>Copy Chart to Clipboard</source>
        <translation>Diagramm in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Print Chart...</source>
        <translation>Diagramm drucken...</translation>
    </message>
    <message>
        <source>Save Chart...</source>
        <translation>Diagramm speichern...</translation>
    </message>
    <message>
        <source>Send Chart</source>
        <translation>Diagramm senden</translation>
    </message>
    <message>
        <source>Copy as &amp;Text</source>
        <translation>Als &amp;Text kopieren</translation>
    </message>
    <message>
        <source>Show Files</source>
        <translation>Dateien anzeigen</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Click on a bar or pie slice to assign the selected color</source>
        <translation>Klicken Sie auf einen Balken oder ein Kreissegment, um ihm die ausgewählte Farbe zuzuweisen</translation>
    </message>
    <message>
        <source>Modify the detail level of the Tree Map</source>
        <translation>Den Detailgrad der Treemap ändern</translation>
    </message>
    <message>
        <source>Pie Contents</source>
        <translation>Kreisinhalt</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>Von:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>Bis:</translation>
    </message>
    <message>
        <source>&amp;Charts</source>
        <translation>&amp;Diagramme</translation>
    </message>
    <message>
        <source>Other Slice Value</source>
        <translation>Wert des Segments „Sonstige“</translation>
    </message>
    <message>
        <source>Please enter a percentage border value for items merged in the other slice.</source>
        <translation>Bitte geben Sie den Prozentwert ein, unter dem Elemente im Segment „Sonstige“ zusammengefasst werden.</translation>
    </message>
    <message>
        <source>Age of Files</source>
        <translation>Dateialter</translation>
    </message>
    <message>
        <source>Size of Files</source>
        <translation>Dateigrößen</translation>
    </message>
    <message>
        <source>Show the %1 in the History graph.</source>
        <translation>%1 im Verlaufsdiagramm anzeigen.</translation>
    </message>
    <message>
        <source>Begin date is younger (or equal) to the end date.</source>
        <translation>Das Anfangsdatum liegt nicht vor dem Enddatum.</translation>
    </message>
    <message>
        <source>An error occurred while saving file &quot;%1&quot;.</source>
        <translation>Beim Speichern der Datei „%1“ ist ein Fehler aufgetreten.</translation>
    </message>
</context>
<context>
    <name>TChartLimitDistributionAction</name>
    <message>
        <source>Limit to this Distribution</source>
        <translation>Auf diese Verteilung beschränken</translation>
    </message>
    <message>
        <source>Limit the directory tree to this Distribution interval.</source>
        <translation>Den Verzeichnisbaum auf dieses Verteilungsintervall beschränken.</translation>
    </message>
</context>
<context>
    <name>TChartShowFilesOfFileAgeAction</name>
    <message>
        <source>&amp;Show a list of all files of this date interval</source>
        <translation>Liste aller Dateien dieses Datumsintervalls &amp;anzeigen</translation>
    </message>
    <message>
        <source>Show a list of all files of this date interval.</source>
        <translation>Eine Liste aller Dateien dieses Datumsintervalls anzeigen.</translation>
    </message>
</context>
<context>
    <name>TDirTree</name>
    <message>
        <source>Expanding Folders</source>
        <translation>Ordner werden erweitert</translation>
    </message>
    <message>
        <source>&amp;Full Expand</source>
        <translation>&amp;Vollständig erweitern</translation>
    </message>
    <message>
        <source>To Level &amp;%1</source>
        <translation>Bis Ebene &amp;%1</translation>
    </message>
    <message>
        <source>Expand Folder &amp;over: xxx MB</source>
        <translation>Ordner erweitern &amp;ab: xxx MB</translation>
    </message>
    <message>
        <source>Set &amp;Minimum Size</source>
        <translation>&amp;Mindestgröße festlegen</translation>
    </message>
    <message>
        <source>Hide Empty Folders</source>
        <translation>Leere Ordner ausblenden</translation>
    </message>
    <message>
        <source>Show size changes in tree</source>
        <translation>Größenveränderungen im Baum anzeigen</translation>
    </message>
    <message>
        <source>Select Parent Node</source>
        <translation>Übergeordneten Knoten auswählen</translation>
    </message>
    <message>
        <source>&amp;Back</source>
        <translation>&amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward</source>
        <translation>&amp;Vorwärts</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Alle erweitern</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Alle reduzieren</translation>
    </message>
    <message>
        <source>Minimum Expand Size</source>
        <translation>Mindestgröße zum Erweitern</translation>
    </message>
    <message>
        <source>Specify the minimum size for expanding and removing in MB:</source>
        <translation>Mindestgröße zum Erweitern und Entfernen in MB:</translation>
    </message>
</context>
<context>
    <name>TContainerCommands</name>
    <message>
        <source>Group all Scans in &amp;Container</source>
        <translation>Alle Scans in &amp;Container gruppieren</translation>
    </message>
    <message>
        <source>Add to C&amp;ontainer</source>
        <translation>Zu C&amp;ontainer hinzufügen</translation>
    </message>
    <message>
        <source>Remove from Co&amp;ntainer</source>
        <translation>Aus Co&amp;ntainer entfernen</translation>
    </message>
    <message>
        <source>Delete C&amp;ontainer</source>
        <translation>C&amp;ontainer löschen</translation>
    </message>
    <message>
        <source>Remove this container from the database. All included scans will persist.</source>
        <translation>Diesen Container aus der Datenbank entfernen. Alle enthaltenen Scans bleiben erhalten.</translation>
    </message>
    <message>
        <source>Add this scan to an existing or a new container.</source>
        <translation>Diesen Scan einem vorhandenen oder neuen Container hinzufügen.</translation>
    </message>
    <message>
        <source>Move to C&amp;ontainer</source>
        <translation>In C&amp;ontainer verschieben</translation>
    </message>
    <message>
        <source>Move this scan to an existing or a new container.</source>
        <translation>Diesen Scan in einen vorhandenen oder neuen Container verschieben.</translation>
    </message>
    <message>
        <source>Container Name</source>
        <translation>Containername</translation>
    </message>
    <message>
        <source>Please enter a name of a new or existing container:</source>
        <translation>Bitte geben Sie den Namen eines neuen oder vorhandenen Containers ein:</translation>
    </message>
</context>
<context>
    <name>TDetailsPopup</name>
    <message>
        <source>Open Containing Folder</source>
        <translation>Übergeordneten Ordner öffnen</translation>
    </message>
    <message>
        <source>Copy File Name</source>
        <translation>Dateinamen kopieren</translation>
    </message>
    <message>
        <source>Move Checked Files...</source>
        <translation>Markierte Dateien verschieben...</translation>
    </message>
    <message>
        <source>Edit Annotation</source>
        <translation>Anmerkung bearbeiten</translation>
    </message>
    <message>
        <source>Apply File System &amp;Compression</source>
        <translation>Dateisystem&amp;komprimierung anwenden</translation>
    </message>
    <message>
        <source>&amp;Decompress</source>
        <translation>&amp;Dekomprimieren</translation>
    </message>
</context>
<context>
    <name>TDetailsList</name>
    <message>
        <source>Fill list</source>
        <translation>Liste wird gefüllt</translation>
    </message>
</context>
<context>
    <name>TDuplicatesList</name>
    <message>
        <source>Files left:</source>
        <translation>Verbleibende Dateien:</translation>
    </message>
    <message>
        <source>Files done:</source>
        <translation>Erledigte Dateien:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Last Modified</source>
        <translation>Zuletzt geändert</translation>
    </message>
    <message>
        <source>Last Accessed</source>
        <translation>Letzter Zugriff</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>Besitzer</translation>
    </message>
    <message>
        <source>Hardlinks</source>
        <translation>Hardlinks</translation>
    </message>
</context>
<context>
    <name>TDuplicatesTab</name>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Reload the Duplicated Files list</source>
        <translation>Die Liste der doppelten Dateien neu laden</translation>
    </message>
    <message>
        <source>Deduplicate Checked Files...</source>
        <translation>Markierte Dateien deduplizieren...</translation>
    </message>
    <message>
        <source>Replace checked duplicate files by hardlinks</source>
        <translation>Markierte doppelte Dateien durch Hardlinks ersetzen</translation>
    </message>
    <message>
        <source>Deduplicate Selected Files...</source>
        <translation>Ausgewählte Dateien deduplizieren...</translation>
    </message>
    <message>
        <source>Replace selected duplicate files by hardlinks</source>
        <translation>Ausgewählte doppelte Dateien durch Hardlinks ersetzen</translation>
    </message>
    <message>
        <source>Compare Files Byte by Byte</source>
        <translation>Dateien byteweise vergleichen</translation>
    </message>
    <message>
        <source>Compare selected duplicates byte by byte and remove non equal files</source>
        <translation>Ausgewählte Duplikate byteweise vergleichen und ungleiche Dateien entfernen</translation>
    </message>
    <message>
        <source>Check Older Files</source>
        <translation>Ältere Dateien markieren</translation>
    </message>
    <message>
        <source>Check all files of the selected file group but not the file with the latest last change date</source>
        <translation>Alle Dateien der ausgewählten Dateigruppe markieren, außer der zuletzt geänderten</translation>
    </message>
    <message>
        <source>Move Checked Duplicates...</source>
        <translation>Markierte Duplikate verschieben...</translation>
    </message>
    <message>
        <source>Move, zip or delete checked duplicates</source>
        <translation>Markierte Duplikate verschieben, zippen oder löschen</translation>
    </message>
    <message>
        <source>Check Selected Items</source>
        <translation>Ausgewählte Elemente markieren</translation>
    </message>
    <message>
        <source>Check all selected list items. If a file group is selected all children are checked too</source>
        <translation>Alle ausgewählten Listenelemente markieren. Ist eine Dateigruppe ausgewählt, werden auch alle ihre Einträge markiert</translation>
    </message>
    <message>
        <source>Uncheck Selected Items</source>
        <translation>Markierung der ausgewählten Elemente aufheben</translation>
    </message>
    <message>
        <source>Uncheck all selected list items. If a file group is selected all children are unchecked too</source>
        <translation>Die Markierung aller ausgewählten Listenelemente aufheben. Ist eine Dateigruppe ausgewählt, gilt dies auch für alle ihre Einträge</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Alle erweitern</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Alle reduzieren</translation>
    </message>
    <message>
        <source>Show Duplicates Options</source>
        <translation>Duplikatoptionen anzeigen</translation>
    </message>
    <message>
        <source>Fill list</source>
        <translation>Liste wird gefüllt</translation>
    </message>
    <message>
        <source>Query Duplicate Files</source>
        <translation>Doppelte Dateien werden abgefragt</translation>
    </message>
    <message>
        <source>Replace Duplicates by Hard Links</source>
        <translation>Duplikate durch Hardlinks ersetzen</translation>
    </message>
    <message>
        <source>No files with different content detected.</source>
        <translation>Keine Dateien mit abweichendem Inhalt gefunden.</translation>
    </message>
    <message>
        <source>Comparing Content of Selected Files</source>
        <translation>Inhalt der ausgewählten Dateien wird verglichen</translation>
    </message>
    <message>
        <source>The specified file was not found</source>
        <translation>Die angegebene Datei wurde nicht gefunden</translation>
    </message>
    <message>
        <source>There are no statistics about the duplicate files available when &quot;Tools &gt; Show Previous Scan Sizes&quot; is activated.</source>
        <translation>Wenn „Extras &gt; Frühere Scangrößen anzeigen“ aktiviert ist, sind keine Statistiken über doppelte Dateien verfügbar.</translation>
    </message>
    <message>
        <source>The MD5 checksum is calculated by the Harrowmere Agent when no other scans are in progress.</source>
        <translation>Die MD5-Prüfsumme wird vom Harrowmere Agent berechnet, wenn keine anderen Scans laufen.</translation>
    </message>
    <message>
        <source>The duplicates list will now include only files with MD5 checksum.</source>
        <translation>Die Duplikatliste enthält jetzt nur Dateien mit MD5-Prüfsumme.</translation>
    </message>
    <message>
        <source>You can customize the duplicates options at &quot;Tools &gt; Options &gt; Duplicates&quot;.</source>
        <translation>Die Duplikat-Optionen können Sie unter „Extras &gt; Optionen &gt; Duplikate“ anpassen.</translation>
    </message>
    <message>
        <source>There are still %s files for which the MD5 checksum has not been calculated yet.</source>
        <translation>Für %s Dateien wurde die MD5-Prüfsumme noch nicht berechnet.</translation>
    </message>
    <message>
        <source>Do you want to continue without logging?</source>
        <translation>Möchten Sie ohne Protokollierung fortfahren?</translation>
    </message>
</context>
<context>
    <name>TSimilarFoldersTab</name>
    <message>
        <source>Show Folder Pair Details</source>
        <translation>Details des Ordnerpaars anzeigen</translation>
    </message>
    <message>
        <source>Show TreeMap</source>
        <translation>Treemap anzeigen</translation>
    </message>
    <message>
        <source>Open containing folder</source>
        <translation>Übergeordneten Ordner öffnen</translation>
    </message>
    <message>
        <source> Min Size: </source>
        <translation> Mindestgröße: </translation>
    </message>
    <message>
        <source>Filter similar folders by size </source>
        <translation>Ähnliche Ordner nach Größe filtern </translation>
    </message>
    <message>
        <source>Similarity</source>
        <translation>Ähnlichkeit</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom into the TreeMap</source>
        <translation>In die Treemap hineinzoomen</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Zoom out of TreeMap</source>
        <translation>Aus der Treemap herauszoomen</translation>
    </message>
    <message>
        <source>folder 1</source>
        <translation>Ordner 1</translation>
    </message>
    <message>
        <source>folder 2</source>
        <translation>Ordner 2</translation>
    </message>
    <message>
        <source>% Similarity</source>
        <translation> % Ähnlichkeit</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Frage</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplikat</translation>
    </message>
    <message>
        <source>Non-Duplicate</source>
        <translation>Kein Duplikat</translation>
    </message>
    <message>
        <source>Name: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Size: </source>
        <translation>Größe: </translation>
    </message>
    <message>
        <source>Name (folder 1)</source>
        <translation>Name (Ordner 1)</translation>
    </message>
    <message>
        <source>Size (folder 1)</source>
        <translation>Größe (Ordner 1)</translation>
    </message>
    <message>
        <source>Files (folder 1)</source>
        <translation>Dateien (Ordner 1)</translation>
    </message>
    <message>
        <source>Name (folder 2)</source>
        <translation>Name (Ordner 2)</translation>
    </message>
    <message>
        <source>Size (folder 2)</source>
        <translation>Größe (Ordner 2)</translation>
    </message>
    <message>
        <source>Files (folder 2)</source>
        <translation>Dateien (Ordner 2)</translation>
    </message>
    <message>
        <source>The option to create this statistics is currently not activated for scan &quot;%1&quot;.</source>
        <translation>Die Option zum Erstellen dieser Statistik ist für den Scan „%1“ derzeit nicht aktiviert.</translation>
    </message>
    <message>
        <source>%1 does not provide similar folders statistics for this scan at the moment.</source>
        <translation>%1 bietet für diesen Scan derzeit keine Statistik über ähnliche Ordner.</translation>
    </message>
    <message>
        <source>Activate similar folders statistics.</source>
        <translation>Statistik über ähnliche Ordner aktivieren.</translation>
    </message>
    <message>
        <source>Activate similar folders option and MD5 checksum calculation in the &quot;Configure Scans&quot; dialog.</source>
        <translation>Option für ähnliche Ordner und MD5-Prüfsummenberechnung im Dialog „Scans konfigurieren“ aktivieren.</translation>
    </message>
    <message>
        <source>Do not activate similar folders statistics.</source>
        <translation>Statistik über ähnliche Ordner nicht aktivieren.</translation>
    </message>
    <message>
        <source>%1 will not show the statistics until it is activated in the &quot;Configure Scans&quot; dialog.</source>
        <translation>%1 zeigt die Statistik erst an, wenn sie im Dialog „Scans konfigurieren“ aktiviert wurde.</translation>
    </message>
    <message>
        <source>This statistics is only available for Windows file system scans.</source>
        <translation>Diese Statistik ist nur für Scans von Windows-Dateisystemen verfügbar.</translation>
    </message>
    <message>
        <source>The option to create this statistics is currently not activated for the selected scan.</source>
        <translation>Die Option zum Erstellen dieser Statistik ist für den ausgewählten Scan derzeit nicht aktiviert.</translation>
    </message>
    <message>
        <source>Calculation of &quot;Similar Folders&quot; data still in progress.</source>
        <translation>Die Berechnung der Daten für „Ähnliche Ordner“ läuft noch.</translation>
    </message>
    <message>
        <source>Please note that &quot;Similar Folders&quot; cannot provide any information until the calculation is completed.</source>
        <translation>Bitte beachten Sie, dass „Ähnliche Ordner“ erst nach Abschluss der Berechnung Informationen liefern kann.</translation>
    </message>
    <message>
        <source>Filters are not factored into the &quot;Similar Folders&quot; data.</source>
        <translation>Filter werden in den Daten für „Ähnliche Ordner“ nicht berücksichtigt.</translation>
    </message>
    <message>
        <source>Please note that filters configured in the user interface (menu &quot;Search / Filter&quot;) are not considered when calculating &quot;Similar Folders&quot; data, the results are always based on the complete scan results.</source>
        <translation>Bitte beachten Sie, dass in der Oberfläche eingestellte Filter (Menü „Suche / Filter“) bei der Berechnung der Daten für „Ähnliche Ordner“ nicht berücksichtigt werden; die Ergebnisse beruhen immer auf den vollständigen Scanergebnissen.</translation>
    </message>
</context>
<context>
    <name>TGroupedList</name>
    <message>
        <source>Extension</source>
        <translation>Erweiterung</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Allocated</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Size Growth</source>
        <translation>Größenzuwachs</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Full User Name</source>
        <translation>Vollständiger Benutzername</translation>
    </message>
    <message>
        <source>User Comment</source>
        <translation>Benutzerkommentar</translation>
    </message>
    <message>
        <source>Quota Usage</source>
        <translation>Kontingentnutzung</translation>
    </message>
    <message>
        <source>Quota Limit</source>
        <translation>Kontingentgrenze</translation>
    </message>
</context>
<context>
    <name>TScansList</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Allocated</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>Free Space</source>
        <translation>Freier Speicher</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>% Size Growth</source>
        <translation>% Größenzuwachs</translation>
    </message>
    <message>
        <source>Size Growth</source>
        <translation>Größenzuwachs</translation>
    </message>
    <message>
        <source>Growth last week</source>
        <translation>Zuwachs letzte Woche</translation>
    </message>
    <message>
        <source>Growth last month</source>
        <translation>Zuwachs letzter Monat</translation>
    </message>
</context>
<context>
    <name>TStateDisplays</name>
    <message>
        <source>scan in progress</source>
        <translation>Scan läuft</translation>
    </message>
    <message>
        <source>not scanned yet</source>
        <translation>noch nicht gescannt</translation>
    </message>
    <message>
        <source>Free space</source>
        <translation>Freier Speicher</translation>
    </message>
    <message>
        <source>Details of </source>
        <translation>Details von </translation>
    </message>
    <message>
        <source>History Interval: </source>
        <translation>Verlaufsintervall: </translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Scan läuft</translation>
    </message>
    <message>
        <source>checkmarked</source>
        <translation>markiert</translation>
    </message>
    <message>
        <source>similar folders found</source>
        <translation>ähnliche Ordner gefunden</translation>
    </message>
    <message>
        <source>Dup. Files</source>
        <translation>dopp. Dateien</translation>
    </message>
    <message>
        <source>Objects</source>
        <translation>Objekte</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>%1: %2 (of: %3)</source>
        <translation>%1: %2 (von: %3)</translation>
    </message>
</context>
<context>
    <name>TAgentControl</name>
    <message>
        <source>Agent paused</source>
        <translation>Agent angehalten</translation>
    </message>
    <message>
        <source>Agent stopped</source>
        <translation>Agent beendet</translation>
    </message>
    <message>
        <source>Agent not installed</source>
        <translation>Agent nicht installiert</translation>
    </message>
    <message>
        <source>Agent state unknown</source>
        <translation>Agentstatus unbekannt</translation>
    </message>
    <message>
        <source>Agent not running</source>
        <translation>Agent läuft nicht</translation>
    </message>
    <message>
        <source>The scan service &quot;Harrowmere Agent&quot; is not installed on this computer, so it cannot be started with the program.</source>
        <translation>Der Scandienst „Harrowmere Agent“ ist auf diesem Computer nicht installiert und kann daher nicht mit dem Programm gestartet werden.</translation>
    </message>
    <message>
        <source>Probably the user logged on for the service does not have sufficient access rights.</source>
        <translation>Wahrscheinlich hat der für den Dienst angemeldete Benutzer nicht genügend Zugriffsrechte.</translation>
    </message>
    <message>
        <source>We recommend not to use the Integrated Windows Authentication.</source>
        <translation>Wir empfehlen, die integrierte Windows-Authentifizierung nicht zu verwenden.</translation>
    </message>
    <message>
        <source>Do you want to configure the database connection?</source>
        <translation>Möchten Sie die Datenbankverbindung konfigurieren?</translation>
    </message>
    <message>
        <source>The scan service &quot;Harrowmere Agent&quot; failed to connect to the database.</source>
        <translation>Der Scandienst „Harrowmere Agent“ konnte keine Verbindung zur Datenbank herstellen.</translation>
    </message>
    <message>
        <source>Note: A timeout error most likely indicates that the server is not reachable. Please check if the server has been started correctly.</source>
        <translation>Hinweis: Eine Zeitüberschreitung deutet meist darauf hin, dass der Server nicht erreichbar ist. Bitte prüfen Sie, ob der Server richtig gestartet wurde.</translation>
    </message>
    <message>
        <source>The scan service &quot;Harrowmere Agent&quot; may not have sufficient access permissions or the directory no longer exists.</source>
        <translation>Der Scandienst „Harrowmere Agent“ hat möglicherweise nicht genügend Zugriffsrechte, oder das Verzeichnis existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Please find detailed information about this error in your Windows event log.</source>
        <translation>Ausführliche Informationen zu diesem Fehler finden Sie in Ihrem Windows-Ereignisprotokoll.</translation>
    </message>
    <message>
        <source>Information on how to resolve this problem may be found in the %s manual.</source>
        <translation>Hinweise zur Behebung dieses Problems finden Sie im Handbuch von %s.</translation>
    </message>
    <message>
        <source>An error occurred while scanning &quot;%s&quot;.</source>
        <translation>Beim Scannen von „%s“ ist ein Fehler aufgetreten.</translation>
    </message>
</context>
<context>
    <name>TShowHelpAction</name>
    <message>
        <source>Show &amp;help</source>
        <translation>&amp;Hilfe anzeigen</translation>
    </message>
</context>
<context>
    <name>TCheckForUpdateAction</name>
    <message>
        <source>Check for &amp;Update...</source>
        <translation>Nach &amp;Updates suchen...</translation>
    </message>
</context>
<context>
    <name>TViewTypes</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Full Path</source>
        <translation>Vollständiger Pfad</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Allocated</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>% of Parent</source>
        <translation>% des übergeordneten Ordners</translation>
    </message>
    <message>
        <source>Wasted</source>
        <translation>Verschwendet</translation>
    </message>
    <message>
        <source>Optical media size</source>
        <translation>Größe auf optischen Medien</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Last Modified</source>
        <translation>Zuletzt geändert</translation>
    </message>
    <message>
        <source>Last Accessed</source>
        <translation>Letzter Zugriff</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>Erstellungsdatum</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>Besitzer</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Erweiterung</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Compr.</source>
        <translation>Kompr.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Berechtigungen</translation>
    </message>
    <message>
        <source>Dir Level</source>
        <translation>Verzeichnisebene</translation>
    </message>
    <message>
        <source>Avg. File Size</source>
        <translation>Mittl. Dateigröße</translation>
    </message>
    <message>
        <source>File Version</source>
        <translation>Dateiversion</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Annotation</source>
        <translation>Anmerkung</translation>
    </message>
    <message>
        <source>Title of Scan</source>
        <translation>Titel des Scans</translation>
    </message>
    <message>
        <source>Current Date</source>
        <translation>Aktuelles Datum</translation>
    </message>
    <message>
        <source>Hardlinks</source>
        <translation>Hardlinks</translation>
    </message>
    <message>
        <source>Alternate Data Streams</source>
        <translation>Alternative Datenströme</translation>
    </message>
    <message>
        <source>MD5 Checksum</source>
        <translation>MD5-Prüfsumme</translation>
    </message>
    <message>
        <source>Full User Name</source>
        <translation>Vollständiger Benutzername</translation>
    </message>
    <message>
        <source>User Comment</source>
        <translation>Benutzerkommentar</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Last Save Date</source>
        <translation>Zuletzt gespeichert</translation>
    </message>
    <message>
        <source>Growth</source>
        <translation>Zuwachs</translation>
    </message>
    <message>
        <source>% Growth</source>
        <translation>% Zuwachs</translation>
    </message>
    <message>
        <source>Growth last Week</source>
        <translation>Zuwachs letzte Woche</translation>
    </message>
    <message>
        <source>Growth last Month</source>
        <translation>Zuwachs letzter Monat</translation>
    </message>
    <message>
        <source>Path Length</source>
        <translation>Pfadlänge</translation>
    </message>
    <message>
        <source>SHA256 Checksum</source>
        <translation>SHA256-Prüfsumme</translation>
    </message>
    <message>
        <source>Inherited Permissions</source>
        <translation>Geerbte Berechtigungen</translation>
    </message>
    <message>
        <source>Own Permissions</source>
        <translation>Eigene Berechtigungen</translation>
    </message>
    <message>
        <source>Link Target</source>
        <translation>Verknüpfungsziel</translation>
    </message>
    <message>
        <source>Files Increase</source>
        <translation>Dateizuwachs</translation>
    </message>
    <message>
        <source>File Reference Number</source>
        <translation>Dateireferenznummer</translation>
    </message>
    <message>
        <source>Cost</source>
        <translation>Kosten</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Real Size</source>
        <translation>Tatsächliche Größe</translation>
    </message>
    <message>
        <source>Allocated Space</source>
        <translation>Belegter Speicher</translation>
    </message>
    <message>
        <source>Wasted Space</source>
        <translation>Verschwendeter Speicher</translation>
    </message>
    <message>
        <source>Last Modified Date</source>
        <translation>Datum der letzten Änderung</translation>
    </message>
    <message>
        <source>Last Accessed Date</source>
        <translation>Datum des letzten Zugriffs</translation>
    </message>
    <message>
        <source>Path (Without Name)</source>
        <translation>Pfad (ohne Name)</translation>
    </message>
    <message>
        <source>Compression Rate</source>
        <translation>Komprimierungsrate</translation>
    </message>
</context>
<context>
    <name>TOptionsDLG</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Under the menu group &quot;View&quot;, you will find settings that affect the presentations in the main window of Harrowmere.</source>
        <translation>In der Gruppe „Ansicht“ finden Sie Einstellungen, die die Darstellung im Hauptfenster von Harrowmere beeinflussen.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Using &quot;Export&quot; you can customize the formatting, etc. of different output formats like Excel, CSV, XML, or printed reports.</source>
        <translation>Unter „Export“ können Sie die Formatierung usw. der verschiedenen Ausgabeformate wie Excel, CSV, XML oder gedruckter Berichte anpassen.</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>The menu items in the group &quot;System&quot; will let you define infrastructural settings like database connection or settings of the &quot;Harrowmere Agent&quot;.</source>
        <translation>Mit den Einträgen der Gruppe „System“ legen Sie grundlegende Einstellungen fest, etwa die Datenbankverbindung oder die Einstellungen des „Harrowmere Agent“.</translation>
    </message>
    <message>
        <source> General</source>
        <translation> Allgemein</translation>
    </message>
    <message>
        <source> Details</source>
        <translation> Details</translation>
    </message>
    <message>
        <source> File Groups</source>
        <translation> Dateigruppen</translation>
    </message>
    <message>
        <source> Duplicates</source>
        <translation> Duplikate</translation>
    </message>
    <message>
        <source> Distributions</source>
        <translation> Verteilungen</translation>
    </message>
    <message>
        <source> Printer</source>
        <translation> Drucker</translation>
    </message>
    <message>
        <source> Excel</source>
        <translation> Excel</translation>
    </message>
    <message>
        <source> HTML</source>
        <translation> HTML</translation>
    </message>
    <message>
        <source> CSV</source>
        <translation> CSV</translation>
    </message>
    <message>
        <source> XML</source>
        <translation> XML</translation>
    </message>
    <message>
        <source> Text</source>
        <translation> Text</translation>
    </message>
    <message>
        <source> Email</source>
        <translation> E-Mail</translation>
    </message>
    <message>
        <source> Database</source>
        <translation> Datenbank</translation>
    </message>
    <message>
        <source> Agent</source>
        <translation> Agent</translation>
    </message>
    <message>
        <source>Startup</source>
        <translation>Programmstart</translation>
    </message>
    <message>
        <source>&amp;Load last opened directories on next startup</source>
        <translation>Zuletzt geöffnete Verzeichnisse beim nächsten Start &amp;laden</translation>
    </message>
    <message>
        <source>Offer Harrowmere in the file &amp;manager&apos;s menu of folders</source>
        <translation>Harrowmere im Ordnermenü des Datei&amp;managers anbieten</translation>
    </message>
    <message>
        <source>A right click on a folder in the file manager then opens it in Harrowmere.</source>
        <translation>Ein Rechtsklick auf einen Ordner im Dateimanager öffnet ihn dann in Harrowmere.</translation>
    </message>
    <message>
        <source>Custom Settings</source>
        <translation>Benutzerdefinierte Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Hide folders smaller than</source>
        <translation>&amp;Ordner ausblenden, die kleiner sind als</translation>
    </message>
    <message>
        <source>% of the scanned directory</source>
        <translation>% des gescannten Verzeichnisses</translation>
    </message>
    <message>
        <source>Megabytes</source>
        <translation>Megabyte</translation>
    </message>
    <message>
        <source>&amp;Show files deleted since last scan grayed out</source>
        <translation>Seit dem letzten Scan gelöschte Dateien &amp;grau anzeigen</translation>
    </message>
    <message>
        <source>D&amp;etermine icons based on file extension only (faster)</source>
        <translation>Symbole nur anhand der Dateiendung &amp;ermitteln (schneller)</translation>
    </message>
    <message>
        <source>Visual Effects</source>
        <translation>Visuelle Effekte</translation>
    </message>
    <message>
        <source>Different &amp;color for compressed files and folders</source>
        <translation>&amp;Andere Farbe für komprimierte Dateien und Ordner</translation>
    </message>
    <message>
        <source>Show folders in &amp;bold that are larger than</source>
        <translation>Ordner in Fett&amp;schrift anzeigen, die größer sind als</translation>
    </message>
    <message>
        <source>&amp;Use bold text and colors for printed reports too</source>
        <translation>Fettschrift und Farben auch für gedruckte Berichte &amp;verwenden</translation>
    </message>
    <message>
        <source>Date/Time Format</source>
        <translation>Datums-/Zeitformat</translation>
    </message>
    <message>
        <source>Use the following date/time &amp;format:</source>
        <translation>Folgendes Datums-/Zeit&amp;format verwenden:</translation>
    </message>
    <message>
        <source>Directory Tree</source>
        <translation>Verzeichnisbaum</translation>
    </message>
    <message>
        <source>Show &amp;gradient bars as size indicators in directory tree</source>
        <translation>Verlaufs&amp;balken als Größenanzeige im Verzeichnisbaum anzeigen</translation>
    </message>
    <message>
        <source>Gradient colors:</source>
        <translation>Verlaufsfarben:</translation>
    </message>
    <message>
        <source>Show long &amp;tooltips in the directory tree</source>
        <translation>Ausführliche &amp;Tooltips im Verzeichnisbaum anzeigen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>&amp;Reload duplicates for selected subfolders</source>
        <translation>Duplikate für ausgewählte Unterordner &amp;neu laden</translation>
    </message>
    <message>
        <source>Exclude &amp;system files</source>
        <translation>&amp;Systemdateien ausschließen</translation>
    </message>
    <message>
        <source>Exclude hard&amp;links</source>
        <translation>Hard&amp;links ausschließen</translation>
    </message>
    <message>
        <source>M&amp;inimum size:</source>
        <translation>M&amp;indestgröße:</translation>
    </message>
    <message>
        <source>File &amp;Criteria</source>
        <translation>Datei&amp;kriterien</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Last modified date</source>
        <translation>Letzte Änderung</translation>
    </message>
    <message>
        <source>MD5 checksum</source>
        <translation>MD5-Prüfsumme</translation>
    </message>
    <message>
        <source>&amp;Excludes</source>
        <translation>&amp;Ausschlüsse</translation>
    </message>
    <message>
        <source>Age of Files</source>
        <translation>Alter der Dateien</translation>
    </message>
    <message>
        <source>Type of file &amp;date:</source>
        <translation>Art des Datei&amp;datums:</translation>
    </message>
    <message>
        <source>Size of Files</source>
        <translation>Größe der Dateien</translation>
    </message>
    <message>
        <source>Type of file &amp;size:</source>
        <translation>Art der Datei&amp;größe:</translation>
    </message>
    <message>
        <source>Visible Columns</source>
        <translation>Sichtbare Spalten</translation>
    </message>
    <message>
        <source>Default Target File</source>
        <translation>Standard-Zieldatei</translation>
    </message>
    <message>
        <source>&amp;Path of the default target file:</source>
        <translation>&amp;Pfad der Standard-Zieldatei:</translation>
    </message>
    <message>
        <source>Excel files (*.xlsx *.xls);;All files (*)</source>
        <translation>Excel-Dateien (*.xlsx *.xls);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Formatting</source>
        <translation>Formatierung</translation>
    </message>
    <message>
        <source>Generate expandable/&amp;collapsible Excel report</source>
        <translation>Auf- und &amp;zuklappbaren Excel-Bericht erstellen</translation>
    </message>
    <message>
        <source>&amp;Format file and folder paths as: </source>
        <translation>Datei- und Ordnerpfade &amp;formatieren als: </translation>
    </message>
    <message>
        <source>Plain text</source>
        <translation>Reiner Text</translation>
    </message>
    <message>
        <source>Hyperlinks</source>
        <translation>Hyperlinks</translation>
    </message>
    <message>
        <source>Colorized &amp; underlined hyperlinks</source>
        <translation>Farbige &amp; unterstrichene Hyperlinks</translation>
    </message>
    <message>
        <source>List separator</source>
        <translation>Listentrennzeichen</translation>
    </message>
    <message>
        <source>&amp;Separate list columns using:</source>
        <translation>Listenspalten &amp;trennen durch:</translation>
    </message>
    <message>
        <source>Default (System regional settings)</source>
        <translation>Standard (Regionaleinstellungen des Systems)</translation>
    </message>
    <message>
        <source>Semicolon</source>
        <translation>Semikolon</translation>
    </message>
    <message>
        <source>Comma</source>
        <translation>Komma</translation>
    </message>
    <message>
        <source>Tabulator</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>Agent Options</source>
        <translation>Agent-Optionen</translation>
    </message>
    <message>
        <source>Process &amp;priority:</source>
        <translation>Prozess&amp;priorität:</translation>
    </message>
    <message>
        <source>Below normal</source>
        <translation>Niedriger als normal</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Above normal</source>
        <translation>Höher als normal</translation>
    </message>
    <message>
        <source>Query &amp;Change Journal every</source>
        <translation>Änderungs&amp;journal abfragen alle</translation>
    </message>
    <message>
        <source>Ma&amp;ximum number of threads:</source>
        <translation>Ma&amp;ximale Anzahl Threads:</translation>
    </message>
    <message>
        <source>A&amp;uto-start &quot;Harrowmere Agent&quot; when Harrowmere starts</source>
        <translation>„Harrowmere Agent“ beim Start von Harrowmere a&amp;utomatisch starten</translation>
    </message>
    <message>
        <source>minute(s)</source>
        <translation>Minute(n)</translation>
    </message>
    <message>
        <source>Service Control</source>
        <translation>Dienststeuerung</translation>
    </message>
    <message>
        <source>Start/Continue</source>
        <translation>Starten/Fortsetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Event log</source>
        <translation>&amp;Ereignisprotokoll</translation>
    </message>
    <message>
        <source>You cannot customize the Harrowmere scan service from a Harrowmere Remote Client.</source>
        <translation>Der Harrowmere-Scandienst kann nicht von einem Harrowmere Remote Client aus angepasst werden.</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
</context>
<context>
    <name>TKovOptionDlg</name>
    <message>
        <source>Help (F1)</source>
        <translation>Hilfe (F1)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Apply settings and close dialog.</source>
        <translation>Einstellungen übernehmen und Dialog schließen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Discard changes and close dialog.</source>
        <translation>Änderungen verwerfen und Dialog schließen.</translation>
    </message>
    <message>
        <source>Appl&amp;y</source>
        <translation>&amp;Übernehmen</translation>
    </message>
    <message>
        <source>Apply settings but leave dialog window opened.</source>
        <translation>Einstellungen übernehmen und Dialog geöffnet lassen.</translation>
    </message>
    <message>
        <source>%s - %s Options</source>
        <translation>%s - %s Optionen</translation>
    </message>
</context>
<context>
    <name>TConfigScansDLG</name>
    <message>
        <source>Configure Scans</source>
        <translation>Scans konfigurieren</translation>
    </message>
    <message>
        <source>Add &amp;Scan...</source>
        <translation>&amp;Scan hinzufügen...</translation>
    </message>
    <message>
        <source>Select a directory to scan</source>
        <translation>Ein zu scannendes Verzeichnis auswählen</translation>
    </message>
    <message>
        <source>Scan &amp;Now</source>
        <translation>&amp;Jetzt scannen</translation>
    </message>
    <message>
        <source>Scan selected directory now</source>
        <translation>Ausgewähltes Verzeichnis jetzt scannen</translation>
    </message>
    <message>
        <source>Scan &amp;Later...</source>
        <translation>S&amp;päter scannen...</translation>
    </message>
    <message>
        <source>Configure the time of the next scan for the selected directory</source>
        <translation>Zeitpunkt des nächsten Scans für das ausgewählte Verzeichnis festlegen</translation>
    </message>
    <message>
        <source>A&amp;bort Scan</source>
        <translation>Scan a&amp;bbrechen</translation>
    </message>
    <message>
        <source>Abort a running scan of the selected directory</source>
        <translation>Laufenden Scan des ausgewählten Verzeichnisses abbrechen</translation>
    </message>
    <message>
        <source>&amp;Cancel Next Scan</source>
        <translation>&amp;Nächsten Scan streichen</translation>
    </message>
    <message>
        <source>Call of the next scheduled scan for selected directory</source>
        <translation>Nächsten geplanten Scan für das ausgewählte Verzeichnis streichen</translation>
    </message>
    <message>
        <source>D&amp;elete from Database</source>
        <translation>Aus Datenbank &amp;löschen</translation>
    </message>
    <message>
        <source>Remove selected directory from the database</source>
        <translation>Ausgewähltes Verzeichnis aus der Datenbank entfernen</translation>
    </message>
    <message>
        <source>Set &amp;Observing Server...</source>
        <translation>Überwachenden Ser&amp;ver festlegen...</translation>
    </message>
    <message>
        <source>Choose which server should execute scans for the selected directory</source>
        <translation>Auswählen, welcher Server die Scans des ausgewählten Verzeichnisses ausführt</translation>
    </message>
    <message>
        <source>&amp;Set Database for this Scan...</source>
        <translation>&amp;Datenbank für diesen Scan festlegen...</translation>
    </message>
    <message>
        <source>Choose a database to store information of the selected scan in</source>
        <translation>Datenbank auswählen, in der die Daten des ausgewählten Scans gespeichert werden</translation>
    </message>
    <message>
        <source>C&amp;hange Scan Location...</source>
        <translation>Scano&amp;rt ändern...</translation>
    </message>
    <message>
        <source>Change the location of a scan, e.g. if the directory was moved or renamed</source>
        <translation>Ort eines Scans ändern, z. B. wenn das Verzeichnis verschoben oder umbenannt wurde</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Shows the Properties dialog of the selected item</source>
        <translation>Zeigt den Eigenschaftendialog des ausgewählten Eintrags</translation>
    </message>
    <message>
        <source>&amp;Check Data Consistency</source>
        <translation>Datenkonsistenz prü&amp;fen</translation>
    </message>
    <message>
        <source>Update the cached database values, to synchronize merged statistics (e.g. Extensions, Users or File Ages)</source>
        <translation>Zwischengespeicherte Datenbankwerte aktualisieren, um zusammengeführte Statistiken abzugleichen (z. B. Dateiendungen, Benutzer oder Dateialter)</translation>
    </message>
    <message>
        <source>E&amp;xport to SQL Server</source>
        <translation>Nach SQL Server e&amp;xportieren</translation>
    </message>
    <message>
        <source>Copies the selected Scans to another sql server database.</source>
        <translation>Kopiert die ausgewählten Scans in eine andere SQL-Server-Datenbank.</translation>
    </message>
    <message>
        <source>Export Roots to SQL script</source>
        <translation>Wurzeln als SQL-Skript exportieren</translation>
    </message>
    <message>
        <source>Exports the selected Roots as an SQL-Insert script. This script can be used to recreate the Roots table on another database.</source>
        <translation>Exportiert die ausgewählten Wurzeln als SQL-Insert-Skript. Mit diesem Skript lässt sich die Wurzeltabelle in einer anderen Datenbank neu anlegen.</translation>
    </message>
    <message>
        <source>&amp;Copy to Clipboard</source>
        <translation>In die &amp;Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Copy the content of this list to the clipboard</source>
        <translation>Inhalt dieser Liste in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Conditionals</source>
        <translation>Bedingungen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>&amp;Apply Settings</source>
        <translation>Einstellungen &amp;übernehmen</translation>
    </message>
    <message>
        <source>Add &amp;Container...</source>
        <translation>&amp;Container hinzufügen...</translation>
    </message>
    <message>
        <source>Add a new container to group existing scans.</source>
        <translation>Neuen Container hinzufügen, um vorhandene Scans zu gruppieren.</translation>
    </message>
    <message>
        <source>Remove from C&amp;ontainer</source>
        <translation>Aus C&amp;ontainer entfernen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Expert Settings</source>
        <translation>Experteneinstellungen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation>Ja, alle</translation>
    </message>
    <message>
        <source>No to All</source>
        <translation>Nein, keine</translation>
    </message>
    <message>
        <source>Do you want to scan &quot;%s&quot; now?</source>
        <translation>Möchten Sie „%s“ jetzt scannen?</translation>
    </message>
    <message>
        <source>&amp;Do not show again</source>
        <translation>&amp;Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>When do you want the directory to be scanned?</source>
        <translation>Wann soll das Verzeichnis gescannt werden?</translation>
    </message>
    <message>
        <source>The chosen scan time is in the past.</source>
        <translation>Der gewählte Scanzeitpunkt liegt in der Vergangenheit.</translation>
    </message>
    <message>
        <source>Container Name</source>
        <translation>Containername</translation>
    </message>
    <message>
        <source>Please enter a name of the new container:</source>
        <translation>Bitte geben Sie einen Namen für den neuen Container ein:</translation>
    </message>
    <message>
        <source>Please enter a name of a new or existing container:</source>
        <translation>Bitte geben Sie den Namen eines neuen oder vorhandenen Containers ein:</translation>
    </message>
    <message>
        <source>Rename C&amp;ontainer...</source>
        <translation>C&amp;ontainer umbenennen...</translation>
    </message>
    <message>
        <source>Please enter a new name for the container:</source>
        <translation>Bitte geben Sie einen neuen Namen für den Container ein:</translation>
    </message>
    <message>
        <source>Add to C&amp;ontainer</source>
        <translation>Zu C&amp;ontainer hinzufügen</translation>
    </message>
    <message>
        <source>Add this scan to an existing or a new container.</source>
        <translation>Diesen Scan einem vorhandenen oder neuen Container hinzufügen.</translation>
    </message>
    <message>
        <source>Move to C&amp;ontainer</source>
        <translation>In C&amp;ontainer verschieben</translation>
    </message>
    <message>
        <source>Move this scan to an existing or a new container.</source>
        <translation>Diesen Scan in einen vorhandenen oder neuen Container verschieben.</translation>
    </message>
    <message>
        <source>Remove this scan from the container.</source>
        <translation>Diesen Scan aus dem Container entfernen.</translation>
    </message>
    <message>
        <source>Delete C&amp;ontainer</source>
        <translation>C&amp;ontainer löschen</translation>
    </message>
    <message>
        <source>Remove this container from the database. All included scans will persist.</source>
        <translation>Diesen Container aus der Datenbank entfernen. Alle enthaltenen Scans bleiben erhalten.</translation>
    </message>
    <message>
        <source>Rename this container. All included scans will persist.</source>
        <translation>Diesen Container umbenennen. Alle enthaltenen Scans bleiben erhalten.</translation>
    </message>
</context>
<context>
    <name>TScanDirectoryDialog</name>
    <message>
        <source>Add Scan</source>
        <translation>Scan hinzufügen</translation>
    </message>
    <message>
        <source>Please select a directory to scan:</source>
        <translation>Bitte wählen Sie ein zu scannendes Verzeichnis aus:</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <source>&amp;Server Name:</source>
        <translation>&amp;Servername:</translation>
    </message>
    <message>
        <source>S&amp;erver Port:</source>
        <translation>S&amp;erverport:</translation>
    </message>
    <message>
        <source>User &amp;Name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>Password &amp;Confirmation:</source>
        <translation>Kennwort &amp;wiederholen:</translation>
    </message>
    <message>
        <source>Linux / Unix</source>
        <translation>Linux / Unix</translation>
    </message>
    <message>
        <source>Exchange Server 2003</source>
        <translation>Exchange Server 2003</translation>
    </message>
    <message>
        <source>Exchange Server 2007 or higher</source>
        <translation>Exchange Server 2007 oder höher</translation>
    </message>
    <message>
        <source>Server type:</source>
        <translation>Servertyp:</translation>
    </message>
    <message>
        <source>Exchange</source>
        <translation>Exchange</translation>
    </message>
    <message>
        <source>SQL Server</source>
        <translation>SQL Server</translation>
    </message>
    <message>
        <source>&amp;Directory:</source>
        <translation>&amp;Verzeichnis:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Add New &amp;Folder</source>
        <translation>Neuen &amp;Ordner hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Test Connection</source>
        <translation>Verbindung &amp;testen</translation>
    </message>
    <message>
        <source>Server &amp;Name:</source>
        <translation>Server&amp;name:</translation>
    </message>
    <message>
        <source>Connection String</source>
        <translation>Verbindungszeichenfolge</translation>
    </message>
    <message>
        <source>Passwords mismatch.</source>
        <translation>Die Kennwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Do you trust the host key %s of &quot;%s&quot;?</source>
        <translation>Vertrauen Sie dem Hostschlüssel %s von „%s“?</translation>
    </message>
    <message>
        <source>SSH Connection failed!</source>
        <translation>SSH-Verbindung fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Connection successful.</source>
        <translation>Verbindung erfolgreich.</translation>
    </message>
    <message>
        <source>No path selected.</source>
        <translation>Kein Pfad ausgewählt.</translation>
    </message>
    <message>
        <source>Could not add path &quot;%s&quot; to database.</source>
        <translation>Der Pfad „%s“ konnte nicht zur Datenbank hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Path has more than 255 characters.</source>
        <translation>Der Pfad hat mehr als 255 Zeichen.</translation>
    </message>
    <message>
        <source>Directory &quot;%s&quot; is included in the scanned directory &quot;%s&quot;.</source>
        <translation>Das Verzeichnis „%s“ ist im gescannten Verzeichnis „%s“ enthalten.</translation>
    </message>
    <message>
        <source>Do you want to add the directory anyway?</source>
        <translation>Möchten Sie das Verzeichnis trotzdem hinzufügen?</translation>
    </message>
    <message>
        <source>Directory &quot;%s&quot; is already scanned.</source>
        <translation>Das Verzeichnis „%s“ wird bereits gescannt.</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
</context>
<context>
    <name>TFileSearchDLG</name>
    <message>
        <source>File Search</source>
        <translation>Dateisuche</translation>
    </message>
    <message>
        <source>Saved Searches</source>
        <translation>Gespeicherte Suchen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save the currently selected search options as a new file search</source>
        <translation>Die aktuell ausgewählten Suchoptionen als neue Dateisuche speichern</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Delete the selected predefined search</source>
        <translation>Die ausgewählte gespeicherte Suche löschen</translation>
    </message>
    <message>
        <source>Selected Search Options</source>
        <translation>Ausgewählte Suchoptionen</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>Deactivate all selected search options</source>
        <translation>Alle ausgewählten Suchoptionen deaktivieren</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importieren</translation>
    </message>
    <message>
        <source>Import search options from a former exported XML file.</source>
        <translation>Suchoptionen aus einer zuvor exportierten XML-Datei importieren.</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>Export the selected search options to a XML file.</source>
        <translation>Die ausgewählten Suchoptionen in eine XML-Datei exportieren.</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Activate this option to compare against the full paths instead of the file names</source>
        <translation>Aktivieren Sie diese Option, um mit den vollständigen Pfaden statt mit den Dateinamen zu vergleichen</translation>
    </message>
    <message>
        <source>Check full paths (slow!)</source>
        <translation>Vollständige Pfade prüfen (langsam!)</translation>
    </message>
    <message>
        <source>&amp;Include files matching selected file name pattern</source>
        <translation>Dateien &amp;aufnehmen, deren Name einem ausgewählten Muster entspricht</translation>
    </message>
    <message>
        <source>&amp;Exclude files matching selected file name pattern</source>
        <translation>Dateien a&amp;usschließen, deren Name einem ausgewählten Muster entspricht</translation>
    </message>
    <message>
        <source>File Name Pattern</source>
        <translation>Dateinamensmuster</translation>
    </message>
    <message>
        <source>Include only files with specified &amp;size characteristics</source>
        <translation>Nur Dateien mit bestimmten &amp;Größenmerkmalen aufnehmen</translation>
    </message>
    <message>
        <source>Only files whose</source>
        <translation>Nur Dateien, deren</translation>
    </message>
    <message>
        <source>real size</source>
        <translation>tatsächliche Größe</translation>
    </message>
    <message>
        <source>allocated space</source>
        <translation>belegter Speicherplatz</translation>
    </message>
    <message>
        <source>bigger</source>
        <translation>größer</translation>
    </message>
    <message>
        <source>bigger equal</source>
        <translation>größer oder gleich</translation>
    </message>
    <message>
        <source>smaller</source>
        <translation>kleiner</translation>
    </message>
    <message>
        <source>smaller equal</source>
        <translation>kleiner oder gleich</translation>
    </message>
    <message>
        <source>than</source>
        <translation>als</translation>
    </message>
    <message>
        <source>Include only files with specified &amp;date characteristics</source>
        <translation>Nur Dateien mit bestimmten &amp;Datumsmerkmalen aufnehmen</translation>
    </message>
    <message>
        <source>Only files</source>
        <translation>Nur Dateien</translation>
    </message>
    <message>
        <source>&amp;not</source>
        <translation>&amp;nicht</translation>
    </message>
    <message>
        <source>created</source>
        <translation>erstellt</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>accessed</source>
        <translation>verwendet</translation>
    </message>
    <message>
        <source>&amp;Within the last</source>
        <translation>in den le&amp;tzten</translation>
    </message>
    <message>
        <source>S&amp;ince</source>
        <translation>seit de&amp;m</translation>
    </message>
    <message>
        <source>&amp;Between</source>
        <translation>z&amp;wischen</translation>
    </message>
    <message>
        <source>days</source>
        <translation>Tagen</translation>
    </message>
    <message>
        <source>and</source>
        <translation>und</translation>
    </message>
    <message>
        <source>Size / Date</source>
        <translation>Größe / Datum</translation>
    </message>
    <message>
        <source>File &amp;Owners</source>
        <translation>Datei&amp;besitzer</translation>
    </message>
    <message>
        <source>&amp;Ignore checked</source>
        <translation>Markierte &amp;übergehen</translation>
    </message>
    <message>
        <source>Activate this option to exclude files owned by the checked users</source>
        <translation>Aktivieren Sie diese Option, um Dateien der markierten Benutzer auszuschließen</translation>
    </message>
    <message>
        <source>Check invalid</source>
        <translation>Ungültige markieren</translation>
    </message>
    <message>
        <source>Checks all file owners in the file owners list with an invalid account. </source>
        <translation>Markiert alle Dateibesitzer in der Liste, deren Konto ungültig ist. </translation>
    </message>
    <message>
        <source>File &amp;Attributes</source>
        <translation>Dateiatt&amp;ribute</translation>
    </message>
    <message>
        <source>File Path Length</source>
        <translation>Länge des Dateipfads</translation>
    </message>
    <message>
        <source>&amp;Full Path longer than:</source>
        <translation>&amp;Vollständiger Pfad länger als:</translation>
    </message>
    <message>
        <source>Characters</source>
        <translation>Zeichen</translation>
    </message>
    <message>
        <source>Owner / Attributes</source>
        <translation>Besitzer / Attribute</translation>
    </message>
    <message>
        <source>Files have to match ALL selected &amp;criteria</source>
        <translation>Dateien müssen ALLE ausgewählten &amp;Kriterien erfüllen</translation>
    </message>
    <message>
        <source>Files have to match at least ONE selected criterion </source>
        <translation>Dateien müssen mindestens EIN ausgewähltes Kriterium erfüllen </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
</context>
<context>
    <name>TConfigScansSettings</name>
    <message>
        <source>Scan Options</source>
        <translation>Scanoptionen</translation>
    </message>
    <message>
        <source>Update Options</source>
        <translation>Aktualisierungsoptionen</translation>
    </message>
    <message>
        <source>Scan Filter</source>
        <translation>Scanfilter</translation>
    </message>
    <message>
        <source>Expert Settings</source>
        <translation>Experteneinstellungen</translation>
    </message>
    <message>
        <source>Post Scan Actions</source>
        <translation>Aktionen nach dem Scan</translation>
    </message>
    <message>
        <source>&amp;Follow Mount Points and External Symbolic Links</source>
        <translation>Einhängepunkten und externen symbolischen Links fol&amp;gen</translation>
    </message>
    <message>
        <source>&amp;Count hard-linked files once (and mark files with extended attributes)</source>
        <translation>Hart verlinkte Dateien nur einmal &amp;zählen (und Dateien mit erweiterten Attributen markieren)</translation>
    </message>
    <message>
        <source>Calculate &amp;MD5 checksums for files (More accurate duplicate files)</source>
        <translation>&amp;MD5-Prüfsummen für Dateien berechnen (genauere Erkennung doppelter Dateien)</translation>
    </message>
    <message>
        <source>Calculate &quot;S&amp;imilar Folders&quot; statistics</source>
        <translation>Statistik „Ä&amp;hnliche Ordner“ berechnen</translation>
    </message>
    <message>
        <source>&amp;Purge Data older than</source>
        <translation>Daten &amp;löschen, die älter sind als</translation>
    </message>
    <message>
        <source>Day(s)</source>
        <translation>Tag(e)</translation>
    </message>
    <message>
        <source>C&amp;ost:</source>
        <translation>&amp;Kosten:</translation>
    </message>
    <message>
        <source>$/year</source>
        <translation>$/Jahr</translation>
    </message>
    <message>
        <source> per GB</source>
        <translation> pro GB</translation>
    </message>
    <message>
        <source>Find similar folders for selected item(s)</source>
        <translation>Ähnliche Ordner für die ausgewählten Einträge suchen</translation>
    </message>
    <message>
        <source>Sche&amp;dule Scan</source>
        <translation>Scan &amp;planen</translation>
    </message>
    <message>
        <source>Use NTFS Change &amp;Journal</source>
        <translation>NTFS-Änderungs&amp;journal verwenden</translation>
    </message>
    <message>
        <source>&amp;Excludes</source>
        <translation>&amp;Ausschlüsse</translation>
    </message>
    <message>
        <source>&amp;Observing Server:</source>
        <translation>&amp;Überwachender Server:</translation>
    </message>
    <message>
        <source>&amp;Database:</source>
        <translation>&amp;Datenbank:</translation>
    </message>
    <message>
        <source>&amp;Check Data Consistency</source>
        <translation>Datenkonsistenz prü&amp;fen</translation>
    </message>
    <message>
        <source>Chec&amp;k Data Consistency</source>
        <translation>Datenkonsistenz p&amp;rüfen</translation>
    </message>
    <message>
        <source>Scan Loca&amp;tion:</source>
        <translation>Scan&amp;ort:</translation>
    </message>
    <message>
        <source>Use di&amp;fferent credentials for scan:</source>
        <translation>A&amp;ndere Anmeldedaten für den Scan verwenden:</translation>
    </message>
    <message>
        <source>&amp;User Name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>Kenn&amp;wort:</translation>
    </message>
    <message>
        <source>Please enter your patterns:</source>
        <translation>Bitte geben Sie Ihre Muster ein:</translation>
    </message>
    <message>
        <source>User &amp;Access:</source>
        <translation>Benutzerzugr&amp;iff:</translation>
    </message>
    <message>
        <source>Enter the user name here</source>
        <translation>Geben Sie hier den Benutzernamen ein</translation>
    </message>
    <message>
        <source>Enter the user name and domain here</source>
        <translation>Geben Sie hier Benutzername und Domäne ein</translation>
    </message>
    <message>
        <source>There are modifications on the currently selected scan settings which have not been saved.</source>
        <translation>Die Einstellungen des ausgewählten Scans enthalten Änderungen, die nicht gespeichert wurden.</translation>
    </message>
    <message>
        <source>Do you want to apply these settings now?</source>
        <translation>Möchten Sie diese Einstellungen jetzt übernehmen?</translation>
    </message>
    <message>
        <source>Press &quot;No&quot; to discard the modifications.</source>
        <translation>Wählen Sie „Nein“, um die Änderungen zu verwerfen.</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>Do you want to change the %s for all scans in Container &quot;%s&quot;?</source>
        <translation>Möchten Sie %s für alle Scans im Container „%s“ ändern?</translation>
    </message>
    <message>
        <source>The cost value you entered is not valid.</source>
        <translation>Der eingegebene Kostenwert ist ungültig.</translation>
    </message>
    <message>
        <source>cost</source>
        <translation>die Kosten</translation>
    </message>
    <message>
        <source>currency</source>
        <translation>die Währung</translation>
    </message>
    <message>
        <source>observing server</source>
        <translation>den überwachenden Server</translation>
    </message>
    <message>
        <source>database</source>
        <translation>die Datenbank</translation>
    </message>
    <message>
        <source>The directory &quot;%s&quot; has not been scanned yet.</source>
        <translation>Das Verzeichnis „%s“ wurde noch nicht gescannt.</translation>
    </message>
    <message>
        <source>At least the initial scan has to be executed to use NTFS Change Journals for a directory.</source>
        <translation>Um NTFS-Änderungsjournale für ein Verzeichnis zu verwenden, muss mindestens der erste Scan ausgeführt worden sein.</translation>
    </message>
    <message>
        <source>Do you want to execute the initial scan now?</source>
        <translation>Möchten Sie den ersten Scan jetzt ausführen?</translation>
    </message>
    <message>
        <source>&quot;Scan Filter&quot; is too long. Max. %d characters allowed</source>
        <translation>„Scanfilter“ ist zu lang. Höchstens %d Zeichen sind erlaubt</translation>
    </message>
    <message>
        <source>Please note that domains are not allowed here.</source>
        <translation>Bitte beachten Sie, dass hier keine Domänen erlaubt sind.</translation>
    </message>
    <message>
        <source>Do you want to remove domain prefixes from the used names (&quot;&lt;domain&gt;\&lt;user&gt;&quot; -&gt; &quot;&lt;user&gt;&quot;)?</source>
        <translation>Möchten Sie die Domänenpräfixe aus den verwendeten Namen entfernen („&lt;Domäne&gt;\&lt;Benutzer&gt;“ -&gt; „&lt;Benutzer&gt;“)?</translation>
    </message>
    <message>
        <source>You are not included in the new user access list. Do you want to add your user name (&quot;%s&quot;) to this list?</source>
        <translation>Sie sind nicht in der neuen Zugriffsliste enthalten. Möchten Sie Ihren Benutzernamen („%s“) zu dieser Liste hinzufügen?</translation>
    </message>
    <message>
        <source>Please Note: Otherwise you will no longer be able to see or configure this scan in %s.</source>
        <translation>Bitte beachten Sie: Andernfalls können Sie diesen Scan in %s nicht mehr sehen oder konfigurieren.</translation>
    </message>
    <message>
        <source>Executing this cleanup will take some time and may extend the duration of the next update scan.</source>
        <translation>Diese Bereinigung dauert einige Zeit und kann den nächsten Aktualisierungsscan verlängern.</translation>
    </message>
    <message>
        <source>Are you sure you want to continue?</source>
        <translation>Möchten Sie wirklich fortfahren?</translation>
    </message>
    <message>
        <source>Enter the name of the observing machine</source>
        <translation>Geben Sie den Namen des überwachenden Rechners ein</translation>
    </message>
    <message>
        <source>Enter the name of the database for the selected directory</source>
        <translation>Geben Sie den Namen der Datenbank für das ausgewählte Verzeichnis ein</translation>
    </message>
    <message>
        <source>The scan location can be changed for one scan at a time only. Please select a single scan.</source>
        <translation>Der Scanort kann nur für einen Scan auf einmal geändert werden. Bitte wählen Sie einen einzelnen Scan aus.</translation>
    </message>
    <message>
        <source>Please enter the new location of the scan.</source>
        <translation>Bitte geben Sie den neuen Ort des Scans ein.</translation>
    </message>
    <message>
        <source>Path &quot;%s&quot;:</source>
        <translation>Pfad „%s“:</translation>
    </message>
    <message>
        <source>Could not add path &quot;%s&quot; to database.</source>
        <translation>Der Pfad „%s“ konnte nicht zur Datenbank hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Path has more than 255 characters.</source>
        <translation>Der Pfad hat mehr als 255 Zeichen.</translation>
    </message>
    <message>
        <source>Directory &quot;%s&quot; is already scanned.</source>
        <translation>Das Verzeichnis „%s“ wird bereits gescannt.</translation>
    </message>
    <message>
        <source>Directory &quot;%s&quot; is included in the scanned directory &quot;%s&quot;.</source>
        <translation>Das Verzeichnis „%s“ ist im gescannten Verzeichnis „%s“ enthalten.</translation>
    </message>
    <message>
        <source>Do you want to add the directory anyway?</source>
        <translation>Möchten Sie das Verzeichnis trotzdem hinzufügen?</translation>
    </message>
    <message>
        <source>Error while trying to write to the Database!</source>
        <translation>Fehler beim Schreiben in die Datenbank!</translation>
    </message>
    <message>
        <source>Move Files after Scan</source>
        <translation>Dateien nach dem Scan verschieben</translation>
    </message>
    <message>
        <source>Destination:</source>
        <translation>Ziel:</translation>
    </message>
    <message>
        <source>Log File:</source>
        <translation>Protokolldatei:</translation>
    </message>
    <message>
        <source>Create Stub Files</source>
        <translation>Platzhalterdateien anlegen</translation>
    </message>
    <message>
        <source>Keep File Permissions (slow)</source>
        <translation>Dateiberechtigungen beibehalten (langsam)</translation>
    </message>
    <message>
        <source>Conditionals</source>
        <translation>Bedingungen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Post Scan Action for Root &apos;</source>
        <translation>Aktion nach dem Scan für die Wurzel &apos;</translation>
    </message>
    <message>
        <source>&apos; removed!</source>
        <translation>&apos; entfernt!</translation>
    </message>
    <message>
        <source>You have to select Conditionals for the action first!</source>
        <translation>Sie müssen zuerst Bedingungen für die Aktion auswählen!</translation>
    </message>
    <message>
        <source>You have to select a &quot;Destination&quot; where the files should be moved to!</source>
        <translation>Sie müssen ein „Ziel“ auswählen, wohin die Dateien verschoben werden sollen!</translation>
    </message>
    <message>
        <source>The chosen destination </source>
        <translation>Das gewählte Ziel </translation>
    </message>
    <message>
        <source> does not exist.</source>
        <translation> existiert nicht.</translation>
    </message>
    <message>
        <source>Do you want to create this folder?</source>
        <translation>Möchten Sie diesen Ordner anlegen?</translation>
    </message>
    <message>
        <source>The folder &quot;%s&quot; could not be created.</source>
        <translation>Der Ordner „%s“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>&apos; Set!</source>
        <translation>&apos; gesetzt!</translation>
    </message>
</context>
<context>
    <name>TDeduplicateDialog</name>
    <message>
        <source>Deduplication</source>
        <translation>Deduplizierung</translation>
    </message>
    <message>
        <source>Please confirm that you want to deduplicate the checked files using hardlinks. Note: The deduplication cannot be reverted automatically!</source>
        <translation>Bitte bestätigen Sie, dass die markierten Dateien mit Hardlinks dedupliziert werden sollen. Hinweis: Die Deduplizierung kann nicht automatisch rückgängig gemacht werden!</translation>
    </message>
    <message>
        <source>Total files:</source>
        <translation>Dateien insgesamt:</translation>
    </message>
    <message>
        <source>Duplicates:</source>
        <translation>Duplikate:</translation>
    </message>
    <message>
        <source>Handle files on different drives</source>
        <translation>Dateien auf anderen Laufwerken</translation>
    </message>
    <message>
        <source>Replace files with hardlinks (per hard disk)</source>
        <translation>Dateien durch Hardlinks ersetzen (je Festplatte)</translation>
    </message>
    <message>
        <source>Replace files located on other drives with symbolic links</source>
        <translation>Dateien auf anderen Laufwerken durch symbolische Links ersetzen</translation>
    </message>
    <message>
        <source>Reference drive:</source>
        <translation>Referenzlaufwerk:</translation>
    </message>
    <message>
        <source>&amp;Log performed operations to:</source>
        <translation>Ausgeführte Vorgänge &amp;protokollieren in:</translation>
    </message>
    <message>
        <source>No items have been checked.</source>
        <translation>Es wurden keine Einträge markiert.</translation>
    </message>
</context>
<context>
    <name>TMediaOptionsFrame</name>
    <message>
        <source>Depth of Directory Tree</source>
        <translation>Tiefe des Verzeichnisbaums</translation>
    </message>
    <message>
        <source>Export the full directory &amp;branch</source>
        <translation>Den vollständigen Verzeichnis&amp;zweig exportieren</translation>
    </message>
    <message>
        <source>The complete Directory Tree will be exported.</source>
        <translation>Der vollständige Verzeichnisbaum wird exportiert.</translation>
    </message>
    <message>
        <source>Export expanded ele&amp;ments only</source>
        <translation>Nur aufgeklappte Ele&amp;mente exportieren</translation>
    </message>
    <message>
        <source>Only those parts of the Directory Tree will be exported that are expanded/visible on the left pane of the main window.</source>
        <translation>Es werden nur die Teile des Verzeichnisbaums exportiert, die im linken Bereich des Hauptfensters aufgeklappt bzw. sichtbar sind.</translation>
    </message>
    <message>
        <source>Exported Elements</source>
        <translation>Exportierte Elemente</translation>
    </message>
    <message>
        <source>Include single files in &amp;export</source>
        <translation>Einzelne Dateien in den &amp;Export aufnehmen</translation>
    </message>
    <message>
        <source>D&amp;o not export single files</source>
        <translation>Einzelne Dateien &amp;nicht exportieren</translation>
    </message>
    <message>
        <source>Used Size Unit</source>
        <translation>Verwendete Größeneinheit</translation>
    </message>
    <message>
        <source>I&amp;nclude units in export</source>
        <translation>Einheiten im Export an&amp;geben</translation>
    </message>
    <message>
        <source>Si&amp;ze Unit:</source>
        <translation>Größenein&amp;heit:</translation>
    </message>
    <message>
        <source>Automatic Units</source>
        <translation>Automatische Einheiten</translation>
    </message>
    <message>
        <source>Last used in user interface</source>
        <translation>Zuletzt in der Oberfläche verwendet</translation>
    </message>
    <message>
        <source>Exported Columns</source>
        <translation>Exportierte Spalten</translation>
    </message>
    <message>
        <source>Use the column list to specify which information shall be included in the report for this export type.</source>
        <translation>Legen Sie mit der Spaltenliste fest, welche Angaben der Bericht dieses Exporttyps enthalten soll.</translation>
    </message>
    <message>
        <source>Move the selected column up.</source>
        <translation>Die ausgewählte Spalte nach oben verschieben.</translation>
    </message>
    <message>
        <source>Move the selected column down.</source>
        <translation>Die ausgewählte Spalte nach unten verschieben.</translation>
    </message>
    <message>
        <source>&amp;Check Selected</source>
        <translation>Ausgewählte mar&amp;kieren</translation>
    </message>
    <message>
        <source>&amp;Uncheck selected</source>
        <translation>Markierung der Ausgewählten &amp;aufheben</translation>
    </message>
    <message>
        <source>&amp;Include header information</source>
        <translation>Kopf&amp;informationen aufnehmen</translation>
    </message>
    <message>
        <source>&amp;Size of selected column (in pixels):</source>
        <translation>B&amp;reite der ausgewählten Spalte (in Pixeln):</translation>
    </message>
    <message>
        <source>Define a pixel size that is used for this column when printing the report.</source>
        <translation>Legen Sie die Breite in Pixeln fest, die diese Spalte beim Drucken des Berichts erhält.</translation>
    </message>
    <message>
        <source>Use same columns as in &amp;details view</source>
        <translation>Dieselben Spalten wie in der &amp;Detailansicht verwenden</translation>
    </message>
    <message>
        <source>Style Sheet</source>
        <translation>Stylesheet</translation>
    </message>
    <message>
        <source>Pa&amp;th to style sheet (optional):</source>
        <translation>Pfad zum S&amp;tylesheet (optional):</translation>
    </message>
    <message>
        <source>Charts to include</source>
        <translation>Aufzunehmende Diagramme</translation>
    </message>
    <message>
        <source>&amp;Configure the charts that are added to the export.</source>
        <translation>Die Diagramme kon&amp;figurieren, die dem Export beigefügt werden.</translation>
    </message>
    <message>
        <source>Pie chart</source>
        <translation>Kreisdiagramm</translation>
    </message>
    <message>
        <source>Bar chart</source>
        <translation>Balkendiagramm</translation>
    </message>
    <message>
        <source>Tree map</source>
        <translation>Treemap</translation>
    </message>
    <message>
        <source>Age of Files</source>
        <translation>Alter der Dateien</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Extensions</source>
        <translation>Dateiendungen</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Size of Files</source>
        <translation>Größe der Dateien</translation>
    </message>
    <message>
        <source>Visible Columns</source>
        <translation>Sichtbare Spalten</translation>
    </message>
    <message>
        <source>At least one column must be selected to display the data in the &quot;Details&quot; view!</source>
        <translation>Mindestens eine Spalte muss ausgewählt sein, damit die Daten in der Ansicht „Details“ angezeigt werden!</translation>
    </message>
    <message>
        <source>At least one column must be selected to export data!</source>
        <translation>Mindestens eine Spalte muss ausgewählt sein, um Daten zu exportieren!</translation>
    </message>
    <message>
        <source>Please note: only files visible in the Directory Tree will be included in the export.</source>
        <translation>Bitte beachten Sie: Nur im Verzeichnisbaum sichtbare Dateien werden in den Export aufgenommen.</translation>
    </message>
    <message>
        <source>To include only certain files, expand their parent node by clicking on it.</source>
        <translation>Um nur bestimmte Dateien aufzunehmen, klappen Sie deren übergeordneten Knoten per Klick auf.</translation>
    </message>
    <message>
        <source>To include all files, change the option &quot;Depth of Directory Tree&quot; to &quot;Export the full directory branch&quot;.</source>
        <translation>Um alle Dateien aufzunehmen, stellen Sie die Option „Tiefe des Verzeichnisbaums“ auf „Den vollständigen Verzeichniszweig exportieren“.</translation>
    </message>
    <message>
        <source>Here you can define an optional style sheet which will be used to customize the created report.</source>
        <translation>Hier können Sie ein optionales Stylesheet angeben, mit dem der erstellte Bericht angepasst wird.</translation>
    </message>
</context>
<context>
    <name>TEmailFrame</name>
    <message>
        <source>Email content</source>
        <translation>E-Mail-Inhalt</translation>
    </message>
    <message>
        <source>The email address the report is sent to.</source>
        <translation>Die E-Mail-Adresse, an die der Bericht gesendet wird.</translation>
    </message>
    <message>
        <source>Please enter the recipient&apos;s address, e.g. someone@example.com</source>
        <translation>Bitte geben Sie die Adresse des Empfängers ein, z. B. someone@example.com</translation>
    </message>
    <message>
        <source>The subject of the mail. Supports environment variables such as %DATE%, %TIME% or %USERNAME%. </source>
        <translation>Der Betreff der E-Mail. Umgebungsvariablen wie %DATE%, %TIME% oder %USERNAME% werden unterstützt. </translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Choose a mail format here.</source>
        <translation>Wählen Sie hier ein E-Mail-Format.</translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>Konfigurieren</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;An:</translation>
    </message>
    <message>
        <source>Sub&amp;ject:</source>
        <translation>&amp;Betreff:</translation>
    </message>
    <message>
        <source>Form&amp;at:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>Versand</translation>
    </message>
    <message>
        <source>&amp;Use the desktop&apos;s mail client</source>
        <translation>Mailprogramm des &amp;Desktops verwenden</translation>
    </message>
    <message>
        <source>With this setting checked, the desktop&apos;s mail client will be used for sending mails.</source>
        <translation>Ist diese Einstellung markiert, werden E-Mails mit dem Mailprogramm des Desktops gesendet.</translation>
    </message>
    <message>
        <source>Use SMTP ser&amp;ver (required for scheduled tasks)</source>
        <translation>S&amp;MTP-Server verwenden (für geplante Aufgaben erforderlich)</translation>
    </message>
    <message>
        <source>The SMTP server defined here will be used to send email reports. Please make 
sure to test the connection settings before applying the current options.</source>
        <translation>Der hier angegebene SMTP-Server wird zum Senden von E-Mail-Berichten verwendet. Bitte testen Sie 
die Verbindungseinstellungen, bevor Sie die aktuellen Optionen übernehmen.</translation>
    </message>
    <message>
        <source>SMTP connection settings</source>
        <translation>SMTP-Verbindungseinstellungen</translation>
    </message>
    <message>
        <source>The email address that is shown as the sender of the report.</source>
        <translation>Die E-Mail-Adresse, die als Absender des Berichts angezeigt wird.</translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s address, e.g. %1@example.com</source>
        <translation>Bitte geben Sie die Adresse des Absenders ein, z. B. %1@example.com</translation>
    </message>
    <message>
        <source>The name (DNS) or IP address of the machine hosting the SMTP service through which messages are to be sent.</source>
        <translation>Der Name (DNS) oder die IP-Adresse des Rechners mit dem SMTP-Dienst, über den die Nachrichten gesendet werden.</translation>
    </message>
    <message>
        <source>&lt;Enter Server Name or IP Address&gt;</source>
        <translation>&lt;Servername oder IP-Adresse eingeben&gt;</translation>
    </message>
    <message>
        <source>The port on which the SMTP service specified by the Server field is listening for connections.</source>
        <translation>Der Port, an dem der im Feld „Server“ angegebene SMTP-Dienst Verbindungen annimmt.</translation>
    </message>
    <message>
        <source>Default: 25 (SSL: 465)</source>
        <translation>Standard: 25 (SSL: 465)</translation>
    </message>
    <message>
        <source>Use secure (SS&amp;L) connection</source>
        <translation>Sichere Verbindung (SS&amp;L) verwenden</translation>
    </message>
    <message>
        <source>This server requires aut&amp;hentication</source>
        <translation>Dieser Server erfordert Authentifi&amp;zierung</translation>
    </message>
    <message>
        <source>Defines if the specified SMTP server requires authentication.</source>
        <translation>Legt fest, ob der angegebene SMTP-Server eine Authentifizierung verlangt.</translation>
    </message>
    <message>
        <source>The username for authenticating to the SMTP server.</source>
        <translation>Der Benutzername für die Anmeldung am SMTP-Server.</translation>
    </message>
    <message>
        <source>Use&amp;rname:</source>
        <translation>Ben&amp;utzername:</translation>
    </message>
    <message>
        <source>The password used to authenticate to the SMTP server. Passwords will be encrypted before storing them into the settings file.</source>
        <translation>Das Kennwort für die Anmeldung am SMTP-Server. Kennwörter werden verschlüsselt, bevor sie in der Einstellungsdatei gespeichert werden.</translation>
    </message>
    <message>
        <source>Pass&amp;word:</source>
        <translation>Kenn&amp;wort:</translation>
    </message>
    <message>
        <source>Test Co&amp;nnection</source>
        <translation>Verbindung &amp;testen</translation>
    </message>
    <message>
        <source>Test the SMTP connection settings. This will send a test mail to the email address specified in the &quot;To&quot; field.</source>
        <translation>SMTP-Verbindungseinstellungen testen. Dabei wird eine Test-E-Mail an die im Feld „An“ angegebene Adresse gesendet.</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Von:</translation>
    </message>
    <message>
        <source>&amp;Server:</source>
        <translation>&amp;Server:</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>The SMTP connection cannot be tested with the current settings.</source>
        <translation>Die SMTP-Verbindung kann mit den aktuellen Einstellungen nicht getestet werden.</translation>
    </message>
    <message>
        <source>To test the SMTP settings, a test mail will be sent using the currently specified settings (sender, recipient, subject, etc).</source>
        <translation>Zum Testen der SMTP-Einstellungen wird eine Test-E-Mail mit den aktuellen Einstellungen (Absender, Empfänger, Betreff usw.) gesendet.</translation>
    </message>
    <message>
        <source>Do you want to proceed?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Testing email settings</source>
        <translation>E-Mail-Einstellungen werden getestet</translation>
    </message>
    <message>
        <source>Verifying the current email settings</source>
        <translation>Die aktuellen E-Mail-Einstellungen werden geprüft</translation>
    </message>
    <message>
        <source>This may take a moment</source>
        <translation>Dies kann einen Moment dauern</translation>
    </message>
    <message>
        <source>Aborting operation...</source>
        <translation>Vorgang wird abgebrochen...</translation>
    </message>
    <message>
        <source>The SMTP server connection has been successfully checked.</source>
        <translation>Die Verbindung zum SMTP-Server wurde erfolgreich geprüft.</translation>
    </message>
    <message>
        <source>Unknown error while verifying email settings.</source>
        <translation>Unbekannter Fehler beim Prüfen der E-Mail-Einstellungen.</translation>
    </message>
</context>
<context>
    <name>TDatabaseConnectionPage</name>
    <message>
        <source>Database System</source>
        <translation>Datenbanksystem</translation>
    </message>
    <message>
        <source>Database &amp;type:</source>
        <translation>Datenbank&amp;typ:</translation>
    </message>
    <message>
        <source>Server &amp;Name:</source>
        <translation>Server&amp;name:</translation>
    </message>
    <message>
        <source>Click here to browse for a database file.</source>
        <translation>Klicken Sie hier, um eine Datenbankdatei auszuwählen.</translation>
    </message>
    <message>
        <source>&amp;Database:</source>
        <translation>&amp;Datenbank:</translation>
    </message>
    <message>
        <source>Click to create a new database.</source>
        <translation>Klicken Sie, um eine neue Datenbank anzulegen.</translation>
    </message>
    <message>
        <source>ODBC</source>
        <translation>ODBC</translation>
    </message>
    <message>
        <source>Opens the ODBC configuration dialog</source>
        <translation>Öffnet den ODBC-Konfigurationsdialog</translation>
    </message>
    <message>
        <source>Connection String</source>
        <translation>Verbindungszeichenfolge</translation>
    </message>
    <message>
        <source>Login Info</source>
        <translation>Anmeldedaten</translation>
    </message>
    <message>
        <source>&amp;Windows authentication</source>
        <translation>&amp;Windows-Authentifizierung</translation>
    </message>
    <message>
        <source>Use the Windows Integrated Security for the login.</source>
        <translation>Für die Anmeldung die integrierte Windows-Sicherheit verwenden.</translation>
    </message>
    <message>
        <source>&amp;SQL Server authentication</source>
        <translation>&amp;SQL-Server-Authentifizierung</translation>
    </message>
    <message>
        <source>Use a specific SQL Server user and password for the login.</source>
        <translation>Für die Anmeldung einen bestimmten SQL-Server-Benutzer und sein Kennwort verwenden.</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>Test &amp;Connection</source>
        <translation>Verbindung &amp;prüfen</translation>
    </message>
    <message>
        <source>File &amp;name:</source>
        <translation>Datei&amp;name:</translation>
    </message>
    <message>
        <source>&amp;User name and password</source>
        <translation>&amp;Benutzername und Kennwort</translation>
    </message>
    <message>
        <source>Please specify your SQL server Authentication first!</source>
        <translation>Bitte legen Sie zuerst die SQL-Server-Authentifizierung fest!</translation>
    </message>
    <message>
        <source>No database type selected.</source>
        <translation>Kein Datenbanktyp ausgewählt.</translation>
    </message>
    <message>
        <source>No SQL server selected.</source>
        <translation>Kein SQL-Server ausgewählt.</translation>
    </message>
    <message>
        <source>No database selected.</source>
        <translation>Keine Datenbank ausgewählt.</translation>
    </message>
    <message>
        <source>Connection successful.</source>
        <translation>Verbindung erfolgreich.</translation>
    </message>
    <message>
        <source>Create New Database</source>
        <translation>Neue Datenbank anlegen</translation>
    </message>
    <message>
        <source>Please enter a name for the new database.</source>
        <translation>Bitte geben Sie einen Namen für die neue Datenbank ein.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; is not a valid database name.</source>
        <translation>„%s“ ist kein gültiger Datenbankname.</translation>
    </message>
    <message>
        <source>Database creation failed.</source>
        <translation>Die Datenbank konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Database created successfully.</source>
        <translation>Die Datenbank wurde angelegt.</translation>
    </message>
    <message>
        <source>Create %s database file</source>
        <translation>%s-Datenbankdatei anlegen</translation>
    </message>
    <message>
        <source>Select %s database file</source>
        <translation>%s-Datenbankdatei auswählen</translation>
    </message>
    <message>
        <source>Firebird databases (*.fdb)</source>
        <translation>Firebird-Datenbanken (*.fdb)</translation>
    </message>
    <message>
        <source>Access databases (*.mdb)</source>
        <translation>Access-Datenbanken (*.mdb)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The database file &quot;%s&quot; is in use and cannot be replaced.</source>
        <translation>Die Datenbankdatei „%s“ wird verwendet und kann nicht ersetzt werden.</translation>
    </message>
    <message>
        <source>User credentials not complete.</source>
        <translation>Die Anmeldedaten sind unvollständig.</translation>
    </message>
    <message>
        <source>Failed to create database &quot;%s&quot;.</source>
        <translation>Die Datenbank „%s“ konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Do you want to reset the connection settings you made and close the dialog?</source>
        <translation>Möchten Sie Ihre Verbindungseinstellungen zurücksetzen und den Dialog schließen?</translation>
    </message>
    <message>
        <source>The database connection can be modified at any time at &quot;Tools &gt; Options &gt; Database&quot;.</source>
        <translation>Die Datenbankverbindung können Sie jederzeit unter „Extras &gt; Optionen &gt; Datenbank“ ändern.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>TScheduleTriggerFrame</name>
    <message>
        <source>S&amp;tart:</source>
        <translation>&amp;Start:</translation>
    </message>
    <message>
        <source>&amp;Every</source>
        <translation>&amp;Alle</translation>
    </message>
    <message>
        <source>day(s)</source>
        <translation>Tag(e)</translation>
    </message>
    <message>
        <source>E&amp;very</source>
        <translation>A&amp;lle</translation>
    </message>
    <message>
        <source>&amp;week(s), on:</source>
        <translation>&amp;Woche(n), am:</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>On da&amp;y</source>
        <translation>Am &amp;Tag</translation>
    </message>
    <message>
        <source>last</source>
        <translation>letzter</translation>
    </message>
    <message>
        <source>of every month</source>
        <translation>jedes Monats</translation>
    </message>
    <message>
        <source>Invalid date-time value: %1</source>
        <translation>Ungültiger Datums-/Zeitwert: %1</translation>
    </message>
    <message>
        <source>Date %1 is outside the picker&apos;s range</source>
        <translation>Das Datum %1 liegt außerhalb des wählbaren Bereichs</translation>
    </message>
    <message>
        <source>Sorry, but more than once a week is not supported when using a week interval &gt; 1.</source>
        <translation>Mehr als einmal pro Woche ist bei einem Wochenintervall &gt; 1 leider nicht möglich.</translation>
    </message>
    <message>
        <source>The week interval will be reset to 1.</source>
        <translation>Das Wochenintervall wird auf 1 zurückgesetzt.</translation>
    </message>
</context>
<context>
    <name>TMoveToDialog</name>
    <message>
        <source>Choose Destination</source>
        <translation>Ziel auswählen</translation>
    </message>
    <message>
        <source>Please choose a destination and configure the move options for the files and folders that you have checked.</source>
        <translation>Bitte wählen Sie ein Ziel und legen Sie die Optionen für die markierten Dateien und Ordner fest.</translation>
    </message>
    <message>
        <source>Move checked items to Recycle Bin</source>
        <translation>Markierte Einträge in den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Move local files to the Recycle Bin, network files are deleted from disk.</source>
        <translation>Lokale Dateien werden in den Papierkorb verschoben, Netzwerkdateien werden gelöscht.</translation>
    </message>
    <message>
        <source>Delete checked items from disk</source>
        <translation>Markierte Einträge vom Datenträger löschen</translation>
    </message>
    <message>
        <source>Erase items from disk. Please note: This operation is not revertible.</source>
        <translation>Einträge vom Datenträger löschen. Bitte beachten Sie: Dieser Vorgang kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Move checked items to ZIP file</source>
        <translation>Markierte Einträge in eine ZIP-Datei verschieben</translation>
    </message>
    <message>
        <source>Archive files in a ZIP file. Please configure the Zip file in the &quot;Destination&quot; field below.</source>
        <translation>Dateien in einer ZIP-Datei archivieren. Bitte geben Sie die ZIP-Datei unten im Feld „Ziel“ an.</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Choose here if the items should be moved or copied.</source>
        <translation>Wählen Sie hier, ob die Einträge verschoben oder kopiert werden sollen.</translation>
    </message>
    <message>
        <source>checked items to path or burn to disc</source>
        <translation>der markierten Einträge in einen Pfad oder auf eine Disc</translation>
    </message>
    <message>
        <source>Pass items to executable as parameter</source>
        <translation>Einträge als Parameter an ein Programm übergeben</translation>
    </message>
    <message>
        <source>Supply the items full path to an executable, script, or batch file. Please configure the complete name of the executable/script/batch in the &quot;Destination&quot; field below.</source>
        <translation>Den vollständigen Pfad der Einträge an ein Programm, Skript oder eine Batchdatei übergeben. Bitte geben Sie den vollständigen Namen des Programms/Skripts unten im Feld „Ziel“ an.</translation>
    </message>
    <message>
        <source>D&amp;estination:</source>
        <translation>&amp;Ziel:</translation>
    </message>
    <message>
        <source>Configure the full path of the operations destination here.</source>
        <translation>Geben Sie hier den vollständigen Pfad des Ziels an.</translation>
    </message>
    <message>
        <source>Move Options</source>
        <translation>Verschiebeoptionen</translation>
    </message>
    <message>
        <source>&amp;Delete empty directories after the operation</source>
        <translation>Leere Verzeichnisse nach dem Vorgang &amp;löschen</translation>
    </message>
    <message>
        <source>Preserve directory &amp;structure</source>
        <translation>Verzeichnis&amp;struktur beibehalten</translation>
    </message>
    <message>
        <source>Lea&amp;ve out directories up to level:</source>
        <translation>Verzeichnisse bis zur Ebene &amp;weglassen:</translation>
    </message>
    <message>
        <source>The first X parent directories will not be included in the destination path.</source>
        <translation>Die ersten X übergeordneten Verzeichnisse werden nicht in den Zielpfad übernommen.</translation>
    </message>
    <message>
        <source>0 = include all parents as well as the drive letters (e.g. &quot;C&quot;, &quot;D&quot;).</source>
        <translation>0 = alle übergeordneten Verzeichnisse und die Laufwerksbuchstaben (z. B. „C“, „D“) übernehmen.</translation>
    </message>
    <message>
        <source>1 = include all parents without drive letters.</source>
        <translation>1 = alle übergeordneten Verzeichnisse ohne Laufwerksbuchstaben übernehmen.</translation>
    </message>
    <message>
        <source>&amp;Include directory with drive letter to avoid name collisions</source>
        <translation>Verzeichnis mit Laufwerksbuchstaben e&amp;inbeziehen, um Namenskonflikte zu vermeiden</translation>
    </message>
    <message>
        <source>&amp;Preserve permissions of the original items</source>
        <translation>Berechtigungen der ursprünglichen Einträge &amp;beibehalten</translation>
    </message>
    <message>
        <source>Leave shortcut</source>
        <translation>Verknüpfung</translation>
    </message>
    <message>
        <source>Leave link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>at &amp;original location pointing to new location</source>
        <translation>am &amp;ursprünglichen Ort hinterlassen (zeigt auf den neuen Ort)</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Choose how to handle name conflicts at the move destination</source>
        <translation>Wählen Sie, wie Namenskonflikte am Ziel behandelt werden</translation>
    </message>
    <message>
        <source>e&amp;xisting files</source>
        <translation>bei &amp;vorhandenen Dateien</translation>
    </message>
    <message>
        <source>Append to the data already on the disc</source>
        <translation>An die Daten auf der Disc anhängen</translation>
    </message>
    <message>
        <source>A disc that holds data and is not closed takes the items in a new session. Otherwise the burn waits for a blank disc.</source>
        <translation>Eine nicht abgeschlossene Disc mit Daten nimmt die Einträge in einer neuen Sitzung auf. Andernfalls wartet das Brennen auf einen leeren Rohling.</translation>
    </message>
    <message>
        <source>Logging</source>
        <translation>Protokollierung</translation>
    </message>
    <message>
        <source>Number of checked items:</source>
        <translation>Anzahl markierter Einträge:</translation>
    </message>
    <message>
        <source>Total size of checked items:</source>
        <translation>Gesamtgröße markierter Einträge:</translation>
    </message>
    <message>
        <source>&amp;Log performed operations to:</source>
        <translation>Ausgeführte Vorgänge &amp;protokollieren in:</translation>
    </message>
    <message>
        <source>Create &amp;Undo script:</source>
        <translation>&amp;Rückgängig-Skript erstellen:</translation>
    </message>
    <message>
        <source>Creates a batch file to undo move and copy operations</source>
        <translation>Erstellt eine Skriptdatei, die Verschiebe- und Kopiervorgänge rückgängig macht</translation>
    </message>
    <message>
        <source>Copy the items to a path or burn them to an optical media. Please configure the destination below in the corresponding field.</source>
        <translation>Die Einträge in einen Pfad kopieren oder auf einen optischen Datenträger brennen. Bitte geben Sie das Ziel unten im entsprechenden Feld an.</translation>
    </message>
    <message>
        <source>Move items to a path or burn them to an optical media. Please configure the destination below in the corresponding field.</source>
        <translation>Die Einträge in einen Pfad verschieben oder auf einen optischen Datenträger brennen. Bitte geben Sie das Ziel unten im entsprechenden Feld an.</translation>
    </message>
    <message>
        <source>No items have been checked.</source>
        <translation>Es wurden keine Einträge markiert.</translation>
    </message>
    <message>
        <source>Move to directory</source>
        <translation>In Verzeichnis verschieben</translation>
    </message>
    <message>
        <source>Copy to directory</source>
        <translation>In Verzeichnis kopieren</translation>
    </message>
    <message>
        <source>Move to Recycle Bin</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Delete files and folders</source>
        <translation>Dateien und Ordner löschen</translation>
    </message>
    <message>
        <source>Zip files and folders</source>
        <translation>Dateien und Ordner zippen</translation>
    </message>
    <message>
        <source>Pass to executable</source>
        <translation>An Programm übergeben</translation>
    </message>
    <message>
        <source>Burn to disk</source>
        <translation>Auf Disc brennen</translation>
    </message>
</context>
<context>
    <name>TDatabaseConnection</name>
    <message>
        <source>Would you like to configure the database connection now?</source>
        <translation>Möchten Sie die Datenbankverbindung jetzt konfigurieren?</translation>
    </message>
    <message>
        <source>Before you can use %s, you have to select a database which will store the collected data.</source>
        <translation>Bevor Sie %s verwenden können, müssen Sie eine Datenbank auswählen, in der die gesammelten Daten gespeichert werden.</translation>
    </message>
    <message>
        <source>It is recommended to use %s since it provides a better performance than %s.</source>
        <translation>Es wird empfohlen, %s zu verwenden, da dies eine bessere Leistung bietet als %s.</translation>
    </message>
    <message>
        <source>an SQL server (MS SQL, MySQL, ORACLE or DB2)</source>
        <translation>einen SQL-Server (MS SQL, MySQL, ORACLE oder DB2)</translation>
    </message>
    <message>
        <source>a local embedded Firebird database</source>
        <translation>eine lokale eingebettete Firebird-Datenbank</translation>
    </message>
    <message>
        <source>If you want to select and configure an existing SQL server, click on &quot;Yes&quot;.</source>
        <translation>Wenn Sie einen vorhandenen SQL-Server auswählen und konfigurieren möchten, klicken Sie auf „Ja“.</translation>
    </message>
    <message>
        <source>If you click on &quot;No&quot;, %s will start with %s.</source>
        <translation>Wenn Sie auf „Nein“ klicken, startet %s mit %s.</translation>
    </message>
    <message>
        <source>an embedded Firebird database</source>
        <translation>einer eingebetteten Firebird-Datenbank</translation>
    </message>
    <message>
        <source>The group of &quot;%s&quot; could not be set.</source>
        <translation>Die Gruppe von „%s“ konnte nicht gesetzt werden.</translation>
    </message>
    <message>
        <source>The Update of the database structure was not successful!</source>
        <translation>Die Aktualisierung der Datenbankstruktur war nicht erfolgreich!</translation>
    </message>
    <message>
        <source>Please Stop the system service &quot;Harrowmere Agent&quot; and all instances of Harrowmere</source>
        <translation>Bitte beenden Sie den Systemdienst „Harrowmere Agent“ und alle Instanzen von Harrowmere</translation>
    </message>
    <message>
        <source>and run Harrowmere.exe with the command line option &quot;/UPDATEDATABASE&quot;.</source>
        <translation>und starten Sie Harrowmere.exe mit der Befehlszeilenoption „/UPDATEDATABASE“.</translation>
    </message>
    <message>
        <source>The connection to the database failed!</source>
        <translation>Die Verbindung zur Datenbank ist fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Cannot access/create database table &quot;ROOTS&quot;.</source>
        <translation>Auf die Datenbanktabelle „ROOTS“ kann nicht zugegriffen werden, oder sie kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Please ensure that your database login has sufficient rights.</source>
        <translation>Bitte stellen Sie sicher, dass Ihre Datenbankanmeldung ausreichende Rechte hat.</translation>
    </message>
    <message>
        <source>Do you want to customize your connection settings?</source>
        <translation>Möchten Sie Ihre Verbindungseinstellungen anpassen?</translation>
    </message>
    <message>
        <source>The user has no write access on the connected database.</source>
        <translation>Der Benutzer hat keinen Schreibzugriff auf die verbundene Datenbank.</translation>
    </message>
    <message>
        <source>The database name &quot;%s&quot; of the root cannot be used: it contains one of the characters ; = &quot; &apos; { } or a control character.</source>
        <translation>Der Datenbankname „%s“ der Wurzel kann nicht verwendet werden: Er enthält eines der Zeichen ; = &quot; &apos; { } oder ein Steuerzeichen.</translation>
    </message>
    <message>
        <source>The connection to the database &quot;%s&quot; failed!</source>
        <translation>Die Verbindung zur Datenbank „%s“ ist fehlgeschlagen!</translation>
    </message>
    <message>
        <source>The Harrowmere Client encountered a problem with your database connection.</source>
        <translation>Der Harrowmere Client hat ein Problem mit Ihrer Datenbankverbindung festgestellt.</translation>
    </message>
    <message>
        <source>Please check your database settings and try again.</source>
        <translation>Bitte prüfen Sie Ihre Datenbankeinstellungen und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Do you want to configure the database connection now?</source>
        <translation>Möchten Sie die Datenbankverbindung jetzt konfigurieren?</translation>
    </message>
    <message>
        <source>Database Connection Issue</source>
        <translation>Problem mit der Datenbankverbindung</translation>
    </message>
    <message>
        <source>Database error: </source>
        <translation>Datenbankfehler: </translation>
    </message>
</context>
<context>
    <name>TCrashReportDialog</name>
    <message>
        <source>send bug report</source>
        <translation>Fehlerbericht senden</translation>
    </message>
    <message>
        <source>show bug report</source>
        <translation>Fehlerbericht anzeigen</translation>
    </message>
    <message>
        <source>continue application</source>
        <translation>Anwendung fortsetzen</translation>
    </message>
    <message>
        <source>restart application</source>
        <translation>Anwendung neu starten</translation>
    </message>
    <message>
        <source>close application</source>
        <translation>Anwendung schließen</translation>
    </message>
    <message>
        <source>Preparing attachments...</source>
        <translation>Anhänge werden vorbereitet...</translation>
    </message>
    <message>
        <source>Sending bug report...</source>
        <translation>Fehlerbericht wird gesendet...</translation>
    </message>
    <message>
        <source>Sorry, sending the bug report didn&apos;t work.</source>
        <translation>Der Fehlerbericht konnte leider nicht gesendet werden.</translation>
    </message>
    <message>
        <source>No address to send the bug report to is set.</source>
        <translation>Es ist keine Adresse festgelegt, an die der Fehlerbericht gesendet wird.</translation>
    </message>
    <message>
        <source>The bug report is only uploaded over https: %1</source>
        <translation>Der Fehlerbericht wird nur über https hochgeladen: %1</translation>
    </message>
    <message>
        <source>An error occurred in the application.</source>
        <translation>In der Anwendung ist ein Fehler aufgetreten.</translation>
    </message>
</context>
<context>
    <name>TKovBackgroundContextMenu</name>
    <message>
        <source>Shortcut target</source>
        <translation>Verknüpfungsziel</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Miniaturansichten</translation>
    </message>
    <message>
        <source>Large icons</source>
        <translation>Große Symbole</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sortieren nach</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Paste shortcut</source>
        <translation>Verknüpfung einfügen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Verknüpfung</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Die Datei existiert bereits</translation>
    </message>
</context>
<context>
    <name>TConfigureODBCForm</name>
    <message>
        <source>ODBC Configuration</source>
        <translation>ODBC-Konfiguration</translation>
    </message>
    <message>
        <source>Download MySQL Connector for ODBC</source>
        <translation>MySQL Connector für ODBC herunterladen</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Reset the port to the default value</source>
        <translation>Den Port auf den Standardwert zurücksetzen</translation>
    </message>
    <message>
        <source>ODBC Driver:</source>
        <translation>ODBC-Treiber:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>TCheckedComboBox</name>
    <message>
        <source>&amp;Select all</source>
        <translation>Alle &amp;auswählen</translation>
    </message>
    <message>
        <source>&amp;Deselect all</source>
        <translation>Alle a&amp;bwählen</translation>
    </message>
    <message>
        <source>&amp;Invert all</source>
        <translation>Alle &amp;umkehren</translation>
    </message>
</context>
<context>
    <name>MainTreeNodeHost</name>
    <message>
        <source>Could not decompress %1</source>
        <translation>%1 konnte nicht entpackt werden</translation>
    </message>
    <message>
        <source>Could not compress %1</source>
        <translation>%1 konnte nicht komprimiert werden</translation>
    </message>
</context>
<context>
    <name>TKovShellTree</name>
    <message>
        <source>New Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
</context>
<context>
    <name>TNetConnection</name>
    <message>
        <source>&quot;%1&quot; names no share: enter it as \\server\share.</source>
        <translation>„%1“ bezeichnet keine Freigabe: Geben Sie sie als \\server\share ein.</translation>
    </message>
</context>
<context>
    <name>TServiceDataBase</name>
    <message>
        <source>Processing database updates after scan...</source>
        <translation>Datenbankaktualisierungen nach dem Scan werden verarbeitet...</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>O&amp;pen file after saving</source>
        <translation>Datei nach dem Speichern ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Save Chart...</source>
        <translation>Diagramm speichern...</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; already exists.</source>
        <translation>Eine Datei namens „%1“ existiert bereits.</translation>
    </message>
    <message>
        <source>Please select the new location.</source>
        <translation>Bitte wählen Sie den neuen Ort aus.</translation>
    </message>
    <message>
        <source>Please enter the new location:</source>
        <translation>Bitte geben Sie den neuen Ort ein:</translation>
    </message>
    <message>
        <source>Files left:</source>
        <translation>Verbleibende Dateien:</translation>
    </message>
    <message>
        <source>Files done:</source>
        <translation>Erledigte Dateien:</translation>
    </message>
    <message>
        <source>Execute</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not renamed to &quot;%2&quot;.</source>
        <translation>„%1“ wurde nicht in „%2“ umbenannt.</translation>
    </message>
    <message>
        <source>SQL script (*.sql)</source>
        <translation>SQL-Skript (*.sql)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Wochen</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Monate</translation>
    </message>
    <message>
        <source>Years</source>
        <translation>Jahre</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>%1 export cancelled: %2</source>
        <translation>%1-Export abgebrochen: %2</translation>
    </message>
    <message>
        <source>%1 export written to %2 (%3 s)</source>
        <translation>%1-Export nach %2 geschrieben (%3 s)</translation>
    </message>
    <message>
        <source>%1 export failed: %2</source>
        <translation>%1-Export fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>Age of Files: &quot;%1&quot;</source>
        <translation>Alter der Dateien: „%1“</translation>
    </message>
    <message>
        <source>Size of Files: &quot;%1&quot;</source>
        <translation>Größe der Dateien: „%1“</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>Sonstige</translation>
    </message>
    <message>
        <source>Free Space</source>
        <translation>Freier Speicher</translation>
    </message>
    <message>
        <source>There is no History available for the item &quot;%1&quot;</source>
        <translation>Für den Eintrag „%1“ ist kein Verlauf verfügbar</translation>
    </message>
    <message>
        <source>[Deleted Folders]</source>
        <translation>[Gelöschte Ordner]</translation>
    </message>
    <message>
        <source>Total Disk Space</source>
        <translation>Gesamter Speicherplatz</translation>
    </message>
    <message>
        <source>First Scan</source>
        <translation>Erster Scan</translation>
    </message>
    <message>
        <source>Last Scan</source>
        <translation>Letzter Scan</translation>
    </message>
    <message>
        <source>There are no historical statistics available by now.</source>
        <translation>Bisher sind keine Verlaufsstatistiken verfügbar.</translation>
    </message>
    <message>
        <source>The history interval is empty.</source>
        <translation>Das Verlaufsintervall ist leer.</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Durchschnitt</translation>
    </message>
    <message>
        <source>History of </source>
        <translation>Verlauf von </translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Extensions</source>
        <translation>Dateiendungen</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Pie chart can not be drawn</source>
        <translation>Das Kreisdiagramm kann nicht gezeichnet werden</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; can not be displayed as pie chart because it contains more than %2 values.</source>
        <translation>Der Ordner „%1“ kann nicht als Kreisdiagramm angezeigt werden, weil er mehr als %2 Werte enthält.</translation>
    </message>
    <message>
        <source>Treemap</source>
        <translation>Treemap</translation>
    </message>
    <message>
        <source>Page </source>
        <translation>Seite </translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(Keine)</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Browse For Folder</source>
        <translation>Ordner suchen</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be chosen: it does not exist.</source>
        <translation>Der Ordner „%1“ kann nicht gewählt werden: Er existiert nicht.</translation>
    </message>
    <message>
        <source>Would you like to append to this file?</source>
        <translation>Möchten Sie an diese Datei anhängen?</translation>
    </message>
</context>
<context>
    <name>TRootSelection</name>
    <message>
        <source>Do you want to reload &quot;%s&quot;?</source>
        <translation>Möchten Sie „%s“ neu laden?</translation>
    </message>
    <message>
        <source>Cannot access database table &quot;%s&quot; or &quot;%s&quot;.</source>
        <translation>Auf die Datenbanktabelle „%s“ oder „%s“ kann nicht zugegriffen werden.</translation>
    </message>
    <message>
        <source>Please ensure that these tables exist.</source>
        <translation>Bitte stellen Sie sicher, dass diese Tabellen existieren.</translation>
    </message>
    <message>
        <source>Please ensure that your database login has sufficient rights.</source>
        <translation>Bitte stellen Sie sicher, dass Ihre Datenbankanmeldung ausreichende Rechte hat.</translation>
    </message>
    <message>
        <source>The database is opened in restricted mode: no scans can be added, started or deleted.</source>
        <translation>Die Datenbank ist eingeschränkt geöffnet: Es können keine Scans hinzugefügt, gestartet oder gelöscht werden.</translation>
    </message>
    <message>
        <source>Directory &quot;%s&quot; is included in the scanned directory &quot;%s&quot;.</source>
        <translation>Das Verzeichnis „%s“ ist im gescannten Verzeichnis „%s“ enthalten.</translation>
    </message>
    <message>
        <source>Do you want to open the scanned directory?</source>
        <translation>Möchten Sie das gescannte Verzeichnis öffnen?</translation>
    </message>
    <message>
        <source>Directory &quot;%s&quot; is already scanned.</source>
        <translation>Das Verzeichnis „%s“ wird bereits gescannt.</translation>
    </message>
    <message>
        <source>The folder &quot;%s&quot; does not exist.</source>
        <translation>Der Ordner „%s“ existiert nicht.</translation>
    </message>
    <message>
        <source>Path &quot;%s&quot;:</source>
        <translation>Pfad „%s“:</translation>
    </message>
    <message>
        <source>Add and &amp;scan now</source>
        <translation>Hinzufügen und jetzt &amp;scannen</translation>
    </message>
    <message>
        <source>Adds the scan to the database and executes the first scan now</source>
        <translation>Fügt den Scan der Datenbank hinzu und führt den ersten Scan jetzt aus</translation>
    </message>
    <message>
        <source>Add to &amp;database</source>
        <translation>Zur &amp;Datenbank hinzufügen</translation>
    </message>
    <message>
        <source>Adds the scan to the database and opens the scan configuration for further settings/scheduling</source>
        <translation>Fügt den Scan der Datenbank hinzu und öffnet die Scankonfiguration für weitere Einstellungen und die Planung</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Do you want to scan &quot;%s&quot; now?</source>
        <translation>Möchten Sie „%s“ jetzt scannen?</translation>
    </message>
    <message>
        <source>Scan directory</source>
        <translation>Verzeichnis scannen</translation>
    </message>
    <message>
        <source>&amp;Apply for all</source>
        <translation>Für &amp;alle übernehmen</translation>
    </message>
    <message>
        <source>Server name &quot;%s&quot;</source>
        <translation>Servername „%s“</translation>
    </message>
    <message>
        <source>Could not add path &quot;%s&quot; to database.</source>
        <translation>Der Pfad „%s“ konnte nicht zur Datenbank hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Path has more than 255 characters.</source>
        <translation>Der Pfad hat mehr als 255 Zeichen.</translation>
    </message>
    <message>
        <source>Do you want to add the directory anyway?</source>
        <translation>Möchten Sie das Verzeichnis trotzdem hinzufügen?</translation>
    </message>
    <message>
        <source>No directory is selected.</source>
        <translation>Es ist kein Verzeichnis ausgewählt.</translation>
    </message>
    <message>
        <source>The selected directory is no root directory.</source>
        <translation>Das ausgewählte Verzeichnis ist kein Wurzelverzeichnis.</translation>
    </message>
    <message>
        <source>Only root directories can be removed from the database.</source>
        <translation>Nur Wurzelverzeichnisse können aus der Datenbank entfernt werden.</translation>
    </message>
    <message>
        <source>Could not remove &quot;%s&quot; from database.</source>
        <translation>„%s“ konnte nicht aus der Datenbank entfernt werden.</translation>
    </message>
    <message>
        <source>Please ensure that the database tables are not accessed by any other process.</source>
        <translation>Bitte stellen Sie sicher, dass kein anderer Prozess auf die Datenbanktabellen zugreift.</translation>
    </message>
    <message>
        <source>Your operating Windows system was booted in save mode.</source>
        <translation>Ihr Windows-Betriebssystem wurde im abgesicherten Modus gestartet.</translation>
    </message>
    <message>
        <source>No scans can be executed in save mode.</source>
        <translation>Im abgesicherten Modus können keine Scans ausgeführt werden.</translation>
    </message>
    <message>
        <source>The directory &quot;%s&quot; could not be located on your file system.</source>
        <translation>Das Verzeichnis „%s“ wurde in Ihrem Dateisystem nicht gefunden.</translation>
    </message>
    <message>
        <source>You may not have sufficient access permissions or the directory no longer exists.</source>
        <translation>Möglicherweise fehlen Ihnen Zugriffsrechte, oder das Verzeichnis existiert nicht mehr.</translation>
    </message>
    <message>
        <source>If the directory was renamed or moved choose &quot;Yes&quot; to select the new location now.</source>
        <translation>Wurde das Verzeichnis umbenannt oder verschoben, wählen Sie „Ja“, um jetzt den neuen Ort auszuwählen.</translation>
    </message>
    <message>
        <source>Choose &quot;Cancel&quot; to abort the scan.</source>
        <translation>Wählen Sie „Abbrechen“, um den Scan abzubrechen.</translation>
    </message>
    <message>
        <source>Choose &quot;No&quot; to proceed anyway.</source>
        <translation>Wählen Sie „Nein“, um trotzdem fortzufahren.</translation>
    </message>
    <message>
        <source>&amp;Do not show again</source>
        <translation>&amp;Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Error while trying to write to the Database!</source>
        <translation>Fehler beim Schreiben in die Datenbank!</translation>
    </message>
    <message>
        <source>Please select the new location.</source>
        <translation>Bitte wählen Sie den neuen Ort aus.</translation>
    </message>
    <message>
        <source>Former location: </source>
        <translation>Bisheriger Ort: </translation>
    </message>
    <message>
        <source>The scan was aborted: the scan service &quot;Harrowmere Agent&quot; is not running.</source>
        <translation>Der Scan wurde abgebrochen: Der Scandienst „Harrowmere Agent“ läuft nicht.</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Alle speichern</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation>Ja, &amp;alle</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>N&amp;o to All</source>
        <translation>Nein, &amp;keine</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Standardwerte wiederherstellen</translation>
    </message>
</context>
<context>
    <name>PathCompression</name>
    <message>
        <source>the file system does not support compression</source>
        <translation>das Dateisystem unterstützt keine Komprimierung</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be decompressed: %2</source>
        <translation>„%1“ konnte nicht dekomprimiert werden: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be compressed: %2</source>
        <translation>„%1“ konnte nicht komprimiert werden: %2</translation>
    </message>
</context>
<context>
    <name>TApplicationHelper</name>
    <message>
        <source>outdated</source>
        <translation>veraltet</translation>
    </message>
</context>
<context>
    <name>TCustomRootData</name>
    <message>
        <source>scan paused</source>
        <translation>Scan angehalten</translation>
    </message>
    <message>
        <source>Error in File System scan &quot;%s&quot;:</source>
        <translation>Fehler beim Dateisystem-Scan „%s“:</translation>
    </message>
    <message>
        <source>Note: A timeout error most likely indicates that the server is not reachable. Please check if the server has been started correctly.</source>
        <translation>Hinweis: Eine Zeitüberschreitung bedeutet meist, dass der Server nicht erreichbar ist. Bitte prüfen Sie, ob der Server richtig gestartet wurde.</translation>
    </message>
    <message>
        <source>Server &quot;%s&quot; scans &quot;%s&quot;</source>
        <translation>Server „%s“ scannt „%s“</translation>
    </message>
    <message>
        <source>Unknown FS</source>
        <translation>Unbekanntes Dateisystem</translation>
    </message>
    <message>
        <source>Bytes per Cluster</source>
        <translation>Bytes pro Cluster</translation>
    </message>
    <message>
        <source>Drive: </source>
        <translation>Laufwerk: </translation>
    </message>
    <message>
        <source>Capacity: </source>
        <translation>Kapazität: </translation>
    </message>
    <message>
        <source>Used: </source>
        <translation>Belegt: </translation>
    </message>
    <message>
        <source>Free: </source>
        <translation>Frei: </translation>
    </message>
    <message>
        <source>Enter the name of the observing machine</source>
        <translation>Geben Sie den Namen des überwachenden Rechners ein</translation>
    </message>
    <message>
        <source>The scan service </source>
        <translation>Der Scandienst </translation>
    </message>
    <message>
        <source> is not installed on the observing server </source>
        <translation> ist auf dem überwachenden Server nicht installiert </translation>
    </message>
    <message>
        <source>This service has to be installed and started on the observing server to execute scans.</source>
        <translation>Dieser Dienst muss auf dem überwachenden Server installiert und gestartet sein, um Scans auszuführen.</translation>
    </message>
    <message>
        <source>Do you want to change the observing server?</source>
        <translation>Möchten Sie den überwachenden Server ändern?</translation>
    </message>
    <message>
        <source> activated</source>
        <translation> aktiviert</translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(Keiner)</translation>
    </message>
    <message>
        <source>(not available)</source>
        <translation>(nicht verfügbar)</translation>
    </message>
    <message>
        <source>Any Server</source>
        <translation>Beliebiger Server</translation>
    </message>
    <message>
        <source>By Change Journal</source>
        <translation>Über das Änderungsjournal</translation>
    </message>
    <message>
        <source>Connected database</source>
        <translation>Verbundene Datenbank</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Exclude filter</source>
        <translation>Ausschlussfilter</translation>
    </message>
    <message>
        <source>In order to resolve this issue please refer to </source>
        <translation>Zur Lösung dieses Problems lesen Sie bitte </translation>
    </message>
    <message>
        <source>In this case all archived information about the directory will be deleted.</source>
        <translation>In diesem Fall werden alle archivierten Informationen über das Verzeichnis gelöscht.</translation>
    </message>
    <message>
        <source>Scan Now</source>
        <translation>Jetzt scannen</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Scan läuft</translation>
    </message>
    <message>
        <source>This Server</source>
        <translation>Dieser Server</translation>
    </message>
    <message>
        <source>[unknown]</source>
        <translation>[unbekannt]</translation>
    </message>
    <message>
        <source>calculating...</source>
        <translation>wird berechnet...</translation>
    </message>
    <message>
        <source>directory</source>
        <translation>Verzeichnis</translation>
    </message>
    <message>
        <source>not scanned yet</source>
        <translation>noch nicht gescannt</translation>
    </message>
    <message>
        <source>scan in progress</source>
        <translation>Scan läuft</translation>
    </message>
</context>
<context>
    <name>TCustomScheduleTrigger</name>
    <message>
        <source>starting with the %s</source>
        <translation>beginnend am %s</translation>
    </message>
    <message>
        <source>every day</source>
        <translation>jeden Tag</translation>
    </message>
    <message>
        <source>every %d days</source>
        <translation>alle %d Tage</translation>
    </message>
    <message>
        <source>monthly each %s</source>
        <translation>monatlich jeweils %s</translation>
    </message>
    <message>
        <source>all %d weeks</source>
        <translation>alle %d Wochen</translation>
    </message>
    <message>
        <source>each</source>
        <translation>jeden</translation>
    </message>
</context>
<context>
    <name>TDateUtils</name>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Letzten</translation>
    </message>
</context>
<context>
    <name>TDeletedDataHM</name>
    <message>
        <source>[Deleted Folders]</source>
        <translation>[Gelöschte Ordner]</translation>
    </message>
</context>
<context>
    <name>TDuplicateFileGroup</name>
    <message>
        <source>(Multiple)</source>
        <translation>(Mehrere)</translation>
    </message>
</context>
<context>
    <name>TExceptionLogUtils</name>
    <message>
        <source>Please accept our apologies, an error appeared.</source>
        <translation>Bitte entschuldigen Sie, es ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>The application ran out of memory. Please restart %1.</source>
        <translation>Der Anwendung ist der Speicher ausgegangen. Bitte starten Sie %1 neu.</translation>
    </message>
</context>
<context>
    <name>TExchangeRootData</name>
    <message>
        <source>Original error: </source>
        <translation>Ursprünglicher Fehler: </translation>
    </message>
</context>
<context>
    <name>TFileCollectionHM</name>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Multiple</source>
        <translation>Mehrere</translation>
    </message>
    <message>
        <source> - File List of </source>
        <translation> - Dateiliste von </translation>
    </message>
</context>
<context>
    <name>TFolderDataHM</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Link Target</source>
        <translation>Verknüpfungsziel</translation>
    </message>
    <message>
        <source>Free space</source>
        <translation>Freier Speicher</translation>
    </message>
    <message>
        <source>Expanding Folders</source>
        <translation>Ordner werden aufgeklappt</translation>
    </message>
    <message>
        <source>Folders done:</source>
        <translation>Erledigte Ordner:</translation>
    </message>
    <message>
        <source>Folders left:</source>
        <translation>Verbleibende Ordner:</translation>
    </message>
    <message>
        <source>Access Denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>The root has no database.</source>
        <translation>Der Scan hat keine Datenbank.</translation>
    </message>
    <message>
        <source>No connection to the database.</source>
        <translation>Keine Verbindung zur Datenbank.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; was not expanded: %2</source>
        <translation>Der Ordner „%1“ wurde nicht aufgeklappt: %2</translation>
    </message>
</context>
<context>
    <name>TGlobalOptionsHM</name>
    <message>
        <source>year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Custom 1</source>
        <translation>Benutzerdefiniert 1</translation>
    </message>
    <message>
        <source>Custom 2</source>
        <translation>Benutzerdefiniert 2</translation>
    </message>
    <message>
        <source>Custom 3</source>
        <translation>Benutzerdefiniert 3</translation>
    </message>
    <message>
        <source>Do you want to start the service now?</source>
        <translation>Möchten Sie den Dienst jetzt starten?</translation>
    </message>
    <message>
        <source>Filter active</source>
        <translation>Filter aktiv</translation>
    </message>
    <message>
        <source>GUI default</source>
        <translation>Standard der Oberfläche</translation>
    </message>
    <message>
        <source>The scan service &quot;Harrowmere Agent&quot; is not running%s.</source>
        <translation>Der Scandienst „Harrowmere Agent“ läuft nicht%s.</translation>
    </message>
    <message>
        <source>This service has to be started to execute scans on this machine.</source>
        <translation>Dieser Dienst muss gestartet sein, um auf diesem Rechner Scans auszuführen.</translation>
    </message>
    <message>
        <source>Web Client</source>
        <translation>Web-Client</translation>
    </message>
    <message>
        <source>on the observing server &quot;%s&quot;</source>
        <translation> auf dem überwachenden Server „%s“</translation>
    </message>
</context>
<context>
    <name>TMonthlyScheduleTrigger</name>
    <message>
        <source>monthly each %s</source>
        <translation>monatlich jeweils %s</translation>
    </message>
</context>
<context>
    <name>TRecursionLevel</name>
    <message>
        <source> MB</source>
        <translation> MB</translation>
    </message>
</context>
<context>
    <name>TStandardFileTypes</name>
    <message>
        <source>Audio Files</source>
        <translation>Audiodateien</translation>
    </message>
    <message>
        <source>Files containing music, sounds or playlists</source>
        <translation>Dateien mit Musik, Klängen oder Wiedergabelisten</translation>
    </message>
    <message>
        <source>Video Files</source>
        <translation>Videodateien</translation>
    </message>
    <message>
        <source>Files containing videos or animations</source>
        <translation>Dateien mit Videos oder Animationen</translation>
    </message>
    <message>
        <source>Graphic Files</source>
        <translation>Grafikdateien</translation>
    </message>
    <message>
        <source>Files containing pictures, images or mouse cursors</source>
        <translation>Dateien mit Bildern, Grafiken oder Mauszeigern</translation>
    </message>
    <message>
        <source>Program Files</source>
        <translation>Programmdateien</translation>
    </message>
    <message>
        <source>Program Files, Libraries and other compiled resources</source>
        <translation>Programmdateien, Bibliotheken und andere übersetzte Ressourcen</translation>
    </message>
    <message>
        <source>Container Files</source>
        <translation>Containerdateien</translation>
    </message>
    <message>
        <source>Compressed Archives and disk images</source>
        <translation>Komprimierte Archive und Datenträgerabbilder</translation>
    </message>
    <message>
        <source>Software Development Files</source>
        <translation>Dateien der Softwareentwicklung</translation>
    </message>
    <message>
        <source>Source and project files of software development projects</source>
        <translation>Quell- und Projektdateien von Softwareprojekten</translation>
    </message>
    <message>
        <source>PC Virtualization Files</source>
        <translation>Dateien der PC-Virtualisierung</translation>
    </message>
    <message>
        <source>Files of Virtual PC, VMware, etc.</source>
        <translation>Dateien virtueller Maschinen</translation>
    </message>
    <message>
        <source>Office Files and Documents</source>
        <translation>Office-Dateien und Dokumente</translation>
    </message>
    <message>
        <source>Documents and files of office programs and PDFs</source>
        <translation>Dokumente und Dateien von Office-Programmen sowie PDFs</translation>
    </message>
    <message>
        <source>System Files</source>
        <translation>Systemdateien</translation>
    </message>
    <message>
        <source>Database Files</source>
        <translation>Datenbankdateien</translation>
    </message>
    <message>
        <source>Files containing the data of client and server databases</source>
        <translation>Dateien mit den Daten von Client- und Serverdatenbanken</translation>
    </message>
    <message>
        <source>Temporary and Backup Files</source>
        <translation>Temporäre Dateien und Sicherungen</translation>
    </message>
    <message>
        <source>Temporary files and backup copies containing previous version of current files</source>
        <translation>Temporäre Dateien und Sicherungskopien mit früheren Versionen aktueller Dateien</translation>
    </message>
    <message>
        <source>Text Files</source>
        <translation>Textdateien</translation>
    </message>
    <message>
        <source>Plain text files, log files</source>
        <translation>Reine Textdateien, Protokolldateien</translation>
    </message>
    <message>
        <source>Data Files</source>
        <translation>Datendateien</translation>
    </message>
    <message>
        <source>Files containing data of various kinds, not including files of databases</source>
        <translation>Dateien mit Daten verschiedener Art, ohne Datenbankdateien</translation>
    </message>
    <message>
        <source>Help Files</source>
        <translation>Hilfedateien</translation>
    </message>
    <message>
        <source>Files of the Windows help system</source>
        <translation>Dateien des Hilfesystems</translation>
    </message>
    <message>
        <source>Internet Files</source>
        <translation>Internetdateien</translation>
    </message>
    <message>
        <source>Files related to the WWW, like HTML files</source>
        <translation>Dateien rund um das WWW, etwa HTML-Dateien</translation>
    </message>
    <message>
        <source>Configuration Files</source>
        <translation>Konfigurationsdateien</translation>
    </message>
    <message>
        <source>Files containing configuration settings</source>
        <translation>Dateien mit Konfigurationseinstellungen</translation>
    </message>
    <message>
        <source>Mail Files</source>
        <translation>E-Mail-Dateien</translation>
    </message>
    <message>
        <source>Email messages and files of email clients</source>
        <translation>E-Mail-Nachrichten und Dateien von E-Mail-Programmen</translation>
    </message>
    <message>
        <source>Miscellaneous Files</source>
        <translation>Sonstige Dateien</translation>
    </message>
    <message>
        <source>Unknown file types</source>
        <translation>Unbekannte Dateitypen</translation>
    </message>
</context>
<context>
    <name>TVirtualRootData</name>
    <message>
        <source>Container</source>
        <translation>Container</translation>
    </message>
    <message>
        <source>Note: All included scans will persist.</source>
        <translation>Hinweis: Alle enthaltenen Scans bleiben erhalten.</translation>
    </message>
</context>
<context>
    <name>TWeeklyScheduleTrigger</name>
    <message>
        <source>all %d weeks</source>
        <translation>alle %d Wochen</translation>
    </message>
    <message>
        <source>each</source>
        <translation>jeden</translation>
    </message>
</context>
<context>
    <name>TDailyScheduleTrigger</name>
    <message>
        <source>every day</source>
        <translation>jeden Tag</translation>
    </message>
    <message>
        <source>every %d days</source>
        <translation>alle %d Tage</translation>
    </message>
</context>
<context>
    <name>TKOVDiskSpaceGlobalOptions</name>
    <message>
        <source>Directory tree</source>
        <translation>Verzeichnisbaum</translation>
    </message>
    <message>
        <source>Similar folders</source>
        <translation>Ähnliche Ordner</translation>
    </message>
    <message>
        <source>Treemap</source>
        <translation>Treemap</translation>
    </message>
</context>
<context>
    <name>TTreeTextExport</name>
    <message>
        <source>Export to Clipboard</source>
        <translation>In die Zwischenablage exportieren</translation>
    </message>
    <message>
        <source>Files done:</source>
        <translation>Erledigte Dateien:</translation>
    </message>
    <message>
        <source>Files left:</source>
        <translation>Verbleibende Dateien:</translation>
    </message>
    <message>
        <source>Folders done:</source>
        <translation>Erledigte Ordner:</translation>
    </message>
    <message>
        <source>Folders left:</source>
        <translation>Verbleibende Ordner:</translation>
    </message>
</context>
<context>
    <name>TTreemapRenderer</name>
    <message>
        <source> Level %1</source>
        <translation> Ebene %1</translation>
    </message>
</context>
<context>
    <name>TFileAges</name>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Wochen</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Monate</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>Years</source>
        <translation>Jahre</translation>
    </message>
</context>
<context>
    <name>TShownValues</name>
    <message>
        <source>calculating...</source>
        <translation>wird berechnet...</translation>
    </message>
    <message>
        <source>(calculating...)</source>
        <translation>(wird berechnet...)</translation>
    </message>
    <message>
        <source>(calculation failed)</source>
        <translation>(Berechnung fehlgeschlagen)</translation>
    </message>
    <message>
        <source>(not available)</source>
        <translation>(nicht verfügbar)</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>THRMPrinterExport</name>
    <message>
        <source>Creating the report...</source>
        <translation>Der Bericht wird erstellt...</translation>
    </message>
</context>
<context>
    <name>TBackgroundRead</name>
    <message>
        <source>Reading from the database...</source>
        <translation>Daten werden aus der Datenbank gelesen...</translation>
    </message>
</context>
<context>
    <name>TWinProgressDialog</name>
    <message>
        <source>Items</source>
        <translation>Elemente</translation>
    </message>
    <message>
        <source>Processing %max% %unit%</source>
        <translation>%max% %unit% werden verarbeitet</translation>
    </message>
    <message>
        <source>%1 remaining</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>%1 left: </source>
        <translation>Verbleibende %1: </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>QProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MimeTypeNames</name>
    <message>
        <source>Manual page</source>
        <translation>Handbuchseite</translation>
    </message>
    <message>
        <source>TOML document</source>
        <translation>TOML-Dokument</translation>
    </message>
    <message>
        <source>desktop entry</source>
        <translation>Desktop-Eintrag</translation>
    </message>
    <message>
        <source>JSON schema</source>
        <translation>JSON-Schema</translation>
    </message>
    <message>
        <source>Gradle script</source>
        <translation>Gradle-Skript</translation>
    </message>
    <message>
        <source>Dart source code</source>
        <translation>Dart-Quelltext</translation>
    </message>
    <message>
        <source>Elixir source code</source>
        <translation>Elixir-Quelltext</translation>
    </message>
    <message>
        <source>Crystal source code</source>
        <translation>Crystal-Quelltext</translation>
    </message>
    <message>
        <source>Objective-C++ source code</source>
        <translation>Objective-C++-Quelltext</translation>
    </message>
    <message>
        <source>JPEG XL image</source>
        <translation>JPEG-XL-Bild</translation>
    </message>
    <message>
        <source>AVIF image</source>
        <translation>AVIF-Bild</translation>
    </message>
    <message>
        <source>glTF model</source>
        <translation>glTF-Modell</translation>
    </message>
    <message>
        <source>OBJ 3D model</source>
        <translation>OBJ-3D-Modell</translation>
    </message>
    <message>
        <source>Media playlist</source>
        <translation>Medien-Wiedergabeliste</translation>
    </message>
    <message>
        <source>Video playlist</source>
        <translation>Video-Wiedergabeliste</translation>
    </message>
</context>
<context>
    <name>QTabBar</name>
    <message>
        <source>Scroll Left</source>
        <translation>Nach links blättern</translation>
    </message>
    <message>
        <source>Scroll Right</source>
        <translation>Nach rechts blättern</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>Laufwerk</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
</context>
<context>
    <name>QFileSystemModel</name>
    <message>
        <source>Computer</source>
        <translation>Computer</translation>
    </message>
</context>
<context>
    <name>QPageSize</name>
    <message>
        <source>A4</source>
        <translation>A4</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>QIODevice</name>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht gefunden</translation>
    </message>
    <message>
        <source>file to open is a directory</source>
        <translation>Die zu öffnende Datei ist ein Verzeichnis</translation>
    </message>
</context>
<context>
    <name>QImageWriter</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>TBaseDataHM</name>
    <message>
        <source>XML Import</source>
        <translation>XML-Import</translation>
    </message>
</context>
</TS>
