<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Loader</name>
    <message>
        <source>The device library %1 could not be loaded: it is neither beside the program nor on the system&apos;s library search path.</source>
        <translation>デバイスライブラリ %1 を読み込めませんでした。プログラムと同じフォルダーにも、システムのライブラリ検索パスにもありません。</translation>
    </message>
    <message>
        <source>The device library %1 could not be loaded: %2.</source>
        <translation>デバイスライブラリ %1 を読み込めませんでした: %2。</translation>
    </message>
    <message>
        <source>The Quorin device drivers must be installed (or updated) before the firmware can be updated. A copy named above that did not come with the drivers can be deleted.</source>
        <translation>ファームウェアを更新する前に、Quorin デバイスドライバーをインストール(または更新)してください。上記のファイルのうち、ドライバーに付属していないものは削除してかまいません。</translation>
    </message>
    <message>
        <source>The Quorin device drivers must be installed before the firmware can be updated.</source>
        <translation>ファームウェアを更新する前に、Quorin デバイスドライバーをインストールしてください。</translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>Device %1 of %2</source>
        <translation>デバイス %1 / %2</translation>
    </message>
    <message>
        <source>The run record could not be written: %1</source>
        <translation>実行記録を書き込めませんでした: %1</translation>
    </message>
    <message>
        <source>Cannot enter the package folder %1 in %2; check that it exists and may be opened.</source>
        <translation>%2 のパッケージフォルダー %1 に入れません。フォルダーが存在し、開くことができるか確認してください。</translation>
    </message>
    <message>
        <source>The card number &quot;%1&quot; of a device row is not a number; the run stopped there.</source>
        <translation>デバイス行のカード番号「%1」が数値ではありません。実行はそこで停止しました。</translation>
    </message>
    <message>
        <source>Cannot return to the folder %1; the working directory is still %2.</source>
        <translation>フォルダー %1 に戻れません。作業フォルダーは %2 のままです。</translation>
    </message>
    <message>
        <source>Programming device %1...</source>
        <translation>デバイス %1 を書き込み中...</translation>
    </message>
    <message>
        <source>Restarting device %1...</source>
        <translation>デバイス %1 を再起動中...</translation>
    </message>
    <message>
        <source>Failure!</source>
        <translation>失敗しました!</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>成功しました!</translation>
    </message>
    <message>
        <source>Updating device firmware</source>
        <translation>デバイスのファームウェアを更新中</translation>
    </message>
    <message>
        <source>Programming...</source>
        <translation>書き込み中...</translation>
    </message>
    <message>
        <source>An unexpected error ended the update run.</source>
        <translation>予期しないエラーにより更新が終了しました。</translation>
    </message>
    <message>
        <source>When updating Talvex, a complete shutdown of the computer is required in order to power cycle the Talvex.</source>
        <translation>Talvex を更新した場合は、Talvex の電源を入れ直すために、コンピューターを完全にシャットダウンする必要があります。</translation>
    </message>
    <message>
        <source>The system could not be kept awake for this run.</source>
        <translation>この実行中、システムのスリープを防ぐことができませんでした。</translation>
    </message>
    <message>
        <source>The computer is going to sleep while a device is being programmed.</source>
        <translation>デバイスの書き込み中にコンピューターがスリープに入ろうとしています。</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>--record needs the name of the file to record into.</source>
        <translation>--record には記録先のファイル名が必要です。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened.</source>
        <translation>フォルダー %1 を開けません。</translation>
    </message>
    <message>
        <source>The firmware update wizard is already running.</source>
        <translation>ファームウェア更新ウィザードはすでに実行中です。</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>不明なエラーが発生しました。</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Quorin Firmware update</source>
        <translation>Quorin ファームウェア更新</translation>
    </message>
    <message>
        <source>Firmware Update Instructions</source>
        <translation>ファームウェア更新の手順</translation>
    </message>
    <message>
        <source>Instructions</source>
        <extracomment>What a screen reader calls the text box of the readme.</extracomment>
        <translation>手順</translation>
    </message>
    <message>
        <source>Readme</source>
        <translation>お読みください</translation>
    </message>
    <message>
        <source>The following Quorin Hardware is available:</source>
        <translation>次の Quorin ハードウェアが利用できます:</translation>
    </message>
    <message>
        <source>Right click device for more options.</source>
        <translation>デバイスを右クリックすると、その他の操作を選べます。</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>デバイス</translation>
    </message>
    <message>
        <source>Card number</source>
        <translation>カード番号</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>シリアル番号</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>ファームウェア</translation>
    </message>
    <message>
        <source>New firmware version</source>
        <translation>新しいバージョン</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>リリースノート</translation>
    </message>
    <message>
        <source>Devices</source>
        <extracomment>What a screen reader calls the list of devices.</extracomment>
        <translation>デバイス一覧</translation>
    </message>
    <message>
        <source>Select the device(s) you want to update, and click the Next button.</source>
        <translation>更新するデバイスを選んで「次へ」をクリックしてください。</translation>
    </message>
    <message>
        <source>Select Devices</source>
        <translation>デバイスの選択</translation>
    </message>
    <message>
        <source>View release notes</source>
        <translation>リリースノートを表示</translation>
    </message>
    <message>
        <source>Flash LEDs</source>
        <translation>LED を点滅</translation>
    </message>
    <message>
        <source>&amp;Start Upgrade</source>
        <extracomment>The button is 80 pixels wide: keep it short.</extracomment>
        <translation>更新開始(&amp;S)</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>状態:</translation>
    </message>
    <message>
        <source>Progress</source>
        <extracomment>What a screen reader calls the progress bar of the run.</extracomment>
        <translation>進行状況</translation>
    </message>
    <message>
        <source>Log</source>
        <extracomment>What a screen reader calls the run&apos;s log.</extracomment>
        <translation>ログ</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>ファームウェアの更新</translation>
    </message>
    <message>
        <source>&amp;Next &gt;&gt;</source>
        <translation>次へ(&amp;N) &gt;&gt;</translation>
    </message>
    <message>
        <source>&lt;&lt; &amp;Back</source>
        <translation>&lt;&lt; 戻る(&amp;B)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <extracomment>The three buttons below the device list are 75 pixels wide.</extracomment>
        <translation>再表示(&amp;R)</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>全選択(&amp;A)</translation>
    </message>
    <message>
        <source>Select N&amp;one</source>
        <translation>選択解除(&amp;O)</translation>
    </message>
    <message>
        <source>The log folder could not be opened: the system has no program to show folders with. The run records are in this folder:

%1</source>
        <translation>ログフォルダーを開けませんでした。フォルダーを表示するプログラムがシステムにありません。実行記録は次のフォルダーにあります:

%1</translation>
    </message>
    <message>
        <source>&amp;Save Log...</source>
        <translation>ログを保存(&amp;S)...</translation>
    </message>
    <message>
        <source>Open Log &amp;Folder</source>
        <translation>ログフォルダーを開く(&amp;F)</translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation>ログを保存</translation>
    </message>
    <message>
        <source>Log files (*.log);;Text files (*.txt);;All files (*)</source>
        <translation>ログファイル (*.log);;テキストファイル (*.txt);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>The log could not be saved: %1.</source>
        <translation>ログを保存できませんでした: %1。</translation>
    </message>
    <message>
        <source>The log folder cannot be opened: %1.</source>
        <translation>ログフォルダーを開けません: %1。</translation>
    </message>
    <message>
        <source>View</source>
        <extracomment>A link in the list&apos;s &quot;Release notes&quot; column that opens the device&apos;s release notes.</extracomment>
        <translation>表示</translation>
    </message>
    <message>
        <source>%1 asked the program to end: the device being programmed has finished, no further device is started, and the wizard ends after the run.</source>
        <extracomment>%1 is who asked: a signal&apos;s name such as SIGTERM, or Ctrl+C.</extracomment>
        <translation>%1 によりプログラムの終了が要求されました。書き込み中のデバイスは完了しました。これ以上のデバイスは開始せず、実行の後でウィザードを終了します。</translation>
    </message>
    <message>
        <source>Device %1 could not be restarted (result %2); unplug it and plug it in again.</source>
        <translation>デバイス %1 を再起動できませんでした(結果 %2)。いったん取り外して、もう一度接続してください。</translation>
    </message>
    <message>
        <source>No instructions were found - cannot find %1</source>
        <translation>手順が見つかりません - %1 がありません</translation>
    </message>
    <message>
        <source>Ready to start programming...</source>
        <translation>書き込みの準備ができました...</translation>
    </message>
    <message>
        <source>No devices are selected.</source>
        <translation>デバイスが選択されていません。</translation>
    </message>
    <message>
        <source>Device %1 now runs firmware %2.</source>
        <translation>デバイス %1 はファームウェア %2 で動作しています。</translation>
    </message>
    <message>
        <source>Device %1 still reports firmware %2 after its update to %3: the update did not take effect.</source>
        <translation>デバイス %1 は %3 への更新後もファームウェア %2 を報告しています。更新は反映されませんでした。</translation>
    </message>
    <message>
        <source>Failure!</source>
        <translation>失敗しました!</translation>
    </message>
    <message>
        <source>Device %1 has not come back since its restart; unplug it and plug it in again, then look at its firmware in the list.</source>
        <translation>デバイス %1 は再起動後に戻ってきていません。いったん取り外して接続し直し、一覧でファームウェアを確認してください。</translation>
    </message>
    <message>
        <source>Device %1 runs firmware %2 after its power cycle; the wizard checks it when it next starts.</source>
        <translation>デバイス %1 は電源の入れ直し後にファームウェア %2 で動作します。次回の起動時にウィザードが確認します。</translation>
    </message>
    <message>
        <source>Device %1 now runs firmware %2 after its power cycle.</source>
        <translation>デバイス %1 は電源の入れ直し後、ファームウェア %2 で動作しています。</translation>
    </message>
    <message>
        <source>Device %1 still reports firmware %2 after its power cycle: the update to %3 did not take effect.</source>
        <translation>デバイス %1 は電源の入れ直し後もファームウェア %2 を報告しています。%3 への更新は反映されませんでした。</translation>
    </message>
</context>
<context>
    <name>TRunAttention</name>
    <message>
        <source>Firmware update finished: Success!</source>
        <extracomment>A desktop notification&apos;s title when a run ended while the user was in another window.</extracomment>
        <translation>ファームウェア更新の終了: 成功しました!</translation>
    </message>
    <message>
        <source>Firmware update finished: Failure!</source>
        <translation>ファームウェア更新の終了: 失敗しました!</translation>
    </message>
    <message>
        <source>Devices in this run: %L1</source>
        <extracomment>The notification&apos;s text below its title.</extracomment>
        <translation>この実行のデバイス数: %L1</translation>
    </message>
</context>
<context>
    <name>zentuflash</name>
    <message>
        <source>the folder of firmware packages (default: the working
directory)</source>
        <translation>ファームウェアパッケージのフォルダー(既定: 作業フォルダー)</translation>
    </message>
    <message>
        <source>record every call of the device libraries into FILE, for
support (before or after the command)</source>
        <translation>デバイスライブラリの呼び出しをすべて FILE に記録する
(サポート用。コマンドの前でも後でも可)</translation>
    </message>
    <message>
        <source>this help</source>
        <translation>このヘルプ</translation>
    </message>
    <message>
        <source>No device is attached.</source>
        <translation>デバイスが接続されていません。</translation>
    </message>
    <message>
        <source>Flashing the LEDs of %1 %2
</source>
        <translation>%1 %2 の LED を点滅しています
</translation>
    </message>
    <message>
        <source>The history %1 cannot be read: %2</source>
        <translation>履歴 %1 を読み取れません: %2</translation>
    </message>
    <message>
        <source>No update of the device with serial number %1 is recorded.</source>
        <translation>シリアル番号 %1 のデバイスの更新は記録されていません。</translation>
    </message>
    <message>
        <source>No update is recorded.</source>
        <translation>更新は記録されていません。</translation>
    </message>
    <message>
        <source>one JSON array; zentuflash(1) lists its keys</source>
        <translation>JSON 配列で出力 (キーは zentuflash(1) を参照)</translation>
    </message>
    <message>
        <source>the attached devices and the packages that fit them</source>
        <translation>接続されたデバイスと適合するパッケージ</translation>
    </message>
    <message>
        <source>One line per attached device, in the order the wizard lists them: the device,
its serial number, its firmware, the version of the package that fits it and
that package&apos;s folder (&quot;.&quot; for the package folder itself), separated by tabs.
Control characters in a field are written as \t, \n, \r, \\ and \xHH.
</source>
        <translation>接続されたデバイスごとに 1 行、ウィザードと同じ順序で出力します: デバイス、
シリアル番号、ファームウェア、適合するパッケージのバージョンとそのフォルダー
(パッケージフォルダー自体は &quot;.&quot;)。区切りはタブです。
フィールド内の制御文字は \t、\n、\r、\\、\xHH と書きます。
</translation>
    </message>
    <message>
        <source>program devices: --all, or --serial N for each device</source>
        <translation>デバイスに書き込む: --all、またはデバイスごとに --serial N</translation>
    </message>
    <message>
        <source>every device whose package is newer than its firmware</source>
        <translation>パッケージがファームウェアより新しいすべてのデバイス</translation>
    </message>
    <message>
        <source>with --all: also the devices whose package has the same
version (never an older one)</source>
        <translation>--all と共に: パッケージが同じバージョンのデバイスも
対象にする(古いものは対象外)</translation>
    </message>
    <message>
        <source>the device with serial number N, whatever the versions;
once for each device</source>
        <translation>シリアル番号 N のデバイス(バージョンに関係なく)。
デバイスごとに 1 回指定</translation>
    </message>
    <message>
        <source>one JSON object on standard output at the end, the
progress on standard error; zentuflash(1) lists its keys</source>
        <translation>最後に JSON オブジェクトを標準出力に、進行状況を
標準エラー出力に出す(キーは zentuflash(1) を参照)</translation>
    </message>
    <message>
        <source>update takes either --all or --serial N.</source>
        <translation>update には --all か --serial N のどちらかが必要です。</translation>
    </message>
    <message>
        <source>--reinstall goes with --all; --serial takes a device whatever its versions.</source>
        <translation>--reinstall は --all と共に使います。--serial はバージョンに関係なくデバイスを対象にします。</translation>
    </message>
    <message>
        <source>flash the LEDs of the device with --serial N</source>
        <translation>--serial N のデバイスの LED を点滅させる</translation>
    </message>
    <message>
        <source>Flashes the LEDs of the device with serial number N, as the wizard&apos;s Flash LEDs
does, to tell it apart from the others.
</source>
        <translation>シリアル番号 N のデバイスの LED を、ウィザードの「LED を点滅」と同じように
点滅させ、ほかのデバイスと見分けられるようにします。
</translation>
    </message>
    <message>
        <source>the device&apos;s serial number</source>
        <translation>デバイスのシリアル番号</translation>
    </message>
    <message>
        <source>identify takes one --serial N.</source>
        <translation>identify には --serial N を 1 つ指定します。</translation>
    </message>
    <message>
        <source>the updates recorded, newest first</source>
        <translation>記録された更新(新しい順)</translation>
    </message>
    <message>
        <source>The updates that the wizard and zentuflash update recorded, newest first, one
line per device and run. It touches no device, so it also works while an update
runs.
</source>
        <translation>ウィザードと zentuflash update が記録した更新を、新しい順にデバイスと実行ごとに
1 行で表示します。デバイスには触れないので、更新の実行中にも使えます。
</translation>
    </message>
    <message>
        <source>only the updates of the device with serial number N</source>
        <translation>シリアル番号 N のデバイスの更新のみ</translation>
    </message>
    <message>
        <source>history takes one --serial N.</source>
        <translation>history に指定できる --serial N は 1 つです。</translation>
    </message>
    <message>
        <source>a summary of a recording made with --record FILE</source>
        <translation>--record FILE で作った記録の要約</translation>
    </message>
    <message>
        <source>What a recording made with --record holds, in short: the devices listed, the
packages matched, each programming call&apos;s result and duration, the progress
text and the gaps longer than a second. It touches no device.
</source>
        <translation>--record で作った記録の内容を要約します: 一覧されたデバイス、照合したパッケージ、
各書き込み呼び出しの結果と所要時間、進行状況のテキスト、1 秒を超える空き時間。
デバイスには触れません。
</translation>
    </message>
    <message>
        <source>replay-info takes a recording&apos;s file name.</source>
        <translation>replay-info には記録のファイル名が必要です。</translation>
    </message>
    <message>
        <source>this help; after a command, that command&apos;s help</source>
        <translation>このヘルプ(コマンドの後ではそのコマンドのヘルプ)</translation>
    </message>
    <message>
        <source>the version</source>
        <translation>バージョン</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>詳しくは &apos;%1 --help&apos; を参照してください。</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;.</source>
        <translation>不明なコマンド &quot;%1&quot; です。</translation>
    </message>
    <message>
        <source>No command given.</source>
        <translation>コマンドが指定されていません。</translation>
    </message>
    <message>
        <source>Unexpected argument &quot;%1&quot;.</source>
        <translation>予期しない引数 &quot;%1&quot; です。</translation>
    </message>
    <message>
        <source>%1 does not take --%2.</source>
        <translation>%1 では --%2 は使えません。</translation>
    </message>
    <message>
        <source>%1 calls no device library: there is nothing to record.</source>
        <translation>%1 はデバイスライブラリを呼び出さないため、記録するものがありません。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened.</source>
        <translation>フォルダー %1 を開けません。</translation>
    </message>
    <message>
        <source>The firmware update wizard or another zentuflash is already running.</source>
        <translation>ファームウェア更新ウィザードか別の zentuflash がすでに実行中です。</translation>
    </message>
    <message>
        <source>Standard output could not be written: %1.</source>
        <translation>標準出力に書き込めませんでした: %1。</translation>
    </message>
    <message>
        <source>the write failed</source>
        <translation>書き込みに失敗しました</translation>
    </message>
    <message>
        <source>The serial number &quot;%1&quot; is not a number.</source>
        <translation>シリアル番号 &quot;%1&quot; は数値ではありません。</translation>
    </message>
    <message>
        <source>No package in this folder fits the device with serial number %1 (%2).</source>
        <translation>このフォルダーには、シリアル番号 %1 (%2) のデバイスに適合するパッケージがありません。</translation>
    </message>
    <message>
        <source>No device with serial number %1 is attached.</source>
        <translation>シリアル番号 %1 のデバイスは接続されていません。</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>オプション:
</translation>
    </message>
    <message>
        <source>Usage: %1 &lt;command&gt; [options]

</source>
        <translation>使い方: %1 &lt;コマンド&gt; [オプション]

</translation>
    </message>
    <message>
        <source>Lists and updates the firmware of Quorin CAN bus interface devices from a terminal
or a script, as the firmware update wizard does.

Commands:
</source>
        <translation>Quorin CAN バスインターフェースデバイスのファームウェアを、ファームウェア更新
ウィザードと同じように、端末やスクリプトから一覧・更新します。

コマンド:
</translation>
    </message>
    <message>
        <source>
&apos;%1 &lt;command&gt; --help&apos; describes a command and its options.

</source>
        <translation>
&apos;%1 &lt;コマンド&gt; --help&apos; でコマンドとそのオプションを説明します。

</translation>
    </message>
    <message>
        <source>Usage: %1 %2

</source>
        <translation>使い方: %1 %2

</translation>
    </message>
    <message>
        <source>Stopping after the device being programmed; no further device is started.</source>
        <translation>書き込み中のデバイスの後で停止します。これ以上のデバイスは開始しません。</translation>
    </message>
    <message>
        <source>programmed %1</source>
        <translation>書き込み完了 %1</translation>
    </message>
    <message>
        <source>failed (error %1)</source>
        <translation>失敗(エラー %1)</translation>
    </message>
    <message>
        <source>not started (the run was stopped)</source>
        <translation>未開始(実行は停止されました)</translation>
    </message>
    <message>
        <source>not programmed</source>
        <translation>書き込みなし</translation>
    </message>
    <message>
        <source>, not restarted</source>
        <translation>、再起動なし</translation>
    </message>
    <message>
        <source>, restarted</source>
        <translation>、再起動済み</translation>
    </message>
    <message>
        <source>, restart failed (result %1)</source>
        <translation>、再起動失敗(結果 %1)</translation>
    </message>
    <message>
        <source>No device is attached; nothing to do.</source>
        <translation>デバイスが接続されていません。することはありません。</translation>
    </message>
    <message>
        <source>No device has a newer package or one of the same version; nothing to do.</source>
        <translation>新しいパッケージも同じバージョンのパッケージもあるデバイスはありません。することはありません。</translation>
    </message>
    <message>
        <source>No device has a newer package; nothing to do.</source>
        <translation>新しいパッケージがあるデバイスはありません。することはありません。</translation>
    </message>
    <message>
        <source>Nothing was programmed.</source>
        <translation>何も書き込んでいません。</translation>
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
        <translation>選んだデバイスにウィザードの更新と同じように順に書き込み、最後に選んだデバイスを
すべて再起動します。失敗の後は、それ以降のデバイスには書き込みません。書き込みの
順序は --serial の順序に関係なく、list が表示する順序です。その後、書き込んだ各
デバイスが再び一覧に現れるまで待ち、パッケージのバージョンで動作しているかを確認
します: 確認済み、反映されず (別のバージョン: 失敗)、戻らず (終了コード 7)、
電源の入れ直し待ち (&quot;pcie&quot; から書き込んだカード。次の list で確認)。
</translation>
    </message>
    <message>
        <source>no check after the restart: programmed is what the
flashing library said</source>
        <translation>再起動後に確認しない: 書き込み結果はフラッシュ
ライブラリの報告どおり</translation>
    </message>
    <message>
        <source>how long to wait for the devices to come back after
their restart (default 30)</source>
        <translation>再起動後にデバイスが戻るのを待つ時間
(既定値 30)</translation>
    </message>
    <message>
        <source>--confirm-timeout takes a number of seconds from 0 to %1, not &quot;%2&quot;.</source>
        <translation>--confirm-timeout には 0 から %1 までの秒数を指定します。&quot;%2&quot; は指定できません。</translation>
    </message>
    <message>
        <source>--confirm-timeout sets the check&apos;s deadline; --no-confirm skips the check.</source>
        <translation>--confirm-timeout は確認の期限を設定し、--no-confirm は確認を省略します。</translation>
    </message>
    <message>
        <source>The run record %1 could not be completed: %2</source>
        <translation>実行記録 %1 を完成できませんでした: %2</translation>
    </message>
    <message>
        <source>Exit codes: 0 done; 1 a device failed or did not take its update, the run was
stopped or an error ended the command; 2 usage error; 3 nothing to do;
4 device libraries missing; 5 the wizard or another zentuflash is running;
6 standard output could not be written; 7 a programmed device did not come
back after its restart.
</source>
        <translation>終了コード: 0 完了、1 デバイスの失敗・更新の不反映・実行の停止・エラーによる
コマンドの終了、2 使い方の誤り、3 することがない、4 デバイスライブラリがない、
5 ウィザードか別の zentuflash が実行中、6 標準出力に書き込めなかった、
7 書き込んだデバイスが再起動後に戻らなかった。
</translation>
    </message>
    <message>
        <source>Stopping the wait for the devices to come back; what was seen so far is recorded.</source>
        <translation>デバイスが戻るのを待つのをやめます。これまでに確認した内容は記録されています。</translation>
    </message>
    <message>
        <source>confirmed (runs %1)</source>
        <translation>確認済み (%1 で動作)</translation>
    </message>
    <message>
        <source>not taken (still runs %1, not %2)</source>
        <translation>反映されず (%2 ではなく %1 のまま)</translation>
    </message>
    <message>
        <source>pending power cycle</source>
        <translation>電源の入れ直し待ち</translation>
    </message>
    <message>
        <source>not back after its restart</source>
        <translation>再起動後に戻らず</translation>
    </message>
    <message>
        <source>Waiting for 1 device to come back (%1 s left)...</source>
        <translation>1 台のデバイスが戻るのを待っています (残り %1 秒)...</translation>
    </message>
    <message>
        <source>Waiting for %1 devices to come back (%2 s left)...</source>
        <translation>%1 台のデバイスが戻るのを待っています (残り %2 秒)...</translation>
    </message>
</context>
</TS>
