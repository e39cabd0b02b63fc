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
