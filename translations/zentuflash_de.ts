<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Loader</name>
    <message>
        <source>The device library %1 could not be loaded: it is neither beside the program nor on the system&apos;s library search path.</source>
        <translation>Die Gerätebibliothek %1 konnte nicht geladen werden: Sie liegt weder neben dem Programm noch im Bibliothekssuchpfad des Systems.</translation>
    </message>
    <message>
        <source>The device library %1 could not be loaded: %2.</source>
        <translation>Die Gerätebibliothek %1 konnte nicht geladen werden: %2.</translation>
    </message>
    <message>
        <source>The Quorin device drivers must be installed (or updated) before the firmware can be updated. A copy named above that did not come with the drivers can be deleted.</source>
        <translation>Bevor die Firmware aktualisiert werden kann, müssen die Quorin-Gerätetreiber installiert (oder aktualisiert) werden. Eine oben genannte Kopie, die nicht mit den Treibern kam, kann gelöscht werden.</translation>
    </message>
    <message>
        <source>The Quorin device drivers must be installed before the firmware can be updated.</source>
        <translation>Bevor die Firmware aktualisiert werden kann, müssen die Quorin-Gerätetreiber installiert werden.</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>Device %1 of %2</source>
        <translation>Gerät %1 von %2</translation>
    </message>
    <message>
        <source>The run record could not be written: %1</source>
        <translation>Das Protokoll des Laufs konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Cannot enter the package folder %1 in %2; check that it exists and may be opened.</source>
        <translation>Der Paketordner %1 in %2 kann nicht geöffnet werden; prüfen Sie, ob er existiert und geöffnet werden darf.</translation>
    </message>
    <message>
        <source>The card number &quot;%1&quot; of a device row is not a number; the run stopped there.</source>
        <translation>Die Kartennummer „%1“ einer Gerätezeile ist keine Zahl; der Lauf wurde dort angehalten.</translation>
    </message>
    <message>
        <source>Cannot return to the folder %1; the working directory is still %2.</source>
        <translation>Rückkehr in den Ordner %1 nicht möglich; das Arbeitsverzeichnis ist weiterhin %2.</translation>
    </message>
    <message>
        <source>Programming device %1...</source>
        <translation>Gerät %1 wird programmiert...</translation>
    </message>
    <message>
        <source>Restarting device %1...</source>
        <translation>Gerät %1 wird neu gestartet...</translation>
    </message>
    <message>
        <source>Failure!</source>
        <translation>Fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>Erfolgreich!</translation>
    </message>
    <message>
        <source>Updating device firmware</source>
        <translation>Firmware der Geräte wird aktualisiert</translation>
    </message>
    <message>
        <source>Programming...</source>
        <translation>Programmierung läuft...</translation>
    </message>
    <message>
        <source>An unexpected error ended the update run.</source>
        <translation>Ein unerwarteter Fehler hat die Aktualisierung beendet.</translation>
    </message>
    <message>
        <source>When updating Talvex, a complete shutdown of the computer is required in order to power cycle the Talvex.</source>
        <translation>Nach der Aktualisierung einer Talvex muss der Computer vollständig heruntergefahren werden, damit die Talvex einmal stromlos wird.</translation>
    </message>
    <message>
        <source>The system could not be kept awake for this run.</source>
        <translation>Das System konnte für diesen Lauf nicht wach gehalten werden.</translation>
    </message>
    <message>
        <source>The computer is going to sleep while a device is being programmed.</source>
        <translation>Der Computer geht in den Ruhezustand, während ein Gerät programmiert wird.</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>--record needs the name of the file to record into.</source>
        <translation>--record braucht den Namen der Datei, in die aufgezeichnet wird.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened.</source>
        <translation>Der Ordner %1 kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The firmware update wizard is already running.</source>
        <translation>Der Firmware-Aktualisierungsassistent läuft bereits.</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>Ein unbekannter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Quorin Firmware update</source>
        <translation>Quorin Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Firmware Update Instructions</source>
        <translation>Anleitung zur Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Instructions</source>
        <extracomment>What a screen reader calls the text box of the readme.</extracomment>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>Readme</source>
        <translation>Liesmich</translation>
    </message>
    <message>
        <source>The following Quorin Hardware is available:</source>
        <translation>Folgende Quorin-Hardware ist verfügbar:</translation>
    </message>
    <message>
        <source>Right click device for more options.</source>
        <translation>Rechtsklick auf ein Gerät für weitere Optionen.</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Card number</source>
        <translation>Kartennummer</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>Firmware-Version</translation>
    </message>
    <message>
        <source>New firmware version</source>
        <translation>Neue Version</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>Versionshinweise</translation>
    </message>
    <message>
        <source>Devices</source>
        <extracomment>What a screen reader calls the list of devices.</extracomment>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>Select the device(s) you want to update, and click the Next button.</source>
        <translation>Wählen Sie die zu aktualisierenden Geräte und klicken Sie auf „Weiter“.</translation>
    </message>
    <message>
        <source>Select Devices</source>
        <translation>Geräte auswählen</translation>
    </message>
    <message>
        <source>View release notes</source>
        <translation>Versionshinweise anzeigen</translation>
    </message>
    <message>
        <source>Flash LEDs</source>
        <translation>LEDs blinken lassen</translation>
    </message>
    <message>
        <source>&amp;Start Upgrade</source>
        <extracomment>The button is 80 pixels wide: keep it short.</extracomment>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Progress</source>
        <extracomment>What a screen reader calls the progress bar of the run.</extracomment>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Log</source>
        <extracomment>What a screen reader calls the run&apos;s log.</extracomment>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Next &gt;&gt;</source>
        <translation>&amp;Weiter &gt;&gt;</translation>
    </message>
    <message>
        <source>&lt;&lt; &amp;Back</source>
        <translation>&lt;&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <extracomment>The three buttons below the device list are 75 pixels wide.</extracomment>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alle wählen</translation>
    </message>
    <message>
        <source>Select N&amp;one</source>
        <translation>A&amp;bwählen</translation>
    </message>
    <message>
        <source>The log folder could not be opened: the system has no program to show folders with. The run records are in this folder:

%1</source>
        <translation>Der Protokollordner konnte nicht geöffnet werden: Das System hat kein Programm, das Ordner anzeigt. Die Protokolle der Läufe liegen in diesem Ordner:

%1</translation>
    </message>
    <message>
        <source>&amp;Save Log...</source>
        <translation>Protokoll &amp;speichern...</translation>
    </message>
    <message>
        <source>Open Log &amp;Folder</source>
        <translation>Protokoll&amp;ordner öffnen</translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <source>Log files (*.log);;Text files (*.txt);;All files (*)</source>
        <translation>Protokolldateien (*.log);;Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The log could not be saved: %1.</source>
        <translation>Das Protokoll konnte nicht gespeichert werden: %1.</translation>
    </message>
    <message>
        <source>The log folder cannot be opened: %1.</source>
        <translation>Der Protokollordner kann nicht geöffnet werden: %1.</translation>
    </message>
    <message>
        <source>View</source>
        <extracomment>A link in the list&apos;s &quot;Release notes&quot; column that opens the device&apos;s release notes.</extracomment>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>%1 asked the program to end: the device being programmed has finished, no further device is started, and the wizard ends after the run.</source>
        <extracomment>%1 is who asked: a signal&apos;s name such as SIGTERM, or Ctrl+C.</extracomment>
        <translation>%1 hat das Programm zum Beenden aufgefordert: Das Gerät in Programmierung wurde fertig programmiert, kein weiteres Gerät wird begonnen, und der Assistent endet nach dem Lauf.</translation>
    </message>
    <message>
        <source>Device %1 could not be restarted (result %2); unplug it and plug it in again.</source>
        <translation>Gerät %1 konnte nicht neu gestartet werden (Ergebnis %2); ziehen Sie es ab und stecken Sie es wieder ein.</translation>
    </message>
    <message>
        <source>No instructions were found - cannot find %1</source>
        <translation>Keine Anleitung gefunden - %1 nicht vorhanden</translation>
    </message>
    <message>
        <source>Ready to start programming...</source>
        <translation>Bereit zum Programmieren...</translation>
    </message>
    <message>
        <source>No devices are selected.</source>
        <translation>Keine Geräte ausgewählt.</translation>
    </message>
    <message>
        <source>Device %1 now runs firmware %2.</source>
        <translation>Gerät %1 läuft jetzt mit Firmware %2.</translation>
    </message>
    <message>
        <source>Device %1 still reports firmware %2 after its update to %3: the update did not take effect.</source>
        <translation>Gerät %1 meldet nach seiner Aktualisierung auf %3 weiterhin Firmware %2: Die Aktualisierung wurde nicht wirksam.</translation>
    </message>
    <message>
        <source>Failure!</source>
        <translation>Fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Device %1 has not come back since its restart; unplug it and plug it in again, then look at its firmware in the list.</source>
        <translation>Gerät %1 ist seit seinem Neustart nicht zurückgekommen; ziehen Sie es ab, stecken Sie es wieder an und sehen Sie dann seine Firmware in der Liste nach.</translation>
    </message>
    <message>
        <source>Device %1 runs firmware %2 after its power cycle; the wizard checks it when it next starts.</source>
        <translation>Gerät %1 läuft nach dem Aus- und Einschalten mit Firmware %2; der Assistent prüft es beim nächsten Start.</translation>
    </message>
    <message>
        <source>Device %1 now runs firmware %2 after its power cycle.</source>
        <translation>Gerät %1 läuft nach dem Aus- und Einschalten jetzt mit Firmware %2.</translation>
    </message>
    <message>
        <source>Device %1 still reports firmware %2 after its power cycle: the update to %3 did not take effect.</source>
        <translation>Gerät %1 meldet nach dem Aus- und Einschalten weiterhin Firmware %2: Die Aktualisierung auf %3 wurde nicht wirksam.</translation>
    </message>
</context>
<context>
    <name>TRunAttention</name>
    <message>
        <source>Firmware update finished: Success!</source>
        <extracomment>A desktop notification&apos;s title when a run ended while the user was in another window.</extracomment>
        <translation>Firmware-Aktualisierung beendet: Erfolgreich!</translation>
    </message>
    <message>
        <source>Firmware update finished: Failure!</source>
        <translation>Firmware-Aktualisierung beendet: Fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Devices in this run: %L1</source>
        <extracomment>The notification&apos;s text below its title.</extracomment>
        <translation>Geräte in diesem Lauf: %L1</translation>
    </message>
</context>
<context>
    <name>zentuflash</name>
    <message>
        <source>the folder of firmware packages (default: the working
directory)</source>
        <translation>der Ordner der Firmware-Pakete (Vorgabe: das
Arbeitsverzeichnis)</translation>
    </message>
    <message>
        <source>record every call of the device libraries into FILE, for
support (before or after the command)</source>
        <translation>jeden Aufruf der Gerätebibliotheken in FILE aufzeichnen,
für den Support (vor oder nach dem Befehl)</translation>
    </message>
    <message>
        <source>this help</source>
        <translation>diese Hilfe</translation>
    </message>
    <message>
        <source>No device is attached.</source>
        <translation>Kein Gerät angeschlossen.</translation>
    </message>
    <message>
        <source>Flashing the LEDs of %1 %2
</source>
        <translation>Die LEDs von %1 %2 blinken
</translation>
    </message>
    <message>
        <source>The history %1 cannot be read: %2</source>
        <translation>Der Verlauf %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>No update of the device with serial number %1 is recorded.</source>
        <translation>Für das Gerät mit der Seriennummer %1 ist keine Aktualisierung verzeichnet.</translation>
    </message>
    <message>
        <source>No update is recorded.</source>
        <translation>Keine Aktualisierung verzeichnet.</translation>
    </message>
    <message>
        <source>one JSON array; zentuflash(1) lists its keys</source>
        <translation>ein JSON-Array; zentuflash(1) nennt seine Schlüssel</translation>
    </message>
    <message>
        <source>the attached devices and the packages that fit them</source>
        <translation>die angeschlossenen Geräte und die passenden Pakete</translation>
    </message>
    <message>
        <source>One line per attached device, in the order the wizard lists them: the device,
its serial number, its firmware, the version of the package that fits it and
that package&apos;s folder (&quot;.&quot; for the package folder itself), separated by tabs.
Control characters in a field are written as \t, \n, \r, \\ and \xHH.
</source>
        <translation>Eine Zeile je angeschlossenem Gerät, in der Reihenfolge des Assistenten: das Gerät,
seine Seriennummer, seine Firmware, die Version des passenden Pakets und dessen
Ordner (&quot;.&quot; für den Paketordner selbst), durch Tabulatoren getrennt.
Steuerzeichen in einem Feld werden als \t, \n, \r, \\ und \xHH geschrieben.
</translation>
    </message>
    <message>
        <source>program devices: --all, or --serial N for each device</source>
        <translation>Geräte programmieren: --all oder --serial N je Gerät</translation>
    </message>
    <message>
        <source>every device whose package is newer than its firmware</source>
        <translation>jedes Gerät, dessen Paket neuer ist als seine Firmware</translation>
    </message>
    <message>
        <source>with --all: also the devices whose package has the same
version (never an older one)</source>
        <translation>mit --all: auch die Geräte, deren Paket dieselbe Version
hat (nie eine ältere)</translation>
    </message>
    <message>
        <source>the device with serial number N, whatever the versions;
once for each device</source>
        <translation>das Gerät mit der Seriennummer N, gleich welche
Versionen; einmal je Gerät</translation>
    </message>
    <message>
        <source>one JSON object on standard output at the end, the
progress on standard error; zentuflash(1) lists its keys</source>
        <translation>am Ende ein JSON-Objekt auf der Standardausgabe, der
Fortschritt auf der Standardfehlerausgabe;
zentuflash(1) nennt die Schlüssel</translation>
    </message>
    <message>
        <source>update takes either --all or --serial N.</source>
        <translation>update braucht entweder --all oder --serial N.</translation>
    </message>
    <message>
        <source>--reinstall goes with --all; --serial takes a device whatever its versions.</source>
        <translation>--reinstall gehört zu --all; --serial nimmt ein Gerät unabhängig von den Versionen.</translation>
    </message>
    <message>
        <source>flash the LEDs of the device with --serial N</source>
        <translation>die LEDs des Geräts mit --serial N blinken lassen</translation>
    </message>
    <message>
        <source>Flashes the LEDs of the device with serial number N, as the wizard&apos;s Flash LEDs
does, to tell it apart from the others.
</source>
        <translation>Lässt die LEDs des Geräts mit der Seriennummer N blinken, wie es „LEDs blinken lassen“
im Assistenten tut, um es von den anderen zu unterscheiden.
</translation>
    </message>
    <message>
        <source>the device&apos;s serial number</source>
        <translation>die Seriennummer des Geräts</translation>
    </message>
    <message>
        <source>identify takes one --serial N.</source>
        <translation>identify braucht genau ein --serial N.</translation>
    </message>
    <message>
        <source>the updates recorded, newest first</source>
        <translation>die verzeichneten Aktualisierungen, die neueste zuerst</translation>
    </message>
    <message>
        <source>The updates that the wizard and zentuflash update recorded, newest first, one
line per device and run. It touches no device, so it also works while an update
runs.
</source>
        <translation>Die Aktualisierungen, die der Assistent und zentuflash update verzeichnet haben, die
neueste zuerst, eine Zeile je Gerät und Lauf. Es greift auf kein Gerät zu und
funktioniert daher auch während einer laufenden Aktualisierung.
</translation>
    </message>
    <message>
        <source>only the updates of the device with serial number N</source>
        <translation>nur die Aktualisierungen des Geräts mit der Seriennummer N</translation>
    </message>
    <message>
        <source>history takes one --serial N.</source>
        <translation>history nimmt höchstens ein --serial N.</translation>
    </message>
    <message>
        <source>a summary of a recording made with --record FILE</source>
        <translation>eine Zusammenfassung einer mit --record FILE gemachten Aufzeichnung</translation>
    </message>
    <message>
        <source>What a recording made with --record holds, in short: the devices listed, the
packages matched, each programming call&apos;s result and duration, the progress
text and the gaps longer than a second. It touches no device.
</source>
        <translation>Was eine mit --record gemachte Aufzeichnung enthält, in Kürze: die aufgelisteten
Geräte, die zugeordneten Pakete, Ergebnis und Dauer jedes Programmieraufrufs, den
Fortschrittstext und die Pausen über einer Sekunde. Es greift auf kein Gerät zu.
</translation>
    </message>
    <message>
        <source>replay-info takes a recording&apos;s file name.</source>
        <translation>replay-info braucht den Dateinamen einer Aufzeichnung.</translation>
    </message>
    <message>
        <source>this help; after a command, that command&apos;s help</source>
        <translation>diese Hilfe; nach einem Befehl die Hilfe des Befehls</translation>
    </message>
    <message>
        <source>the version</source>
        <translation>die Version</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Mehr dazu zeigt &apos;%1 --help&apos;.</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;.</source>
        <translation>Unbekannter Befehl &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>No command given.</source>
        <translation>Kein Befehl angegeben.</translation>
    </message>
    <message>
        <source>Unexpected argument &quot;%1&quot;.</source>
        <translation>Unerwartetes Argument &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>%1 does not take --%2.</source>
        <translation>%1 kennt --%2 nicht.</translation>
    </message>
    <message>
        <source>%1 calls no device library: there is nothing to record.</source>
        <translation>%1 ruft keine Gerätebibliothek auf: Es gibt nichts aufzuzeichnen.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened.</source>
        <translation>Der Ordner %1 kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The firmware update wizard or another zentuflash is already running.</source>
        <translation>Der Firmware-Aktualisierungsassistent oder ein anderes zentuflash läuft bereits.</translation>
    </message>
    <message>
        <source>Standard output could not be written: %1.</source>
        <translation>Die Standardausgabe konnte nicht geschrieben werden: %1.</translation>
    </message>
    <message>
        <source>the write failed</source>
        <translation>das Schreiben schlug fehl</translation>
    </message>
    <message>
        <source>The serial number &quot;%1&quot; is not a number.</source>
        <translation>Die Seriennummer &quot;%1&quot; ist keine Zahl.</translation>
    </message>
    <message>
        <source>No package in this folder fits the device with serial number %1 (%2).</source>
        <translation>Kein Paket in diesem Ordner passt zum Gerät mit der Seriennummer %1 (%2).</translation>
    </message>
    <message>
        <source>No device with serial number %1 is attached.</source>
        <translation>Kein Gerät mit der Seriennummer %1 ist angeschlossen.</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>Optionen:
</translation>
    </message>
    <message>
        <source>Usage: %1 &lt;command&gt; [options]

</source>
        <translation>Aufruf: %1 &lt;Befehl&gt; [Optionen]

</translation>
    </message>
    <message>
        <source>Lists and updates the firmware of Quorin CAN bus interface devices from a terminal
or a script, as the firmware update wizard does.

Commands:
</source>
        <translation>Listet und aktualisiert die Firmware von Quorin-CAN-Bus-Schnittstellen aus einem
Terminal oder Skript, wie es der Firmware-Aktualisierungsassistent tut.

Befehle:
</translation>
    </message>
    <message>
        <source>
&apos;%1 &lt;command&gt; --help&apos; describes a command and its options.

</source>
        <translation>
&apos;%1 &lt;Befehl&gt; --help&apos; beschreibt einen Befehl und seine Optionen.

</translation>
    </message>
    <message>
        <source>Usage: %1 %2

</source>
        <translation>Aufruf: %1 %2

</translation>
    </message>
    <message>
        <source>Stopping after the device being programmed; no further device is started.</source>
        <translation>Halt nach dem Gerät in Programmierung; kein weiteres Gerät wird begonnen.</translation>
    </message>
    <message>
        <source>programmed %1</source>
        <translation>programmiert %1</translation>
    </message>
    <message>
        <source>failed (error %1)</source>
        <translation>fehlgeschlagen (Fehler %1)</translation>
    </message>
    <message>
        <source>not started (the run was stopped)</source>
        <translation>nicht begonnen (der Lauf wurde angehalten)</translation>
    </message>
    <message>
        <source>not programmed</source>
        <translation>nicht programmiert</translation>
    </message>
    <message>
        <source>, not restarted</source>
        <translation>, nicht neu gestartet</translation>
    </message>
    <message>
        <source>, restarted</source>
        <translation>, neu gestartet</translation>
    </message>
    <message>
        <source>, restart failed (result %1)</source>
        <translation>, Neustart fehlgeschlagen (Ergebnis %1)</translation>
    </message>
    <message>
        <source>No device is attached; nothing to do.</source>
        <translation>Kein Gerät angeschlossen; nichts zu tun.</translation>
    </message>
    <message>
        <source>No device has a newer package or one of the same version; nothing to do.</source>
        <translation>Für kein Gerät gibt es ein neueres Paket oder eines derselben Version; nichts zu tun.</translation>
    </message>
    <message>
        <source>No device has a newer package; nothing to do.</source>
        <translation>Für kein Gerät gibt es ein neueres Paket; nichts zu tun.</translation>
    </message>
    <message>
        <source>Nothing was programmed.</source>
        <translation>Es wurde nichts programmiert.</translation>
    </message>
    <message>
        <source>Programs the chosen devices one after another, as the wizard&apos;s update does, and
restarts every chosen device at the end; after a failure no further device is
programmed. The devices are programmed in the order that list shows them,
whatever the order of --serial. Then it waits until each programmed device is
listed again and checks that it runs the package&apos;s version: confirmed, not
taken (another version: a failure), not back (exit code 7) or pending power
cycle (a card programmed from &quot;pcie&quot;; the next list checks it).
</source>
        <translation>Programmiert die gewählten Geräte nacheinander wie die Aktualisierung des Assistenten
und startet am Ende jedes gewählte Gerät neu; nach einem Fehler wird kein weiteres
Gerät programmiert. Die Geräte werden in der Reihenfolge programmiert, in der list
sie zeigt, gleich in welcher Reihenfolge --serial steht. Danach wartet es, bis jedes
programmierte Gerät wieder gelistet wird, und prüft, ob es die Version des Pakets
ausführt: bestätigt, nicht übernommen (andere Version: ein Fehler), nicht zurück
(Exit-Code 7) oder Aus- und Einschalten ausstehend (eine aus &quot;pcie&quot; programmierte
Karte; das nächste list prüft sie).
</translation>
    </message>
    <message>
        <source>no check after the restart: programmed is what the
flashing library said</source>
        <translation>keine Prüfung nach dem Neustart: programmiert ist, was
die Flash-Bibliothek meldete</translation>
    </message>
    <message>
        <source>how long to wait for the devices to come back after
their restart (default 30)</source>
        <translation>wie lange auf die Geräte nach ihrem Neustart gewartet
wird (Vorgabe 30)</translation>
    </message>
    <message>
        <source>--confirm-timeout takes a number of seconds from 0 to %1, not &quot;%2&quot;.</source>
        <translation>--confirm-timeout nimmt eine Anzahl Sekunden von 0 bis %1, nicht „%2“.</translation>
    </message>
    <message>
        <source>--confirm-timeout sets the check&apos;s deadline; --no-confirm skips the check.</source>
        <translation>--confirm-timeout setzt die Frist der Prüfung; --no-confirm lässt die Prüfung aus.</translation>
    </message>
    <message>
        <source>The run record %1 could not be completed: %2</source>
        <translation>Das Laufprotokoll %1 konnte nicht vervollständigt werden: %2</translation>
    </message>
    <message>
        <source>Exit codes: 0 done; 1 a device failed or did not take its update, the run was
stopped or an error ended the command; 2 usage error; 3 nothing to do;
4 device libraries missing; 5 the wizard or another zentuflash is running;
6 standard output could not be written; 7 a programmed device did not come
back after its restart.
</source>
        <translation>Exit-Codes: 0 erledigt; 1 ein Gerät schlug fehl oder übernahm seine Aktualisierung
nicht, der Lauf wurde angehalten oder ein Fehler beendete den Befehl; 2 Aufruffehler;
3 nichts zu tun; 4 Gerätebibliotheken fehlen; 5 der Assistent oder ein anderes
zentuflash läuft; 6 die Standardausgabe konnte nicht geschrieben werden; 7 ein
programmiertes Gerät kam nach seinem Neustart nicht zurück.
</translation>
    </message>
    <message>
        <source>Stopping the wait for the devices to come back; what was seen so far is recorded.</source>
        <translation>Das Warten auf die Geräte wird beendet; was bisher gesehen wurde, ist aufgezeichnet.</translation>
    </message>
    <message>
        <source>confirmed (runs %1)</source>
        <translation>bestätigt (läuft mit %1)</translation>
    </message>
    <message>
        <source>not taken (still runs %1, not %2)</source>
        <translation>nicht übernommen (läuft weiterhin mit %1, nicht %2)</translation>
    </message>
    <message>
        <source>pending power cycle</source>
        <translation>Aus- und Einschalten ausstehend</translation>
    </message>
    <message>
        <source>not back after its restart</source>
        <translation>nach dem Neustart nicht zurück</translation>
    </message>
    <message>
        <source>Waiting for 1 device to come back (%1 s left)...</source>
        <translation>Warte auf die Rückkehr von 1 Gerät (noch %1 s)...</translation>
    </message>
    <message>
        <source>Waiting for %1 devices to come back (%2 s left)...</source>
        <translation>Warte auf die Rückkehr von %1 Geräten (noch %2 s)...</translation>
    </message>
</context>
</TS>
