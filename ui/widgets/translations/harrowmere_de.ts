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
</TS>
