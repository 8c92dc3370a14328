<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Tenax::UserDialog</name>
    <message>
        <source>Select User</source>
        <translation>Benutzer auswählen</translation>
    </message>
    <message>
        <source>New user&apos;s name</source>
        <translation>Name des neuen Benutzers</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Users:</source>
        <translation>&amp;Benutzer:</translation>
    </message>
    <message>
        <source>%1 has been added.</source>
        <translation>%1 wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 has been deleted; the user&apos;s files stay.</source>
        <translation>%1 wurde gelöscht; die Dateien des Benutzers bleiben.</translation>
    </message>
</context>
</TS>
