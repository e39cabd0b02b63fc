<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutItem</name>
    <message>
        <source>关于 Kesto(&amp;A)...</source>
        <translation>&amp;About Kesto...</translation>
    </message>
</context>
<context>
    <name>CKestoApp</name>
    <message>
        <source>Kesto: not suspended: a test may be running on the instrument, and a suspended program could not stop it. Stop it with STOP, or end the program with Ctrl+C, which stops it first.</source>
        <translation>Kesto: not suspended: a test may be running on the instrument, and a suspended program could not stop it. Stop it with STOP, or end the program with Ctrl+C, which stops it first.</translation>
    </message>
</context>
<context>
    <name>CKestoDlg</name>
    <message>
        <source>The test records have not been saved. Exit anyway?</source>
        <translation>The test records have not been saved. Exit anyway?</translation>
    </message>
    <message>
        <source>Restore Parameters End!</source>
        <translation>Restore Parameters End!</translation>
    </message>
    <message>
        <source>串口不存在或者被占用</source>
        <translation>The serial port does not exist or is in use</translation>
    </message>
    <message>
        <source>Txt Files(*.txt)|*.txt||</source>
        <translation>Txt Files(*.txt)|*.txt||</translation>
    </message>
    <message>
        <source>Data Files(*.dat)|*.dat||</source>
        <translation>Data Files(*.dat)|*.dat||</translation>
    </message>
    <message>
        <source>Fail To Save File!</source>
        <translation>Fail To Save File!</translation>
    </message>
    <message>
        <source>Fail To Backup Setting!</source>
        <translation>Fail To Backup Setting!</translation>
    </message>
    <message>
        <source>Fail To Restore Setting!</source>
        <translation>Fail To Restore Setting!</translation>
    </message>
    <message>
        <source>无响应，检查波特率设置和电缆连接和配置，请使用交叉线!</source>
        <translation>No response. Check the baud rate setting, the cable connection and the configuration; use a crossed (null-modem) cable!</translation>
    </message>
    <message>
        <source>返回错误，检查波特率设置和电缆连接!</source>
        <translation>Wrong reply. Check the baud rate and the cable connection!</translation>
    </message>
    <message>
        <source>Upper Value is Over Range!</source>
        <translation>Upper Value is Over Range!</translation>
    </message>
    <message>
        <source>Over Range!</source>
        <translation>Over Range!</translation>
    </message>
    <message>
        <source>The &apos;OUT&apos; Item Shouled Be Set to &apos;OFF&apos;!</source>
        <translation>The &apos;OUT&apos; Item Should Be Set to &apos;OFF&apos;!</translation>
    </message>
    <message>
        <source>Reconnect automatically</source>
        <translation>Reconnect automatically</translation>
    </message>
    <message>
        <source>Connection Lost, Test Records Kept!</source>
        <translation>Connection Lost, Test Records Kept!</translation>
    </message>
    <message>
        <source>Connection Lost, Waiting To Reconnect!</source>
        <translation>Connection Lost, Waiting To Reconnect!</translation>
    </message>
    <message>
        <source>A test is running on the instrument.</source>
        <translation>A test is running on the instrument.</translation>
    </message>
    <message>
        <source>The test records have not been saved.</source>
        <translation>The test records have not been saved.</translation>
    </message>
    <message>
        <source>Stop the test and close</source>
        <translation>Stop the test and close</translation>
    </message>
    <message>
        <source>Close, leave it testing</source>
        <translation>Close, leave it testing</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Go back</translation>
    </message>
    <message>
        <source>The instrument did not confirm the stop: it may still be testing. The program stays open.</source>
        <translation>The instrument did not confirm the stop: it may still be testing. The program stays open.</translation>
    </message>
    <message>
        <source>The instrument is testing; stop it with STOP. No start command was sent.</source>
        <translation>The instrument is testing; stop it with STOP. No start command was sent.</translation>
    </message>
    <message>
        <source>The instrument is discharging after a test; press START again once it has stopped. No start command was sent.</source>
        <translation>The instrument is discharging after a test; press START again once it has stopped. No start command was sent.</translation>
    </message>
    <message>
        <source>The instrument reports an error. No start command was sent.</source>
        <translation>The instrument reports an error. No start command was sent.</translation>
    </message>
    <message>
        <source>The instrument&apos;s state reply cannot be read, so it may be testing; stop it with STOP. No start command was sent.</source>
        <translation>The instrument&apos;s state reply cannot be read, so it may be testing; stop it with STOP. No start command was sent.</translation>
    </message>
    <message>
        <source>The instrument did not say whether it is testing. No start command was sent.</source>
        <translation>The instrument did not say whether it is testing. No start command was sent.</translation>
    </message>
    <message>
        <source>The data folder moved from %1 to %2.</source>
        <translation>The data folder moved from %1 to %2.</translation>
    </message>
    <message>
        <source>The data folder is %1. The former one, %2, is there too and was left as it is: move what it holds by hand.</source>
        <translation>The data folder is %1. The former one, %2, is there too and was left as it is: move what it holds by hand.</translation>
    </message>
    <message>
        <source>%1 is not a folder and was left as it is; the data folder is %2.</source>
        <translation>%1 is not a folder and was left as it is; the data folder is %2.</translation>
    </message>
    <message>
        <source>The data folder %1 could not be moved to %2 (%3): it is left as it is and still used; move it by hand.</source>
        <translation>The data folder %1 could not be moved to %2 (%3): it is left as it is and still used; move it by hand.</translation>
    </message>
    <message>
        <source>The run that just ended has no asset and stays in its journal. File it under %1?</source>
        <translation>The run that just ended has no asset and stays in its journal. File it under %1?</translation>
    </message>
    <message>
        <source>A procedure is under way: its next step has not started.</source>
        <translation>A procedure is under way: its next step has not started.</translation>
    </message>
    <message>
        <source>End the procedure and close</source>
        <translation>End the procedure and close</translation>
    </message>
</context>
<context>
    <name>DataExchange</name>
    <message>
        <source>请键入一个整数。</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>“请填入一个在%1和%2之间的整数。”</source>
        <translation>Please enter an integer between %1 and %2.</translation>
    </message>
</context>
<context>
    <name>HistorySettingsForm</name>
    <message>
        <source>History settings</source>
        <translation>History settings</translation>
    </message>
    <message>
        <source>history.sqlite in the data folder</source>
        <translation>history.sqlite in the data folder</translation>
    </message>
    <message>
        <source>Empty for %1; a SQLite file; or a PostgreSQL database as postgresql://user@host:port/name. A password is never written here: libpq&apos;s password file (~/.pgpass) or a service file gives it.</source>
        <translation>Empty for %1; a SQLite file; or a PostgreSQL database as postgresql://user@host:port/name. A password is never written here: libpq&apos;s password file (~/.pgpass) or a service file gives it.</translation>
    </message>
    <message>
        <source>Database:</source>
        <translation>Database:</translation>
    </message>
    <message>
        <source>KESTO_DATABASE is set: the history is kept in %1 while it is.</source>
        <translation>KESTO_DATABASE is set: the history is kept in %1 while it is.</translation>
    </message>
    <message>
        <source>Reference temperature of cables, transformers and other kinds:</source>
        <translation>Reference temperature of cables, transformers and other kinds:</translation>
    </message>
    <message>
        <source>Rotating machines are corrected to 40 °C, as IEEE 43-2013 asks.</source>
        <translation>Rotating machines are corrected to 40 °C, as IEEE 43-2013 asks.</translation>
    </message>
    <message>
        <source>Flag a test below this share of the baseline&apos;s corrected R at 1 min:</source>
        <translation>Flag a test below this share of the baseline&apos;s corrected R at 1 min:</translation>
    </message>
    <message>
        <source>This share is this program&apos;s choice, not a figure of any standard.</source>
        <translation>This share is this program&apos;s choice, not a figure of any standard.</translation>
    </message>
    <message>
        <source>This database cannot be used: %1</source>
        <translation>This database cannot be used: %1</translation>
    </message>
</context>
<context>
    <name>HistoryWindow</name>
    <message>
        <source>History</source>
        <translation>History</translation>
    </message>
    <message>
        <source>History: %1</source>
        <translation>History: %1</translation>
    </message>
    <message>
        <source>The history is not available: %1</source>
        <translation>The history is not available: %1</translation>
    </message>
    <message>
        <source>Search ID, description, location</source>
        <translation>Search ID, description, location</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Purpose</source>
        <translation>Purpose</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Ambient</source>
        <translation>Ambient</translation>
    </message>
    <message>
        <source>Insulation</source>
        <translation>Insulation</translation>
    </message>
    <message>
        <source>R 1 min</source>
        <translation>R 1 min</translation>
    </message>
    <message>
        <source>R 1 min corr.</source>
        <translation>R 1 min corr.</translation>
    </message>
    <message>
        <source>DAR</source>
        <translation>DAR</translation>
    </message>
    <message>
        <source>PI</source>
        <translation>PI</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>From baseline</source>
        <translation>From baseline</translation>
    </message>
    <message>
        <source>%1: the corrected R at 1 min is below %2 % of the baseline&apos;s. The share is this program&apos;s choice (a setting), not a figure of any standard. Choose two tests to overlay their curves.</source>
        <translation>%1: the corrected R at 1 min is below %2 % of the baseline&apos;s. The share is this program&apos;s choice (a setting), not a figure of any standard. Choose two tests to overlay their curves.</translation>
    </message>
    <message>
        <source>Mark as baseline</source>
        <translation>Mark as baseline</translation>
    </message>
    <message>
        <source>Report of this test...</source>
        <translation>Report of this test...</translation>
    </message>
    <message>
        <source>Report of the asset...</source>
        <translation>Report of the asset...</translation>
    </message>
    <message>
        <source>Import journal...</source>
        <translation>Import journal...</translation>
    </message>
    <message>
        <source>Run journals(*.csv)|*.csv||</source>
        <translation>Run journals(*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>Assets:</source>
        <translation>Assets:</translation>
    </message>
    <message>
        <source>%1
1 test, %2</source>
        <translation>%1
1 test, %2</translation>
    </message>
    <message>
        <source>%1
%2 tests, last %3</source>
        <translation>%1
%2 tests, last %3</translation>
    </message>
    <message>
        <source>R 1 min at %1 °C</source>
        <translation>R 1 min at %1 °C</translation>
    </message>
    <message>
        <source>baseline</source>
        <translation>baseline</translation>
    </message>
    <message>
        <source>PDF documents(*.pdf)|*.pdf||</source>
        <translation>PDF documents(*.pdf)|*.pdf||</translation>
    </message>
    <message>
        <source>Cannot write %1.</source>
        <translation>Cannot write %1.</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>The baseline cannot be marked in the history (%1): %2</source>
        <translation>The baseline cannot be marked in the history (%1): %2</translation>
    </message>
    <message>
        <source>The history (%1) no longer holds what the report is about; nothing was written.</source>
        <translation>The history (%1) no longer holds what the report is about; nothing was written.</translation>
    </message>
    <message>
        <source>The history (%1) cannot be read: %2
Nothing was written.</source>
        <translation>The history (%1) cannot be read: %2
Nothing was written.</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>Tests due within</source>
        <translation>Tests due within</translation>
    </message>
    <message>
        <source> days</source>
        <translation> days</translation>
    </message>
    <message>
        <source>Asset</source>
        <translation>Asset</translation>
    </message>
    <message>
        <source>Due</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>Test it...</source>
        <translation>Test it...</translation>
    </message>
    <message>
        <source>Opens the Procedure window for the asset, with its procedure</source>
        <translation>Opens the Procedure window for the asset, with its procedure</translation>
    </message>
    <message>
        <source>Step %1 of the %2 procedure</source>
        <translation>Step %1 of the %2 procedure</translation>
    </message>
    <message>
        <source>%1, overdue</source>
        <translation>%1, overdue</translation>
    </message>
    <message>
        <source>no baseline for this point</source>
        <translation>no baseline for this point</translation>
    </message>
    <message>
        <source>%1 (step %2)</source>
        <translation>%1 (step %2)</translation>
    </message>
    <message>
        <source>The test is incomplete; not measured: %1</source>
        <translation>The test is incomplete; not measured: %1</translation>
    </message>
    <message>
        <source>The test is incomplete: the points it planned are not known</source>
        <translation>The test is incomplete: the points it planned are not known</translation>
    </message>
    <message>
        <source>; test incomplete</source>
        <translation>; test incomplete</translation>
    </message>
</context>
<context>
    <name>ProcedureWindow</name>
    <message>
        <source>waiting</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>asking</source>
        <translation>asking</translation>
    </message>
    <message>
        <source>setting</source>
        <translation>setting</translation>
    </message>
    <message>
        <source>testing</source>
        <translation>testing</translation>
    </message>
    <message>
        <source>discharging</source>
        <translation>discharging</translation>
    </message>
    <message>
        <source>done</source>
        <translation>done</translation>
    </message>
    <message>
        <source>ended early</source>
        <translation>ended early</translation>
    </message>
    <message>
        <source>not run</source>
        <translation>not run</translation>
    </message>
    <message>
        <source>Completed.</source>
        <translation>Completed.</translation>
    </message>
    <message>
        <source>Ended early: the instrument stopped a step before its time.</source>
        <translation>Ended early: the instrument stopped a step before its time.</translation>
    </message>
    <message>
        <source>Ended at a breakdown: a reading fell below a tenth of the one before.</source>
        <translation>Ended at a breakdown: a reading fell below a tenth of the one before.</translation>
    </message>
    <message>
        <source>Ended below the lower limit: no higher voltage was applied.</source>
        <translation>Ended below the lower limit: no higher voltage was applied.</translation>
    </message>
    <message>
        <source>Aborted.</source>
        <translation>Aborted.</translation>
    </message>
    <message>
        <source>The connection ended.</source>
        <translation>The connection ended.</translation>
    </message>
    <message>
        <source>instrument&apos;s time</source>
        <translation>instrument&apos;s time</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Step %1 of %2: %3 at %4 V</source>
        <translation>Step %1 of %2: %3 at %4 V</translation>
    </message>
    <message>
        <source>Procedure</source>
        <translation>Procedure</translation>
    </message>
    <message>
        <source>File...</source>
        <translation>File...</translation>
    </message>
    <message>
        <source>asset ID (stored in the history)</source>
        <translation>asset ID (stored in the history)</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Stops the step under way at once and ends the procedure</source>
        <translation>Stops the step under way at once and ends the procedure</translation>
    </message>
    <message>
        <source>Procedure:</source>
        <translation>Procedure:</translation>
    </message>
    <message>
        <source>Asset:</source>
        <translation>Asset:</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>State</source>
        <translation>State</translation>
    </message>
    <message>
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>asked</source>
        <translation>asked</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>The test voltage for %1:</source>
        <translation>The test voltage for %1:</translation>
    </message>
    <message>
        <source>A procedure is under way.</source>
        <translation>A procedure is under way.</translation>
    </message>
    <message>
        <source>Open the connection to the instrument in the main window first.</source>
        <translation>Open the connection to the instrument in the main window first.</translation>
    </message>
    <message>
        <source>A run is under way: stop it first.</source>
        <translation>A run is under way: stop it first.</translation>
    </message>
    <message>
        <source>The instrument sends data of its own: set Data Out to OFF first.</source>
        <translation>The instrument sends data of its own: set Data Out to OFF first.</translation>
    </message>
    <message>
        <source>Instrument: %1</source>
        <translation>Instrument: %1</translation>
    </message>
    <message>
        <source>Verdict, the worst point&apos;s: %1.</source>
        <translation>Verdict, the worst point&apos;s: %1.</translation>
    </message>
    <message>
        <source>Step voltage flagged: R fell more than %1 % from one voltage to the next.</source>
        <translation>Step voltage flagged: R fell more than %1 % from one voltage to the next.</translation>
    </message>
    <message>
        <source>Step voltage not flagged (a fall of more than %1 % would be).</source>
        <translation>Step voltage not flagged (a fall of more than %1 % would be).</translation>
    </message>
    <message>
        <source>Phases flagged: %1 times apart.</source>
        <translation>Phases flagged: %1 times apart.</translation>
    </message>
    <message>
        <source>Phases %1 times apart.</source>
        <translation>Phases %1 times apart.</translation>
    </message>
    <message>
        <source>Each step is a run of its own: the instrument takes no new voltage during a test.</source>
        <translation>Each step is a run of its own: the instrument takes no new voltage during a test.</translation>
    </message>
    <message>
        <source>%1 (step %2)</source>
        <translation>%1 (step %2)</translation>
    </message>
    <message>
        <source>Verdict: %1; not measured: %2.</source>
        <translation>Verdict: %1; not measured: %2.</translation>
    </message>
    <message>
        <source>Not started: the instrument was not read in the stop state before a step.</source>
        <translation>Not started: the instrument was not read in the stop state before a step.</translation>
    </message>
    <message>
        <source>Ended: the instrument stopped answering, and did not confirm the stop command sent. It may still be testing.</source>
        <translation>Ended: the instrument stopped answering, and did not confirm the stop command sent. It may still be testing.</translation>
    </message>
    <message>
        <source>The instrument&apos;s settings are being read; start again in a moment.</source>
        <translation>The instrument&apos;s settings are being read; start again in a moment.</translation>
    </message>
    <message>
        <source>A procedure is under way. Closing this window aborts it: the step under way is stopped at once.</source>
        <translation>A procedure is under way. Closing this window aborts it: the step under way is stopped at once.</translation>
    </message>
    <message>
        <source>Abort the procedure and close</source>
        <translation>Abort the procedure and close</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Go back</translation>
    </message>
    <message>
        <source>Ended: the monitored voltage was not within %1 % of the step&apos;s voltage from %2 s past the delay time on (or none was monitored); the step was stopped.</source>
        <translation>Ended: the monitored voltage was not within %1 % of the step&apos;s voltage from %2 s past the delay time on (or none was monitored); the step was stopped.</translation>
    </message>
    <message>
        <source>Ended: a step gave fewer than %1 readings, so a breakdown could not be ruled out.</source>
        <translation>Ended: a step gave fewer than %1 readings, so a breakdown could not be ruled out.</translation>
    </message>
    <message>
        <source>Ended: a step&apos;s last record held no reading to judge the lower limit by; no higher voltage was applied.</source>
        <translation>Ended: a step&apos;s last record held no reading to judge the lower limit by; no higher voltage was applied.</translation>
    </message>
    <message>
        <source>Not started: a step has no duration, and the instrument&apos;s measure time is 0 or too short for its interval, so the instrument would not end it. Give it a duration.</source>
        <translation>Not started: a step has no duration, and the instrument&apos;s measure time is 0 or too short for its interval, so the instrument would not end it. Give it a duration.</translation>
    </message>
</context>
<context>
    <name>RunRecordLine</name>
    <message>
        <source>No asset: the run stays in its journal</source>
        <translation>No asset: the run stays in its journal</translation>
    </message>
    <message>
        <source>No asset: the next run stays in its journal</source>
        <translation>No asset: the next run stays in its journal</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 step %2: %3</source>
        <translation>%1 step %2: %3</translation>
    </message>
    <message>
        <source>Kept for the next runs: %1, %2</source>
        <translation>Kept for the next runs: %1, %2</translation>
    </message>
    <message>
        <source>This run: %1, %2</source>
        <translation>This run: %1, %2</translation>
    </message>
    <message>
        <source>Next run: %1, %2</source>
        <translation>Next run: %1, %2</translation>
    </message>
</context>
<context>
    <name>StepPromptDialog</name>
    <message>
        <source>Procedure: what to connect</source>
        <translation>Procedure: what to connect</translation>
    </message>
    <message>
        <source>Answer with a button: the Enter key does not.</source>
        <translation>Answer with a button: the Enter key does not.</translation>
    </message>
    <message>
        <source>Start the step</source>
        <translation>Start the step</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
</context>
<context>
    <name>TestRecordForm</name>
    <message>
        <source>Test record</source>
        <translation>Test record</translation>
    </message>
    <message>
        <source>required to store the test</source>
        <translation>required to store the test</translation>
    </message>
    <message>
        <source>Rated voltage</source>
        <translation>Rated voltage</translation>
    </message>
    <message>
        <source>The row of the IEEE 43-2013 table of minimum insulation resistance that applies to the winding</source>
        <translation>The row of the IEEE 43-2013 table of minimum insulation resistance that applies to the winding</translation>
    </message>
    <message>
        <source>Ambient temperature</source>
        <translation>Ambient temperature</translation>
    </message>
    <message>
        <source>Insulation temperature</source>
        <translation>Insulation temperature</translation>
    </message>
    <message>
        <source>Relative humidity</source>
        <translation>Relative humidity</translation>
    </message>
    <message>
        <source>Correction factor</source>
        <translation>Correction factor</translation>
    </message>
    <message>
        <source>A factor typed here is used instead of the one computed from the insulation temperature</source>
        <translation>A factor typed here is used instead of the one computed from the insulation temperature</translation>
    </message>
    <message>
        <source>Asset</source>
        <translation>Asset</translation>
    </message>
    <message>
        <source>Asset ID:</source>
        <translation>Asset ID:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>Kind:</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>Rated voltage (kV):</source>
        <translation>Rated voltage (kV):</translation>
    </message>
    <message>
        <source>Insulation class:</source>
        <translation>Insulation class:</translation>
    </message>
    <message>
        <source>Winding type:</source>
        <translation>Winding type:</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Purpose:</source>
        <translation>Purpose:</translation>
    </message>
    <message>
        <source>Operator:</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>Ambient temperature (°C):</source>
        <translation>Ambient temperature (°C):</translation>
    </message>
    <message>
        <source>Insulation temperature (°C):</source>
        <translation>Insulation temperature (°C):</translation>
    </message>
    <message>
        <source>Relative humidity (%):</source>
        <translation>Relative humidity (%):</translation>
    </message>
    <message>
        <source>Correction factor:</source>
        <translation>Correction factor:</translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation>Notes:</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Identity:</source>
        <translation>Identity:</translation>
    </message>
    <message>
        <source>Test voltage (V):</source>
        <translation>Test voltage (V):</translation>
    </message>
    <message>
        <source>Calibration due:</source>
        <translation>Calibration due:</translation>
    </message>
    <message>
        <source>%1: %2 is outside %3 to %4.</source>
        <translation>%1: %2 is outside %3 to %4.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number. Leave the box empty when the value is not known.</source>
        <translation>%1: &quot;%2&quot; is not a number. Leave the box empty when the value is not known.</translation>
    </message>
    <message>
        <source>The asset ID is needed to store the test.</source>
        <translation>The asset ID is needed to store the test.</translation>
    </message>
    <message>
        <source>The history knows asset %1. Fill the form from its last test?</source>
        <translation>The history knows asset %1. Fill the form from its last test?</translation>
    </message>
    <message>
        <source>Keep for the next runs</source>
        <translation>Keep for the next runs</translation>
    </message>
    <message>
        <source>Unticked, the record applies to the next run only, and the runs after it stay in their journals until a record is given again</source>
        <translation>Unticked, the record applies to the next run only, and the runs after it stay in their journals until a record is given again</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>dangerous</source>
        <translation>dangerous</translation>
    </message>
    <message>
        <source>questionable</source>
        <translation>questionable</translation>
    </message>
    <message>
        <source>good</source>
        <translation>good</translation>
    </message>
    <message>
        <source>excellent</source>
        <translation>excellent</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Grade</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>R at 15 s</source>
        <translation>R at 15 s</translation>
    </message>
    <message>
        <source>R at 30 s</source>
        <translation>R at 30 s</translation>
    </message>
    <message>
        <source>R at 1 min</source>
        <translation>R at 1 min</translation>
    </message>
    <message>
        <source>R at 10 min</source>
        <translation>R at 10 min</translation>
    </message>
    <message>
        <source>DAR (R60/R30)</source>
        <translation>DAR (R60/R30)</translation>
    </message>
    <message>
        <source>DAR (R60/R15)</source>
        <translation>DAR (R60/R15)</translation>
    </message>
    <message>
        <source>PI (R600/R60)</source>
        <translation>PI (R600/R60)</translation>
    </message>
    <message>
        <source>IEEE 43-2013</source>
        <translation>IEEE 43-2013</translation>
    </message>
    <message>
        <source>PI: below 1 dangerous, 1–2 questionable, 2–4 good, above 4 excellent. DAR: below 1 dangerous, 1–1.25 questionable, 1.25–1.6 good, above 1.6 excellent. Published scales leave DAR 1.25–1.4 open: grading it good is this program&apos;s choice.
IEEE 43-2013: a PI of at least 2.0; the PI need not be applied when R at 1 min exceeds 5,000 MΩ.
A value at a mark is interpolated between the readings around it; without a reading within one interval on each side it shows —.</source>
        <translation>PI: below 1 dangerous, 1–2 questionable, 2–4 good, above 4 excellent. DAR: below 1 dangerous, 1–1.25 questionable, 1.25–1.6 good, above 1.6 excellent. Published scales leave DAR 1.25–1.4 open: grading it good is this program&apos;s choice.
IEEE 43-2013: a PI of at least 2.0; the PI need not be applied when R at 1 min exceeds 5,000 MΩ.
A value at a mark is interpolated between the readings around it; without a reading within one interval on each side it shows —.</translation>
    </message>
    <message>
        <source>Open this window when a run starts</source>
        <translation>Open this window when a run starts</translation>
    </message>
    <message>
        <source>Also show DAR as R60/R15</source>
        <translation>Also show DAR as R60/R15</translation>
    </message>
    <message>
        <source>Save plot as PNG...</source>
        <translation>Save plot as PNG...</translation>
    </message>
    <message>
        <source>Save plot as PDF...</source>
        <translation>Save plot as PDF...</translation>
    </message>
    <message>
        <source>Export runs as CSV...</source>
        <translation>Export runs as CSV...</translation>
    </message>
    <message>
        <source>Runs (ticked ones are drawn):</source>
        <translation>Runs (ticked ones are drawn):</translation>
    </message>
    <message>
        <source>Resistance</source>
        <translation>Resistance</translation>
    </message>
    <message>
        <source>Output voltage (V)</source>
        <translation>Output voltage (V)</translation>
    </message>
    <message>
        <source>15 s</source>
        <translation>15 s</translation>
    </message>
    <message>
        <source>30 s</source>
        <translation>30 s</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>Run %1, %2, %3</source>
        <translation>Run %1, %2, %3</translation>
    </message>
    <message>
        <source> (running)</source>
        <translation> (running)</translation>
    </message>
    <message>
        <source>Run %1</source>
        <translation>Run %1</translation>
    </message>
    <message>
        <source>Run %1, volts</source>
        <translation>Run %1, volts</translation>
    </message>
    <message>
        <source>Time since START (min)</source>
        <translation>Time since START (min)</translation>
    </message>
    <message>
        <source>Time since START (s)</source>
        <translation>Time since START (s)</translation>
    </message>
    <message>
        <source>Upper %1</source>
        <translation>Upper %1</translation>
    </message>
    <message>
        <source>Lower %1</source>
        <translation>Lower %1</translation>
    </message>
    <message>
        <source>Figures of run %1 (click a run to choose):</source>
        <translation>Figures of run %1 (click a run to choose):</translation>
    </message>
    <message>
        <source>Figures (no run yet):</source>
        <translation>Figures (no run yet):</translation>
    </message>
    <message>
        <source>PI ≥ 2.0</source>
        <translation>PI ≥ 2.0</translation>
    </message>
    <message>
        <source>not required: R at 1 min &gt; 5,000 MΩ</source>
        <translation>not required: R at 1 min &gt; 5,000 MΩ</translation>
    </message>
    <message>
        <source>met</source>
        <translation>met</translation>
    </message>
    <message>
        <source>not met</source>
        <translation>not met</translation>
    </message>
    <message>
        <source>Cannot write %1.</source>
        <translation>Cannot write %1.</translation>
    </message>
    <message>
        <source>Test record...</source>
        <translation>Test record...</translation>
    </message>
    <message>
        <source>The asset and conditions the run is stored under in the history</source>
        <translation>The asset and conditions the run is stored under in the history</translation>
    </message>
    <message>
        <source>Procedure...</source>
        <translation>Procedure...</translation>
    </message>
    <message>
        <source>Run a test procedure of several steps (Ctrl+P)</source>
        <translation>Run a test procedure of several steps (Ctrl+P)</translation>
    </message>
</context>
<context>
    <name>framework::TextListingView</name>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
</context>
</TS>
