<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Loader</name>
    <message>
        <source>The device library %1 could not be loaded: it is neither beside the program nor on the system&apos;s library search path.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device library %1 could not be loaded: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Quorin device drivers must be installed (or updated) before the firmware can be updated. A copy named above that did not come with the drivers can be deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Quorin device drivers must be installed before the firmware can be updated.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
