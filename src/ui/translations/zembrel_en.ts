<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>TFormTask</name>
    <message>
        <source>Введите хотя бы одну директорию источника</source>
        <translation>Enter at least one source folder</translation>
    </message>
    <message>
        <source>Введите префикс или формат даты архива</source>
        <translation>Enter an archive prefix or a date format</translation>
    </message>
    <message>
        <source>Не задано имя пользователя для NET SEND</source>
        <translation>No user name is given for NET SEND</translation>
    </message>
    <message>
        <source>Введите директорию архива</source>
        <translation>Enter the archive folder</translation>
    </message>
    <message>
        <source>Вы ошиблись при повторном вводе пароля для подключения к сети !!!</source>
        <translation>The network password and its confirmation differ!</translation>
    </message>
    <message>
        <source>Вы ошиблись при повторном вводе пароля для создания архива!!!</source>
        <translation>The archive password and its confirmation differ!</translation>
    </message>
    <message>
        <source>Необходимо выбрать хотябы один день недели.</source>
        <translation>Choose at least one day of the week.</translation>
    </message>
    <message>
        <source>Необходимо выбрать хотябы один месяц.</source>
        <translation>Choose at least one month.</translation>
    </message>
    <message>
        <source>Задано повторять но длительность не задана!</source>
        <translation>Repeat is on but no duration is given!</translation>
    </message>
    <message>
        <source>Задано повторять но период нулевой!</source>
        <translation>Repeat is on but the period is zero!</translation>
    </message>
    <message>
        <source>Задано повторять но период больше длительности!</source>
        <translation>Repeat is on but the period is longer than the duration!</translation>
    </message>
    <message>
        <source>Выполнить после:Номер задания может быть только целым числом</source>
        <translation>Run after: the task number must be a whole number</translation>
    </message>
</context>
<context>
    <name>TNewTaskWizard</name>
    <message>
        <source>Задание №</source>
        <translation>Task No.</translation>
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
    <name>zem::TFormTask</name>
    <message>
        <source>Задание</source>
        <translation>Task</translation>
    </message>
    <message>
        <source>&amp;Источник архивации</source>
        <translation>&amp;Source</translation>
    </message>
    <message>
        <source>&amp;Расписание</source>
        <translation>Sc&amp;hedule</translation>
    </message>
    <message>
        <source>&amp;Сохранение</source>
        <translation>Sa&amp;ving</translation>
    </message>
    <message>
        <source>Сохранение на &amp;FTP</source>
        <translation>Saving to &amp;FTP</translation>
    </message>
    <message>
        <source>Выполнить &amp;перед</source>
        <translation>Run &amp;before</translation>
    </message>
    <message>
        <source>Выполнить п&amp;осле</source>
        <translation>Run &amp;after</translation>
    </message>
    <message>
        <source>С&amp;татистика</source>
        <translation>S&amp;tatistics</translation>
    </message>
    <message>
        <source>&amp;Внешние архиваторы</source>
        <translation>E&amp;xternal archivers</translation>
    </message>
    <message>
        <source>&amp;Условное выполнение</source>
        <translation>Conditional r&amp;un</translation>
    </message>
    <message>
        <source>Производительност&amp;ь</source>
        <translation>&amp;Performance</translation>
    </message>
    <message>
        <source>Изв&amp;ещения</source>
        <translation>&amp;Notifications</translation>
    </message>
    <message>
        <source>Предупредить пере&amp;д</source>
        <translation>&amp;Warn before</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Задание активно</source>
        <translation>Task is active</translation>
    </message>
    <message>
        <source>Активизировать задание</source>
        <translation>Activate the task</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Исполнять только &quot;Выполнить перед&quot; и &quot;Выполнить после&quot; без архивации или копирования</source>
        <translation>Run only &quot;Run before&quot; and &quot;Run after&quot;, without archiving or copying</translation>
    </message>
    <message>
        <source>Производить архивацию или просто выполнить внешние приложения<byte value="xd"/>
при старте задания</source>
        <translation>Archive, or just run the outside programs<byte value="xd"/>
when the task starts</translation>
    </message>
    <message>
        <source>Описание задания</source>
        <translation>Description of the task</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Здесь можно добавить отдельные файлы и директории в архив</source>
        <translation>Add single files and folders to the archive here</translation>
    </message>
    <message>
        <source>Исключение файлов и директорий из архива</source>
        <translation>Files and folders left out of the archive</translation>
    </message>
    <message>
        <source>Вклю&amp;чить файлы </source>
        <translation>Include f&amp;iles </translation>
    </message>
    <message>
        <source>Искл&amp;ючать файлы</source>
        <translation>&amp;Exclude files</translation>
    </message>
    <message>
        <source>Не архивировать</source>
        <translation>Store only</translation>
    </message>
    <message>
        <source>Самая быстрая</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>Быстрее</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>Быстрая</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>Нормальная</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Медленная</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>Медленнее</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>Максимальное сжатие</source>
        <translation>Best compression</translation>
    </message>
    <message>
        <source>Степень сжатия получаемого архива</source>
        <translation>Compression level of the archive</translation>
    </message>
    <message>
        <source>Степень с&amp;жатия</source>
        <translation>Compression &amp;level</translation>
    </message>
    <message>
        <source>Параметры архивации</source>
        <translation>Archiving settings</translation>
    </message>
    <message>
        <source>Параметры создания архива</source>
        <translation>Settings for making the archive</translation>
    </message>
    <message>
        <source>Использовать атр. &quot;Архивный&quot;</source>
        <translation>Use the &quot;Archive&quot; attribute</translation>
    </message>
    <message>
        <source>В архив попадут только файлы с установленным атрибутом Архивный</source>
        <translation>Only files with the Archive attribute set go into the archive</translation>
    </message>
    <message>
        <source>Сбрасывать атр. &quot;Архивный&quot;</source>
        <translation>Clear the &quot;Archive&quot; attribute</translation>
    </message>
    <message>
        <source>При архивации сбрасывать атрибут архивный</source>
        <translation>Clear the archive attribute when archiving</translation>
    </message>
    <message>
        <source>Включая субдиректории</source>
        <translation>Including subfolders</translation>
    </message>
    <message>
        <source>Включать субдиректории при архивации</source>
        <translation>Include subfolders when archiving</translation>
    </message>
    <message>
        <source>Удалить файлы источника после архивации</source>
        <translation>Delete the source files after archiving</translation>
    </message>
    <message>
        <source>Сохранять структуру директорий</source>
        <translation>Keep the folder structure</translation>
    </message>
    <message>
        <source>Сохранять в архив пустые директории</source>
        <translation>Store empty folders in the archive</translation>
    </message>
    <message>
        <source>Копировать права доступа</source>
        <translation>Copy access rights</translation>
    </message>
    <message>
        <source>Сохранять полный путь при копировании</source>
        <translation>Keep the full path when copying</translation>
    </message>
    <message>
        <source>В архиве будет создан полный путь до файлов вместе с путем <byte value="xd"/>
до директории источника, если флаг не установлен, путь до <byte value="xd"/>
базовой директории источника сохраняться не будет.<byte value="xd"/>
 </source>
        <translation>The archive gets the full path of the files together with the path <byte value="xd"/>
of the source folder; without this flag the path of the <byte value="xd"/>
source&apos;s base folder is not stored.<byte value="xd"/>
 </translation>
    </message>
    <message>
        <source>Пропускать файлы со слишком длинным именем</source>
        <translation>Skip files with too long a name</translation>
    </message>
    <message>
        <source>Архив совместимый с DOS PKZip </source>
        <translation>Archive compatible with DOS PKZip </translation>
    </message>
    <message>
        <source>Ввод имени пользователя и пароля для сети</source>
        <translation>User name and password for the network</translation>
    </message>
    <message>
        <source>Имя пользователя для сетевого подключения</source>
        <translation>User name for the network connection</translation>
    </message>
    <message>
        <source>Введите пароль</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>Введите подтверждение пароля</source>
        <translation>Enter the password again</translation>
    </message>
    <message>
        <source>Имя пользовател&amp;я</source>
        <translation>User na&amp;me</translation>
    </message>
    <message>
        <source>Паро&amp;ль</source>
        <translation>Passw&amp;ord</translation>
    </message>
    <message>
        <source>Подтвержде&amp;ние</source>
        <translation>Confir&amp;m</translation>
    </message>
    <message>
        <source>Архивировать файлы или просто копировать</source>
        <translation>Archive the files or just copy them</translation>
    </message>
    <message>
        <source>&amp;Архивировать </source>
        <translation>Ar&amp;chive </translation>
    </message>
    <message>
        <source>&amp;Копировать</source>
        <translation>Cop&amp;y</translation>
    </message>
    <message>
        <source>При обнаружении файлов занятых другим приложением</source>
        <translation>When files are in use by another program</translation>
    </message>
    <message>
        <source>Показать диало&amp;г </source>
        <translation>Show &amp;dialog </translation>
    </message>
    <message>
        <source>Заархивировать все файлы</source>
        <translation>Archive all files</translation>
    </message>
    <message>
        <source>Пропустить занятые файлы</source>
        <translation>Skip the files in use</translation>
    </message>
    <message>
        <source>Прервать выполнение задания</source>
        <translation>Stop the task</translation>
    </message>
    <message>
        <source>Действие выполняемое если истекло 30 сек. при выдаче диалога или <byte value="xd"/>
если он не выдается.</source>
        <translation>What is done when the dialog got no answer in 30 s, or <byte value="xd"/>
when it is not shown.</translation>
    </message>
    <message>
        <source>По у&amp;молчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Ежедневно</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>Еженедельно</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>Ежемесячно</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>Однократно</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>При загрузке</source>
        <translation>At program start</translation>
    </message>
    <message>
        <source>При загрузке (один раз X дней)</source>
        <translation>At program start (once in X days)</translation>
    </message>
    <message>
        <source>После выполнения задания № X</source>
        <translation>After task No. X</translation>
    </message>
    <message>
        <source>При изменении содержимого исходных папок</source>
        <translation>When the source folders change</translation>
    </message>
    <message>
        <source>Выбор вида расписания</source>
        <translation>Kind of schedule</translation>
    </message>
    <message>
        <source>Время начала выполнения задания </source>
        <translation>Time the task starts at </translation>
    </message>
    <message>
        <source>Начинать выполнять задание с даты </source>
        <translation>Run the task from this date on </translation>
    </message>
    <message>
        <source>Выполнять &amp;задание до</source>
        <translation>&amp;End on</translation>
    </message>
    <message>
        <source>Срок действия задания до указанной даты</source>
        <translation>The task runs until this date</translation>
    </message>
    <message>
        <source>&amp;Начинать в</source>
        <translation>Start ti&amp;me</translation>
    </message>
    <message>
        <source>Начать с дат&amp;ы</source>
        <translation>Start &amp;date</translation>
    </message>
    <message>
        <source>Повтор&amp;ять</source>
        <translation>&amp;Repeat</translation>
    </message>
    <message>
        <source>Повторять задание </source>
        <translation>Repeat the task </translation>
    </message>
    <message>
        <source>минут</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>часов</source>
        <translation>hours</translation>
    </message>
    <message>
        <source>В течении какого времени повторять </source>
        <translation>How long to repeat </translation>
    </message>
    <message>
        <source>Каждые:</source>
        <translation>Every:</translation>
    </message>
    <message>
        <source>В течение:</source>
        <translation>For:</translation>
    </message>
    <message>
        <source>Часов</source>
        <translation>Hours</translation>
    </message>
    <message>
        <source>Минут</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>Если при выполнении обнаружена ошибка</source>
        <translation>If the run fails</translation>
    </message>
    <message>
        <source>Способ реакции если произошла ошибка при архивации</source>
        <translation>What to do when archiving fails</translation>
    </message>
    <message>
        <source>Повторить через                  минут</source>
        <translation>Repeat after                  minutes</translation>
    </message>
    <message>
        <source>Дезактивировать</source>
        <translation>Deactivate</translation>
    </message>
    <message>
        <source>Отложить по расписанию</source>
        <translation>Postpone by the schedule</translation>
    </message>
    <message>
        <source>При запуске обнаружено невыполнение задания</source>
        <translation>A run was missed while the program was off</translation>
    </message>
    <message>
        <source>Что делать если обнаружено невыполнение задания по расписанию</source>
        <translation>What to do with a missed scheduled run</translation>
    </message>
    <message>
        <source>Выполнить немедленно</source>
        <translation>Run at once</translation>
    </message>
    <message>
        <source>Выполнять по расписанию</source>
        <translation>Keep to the schedule</translation>
    </message>
    <message>
        <source>Файлов</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Дней</source>
        <translation>Days</translation>
    </message>
    <message>
        <source>Месяцев</source>
        <translation>Months</translation>
    </message>
    <message>
        <source>Глубина архива<byte value="xd"/>
обязательно задание префикса</source>
        <translation>Archive depth<byte value="xd"/>
needs a prefix</translation>
    </message>
    <message>
        <source>Префикс получаемого файла архива</source>
        <translation>Prefix of the archive&apos;s file name</translation>
    </message>
    <message>
        <source>Вид добавляемой даты</source>
        <translation>Form of the date added</translation>
    </message>
    <message>
        <source>&lt;- &amp;Без даты</source>
        <translation>&lt;- No dat&amp;e</translation>
    </message>
    <message>
        <source>Префикс &amp;архива</source>
        <translation>Archive p&amp;refix</translation>
    </message>
    <message>
        <source>&amp;Формат даты</source>
        <translation>&amp;Date format</translation>
    </message>
    <message>
        <source>Пример</source>
        <translation>Example</translation>
    </message>
    <message>
        <source>Пароль для создания архива</source>
        <translation>Password of the archive</translation>
    </message>
    <message>
        <source>Куда сохранять архивы (возможно несколько директорий)</source>
        <translation>Where to save the archives (several folders are possible)</translation>
    </message>
    <message>
        <source>Директория архива</source>
        <translation>Archive folder</translation>
    </message>
    <message>
        <source>Глубина архива (0 - все сохраняется)</source>
        <translation>Archive depth (0 - keep all)</translation>
    </message>
    <message>
        <source>Префикс</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>Формат даты</source>
        <translation>Date format</translation>
    </message>
    <message>
        <source>&amp;Главная</source>
        <translation>Ma&amp;in</translation>
    </message>
    <message>
        <source>Доп. &amp;1</source>
        <translation>Extra &amp;1</translation>
    </message>
    <message>
        <source>Доп. &amp;2</source>
        <translation>Extra &amp;2</translation>
    </message>
    <message>
        <source>Доп. &amp;3</source>
        <translation>Extra &amp;3</translation>
    </message>
    <message>
        <source>Главная директория куда сохраняется архив</source>
        <translation>Main folder the archive is saved in</translation>
    </message>
    <message>
        <source>Дополнительная директория куда сохраняется копия архива</source>
        <translation>Further folder a copy of the archive is saved in</translation>
    </message>
    <message>
        <source>В чем задается глубина</source>
        <translation>Unit of the depth</translation>
    </message>
    <message>
        <source>Если архив с таким именем уже существует </source>
        <translation>If an archive of the same name exists </translation>
    </message>
    <message>
        <source>Если при архивации обнаружено что архив с таким именем уже существует</source>
        <translation>When an archive of the same name is found while archiving</translation>
    </message>
    <message>
        <source>Удалить старый архив и создать новый</source>
        <translation>Delete the old archive and make a new one</translation>
    </message>
    <message>
        <source>Произвести следующее действие</source>
        <translation>Do the following</translation>
    </message>
    <message>
        <source>Добавить новые файлы и обновить старые если они изменялись</source>
        <translation>Add new files and update changed ones</translation>
    </message>
    <message>
        <source>Добавить новые файлы и перезаписать ВСЕ старые</source>
        <translation>Add new files and replace ALL old ones</translation>
    </message>
    <message>
        <source>Обновить только те файлы которые есть в архиве НЕ ДОБАВЛЯТЬ новые</source>
        <translation>Update only the files in the archive, add NO new ones</translation>
    </message>
    <message>
        <source>&amp;Копировать полученный архив на FTP сервер</source>
        <translation>&amp;Copy the archive to an FTP server</translation>
    </message>
    <message>
        <source>Исполь&amp;зовать прокси сервер</source>
        <translation>Use pr&amp;oxy server</translation>
    </message>
    <message>
        <source>Пассивный ре&amp;жим</source>
        <translation>Passive mo&amp;de</translation>
    </message>
    <message>
        <source>Сервер</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Директори&amp;я</source>
        <translation>Fo&amp;lder</translation>
    </message>
    <message>
        <source>По&amp;льзователь</source>
        <translation>Us&amp;er</translation>
    </message>
    <message>
        <source>П&amp;ароль</source>
        <translation>Passwo&amp;rd</translation>
    </message>
    <message>
        <source>Выполнить до...</source>
        <translation>Run before...</translation>
    </message>
    <message>
        <source>Выполнить после...</source>
        <translation>Run after...</translation>
    </message>
    <message>
        <source>Выполнить до архивации</source>
        <translation>Run before archiving</translation>
    </message>
    <message>
        <source>Выполнить после архивации</source>
        <translation>Run after archiving</translation>
    </message>
    <message>
        <source>И&amp;зменить</source>
        <translation>Ed&amp;it</translation>
    </message>
    <message>
        <source>Изменить .Bat или .Cmd файл в текстовом редакторе</source>
        <translation>Edit the script in a text editor</translation>
    </message>
    <message>
        <source>Параметры для внешнего приложения <byte value="xd"/>
возможные макросы смотрите в Хелпе</source>
        <translation>Parameters of the outside program <byte value="xd"/>
the help lists the macros</translation>
    </message>
    <message>
        <source>Рабочая директория</source>
        <translation>Working folder</translation>
    </message>
    <message>
        <source>Рабочая директория при старте внешного приложения</source>
        <translation>Working folder the outside program starts in</translation>
    </message>
    <message>
        <source>В каком окне запустить (получается не для всех приложений)</source>
        <translation>Window to start it in (not every program obeys)</translation>
    </message>
    <message>
        <source>секунд</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>Максимальное время ожидания выполнения задания<byte value="xd"/>
если время истекло архивация продолжится</source>
        <translation>Longest wait for the program<byte value="xd"/>
when it is over, archiving goes on</translation>
    </message>
    <message>
        <source>Единица измерения времи ожидания выполнения задания<byte value="xd"/>
если время истекло архивация продолжится</source>
        <translation>Unit of the wait for the program<byte value="xd"/>
when it is over, archiving goes on</translation>
    </message>
    <message>
        <source>Выпо&amp;лнить</source>
        <translation>Progra&amp;m</translation>
    </message>
    <message>
        <source>П&amp;араметры</source>
        <translation>Param&amp;eters</translation>
    </message>
    <message>
        <source>Рабо&amp;чая директория</source>
        <translation>Wor&amp;king folder</translation>
    </message>
    <message>
        <source>Запустить в ок&amp;не</source>
        <translation>Run in win&amp;dow</translation>
    </message>
    <message>
        <source>Ждать завершения не более (если 0 - бесконечно)</source>
        <translation>Wait for its end at most (0 - without limit)</translation>
    </message>
    <message>
        <source>Тай&amp;маут перед архивацией</source>
        <translation>Pause before archivin&amp;g</translation>
    </message>
    <message>
        <source>Тай&amp;маут после архивации</source>
        <translation>Pause after archivin&amp;g</translation>
    </message>
    <message>
        <source>Перед выполнением соединитьс&amp;я</source>
        <translation>&amp;Connect before the run</translation>
    </message>
    <message>
        <source>Разорвать соединение после выполнения задания</source>
        <translation>Hang up after the run</translation>
    </message>
    <message>
        <source>Последняя архивация была</source>
        <translation>Last archived</translation>
    </message>
    <message>
        <source>Следующая архивация будет</source>
        <translation>Next archiving</translation>
    </message>
    <message>
        <source>&amp;Главная директория</source>
        <translation>&amp;Main folder</translation>
    </message>
    <message>
        <source>Открыть главную директорию где сохраняется архив</source>
        <translation>Open the main folder the archive is saved in</translation>
    </message>
    <message>
        <source>Дополнительная дир. &amp;1</source>
        <translation>Further folder &amp;1</translation>
    </message>
    <message>
        <source>Дополнительная дир. &amp;2</source>
        <translation>Further folder &amp;2</translation>
    </message>
    <message>
        <source>Дополнительная дир. &amp;3</source>
        <translation>Further folder &amp;3</translation>
    </message>
    <message>
        <source>Ждите идет сканирование лог файла...</source>
        <translation>Please wait, reading the log file...</translation>
    </message>
    <message>
        <source>Исполь&amp;зовать внешний архиватор</source>
        <translation>Us&amp;e an external archiver</translation>
    </message>
    <message>
        <source><byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
Внимание! При первом использовании внешнего архиватора настройте правильный путь <byte value="xd"/>
до исполняемого файла в файле конфигурации <byte value="xd"/>
через меню &quot;Настройка&quot; -&gt; &quot;Настройка внешних архиваторов&quot;</source>
        <translation><byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
Note! Before an external archiver is used the first time, set the right path <byte value="xd"/>
of its program in its definition <byte value="xd"/>
with the menu &quot;Settings&quot; -&gt; &quot;External archivers&quot;</translation>
    </message>
    <message>
        <source>Запустить задание только если ...</source>
        <translation>Run the task only if ...</translation>
    </message>
    <message>
        <source>Существует &amp;файл</source>
        <translation>F&amp;ile exists</translation>
    </message>
    <message>
        <source>&amp;НЕ существует файл</source>
        <translation>File does n&amp;ot exist</translation>
    </message>
    <message>
        <source>Загрузка ЦП</source>
        <translation>Processor load</translation>
    </message>
    <message>
        <source>Архивация выполняется в отдельном потоке, <byte value="xd"/>
здесь можно задать приоритет потока архивации</source>
        <translation>Archiving runs on a thread of its own, <byte value="xd"/>
its priority is set here</translation>
    </message>
    <message>
        <source>Останавливать задание только при &amp;загрузке ЦП свыше (%)</source>
        <translation>Pause the task only while the processor load is &amp;over (%)</translation>
    </message>
    <message>
        <source>Приоритет пото&amp;ка архивации</source>
        <translation>Pr&amp;iority of the archiving thread</translation>
    </message>
    <message>
        <source>Пауза задания (миллисекунды) после каждого 1% выполнения задания </source>
        <translation>Pause of the task (milliseconds) after each 1% of its progress </translation>
    </message>
    <message>
        <source>Пауза задания (миллисекунды) после каждого заархивированного файла </source>
        <translation>Pause of the task (milliseconds) after each archived file </translation>
    </message>
    <message>
        <source>При успешном выполнении</source>
        <translation>On success</translation>
    </message>
    <message>
        <source>При ошибке выполнения</source>
        <translation>On failure</translation>
    </message>
    <message>
        <source>В любом случае</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>После выполнения отправить пись&amp;мо</source>
        <translation>Send an e-&amp;mail after the run</translation>
    </message>
    <message>
        <source>Прикрепить Лог-&amp;файл</source>
        <translation>Attach the &amp;log file</translation>
    </message>
    <message>
        <source>Прикрепить полученный &amp;архив</source>
        <translation>Attach the a&amp;rchive</translation>
    </message>
    <message>
        <source>&amp;Куда</source>
        <translation>T&amp;o</translation>
    </message>
    <message>
        <source>Тема</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>После выполнения отправить сообщение &amp;NET SEND</source>
        <translation>Send a NET SEND messa&amp;ge after the run</translation>
    </message>
    <message>
        <source>Сообщить до &amp;начала выполнения за </source>
        <translation>Notify before the start b&amp;y </translation>
    </message>
    <message>
        <source>Перед выполнением вывести всп&amp;лывающее окно</source>
        <translation>Show a pop-up w&amp;indow before the run</translation>
    </message>
    <message>
        <source>Соо&amp;бщение</source>
        <translation>Messa&amp;ge</translation>
    </message>
    <message>
        <source>Перед выполнения отправить сообщение NET SEN&amp;D</source>
        <translation>Send a NET SEN&amp;D message before the run</translation>
    </message>
    <message>
        <source>Сооб&amp;щение</source>
        <translation>M&amp;essage</translation>
    </message>
    <message>
        <source>Пользов&amp;атель</source>
        <translation>Use&amp;r</translation>
    </message>
    <message>
        <source>Включать в архив</source>
        <translation>Include in the archive</translation>
    </message>
    <message>
        <source>Исключать из архива</source>
        <translation>Leave out of the archive</translation>
    </message>
    <message>
        <source>неизвестно</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Редактирование задания №</source>
        <translation>Editing task No.</translation>
    </message>
    <message>
        <source>Введите директорию архива</source>
        <translation>Enter the archive folder</translation>
    </message>
    <message>
        <source>По данному заданияю записи не найдены</source>
        <translation>The log holds no lines of this task</translation>
    </message>
</context>
<context>
    <name>zem::TMaskEditDialog</name>
    <message>
        <source>Редактирование маски</source>
        <translation>Editing the mask</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Добавить</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Изменить</source>
        <translation>&amp;Change</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Список выбранных масок</source>
        <translation>&amp;List of chosen masks</translation>
    </message>
</context>
<context>
    <name>zem::TMsk</name>
    <message>
        <source>Выбор маски</source>
        <translation>Choosing a mask</translation>
    </message>
    <message>
        <source>&amp;Введите маску для файлов в выбранной директории</source>
        <translation>&amp;Enter the mask for the files of the chosen folder</translation>
    </message>
    <message>
        <source>Выберите файл в списке файлов или нажмите на кнопку что бы выбрать все файлы</source>
        <translation>Choose a file in the list, or press the button to choose all files</translation>
    </message>
    <message>
        <source>Выбранные &amp;файлы по маске</source>
        <translation>Files matching the &amp;mask</translation>
    </message>
    <message>
        <source>Выберите файл в  директории </source>
        <translation>Choose a file of the folder </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>zem::TNewTaskWizard</name>
    <message>
        <source>Мастер добавления нового задания</source>
        <translation>New task wizard</translation>
    </message>
    <message>
        <source>&lt; &amp;Назад</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>&amp;Далее &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Готово</source>
        <translation>&amp;Finish</translation>
    </message>
    <message>
        <source>Включать в архив</source>
        <translation>Include in the archive</translation>
    </message>
    <message>
        <source>Исключать из архива</source>
        <translation>Leave out of the archive</translation>
    </message>
    <message>
        <source>Для продолжения нажмите &quot;Далее&quot;...</source>
        <translation>Press &quot;Next&quot; to go on...</translation>
    </message>
    <message>
        <source>Этот мастер поможет вам назначить новое задание для архивации<byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
Сначала необходимо задать что мы будем архивировать, <byte value="xd"/>
затем куда, после этого необходимо назначить расписание<byte value="xd"/>
для этого задания.<byte value="xd"/>
<byte value="xd"/>
Для продолжения нажмите  &quot;Далее&quot;...</source>
        <translation>This wizard helps you set up a new backup task<byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
First say what is to be archived, <byte value="xd"/>
then where to, and then give the task <byte value="xd"/>
its schedule.<byte value="xd"/>
<byte value="xd"/>
Press &quot;Next&quot; to go on...</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Введите описание (комментарий) для нового задания...</source>
        <translation>Enter a description (comment) of the new task...</translation>
    </message>
    <message>
        <source>&amp;Комментарий</source>
        <translation>&amp;Comment</translation>
    </message>
    <message>
        <source>Необходимо будет архивировать файлы или просто копировать </source>
        <translation>Are the files to be archived or just copied </translation>
    </message>
    <message>
        <source>&amp;Архивировать </source>
        <translation>Ar&amp;chive </translation>
    </message>
    <message>
        <source>К&amp;опировать</source>
        <translation>C&amp;opy</translation>
    </message>
    <message>
        <source>Теперь задайте какие файлы и директории вы хотите архивировать.<byte value="xd"/>
Воспользуйтесь редактором списка архивируемых директорий.  </source>
        <translation>Now say which files and folders are to be archived.<byte value="xd"/>
The button opens the editor of the list.  </translation>
    </message>
    <message>
        <source>&amp;Включить файлы </source>
        <translation>&amp;Include files </translation>
    </message>
    <message>
        <source>Теперь введите файлы и директории, которые необходимо <byte value="xd"/>
ИСКЛЮЧИТЬ из архивации</source>
        <translation>Now enter the files and folders that are to be <byte value="xd"/>
LEFT OUT of the archive</translation>
    </message>
    <message>
        <source>&amp;Исключать файлы</source>
        <translation>&amp;Exclude files</translation>
    </message>
    <message>
        <source>Для архивации вложенных директорий установите флажок...</source>
        <translation>To archive the folders inside them too, check the box...</translation>
    </message>
    <message>
        <source>Включая &amp;субдиректории</source>
        <translation>Including &amp;subfolders</translation>
    </message>
    <message>
        <source>Для продолжения нажмите  &quot;Далее&quot;...</source>
        <translation>Press &quot;Next&quot; to go on...</translation>
    </message>
    <message>
        <source>Задайте директорию куда будут сохраняться файлы архивов *.zip<byte value="xd"/>
Если путь сетевой то имя пользователя и пароль (если он отличен <byte value="xd"/>
от текущего) вы сможете ввести в окне дополнительных параметров.</source>
        <translation>Give the folder the archives (*.zip) are saved in<byte value="xd"/>
For a network folder, a user name and password (if they differ <byte value="xd"/>
from yours) can be entered later in the task editor.</translation>
    </message>
    <message>
        <source>&amp;Директория<byte value="xd"/>
архива</source>
        <translation>Archive<byte value="xd"/>
fol&amp;der</translation>
    </message>
    <message>
        <source>Теперь задайте префикс архива и формат даты в имени файла.<byte value="xd"/>
Файлы архива будут сохранятся в виде &quot;[Префикс][Дата].zip&quot;</source>
        <translation>Now give the archive prefix and the date format of the file name.<byte value="xd"/>
The archives are saved as &quot;[Prefix][Date].zip&quot;</translation>
    </message>
    <message>
        <source>&lt;- &amp;Без даты</source>
        <translation>&lt;- No dat&amp;e</translation>
    </message>
    <message>
        <source>&amp;Префикс архива</source>
        <translation>Archive &amp;prefix</translation>
    </message>
    <message>
        <source>&amp;Формат даты</source>
        <translation>&amp;Date format</translation>
    </message>
    <message>
        <source>Пример:</source>
        <translation>Example:</translation>
    </message>
    <message>
        <source>Теперь задайте глубину архива, число сохраняемых файлов архива. Все старые <byte value="xd"/>
файлы архивов будут удаляться (если 0 то все файлы архивов будут сохранены ) <byte value="xd"/>
Для активности этой опции обязательно задание префикса...</source>
        <translation>Now give the archive depth, the number of archives kept. All older <byte value="xd"/>
archives are deleted (with 0 every archive is kept) <byte value="xd"/>
This needs a prefix...</translation>
    </message>
    <message>
        <source>Глубина архива<byte value="xd"/>
обязательно задание префикса</source>
        <translation>Archive depth<byte value="xd"/>
needs a prefix</translation>
    </message>
    <message>
        <source>&amp;Глубина архива</source>
        <translation>Archive dep&amp;th</translation>
    </message>
    <message>
        <source>Переходим к расписанию. <byte value="xd"/>
Укажите вид расписания для этого задания</source>
        <translation>On to the schedule. <byte value="xd"/>
Choose the kind of schedule of this task</translation>
    </message>
    <message>
        <source>Ежедневно</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>Еженедельно</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>Ежемесячно</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>Однократно</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>При загрузке</source>
        <translation>At program start</translation>
    </message>
    <message>
        <source>При загрузке (один раз X дней)</source>
        <translation>At program start (once in X days)</translation>
    </message>
    <message>
        <source>После выполнения задания № X</source>
        <translation>After task No. X</translation>
    </message>
    <message>
        <source>При изменении содержимого исходных папок</source>
        <translation>When the source folders change</translation>
    </message>
    <message>
        <source>Выбор вида расписания</source>
        <translation>Kind of schedule</translation>
    </message>
    <message>
        <source>Укажите время и дату запуска этого задания</source>
        <translation>Give the time and date this task starts at</translation>
    </message>
    <message>
        <source>&amp;Начинать в</source>
        <translation>Start ti&amp;me</translation>
    </message>
    <message>
        <source>Начать с &amp;даты</source>
        <translation>Start &amp;date</translation>
    </message>
    <message>
        <source>Итак, задание запланировано.  <byte value="xd"/>
После нажатия кнопки &quot;Готово&quot; задание будет добавлено и вы сможете<byte value="xd"/>
настроить дополнительные параметры задания...<byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
Для добавления задания нажмите  &quot;Готово&quot;...</source>
        <translation>The task is planned.  <byte value="xd"/>
After &quot;Finish&quot; the task is added and you can<byte value="xd"/>
set its further settings...<byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
Press &quot;Finish&quot; to add the task...</translation>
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
<context>
    <name>zem::TScheduleGroups</name>
    <message>
        <source>Расписание по дням</source>
        <translation>Every few days</translation>
    </message>
    <message>
        <source>Каждый</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>Каждый указанный день начиная с даты начала задания</source>
        <translation>Every given number of days from the start date on</translation>
    </message>
    <message>
        <source>день</source>
        <translation>day(s)</translation>
    </message>
    <message>
        <source>Расписание по неделям</source>
        <translation>Every few weeks</translation>
    </message>
    <message>
        <source>Каждую</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>Каждую указанную неделю начиная с даты начала задания</source>
        <translation>Every given number of weeks from the start date on</translation>
    </message>
    <message>
        <source>неделю по</source>
        <translation>week(s) on</translation>
    </message>
    <message>
        <source>Пн.</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>Вт.</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>Ср.</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>Чт.</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>Пт.</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>Сб.</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>Вс.</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>Расписание по месяцам</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>Выполнять задание данного числа каждого месяца</source>
        <translation>Run the task on this day of each month</translation>
    </message>
    <message>
        <source>числа месяцев</source>
        <translation>day of the months</translation>
    </message>
    <message>
        <source>Январь</source>
        <translation>January</translation>
    </message>
    <message>
        <source>Февраль</source>
        <translation>February</translation>
    </message>
    <message>
        <source>Март</source>
        <translation>March</translation>
    </message>
    <message>
        <source>Апрель</source>
        <translation>April</translation>
    </message>
    <message>
        <source>Май</source>
        <translation>May</translation>
    </message>
    <message>
        <source>Июнь</source>
        <translation>June</translation>
    </message>
    <message>
        <source>Июль</source>
        <translation>July</translation>
    </message>
    <message>
        <source>Август</source>
        <translation>August</translation>
    </message>
    <message>
        <source>Сентябрь</source>
        <translation>September</translation>
    </message>
    <message>
        <source>Октябрь</source>
        <translation>October</translation>
    </message>
    <message>
        <source>Ноябрь</source>
        <translation>November</translation>
    </message>
    <message>
        <source>Декабрь</source>
        <translation>December</translation>
    </message>
    <message>
        <source>Однократно</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>Выполнить</source>
        <translation>Run on</translation>
    </message>
    <message>
        <source>Выполнить задание однократно в данный день</source>
        <translation>Run the task once on this day</translation>
    </message>
    <message>
        <source>Начать с задержкой</source>
        <translation>Start with a delay</translation>
    </message>
    <message>
        <source>Выполнить после</source>
        <translation>Run after</translation>
    </message>
    <message>
        <source>Задания №</source>
        <translation>Task No.</translation>
    </message>
    <message>
        <source>При любом исходе выполнения</source>
        <translation>Whatever its outcome</translation>
    </message>
    <message>
        <source>При успешном выполнении</source>
        <translation>On success</translation>
    </message>
    <message>
        <source>При ошибке выполнения задания</source>
        <translation>When it failed</translation>
    </message>
    <message>
        <source>При изменении в:</source>
        <translation>On a change of:</translation>
    </message>
    <message>
        <source>Имени файла</source>
        <translation>File names</translation>
    </message>
    <message>
        <source>Имени директории</source>
        <translation>Folder names</translation>
    </message>
    <message>
        <source>Атрибутах</source>
        <translation>Attributes</translation>
    </message>
    <message>
        <source>Размерах файлов</source>
        <translation>File sizes</translation>
    </message>
    <message>
        <source>Времени записи</source>
        <translation>Write times</translation>
    </message>
    <message>
        <source>Времени доступа</source>
        <translation>Access times</translation>
    </message>
    <message>
        <source>Времени создания</source>
        <translation>Creation times</translation>
    </message>
    <message>
        <source>Атрибутах безопасности</source>
        <translation>Access rights</translation>
    </message>
    <message>
        <source>Выполнить после:Задание не может ссылаться на себя</source>
        <translation>Run after: a task cannot follow itself</translation>
    </message>
</context>
</TS>
