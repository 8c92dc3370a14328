<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>Tenax::Keeper</name>
    <message>
        <source>no widget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an empty key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a key cannot hold &quot;]&quot; or a control character, nor begin or end with a blank or &quot;\&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the widget is not under the kept window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key is kept already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the widget is kept already, under &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.

Switch to &quot;%2&quot; anyway? What changed since the last save is lost.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tenax::StatePanel</name>
    <message>
        <source>The state was not kept.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tenax::TypedLineEdit</name>
    <message>
        <source>any text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a whole number from -32768 to 32767</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a whole number from -2147483648 to 2147483647</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one of the words %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a number such as %1 or %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an amount such as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a date such as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a time such as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a date and time such as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expected %1, or nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expected %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tenax::UserDialog</name>
    <message>
        <source>Select User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New user&apos;s name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Users:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has been added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has been deleted; the user&apos;s files stay.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
