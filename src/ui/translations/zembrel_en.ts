<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>Мастер создания нового задания</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Редактирование задания №</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zem::TBusyFileBox</name>
    <message>
        <source>Да</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Прервать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Повтор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет для всех</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Да для всех</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ВНИМАНИЕ: Файл %1 занят другим приложением 
<byte value="xd"/> Архивировать файл все равно 
<byte value="xd"/> (окно будет закрыто через 30 секунд и все такие файлы будут упакованы)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Истек период ожидания ответа пользователя - БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО УМОЛЧАНИЮ </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zem::TNotifyForm</name>
    <message>
        <source>Закрыть</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>zem::TPasswordDlg</name>
    <message>
        <source>Zembrel: Ввод пароля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Введите пароль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
