<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Recent Projects</source>
        <comment>recent project files menu item name</comment>
        <translation>&amp;Letzte Projekte</translation>
    </message>
    <message>
        <source>&amp;Recent Templates</source>
        <comment>recent template files menu item name</comment>
        <translation>Letzte &amp;Vorlagen</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Bewegen</translation>
    </message>
    <message>
        <source>XPos</source>
        <translation>X-Pos</translation>
    </message>
</context>
</TS>
