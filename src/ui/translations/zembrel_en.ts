<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>Задание находится в стадии выполнения, дождитесь завершения</source>
        <translation>The task is running, wait until it ends</translation>
    </message>
    <message>
        <source>Информация</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Не удалось открыть файл %1</source>
        <translation>Could not open the file %1</translation>
    </message>
    <message>
        <source>Не удалось открыть директорию %1: файловый менеджер не отвечает</source>
        <translation>Could not open the folder %1: no file manager answers</translation>
    </message>
    <message>
        <source>Не удалось открыть %1: браузер не отвечает</source>
        <translation>Could not open %1: no browser answers</translation>
    </message>
</context>
<context>
    <name>TFormTask</name>
    <message>
        <source>Введите хотя бы одну директорию источника</source>
        <translation>Enter at least one source folder</translation>
    </message>
    <message>
        <source>Введите префикс или формат даты архива</source>
        <translation>Enter the archive prefix or date format</translation>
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
        <translation>The network password and its confirmation differ !!!</translation>
    </message>
    <message>
        <source>Вы ошиблись при повторном вводе пароля для создания архива!!!</source>
        <translation>The archive password and its confirmation differ!!!</translation>
    </message>
    <message>
        <source>Необходимо выбрать хотябы один день недели.</source>
        <translation>Choose at least one weekday.</translation>
    </message>
    <message>
        <source>Необходимо выбрать хотябы один месяц.</source>
        <translation>Choose at least one month.</translation>
    </message>
    <message>
        <source>Задано повторять но длительность не задана!</source>
        <translation>Repeating is on but no duration is given!</translation>
    </message>
    <message>
        <source>Задано повторять но период нулевой!</source>
        <translation>Repeating is on but the interval is zero!</translation>
    </message>
    <message>
        <source>Задано повторять но период больше длительности!</source>
        <translation>Repeating is on but the interval is longer than the duration!</translation>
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
    <name>Zembrel</name>
    <message>
        <source>Ошибка записи элемента автозапуска: </source>
        <translation>Error writing the start-up entry: </translation>
    </message>
    <message>
        <source>Ошибка записи файла опций: </source>
        <translation>Error writing the options file: </translation>
    </message>
    <message>
        <source>Лог файл очищен.</source>
        <translation>Log file cleared.</translation>
    </message>
    <message>
        <source>Установка сервиса: </source>
        <translation>Service installation: </translation>
    </message>
    <message>
        <source>Ошибка установки сервиса: </source>
        <translation>Error installing the service: </translation>
    </message>
    <message>
        <source>Сервис %1 установлен: %2</source>
        <translation>Service %1 installed: %2</translation>
    </message>
    <message>
        <source>Удаление сервиса: </source>
        <translation>Service removal: </translation>
    </message>
    <message>
        <source>Ошибка удаления сервиса: </source>
        <translation>Error removing the service: </translation>
    </message>
    <message>
        <source>Сервис %1 удален</source>
        <translation>Service %1 removed</translation>
    </message>
    <message>
        <source>Ошибка при запуске заданий по расписанию</source>
        <translation>Error starting the scheduled tasks</translation>
    </message>
    <message>
        <source>Обнаружено что нет заданий для выполнения в соответствии с настройкой программа выгружена</source>
        <translation>No tasks are left to run; as the options say, the program is unloaded</translation>
    </message>
    <message>
        <source>Сегодня нет заданий  программа выгружена</source>
        <translation>No tasks today  the program is unloaded</translation>
    </message>
    <message>
        <source>Сегодня нет заданий (следующее задание %1) программа выгружена</source>
        <translation>No tasks today (next task %1) the program is unloaded</translation>
    </message>
    <message>
        <source>Начало выполнения задания </source>
        <translation>Task started </translation>
    </message>
    <message>
        <source>Выполнение заданий недоступно</source>
        <translation>Running tasks is not available</translation>
    </message>
    <message>
        <source>Задание №</source>
        <translation>Task No.</translation>
    </message>
    <message>
        <source>Задание добавлено</source>
        <translation>Task added</translation>
    </message>
    <message>
        <source>Задание изменено</source>
        <translation>Task changed</translation>
    </message>
    <message>
        <source>Задание удалено</source>
        <translation>Task deleted</translation>
    </message>
    <message>
        <source>Загрузка...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Программа запущена как сервис</source>
        <translation>The program runs as a service</translation>
    </message>
    <message>
        <source>Найден файл заданий версии 1.7.X: запустите программу без команды для конвертации</source>
        <translation>A task file of version 1.7.X was found: start the program without a command to convert it</translation>
    </message>
    <message>
        <source>Успешное завершение программы</source>
        <translation>Program ended successfully</translation>
    </message>
    <message>
        <source>Успешное завершение программы, при завершении работы Windows</source>
        <translation>Program ended successfully, at the end of the Windows session</translation>
    </message>
    <message>
        <source>%1: строка %2 содержит двоичные данные (байт 0x%3): это не текстовый файл</source>
        <translation>%1: line %2 holds binary data (byte 0x%3): this is not a text file</translation>
    </message>
    <message>
        <source>Начало набора номера... Соединение:</source>
        <translation>Dialling... Connection:</translation>
    </message>
    <message>
        <source>Сервис неизвестен</source>
        <translation>Service unknown</translation>
    </message>
    <message>
        <source>Интерфейс уже подключен</source>
        <translation>The interface is already connected</translation>
    </message>
    <message>
        <source>Успешное подключение </source>
        <translation>Connected successfully </translation>
    </message>
    <message>
        <source>Ошибка RAS: </source>
        <translation>RAS error: </translation>
    </message>
    <message>
        <source>Ошибка инициализации RAS</source>
        <translation>RAS initialisation error</translation>
    </message>
    <message>
        <source>Успешное отключение </source>
        <translation>Disconnected successfully </translation>
    </message>
    <message>
        <source>Интерфейс уже отключен</source>
        <translation>The interface is already disconnected</translation>
    </message>
    <message>
        <source>Сервер FTP не разрешает переименование (%1): файлы записываются сразу под окончательными именами</source>
        <translation>The FTP server does not allow renaming (%1): files are written under their final names at once</translation>
    </message>
    <message>
        <source>Файл удален </source>
        <translation>File deleted </translation>
    </message>
    <message>
        <source>Файл не может быть удален </source>
        <translation>The file cannot be deleted </translation>
    </message>
    <message>
        <source>Пароль FTP не удалось расшифровать: ключ %1 отсутствует или другой</source>
        <translation>The FTP password could not be decrypted: key %1 is missing or another one</translation>
    </message>
    <message>
        <source>Успешное подключение</source>
        <translation>Connected successfully</translation>
    </message>
    <message>
        <source>Успешная смена директории</source>
        <translation>Folder changed successfully</translation>
    </message>
    <message>
        <source>Начало копирования файла на FTP сервер: </source>
        <translation>Copying the file to the FTP server started: </translation>
    </message>
    <message>
        <source>Ошибка копирования файла на FTP сервер: </source>
        <translation>Error copying the file to the FTP server: </translation>
    </message>
    <message>
        <source>Успешное завершение копирования файла на FTP сервер: </source>
        <translation>The file was copied to the FTP server successfully: </translation>
    </message>
    <message>
        <source>незакрытая кавычка</source>
        <translation>unclosed quote</translation>
    </message>
    <message>
        <source>текст после адреса в угловых скобках</source>
        <translation>text after the address in angle brackets</translation>
    </message>
    <message>
        <source>незакрытая скобка комментария</source>
        <translation>unclosed comment parenthesis</translation>
    </message>
    <message>
        <source>два адреса в угловых скобках</source>
        <translation>two addresses in angle brackets</translation>
    </message>
    <message>
        <source>незакрытая угловая скобка</source>
        <translation>unclosed angle bracket</translation>
    </message>
    <message>
        <source>лишняя угловая скобка</source>
        <translation>extra angle bracket</translation>
    </message>
    <message>
        <source>имя без адреса в угловых скобках</source>
        <translation>a name without an address in angle brackets</translation>
    </message>
    <message>
        <source>нет адреса</source>
        <translation>no address</translation>
    </message>
    <message>
        <source>неверный адрес</source>
        <translation>invalid address</translation>
    </message>
    <message>
        <source>Неверный адрес получателя &quot;%1&quot;: %2</source>
        <translation>Invalid recipient address &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Успешное подключение SMTP</source>
        <translation>Connected to SMTP successfully</translation>
    </message>
    <message>
        <source>Начало отсылки E-mail на адрес: </source>
        <translation>Sending e-mail to the address started: </translation>
    </message>
    <message>
        <source>Успешное завершение отсылки E-mail на: </source>
        <translation>E-mail sent successfully to: </translation>
    </message>
    <message>
        <source>Ошибка отсылки E-mail на: </source>
        <translation>Error sending e-mail to: </translation>
    </message>
    <message>
        <source>Задание прервано пользователем</source>
        <translation>Task stopped by the user</translation>
    </message>
    <message>
        <source>Ошибка во время копирования</source>
        <translation>Error while copying</translation>
    </message>
    <message>
        <source>Ошибка во время копирования: </source>
        <translation>Error while copying: </translation>
    </message>
    <message>
        <source>Ошибка при чтении файла конфигурации архиватора </source>
        <translation>Error reading the archiver definition file </translation>
    </message>
    <message>
        <source>Пароль архива передаётся архиватору в командной строке: пока архиватор работает, его видят все пользователи этого компьютера (список процессов). Определение архиватора может передавать пароль через стандартный ввод (слот [PasswordInput])</source>
        <translation>The archive password is passed to the archiver on its command line: while the archiver runs, every user of this computer can see it (in the process list). The archiver definition can pass the password on standard input instead (the [PasswordInput] slot)</translation>
    </message>
    <message>
        <source>Файл архива найден ДО проведении внешней архивации</source>
        <translation>The archive file was found BEFORE the external archiver ran</translation>
    </message>
    <message>
        <source>Файл архива до архивации не найден, если он будет найден после архивации можно говорить об удачном выполнении</source>
        <translation>No archive file was found before packing; if one is found afterwards, the run succeeded</translation>
    </message>
    <message>
        <source>Выполняется команда внешней архивации: </source>
        <translation>Running the external archiver command: </translation>
    </message>
    <message>
        <source>Ошибка при выполнении команды внешней архивации %1 возможно неправильно задан путь до exe файла</source>
        <translation>Error running the external archiver command %1, the path to the program may be wrong</translation>
    </message>
    <message>
        <source>Внешний архиватор остановлен по требованию пользователя</source>
        <translation>The external archiver was stopped at the user&apos;s request</translation>
    </message>
    <message>
        <source>Внимание ! Внешний архиватор вернул код ошибки:</source>
        <translation>Attention ! The external archiver returned the error code:</translation>
    </message>
    <message>
        <source>Внешний архиватор вернул :</source>
        <translation>The external archiver returned :</translation>
    </message>
    <message>
        <source>Файл архива найден после проведении внешней архивации: </source>
        <translation>The archive file was found after the external archiver ran: </translation>
    </message>
    <message>
        <source>Файл архива не создан при проведении внешней архивации</source>
        <translation>The external archiver did not create the archive file</translation>
    </message>
    <message>
        <source>недостаточно места на диске</source>
        <translation>not enough space on the disk</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>нет доступа</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>файл или папка не найдены</source>
        <translation>file or folder not found</translation>
    </message>
    <message>
        <source>в пути есть файл там, где должна быть папка</source>
        <translation>a file in the path where a folder should be</translation>
    </message>
    <message>
        <source>это папка, а не файл</source>
        <translation>this is a folder, not a file</translation>
    </message>
    <message>
        <source>уже существует</source>
        <translation>already exists</translation>
    </message>
    <message>
        <source>папка не пуста</source>
        <translation>the folder is not empty</translation>
    </message>
    <message>
        <source>слишком длинное имя</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>файл занят другим приложением</source>
        <translation>the file is used by another program</translation>
    </message>
    <message>
        <source>прервано пользователем</source>
        <translation>stopped by the user</translation>
    </message>
    <message>
        <source>сетевой ресурс недоступен</source>
        <translation>the network share is not reachable</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>файл не является программой</source>
        <translation>the file is not a program</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>Ошибка при подключении к %1 возможно неправильное имя пользователя и пароль</source>
        <translation>Error connecting to %1, the user name or password may be wrong</translation>
    </message>
    <message>
        <source>программа не указана</source>
        <translation>no program given</translation>
    </message>
    <message>
        <source>при изменении источника</source>
        <translation>when the source changes</translation>
    </message>
    <message>
        <source>Изменения не отслеживаются (возможно ошибка в директории)</source>
        <translation>Changes are not watched (the folder may be wrong)</translation>
    </message>
    <message>
        <source>при загрузке</source>
        <translation>at start</translation>
    </message>
    <message>
        <source>при загрузке (один раз в %1 дн.)</source>
        <translation>at start (once in %1 days)</translation>
    </message>
    <message>
        <source>после задания %1</source>
        <translation>after task %1</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Источник</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Последнее выполнение</source>
        <translation>Last run</translation>
    </message>
    <message>
        <source>Следующее выполнение</source>
        <translation>Next run</translation>
    </message>
    <message>
        <source>Глубина</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>Доп. директории</source>
        <translation>Further folders</translation>
    </message>
    <message>
        <source>Файл %1 не найден или не может быть открыт и не будет добавлен в архив</source>
        <translation>The file %1 was not found or cannot be opened and will not be added to the archive</translation>
    </message>
    <message>
        <source>[в корзину]</source>
        <translation>[to the trash]</translation>
    </message>
    <message>
        <source>. Задание не будет выполняться</source>
        <translation>. The task will not run</translation>
    </message>
    <message>
        <source>Условие не выполнено: Файл %1 не существует. Задание не будет выполняться</source>
        <translation>Condition not met: the file %1 does not exist. The task will not run</translation>
    </message>
    <message>
        <source>Условие не выполнено: Файл (%1) существует. Задание не будет выполняться</source>
        <translation>Condition not met: the file (%1) exists. The task will not run</translation>
    </message>
    <message>
        <source>Условие не выполнено: </source>
        <translation>Condition not met: </translation>
    </message>
    <message>
        <source>Программа %1 остановлена вместе с заданием</source>
        <translation>The program %1 was stopped together with the task</translation>
    </message>
    <message>
        <source>Ошибка при выполнении команды %1</source>
        <translation>Error running the command %1</translation>
    </message>
    <message>
        <source>Файл %1 открыт другим приложением. Файл пропущен.</source>
        <translation>The file %1 is open in another program. File skipped.</translation>
    </message>
    <message>
        <source>Файл %1 открыт другим приложением эксклюзивно и вообще не может быть доступен. Будет пропущен.</source>
        <translation>The file %1 is open exclusively in another program and cannot be read at all. It will be skipped.</translation>
    </message>
    <message>
        <source>Файл %1 открыт для записи другим приложением.</source>
        <translation>The file %1 is open for writing in another program.</translation>
    </message>
    <message>
        <source>БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО УМОЛЧАНИЮ </source>
        <translation>THE DEFAULT ACTION WILL BE TAKEN </translation>
    </message>
    <message>
        <source>Файл будет запакован открытым</source>
        <translation>The file will be packed while open</translation>
    </message>
    <message>
        <source>Все такие файлы будут упакованы</source>
        <translation>All such files will be packed</translation>
    </message>
    <message>
        <source>Файл %1 пропущен.</source>
        <translation>The file %1 was skipped.</translation>
    </message>
    <message>
        <source>Файл %1 пропущен. Все такие файлы будут пропущены</source>
        <translation>The file %1 was skipped. All such files will be skipped</translation>
    </message>
    <message>
        <source>Папка недоступна, её файлы не будут найдены: %1</source>
        <translation>The folder is not reachable, its files will not be found: %1</translation>
    </message>
    <message>
        <source>Начало копирования в дополнительную директорию: </source>
        <translation>Copying to a further folder started: </translation>
    </message>
    <message>
        <source>Ошибка копирования: </source>
        <translation>Copy error: </translation>
    </message>
    <message>
        <source>Архив скопирован в директорию </source>
        <translation>The archive was copied to the folder </translation>
    </message>
    <message>
        <source>Ошибка при копировании архива в директорию </source>
        <translation>Error copying the archive to the folder </translation>
    </message>
    <message>
        <source>Неизвестная ошибка</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Файл %1 не может быть прочитан (%2). Файл пропущен.</source>
        <translation>The file %1 cannot be read (%2). File skipped.</translation>
    </message>
    <message>
        <source>Удаленное соединение недоступно в этой сборке программы</source>
        <translation>Dial-up connections are not available in this build of the program</translation>
    </message>
    <message>
        <source>ИСХОДНЫЕ ФАЙЛЫ БУДУТ УДАЛЕНЫ В СООТВЕТСТВИИ С НАСТРОЙКОЙ</source>
        <translation>THE SOURCE FILES WILL BE DELETED AS THE TASK SAYS</translation>
    </message>
    <message>
        <source>Условия исполнения задания не выполнены. Задание не будет выполняться</source>
        <translation>The task&apos;s run conditions are not met. The task will not run</translation>
    </message>
    <message>
        <source>Соединение не выполненно. Задание будет прервано</source>
        <translation>The connection failed. The task will be stopped</translation>
    </message>
    <message>
        <source>Не указана папка для архивов (Target): архив не создан</source>
        <translation>No folder for the archives is given (Target): no archive was made</translation>
    </message>
    <message>
        <source>Архивация не будет производиться - нет файлов для архивации</source>
        <translation>Nothing will be packed - there are no files to pack</translation>
    </message>
    <message>
        <source>Архивация будет производиться - файлы для архивации имеются</source>
        <translation>Packing will go ahead - there are files to pack</translation>
    </message>
    <message>
        <source>Файл архива (%1) уже существует</source>
        <translation>The archive file (%1) already exists</translation>
    </message>
    <message>
        <source>Файл архива (%1) будет удален и создан новый архив</source>
        <translation>The archive file (%1) will be deleted and a new archive made</translation>
    </message>
    <message>
        <source>В файл архива (%1) будут добавлены новые файлы и обновлены старые если менялись (Update)</source>
        <translation>New files will be added to the archive file (%1) and old ones updated if they changed (Update)</translation>
    </message>
    <message>
        <source>В файл архива (%1) будут добавлены новые файлы и обновлены все старые даже если не менялись (Replace)</source>
        <translation>New files will be added to the archive file (%1) and all old ones updated even if they did not change (Replace)</translation>
    </message>
    <message>
        <source>В файл архива (%1) будут обновлены старые файлы новые добавляться не будут (Refresh)</source>
        <translation>Old files in the archive file (%1) will be updated, new ones will not be added (Refresh)</translation>
    </message>
    <message>
        <source>Ошибка копирования файла на FTP сервер:  </source>
        <translation>Error copying the file to the FTP server:  </translation>
    </message>
    <message>
        <source> [загрузка по FTP недоступна в этой сборке программы]</source>
        <translation> [FTP upload is not available in this build of the program]</translation>
    </message>
    <message>
        <source>Задание дезактивировано</source>
        <translation>Task deactivated</translation>
    </message>
    <message>
        <source>Задание будет отложено по расписанию</source>
        <translation>The task is postponed to its schedule</translation>
    </message>
    <message>
        <source>Задание невозможно отложить по расписанию</source>
        <translation>The task cannot be postponed to its schedule</translation>
    </message>
    <message>
        <source>Задание будет повторено через %1 минут</source>
        <translation>The task will be repeated in %1 minutes</translation>
    </message>
    <message>
        <source>Задание прервано</source>
        <translation>Task stopped</translation>
    </message>
    <message>
        <source>Задание выполнено (без архивации)</source>
        <translation>Task done (without packing)</translation>
    </message>
    <message>
        <source>Задание выполнено ( %1 добавлено)</source>
        <translation>Task done ( %1 added)</translation>
    </message>
    <message>
        <source>Задание выполнено с использованием внешнего архиватора %1, файл архива создан</source>
        <translation>Task done with the external archiver %1, the archive file was made</translation>
    </message>
    <message>
        <source>Задание считается выполненным, так как в опциях стоит обновить если файл существует или использовать архивный бит. В данном случае возможен вариант - 0 файлов добавлено</source>
        <translation>The task counts as done, as its options say to update an existing file or to use the archive attribute. In that case 0 files added is possible</translation>
    </message>
    <message>
        <source>Ошибка при выполнении задания нет файлов для архивации.</source>
        <translation>Error running the task: no files to pack.</translation>
    </message>
    <message>
        <source>Ошибка при выполнении задания возможно некорректные данные о источнике и архиве...</source>
        <translation>Error running the task, the source or archive settings may be wrong...</translation>
    </message>
    <message>
        <source>Изменения отслеживаются не во всех папках источника: исчерпан предел наблюдений за папками (%1, его можно увеличить). Без наблюдения папок: %2: %3</source>
        <translation>Changes are not watched in every source folder: the limit of folder watches is used up (%1, it can be raised). Folders without a watch: %2: %3</translation>
    </message>
    <message>
        <source>Срок действия задания истек, задание заблокировано</source>
        <translation>The task has expired, the task is blocked</translation>
    </message>
    <message>
        <source>Обнаружено невыполнение задания в соответствии с настройкой задание будет выполнено немедленно</source>
        <translation>A missed run of the task was found; as its settings say, the task will run at once</translation>
    </message>
    <message>
        <source>Ошибка в расписании задания (%1), задание не будет выполняться по расписанию</source>
        <translation>Error in the task&apos;s schedule (%1), the task will not run on schedule</translation>
    </message>
    <message>
        <source>следующий запуск позже 31.12.9999</source>
        <translation>the next run is later than 31.12.9999</translation>
    </message>
    <message>
        <source>Обнаружено задание выполняемое при загрузке в соответствии с настройкой задание будет выполнено c задержкой: %1</source>
        <translation>A task run at start was found; as its settings say, the task will run after a delay: %1</translation>
    </message>
    <message>
        <source>Обнаружено задание выполняемое при загрузке (один раз в %1 дн.), последняя архивация была %2 задание уже выполнялось в указанный период</source>
        <translation>A task run at start (once in %1 days) was found, the last run was %2, the task already ran in that period</translation>
    </message>
    <message>
        <source>Обнаружено задание выполняемое при загрузке (один раз в %1 дн.), последняя архивация была %2 задание будет выполнено c задержкой: %3</source>
        <translation>A task run at start (once in %1 days) was found, the last run was %2, the task will run after a delay: %3</translation>
    </message>
    <message>
        <source>Обнаружено задание выполняемое после выполнения задания %1 задание будет выполнено через %2</source>
        <translation>A task run after task %1 was found, the task will run in %2</translation>
    </message>
    <message>
        <source>Обнаружено изменение в директориях источника, задание будет выполнено через %1</source>
        <translation>A change in the source folders was found, the task will run in %1</translation>
    </message>
    <message>
        <source>Ошибка в расписании задания (%1), повтор в течение дня не выполняется</source>
        <translation>Error in the task&apos;s schedule (%1), no repeats during the day</translation>
    </message>
    <message>
        <source>неизвестный вид расписания %1</source>
        <translation>unknown schedule kind %1</translation>
    </message>
    <message>
        <source>число дней меньше 1</source>
        <translation>number of days less than 1</translation>
    </message>
    <message>
        <source>число недель меньше 1</source>
        <translation>number of weeks less than 1</translation>
    </message>
    <message>
        <source>не выбран ни один день недели</source>
        <translation>no weekday chosen</translation>
    </message>
    <message>
        <source>день месяца вне пределов 1..31</source>
        <translation>day of the month outside 1..31</translation>
    </message>
    <message>
        <source>не выбран ни один месяц</source>
        <translation>no month chosen</translation>
    </message>
    <message>
        <source>интервал повтора меньше 1 мин.</source>
        <translation>repeat interval less than 1 min.</translation>
    </message>
    <message>
        <source>Ошибка при сохранении заданий. Возможно файл заданий занят другим приложением. Задания не сохранены в файле...</source>
        <translation>Error saving the tasks. The task file may be used by another program. The tasks were not saved in the file...</translation>
    </message>
    <message>
        <source>Внимание найден файл заданий версии 1.7.X будет произведена конвертация 
<byte value="xd"/> старый файл будет сохранен с расширением .bak</source>
        <translation>Attention: a task file of version 1.7.X was found, it will be converted 
<byte value="xd"/> the old file will be kept with the extension .bak</translation>
    </message>
    <message>
        <source>Начало конвертации  файла заданий V1.7</source>
        <translation>Converting the V1.7 task file  started</translation>
    </message>
    <message>
        <source>Файл включаемых файлов FM1 не найден. Будет создан пустой</source>
        <translation>The FM1 file of included files was not found. An empty one will be made</translation>
    </message>
    <message>
        <source>Файл исключаемых файлов FM2 не найден. Будет создан пустой</source>
        <translation>The FM2 file of excluded files was not found. An empty one will be made</translation>
    </message>
    <message>
        <source>Конвертация файла заданий успешно завершена запустите программу снова</source>
        <translation>The task file was converted successfully, start the program again</translation>
    </message>
    <message>
        <source>Конвертация файла заданий успешно завершена</source>
        <translation>The task file was converted successfully</translation>
    </message>
    <message>
        <source>Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!</source>
        <translation>Reading the task file failed, the file may be damaged...Emergency exit!!!</translation>
    </message>
    <message>
        <source>Внимание! К сожалению конвертация невозможна :((...
<byte value="xd"/> добавьте задания снова</source>
        <translation>Attention! Unfortunately the conversion is not possible :((...
<byte value="xd"/> add the tasks again</translation>
    </message>
    <message>
        <source>Внимание: задание [%1] имеет пароль пользователя или пароль на архив сохраненные в старом формате, пароли будут очищены, введите их снова !!!</source>
        <translation>Attention: task [%1] has a user password or an archive password stored in the old format, the passwords will be cleared, enter them again !!!</translation>
    </message>
    <message>
        <source>Ключ %1 (строка %2)</source>
        <translation>Key %1 (line %2)</translation>
    </message>
    <message>
        <source>: значение «%1» не читается, взято значение по умолчанию</source>
        <translation>: the value &quot;%1&quot; cannot be read, the default value is taken</translation>
    </message>
    <message>
        <source>от %1</source>
        <translation>from %1</translation>
    </message>
    <message>
        <source>: значение %1 вне допустимых пределов (%2)</source>
        <translation>: the value %1 is outside the allowed range (%2)</translation>
    </message>
    <message>
        <source>Пароль FTP не удалось расшифровать (ключ %1 отсутствует или другой); он сохранён без изменений: верните ключ или введите пароль снова</source>
        <translation>The FTP password could not be decrypted (key %1 is missing or another one); it is kept unchanged: restore the key or enter the password again</translation>
    </message>
    <message>
        <source>Строка %1 файла заданий (до первого задания)</source>
        <translation>Line %1 of the task file (before the first task)</translation>
    </message>
    <message>
        <source>Строка %1 файла заданий (задание [%2])</source>
        <translation>Line %1 of the task file (task [%2])</translation>
    </message>
    <message>
        <source>Ключ %1 задан дважды (строки %2 и %3): действует первое значение</source>
        <translation>Key %1 is given twice (lines %2 and %3): the first value holds</translation>
    </message>
    <message>
        <source>Задание [%1] встречается в файле заданий дважды (строки %2 и %3): его ключи объединены, действует первое значение каждого</source>
        <translation>Task [%1] appears twice in the task file (lines %2 and %3): its keys are merged, the first value of each holds</translation>
    </message>
    <message>
        <source>: «%1» не является строкой ключ=значение и пропущена</source>
        <translation>: &quot;%1&quot; is not a key=value line and is skipped</translation>
    </message>
    <message>
        <source>Строка %1 файла заданий: «%2» открывает раздел без закрывающей скобки &quot;]&quot;</source>
        <translation>Line %1 of the task file: &quot;%2&quot; opens a section without the closing bracket &quot;]&quot;</translation>
    </message>
    <message>
        <source>Строка %1 файла заданий: раздел [%2] не является номером задания</source>
        <translation>Line %1 of the task file: section [%2] is not a task number</translation>
    </message>
    <message>
        <source>Чтение файла заданий</source>
        <translation>Reading the task file</translation>
    </message>
    <message>
        <source>Чтение файла заданий успешно завершено</source>
        <translation>The task file was read successfully</translation>
    </message>
    <message>
        <source>Внимание! Файл с заданиями ArhTasks.bpd разрушен...</source>
        <translation>Attention! The task file ArhTasks.bpd is damaged...</translation>
    </message>
    <message>
        <source>Не удалось изменить запуск при входе в систему: </source>
        <translation>Could not change the start at log-in: </translation>
    </message>
    <message>
        <source>в пути не указаны сервер и общий ресурс</source>
        <translation>the path names no server and share</translation>
    </message>
    <message>
        <source>сервер не принял имя пользователя и пароль, такого ресурса нет или сервер не отвечает</source>
        <translation>the server did not accept the user name and password, there is no such share, or the server does not answer</translation>
    </message>
    <message>
        <source>нет программы для подключения: gio (в сеансе рабочего стола) или smbnetfs</source>
        <translation>no program to connect with: gio (in a desktop session) or smbnetfs</translation>
    </message>
    <message>
        <source>папка %1 для подключений доступна не только этому пользователю; она не будет использована</source>
        <translation>the folder %1 for connections is open to other users too; it will not be used</translation>
    </message>
    <message>
        <source>не удалось подготовить папку для подключения</source>
        <translation>could not prepare the folder for the connection</translation>
    </message>
    <message>
        <source>Причина: </source>
        <translation>Reason: </translation>
    </message>
    <message>
        <source>не удалось подготовить подключение</source>
        <translation>could not prepare the connection</translation>
    </message>
    <message>
        <source>вход отклонён: %1; без входа: %2</source>
        <translation>login refused: %1; without a login: %2</translation>
    </message>
    <message>
        <source> (сервер не предлагает STARTTLS, а пароль по открытому соединению не передаётся; SMTPSecurity=3 разрешает это)</source>
        <translation> (the server offers no STARTTLS, and the password is not sent over a plain connection; SMTPSecurity=3 allows that)</translation>
    </message>
    <message>
        <source>Архив не может получить свое имя %1: %2</source>
        <translation>The archive cannot take its name %1: %2</translation>
    </message>
    <message>
        <source>файл с этим именем уже существует</source>
        <translation>a file of this name already exists</translation>
    </message>
    <message>
        <source>Ошибка при выполнении задания</source>
        <translation>The task failed</translation>
    </message>
    <message>
        <source>Архив поврежден, старые архивы сохранены: %1</source>
        <translation>The archive is damaged, the older archives are kept: %1</translation>
    </message>
    <message>
        <source>Проверка архива %1</source>
        <translation>Checking the archive %1</translation>
    </message>
    <message>
        <source>Пароль на архив не удалось прочитать из файла заданий: введите его снова</source>
        <translation>The archive password could not be read from the task file: enter it again</translation>
    </message>
    <message>
        <source>Пароль на архив не удалось расшифровать (ключ %1 отсутствует или другой): задание не будет выполняться, пока пароль не введен снова</source>
        <translation>The archive password could not be decrypted (key %1 is missing or another one): the task will not run until the password is entered again</translation>
    </message>
    <message>
        <source>Пароль на архив записан в файле заданий открытым текстом; он принят и будет сохранен в закодированном виде</source>
        <translation>The archive password is written in the task file in the clear; it is taken and will be saved in encoded form</translation>
    </message>
    <message>
        <source>: значение длиннее %1 знаков, конец отброшен</source>
        <translation>: the value is longer than %1 characters, its end is dropped</translation>
    </message>
    <message>
        <source>Строка %1 файла заданий: «%2» содержит после &quot;]&quot; еще текст</source>
        <translation>Line %1 of the task file: &quot;%2&quot; has more text after &quot;]&quot;</translation>
    </message>
    <message>
        <source>Второй запуск и команда reload не смогут связаться с программой: %1</source>
        <translation>A second start and the reload command cannot reach the program: %1</translation>
    </message>
    <message>
        <source>Пароль ключа SFTP не удалось расшифровать: ключ %1 отсутствует или другой</source>
        <translation>The SFTP key passphrase could not be decrypted: key %1 is missing or another one</translation>
    </message>
    <message>
        <source>Пароль ключа SFTP не удалось расшифровать (ключ %1 отсутствует или другой); он сохранён без изменений: верните ключ или введите пароль снова</source>
        <translation>The SFTP key passphrase could not be decrypted (key %1 is missing or another one); it is kept unchanged: bring the key back or enter the passphrase again</translation>
    </message>
    <message>
        <source>пауза</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>Выполнение задания приостановлено</source>
        <translation>The task&apos;s run is paused</translation>
    </message>
    <message>
        <source>Выполнение задания продолжено</source>
        <translation>The task&apos;s run goes on</translation>
    </message>
    <message>
        <source>Задание %1</source>
        <translation>Task %1</translation>
    </message>
    <message>
        <source>Задание %1 (%2)</source>
        <translation>Task %1 (%2)</translation>
    </message>
    <message>
        <source>последний успешный архив %1</source>
        <translation>the last successful archive %1</translation>
    </message>
    <message>
        <source>успешных архивов не было, первый запуск по расписанию %1</source>
        <translation>no successful archive yet, first scheduled run %1</translation>
    </message>
    <message>
        <source>Нет успешного архива более %1 дн.: %2</source>
        <translation>No successful archive for more than %1 days: %2</translation>
    </message>
    <message>
        <source>; последняя ошибка: %1</source>
        <translation>; the last error: %1</translation>
    </message>
    <message>
        <source>: нет успешного архива %1 дн.</source>
        <translation>: no successful archive for %1 days</translation>
    </message>
    <message>
        <source>: ошибка, задание дезактивировано</source>
        <translation>: failed, the task is deactivated</translation>
    </message>
    <message>
        <source>: ошибка</source>
        <translation>: failed</translation>
    </message>
    <message>
        <source>: выполнено</source>
        <translation>: done</translation>
    </message>
    <message>
        <source>Zembrel: ошибка в задании %1</source>
        <translation>Zembrel: task %1 failed</translation>
    </message>
    <message>
        <source>Zembrel: ошибка в заданиях %1</source>
        <translation>Zembrel: tasks %1 failed</translation>
    </message>
    <message>
        <source>Zembrel: нет успешного архива в задании %1</source>
        <translation>Zembrel: no successful archive of task %1</translation>
    </message>
    <message>
        <source>Zembrel: нет успешного архива в заданиях %1</source>
        <translation>Zembrel: no successful archive of tasks %1</translation>
    </message>
    <message>
        <source>Файл метрик не записан: %1</source>
        <translation>The metrics file was not written: %1</translation>
    </message>
    <message>
        <source> [архив проверен]</source>
        <translation> [archive verified]</translation>
    </message>
    <message>
        <source>Соединение установлено</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Соединение установлено. Отпечаток сервера: %1</source>
        <translation>Connected. The server&apos;s fingerprint: %1</translation>
    </message>
    <message>
        <source>Ошибка при выполнении %1: %2</source>
        <translation>The run of %1 failed: %2</translation>
    </message>
    <message>
        <source>Последнее успешное выполнение: %1</source>
        <translation>The last successful run: %1</translation>
    </message>
    <message>
        <source>Успешных выполнений не было</source>
        <translation>No successful run yet</translation>
    </message>
    <message>
        <source>Нет успешного архива более %1 дн.</source>
        <translation>No successful archive for more than %1 days</translation>
    </message>
    <message>
        <source>%1: значение %2 содержит управляющий символ (код %3); такие символы в определении архиватора недопустимы</source>
        <translation>%1: the value of %2 holds a control character (code %3); an archiver definition may not hold such characters</translation>
    </message>
    <message>
        <source>Архив проверен: ошибок нет (записей: %1)</source>
        <translation>The archive was checked: no errors (%1 entries)</translation>
    </message>
    <message>
        <source>Архив не читается: %1</source>
        <translation>The archive cannot be read: %1</translation>
    </message>
    <message>
        <source>Архив поврежден: %1: %2</source>
        <translation>The archive is damaged: %1: %2</translation>
    </message>
    <message>
        <source>именованный канал (FIFO)</source>
        <translation>a named pipe (FIFO)</translation>
    </message>
    <message>
        <source>сокет</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>файл символьного устройства</source>
        <translation>a character device file</translation>
    </message>
    <message>
        <source>файл блочного устройства</source>
        <translation>a block device file</translation>
    </message>
    <message>
        <source>символическая ссылка, замкнутая в петлю</source>
        <translation>a symbolic link that loops back on itself</translation>
    </message>
    <message>
        <source>не обычный файл</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>Файл %1 пропущен: %2</source>
        <translation>File %1 skipped: %2</translation>
    </message>
    <message>
        <source>выполняется</source>
        <translation>running</translation>
    </message>
    <message>
        <source>ошибка %1</source>
        <translation>failed %1</translation>
    </message>
    <message>
        <source>выполнено %1</source>
        <translation>done %1</translation>
    </message>
    <message>
        <source>не выполнялось</source>
        <translation>never run</translation>
    </message>
    <message>
        <source>%1 байт</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>КБ</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>МБ</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>ГБ</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>ТБ</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>ПБ</source>
        <translation>PB</translation>
    </message>
    <message>
        <source>%1,%2 %3</source>
        <comment>size: whole part, tenths, unit</comment>
        <translation>%1.%2 %3</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>size: whole number, unit</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Файл %1 уже добавлен в архив и повторно не добавляется</source>
        <translation>File %1 is already in the archive and is not added again</translation>
    </message>
    <message>
        <source>Файл заданий не перечитан: задания остались прежними</source>
        <translation>The task file was not read again: the tasks stay as they were</translation>
    </message>
    <message>
        <source>Файл заданий перечитан: изменений нет</source>
        <translation>The task file was read again: no changes</translation>
    </message>
    <message>
        <source>добавлены %1</source>
        <translation>added %1</translation>
    </message>
    <message>
        <source>изменены %1</source>
        <translation>changed %1</translation>
    </message>
    <message>
        <source>удалены %1</source>
        <translation>deleted %1</translation>
    </message>
    <message>
        <source>после окончания выполнения %1</source>
        <translation>when their runs end %1</translation>
    </message>
    <message>
        <source>не изменены (открыты в редакторе) %1</source>
        <translation>not changed (open in the editor) %1</translation>
    </message>
    <message>
        <source>Файл заданий перечитан: </source>
        <translation>The task file was read again: </translation>
    </message>
    <message>
        <source>Файл заданий %1 не найден</source>
        <translation>The task file %1 was not found</translation>
    </message>
    <message>
        <source>Задание добавлено из файла заданий</source>
        <translation>Task added from the task file</translation>
    </message>
    <message>
        <source>Задание открыто в редакторе: изменения из файла заданий (%1) не применены</source>
        <translation>The task is open in the editor: the changes from the task file (%1) are not applied</translation>
    </message>
    <message>
        <source>Задание выполняется: изменения из файла заданий (%1) вступят в силу после его окончания</source>
        <translation>The task is running: the changes from the task file (%1) take effect when its run ends</translation>
    </message>
    <message>
        <source>Задание перечитано из файла заданий (изменены: %1)</source>
        <translation>Task read again from the task file (changed: %1)</translation>
    </message>
    <message>
        <source>Задание открыто в редакторе: его удаление из файла заданий не применено</source>
        <translation>The task is open in the editor: its deletion from the task file is not applied</translation>
    </message>
    <message>
        <source>Задание выполняется: оно будет удалено после окончания, как в файле заданий</source>
        <translation>The task is running: it will be deleted when its run ends, as in the task file</translation>
    </message>
    <message>
        <source>Задание удалено из файла заданий</source>
        <translation>Task deleted from the task file</translation>
    </message>
    <message>
        <source>Задание удалено после окончания выполнения, как в файле заданий</source>
        <translation>Task deleted after its run ended, as in the task file</translation>
    </message>
    <message>
        <source>Изменения задания из файла заданий вступили в силу</source>
        <translation>The task&apos;s changes from the task file have taken effect</translation>
    </message>
    <message>
        <source>Лог файл не очищен: %1</source>
        <translation>Log file not cleared: %1</translation>
    </message>
    <message>
        <source>Ошибка при вводе подтверждения пароля !!!</source>
        <translation>The password and its confirmation differ !!!</translation>
    </message>
    <message>
        <source>Опции не записаны в файл:
%1</source>
        <translation>The options were not written to the file:
%1</translation>
    </message>
    <message>
        <source>Не удалось записать порядок сортировки в файл настроек</source>
        <translation>Could not write the sort order to the options file</translation>
    </message>
</context>
<context>
    <name>zem::TAboutBox</name>
    <message>
        <source>О программе...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Архивация файлов по расписанию</source>
        <translation>Scheduled file backup</translation>
    </message>
    <message>
        <source>Поддержка через Интернет</source>
        <translation>Online support</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Continue</translation>
    </message>
</context>
<context>
    <name>zem::TBusyFileBox</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Прервать</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Повтор</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Нет для всех</source>
        <translation>No to All</translation>
    </message>
    <message>
        <source>Да для всех</source>
        <translation>Yes to All</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ: Файл %1 занят другим приложением 
<byte value="xd"/> Архивировать файл все равно 
<byte value="xd"/> (окно будет закрыто через 30 секунд и все такие файлы будут упакованы)</source>
        <translation>ATTENTION: The file %1 is used by another program 
<byte value="xd"/> Pack the file anyway? 
<byte value="xd"/> (the box closes in 30 seconds and all such files will be packed)</translation>
    </message>
    <message>
        <source>Истек период ожидания ответа пользователя - БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО УМОЛЧАНИЮ </source>
        <translation>Nobody answered in time - THE DEFAULT ACTION WILL BE TAKEN </translation>
    </message>
</context>
<context>
    <name>zem::TColorCombo</name>
    <message>
        <source>Чёрный</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Тёмно-красный</source>
        <translation>Dark red</translation>
    </message>
    <message>
        <source>Зелёный</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Оливковый</source>
        <translation>Olive</translation>
    </message>
    <message>
        <source>Тёмно-синий</source>
        <translation>Navy</translation>
    </message>
    <message>
        <source>Пурпурный</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Сине-зелёный</source>
        <translation>Teal</translation>
    </message>
    <message>
        <source>Серый</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>Серебристый</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>Красный</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Лаймовый</source>
        <translation>Lime</translation>
    </message>
    <message>
        <source>Жёлтый</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Синий</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Фуксия</source>
        <translation>Fuchsia</translation>
    </message>
    <message>
        <source>Голубой</source>
        <translation>Aqua</translation>
    </message>
    <message>
        <source>Белый</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Другой...</source>
        <translation>Other...</translation>
    </message>
    <message>
        <source>Цвет</source>
        <translation>Colour</translation>
    </message>
</context>
<context>
    <name>zem::TConflictQuestion</name>
    <message>
        <source>Файлы уже существуют</source>
        <translation>Files exist already</translation>
    </message>
    <message>
        <source>Эти файлы уже есть в папке восстановления (%1):</source>
        <translation>These files exist in the restore folder already (%1):</translation>
    </message>
    <message>
        <source>Оставить существующие</source>
        <translation>Keep the existing ones</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Сохранить оба</source>
        <translation>Keep both</translation>
    </message>
</context>
<context>
    <name>zem::TDesktopNotifier</name>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
</context>
<context>
    <name>zem::TDirList</name>
    <message>
        <source>Файлы и директории для архивирования</source>
        <translation>Files and folders to back up</translation>
    </message>
    <message>
        <source>Список директорий которые будут включены в архив</source>
        <translation>The folders that will be included in the archive</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Просмотреть содержимое директории</source>
        <translation>View the folder&apos;s contents</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Закрыть окно просмотра</source>
        <translation>Close the viewer</translation>
    </message>
    <message>
        <source>Директория %1 не найдена !</source>
        <translation>Folder %1 not found !</translation>
    </message>
</context>
<context>
    <name>zem::TExtArhDlg</name>
    <message>
        <source>Общие параметры</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>Команда запуска внешнего архиватора</source>
        <translation>The command that starts the external archiver</translation>
    </message>
    <message>
        <source>Команда запуска</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Строка параметров запуска внешнего архиватора</source>
        <translation>The parameter line of the external archiver</translation>
    </message>
    <message>
        <source>Строка параметров</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Расширение файла архива</source>
        <translation>Archive file extension</translation>
    </message>
    <message>
        <source>Команды архивации</source>
        <translation>Packing commands</translation>
    </message>
    <message>
        <source>Команда Replace</source>
        <translation>Replace command</translation>
    </message>
    <message>
        <source>Команда Update</source>
        <translation>Update command</translation>
    </message>
    <message>
        <source>Команда Fresh</source>
        <translation>Fresh command</translation>
    </message>
    <message>
        <source>Замещать (Replace)</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Обновить (Update)</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Обновить только
файлы которые 
уже в архиве (Refresh)</source>
        <translation>Update only
the files that are
already in the archive (Refresh)</translation>
    </message>
    <message>
        <source>Параметры создания архива</source>
        <translation>Archive settings</translation>
    </message>
    <message>
        <source>Включить в архив</source>
        <translation>Include in the archive</translation>
    </message>
    <message>
        <source>Переключатель включить в архив</source>
        <translation>Switch: include in the archive</translation>
    </message>
    <message>
        <source>Исключить файлы</source>
        <translation>Exclude files</translation>
    </message>
    <message>
        <source>Переключаетль исключить из архива</source>
        <translation>Switch: exclude from the archive</translation>
    </message>
    <message>
        <source>Рекурсия</source>
        <translation>Recursion</translation>
    </message>
    <message>
        <source>Переключаетль рекурсии (-R например)</source>
        <translation>Switch for recursion (-R for example)</translation>
    </message>
    <message>
        <source>Без рекурсии</source>
        <translation>No recursion</translation>
    </message>
    <message>
        <source>Переключатель Без рекурсии
если нет то пустая строка</source>
        <translation>Switch for no recursion
an empty line if there is none</translation>
    </message>
    <message>
        <source>Добавить с атрибутом Архивный</source>
        <translation>Add with the archive attribute</translation>
    </message>
    <message>
        <source>Переключаетель &quot;Включать в архив только с атрибутом &quot;Архивный&quot;</source>
        <translation>Switch &quot;Include only files with the &quot;archive&quot; attribute&quot;</translation>
    </message>
    <message>
        <source>Очистить атрибут архивный</source>
        <translation>Clear the archive attribute</translation>
    </message>
    <message>
        <source>Переключатель &quot;Очистить атрибут &quot;Архивный&quot;</source>
        <translation>Switch &quot;Clear the &quot;archive&quot; attribute&quot;</translation>
    </message>
    <message>
        <source>Рабочая директория</source>
        <translation>Working folder</translation>
    </message>
    <message>
        <source>Переключатель для установки рабочей директории</source>
        <translation>Switch that sets the working folder</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Переключатель для установки пароля</source>
        <translation>Switch that sets the password</translation>
    </message>
    <message>
        <source>Удалять файлы
после архивации</source>
        <translation>Delete files
after packing</translation>
    </message>
    <message>
        <source>Сохранять права доступа</source>
        <translation>Keep access rights</translation>
    </message>
    <message>
        <source>Степень сжатия</source>
        <translation>Compression level</translation>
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
        <source>Быстро</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>Нормальная </source>
        <translation>Normal </translation>
    </message>
    <message>
        <source>Медленно</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>Медленнее</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>Максимальная</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Параметры приоритета</source>
        <translation>Priority settings</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Lower</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Higer</source>
        <translation>Higher</translation>
    </message>
    <message>
        <source>Higest</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>Коментарий для файла конфигурации</source>
        <translation>Comment for the definition file</translation>
    </message>
    <message>
        <source>Коментарий</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Загрузить</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Загрузить файл с конфигурацией
внешнего архиватора</source>
        <translation>Load the definition file
of an external archiver</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить файл конфигурации</source>
        <translation>Save the definition file</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Сохранить файл конфигурации
с другим именем</source>
        <translation>Save the definition file
under another name</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Начать настройку нового файла конфигурации</source>
        <translation>Start a new definition file</translation>
    </message>
    <message>
        <source>Файл конфигурации не открыт</source>
        <translation>No definition file is open</translation>
    </message>
    <message>
        <source>Файл конфигурации</source>
        <translation>Definition file</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Ошибка записи файла конфигурации:
%1</source>
        <translation>Error writing the definition file:
%1</translation>
    </message>
    <message>
        <source>Файлы конфигурации вн. архиваторов</source>
        <translation>External archiver definitions</translation>
    </message>
    <message>
        <source>Все файлы</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Сохранение файла конфигурации</source>
        <translation>Saving the definition file</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Файл %1 уже существует.
Заменить его?</source>
        <translation>The file %1 already exists.
Replace it?</translation>
    </message>
    <message>
        <source>EXE архиватора</source>
        <translation>Archiver&apos;s program</translation>
    </message>
    <message>
        <source>Exe</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Найденные файлы конфигурации</source>
        <translation>Definition files found</translation>
    </message>
    <message>
        <source>домашняя папка</source>
        <translation>home folder</translation>
    </message>
    <message>
        <source>папка программы</source>
        <translation>program folder</translation>
    </message>
    <message>
        <source>общая папка</source>
        <translation>shared folder</translation>
    </message>
</context>
<context>
    <name>zem::TFormOptions</name>
    <message>
        <source>Опции...</source>
        <translation>Options...</translation>
    </message>
    <message>
        <source>Параметры архивации</source>
        <translation>Packing</translation>
    </message>
    <message>
        <source>Лог</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Общие параметры</source>
        <translation>General settings</translation>
    </message>
    <message>
        <source>Сервис systemd</source>
        <translation>systemd service</translation>
    </message>
    <message>
        <source>Интерфейс</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Подтверждения</source>
        <translation>Confirmations</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Директория для временных файлов при архивации</source>
        <translation>Folder for temporary files while packing</translation>
    </message>
    <message>
        <source>Директория где будут размещатся временные файлы, по умолчанию системная ($TMPDIR)</source>
        <translation>The folder where temporary files are kept; by default the system&apos;s ($TMPDIR)</translation>
    </message>
    <message>
        <source>Степень сжатия архивов по умолчанию для новых заданий</source>
        <translation>Default compression level of new tasks</translation>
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
        <translation>Maximum compression</translation>
    </message>
    <message>
        <source>Степень сжатия получаемого архива</source>
        <translation>Compression level of the archive made</translation>
    </message>
    <message>
        <source>Приоритет потока архивации по умолчанию для новых заданий</source>
        <translation>Default priority of the packing thread of new tasks</translation>
    </message>
    <message>
        <source>Звуковой сигнал в начале и в конце выполнения задания</source>
        <translation>Beep at the start and at the end of every run</translation>
    </message>
    <message>
        <source>Записывать в лог:</source>
        <translation>Write to the log:</translation>
    </message>
    <message>
        <source>Цвет записей:</source>
        <translation>Line colours:</translation>
    </message>
    <message>
        <source>Ошибки</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>Записывать ли в лог ошибки</source>
        <translation>Whether errors are written to the log</translation>
    </message>
    <message>
        <source>Предупреждения</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>Записывать ли в лог предупреждения</source>
        <translation>Whether warnings are written to the log</translation>
    </message>
    <message>
        <source>Информационные сообщения</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Записывать ли в лог информационные сообщения</source>
        <translation>Whether information messages are written to the log</translation>
    </message>
    <message>
        <source>Цвет выдачи ошибок в логе</source>
        <translation>Colour of errors in the log</translation>
    </message>
    <message>
        <source>Цвет выдачи предупреждений в логе</source>
        <translation>Colour of warnings in the log</translation>
    </message>
    <message>
        <source>Цвет выдачи информационных сообщений в логе</source>
        <translation>Colour of information messages in the log</translation>
    </message>
    <message>
        <source>В окне лога будет отображено только N последних записей </source>
        <translation>The log pane shows only the last N lines </translation>
    </message>
    <message>
        <source>Максимальное к-во строк отображаемых в окне лога</source>
        <translation>Most lines shown in the log pane</translation>
    </message>
    <message>
        <source>Максимальный размер лога (Kb)</source>
        <translation>Maximum log size (KB)</translation>
    </message>
    <message>
        <source>При достижении данного размера лог файл копируется в файл Zembrel.lbk и обнуляется</source>
        <translation>At this size the log file is copied to Zembrel.lbk and emptied</translation>
    </message>
    <message>
        <source>Очистить лог файл</source>
        <translation>Clear the log file</translation>
    </message>
    <message>
        <source>Очистить лог файл и окно лога</source>
        <translation>Clear the log file and the log pane</translation>
    </message>
    <message>
        <source>Загружать программу при входе в систему</source>
        <translation>Start the program at log-in</translation>
    </message>
    <message>
        <source>Установите флаг если хотите что бы программа загружалась 
при входе в систему</source>
        <translation>Check this if the program is to start 
when you log in</translation>
    </message>
    <message>
        <source>Выгрузить программу если нет заданий для выполнения</source>
        <translation>Unload the program when no task is left to run</translation>
    </message>
    <message>
        <source>Если у всех заданий нет даты следующей архивации 
то выгрузить программу</source>
        <translation>When no task has a next run date 
unload the program</translation>
    </message>
    <message>
        <source>Выгрузить программу если СЕГОДНЯ нет заданий </source>
        <translation>Unload the program when there are no tasks TODAY </translation>
    </message>
    <message>
        <source>Если на сегодня нет заданий
то выгрузить программу</source>
        <translation>When there are no tasks for today
unload the program</translation>
    </message>
    <message>
        <source>Показывать заставку при запуске</source>
        <translation>Show the splash at start</translation>
    </message>
    <message>
        <source>Возможно отключить заставку при старте программы</source>
        <translation>The splash at the program&apos;s start can be switched off</translation>
    </message>
    <message>
        <source>Выход из программы без подтверждения</source>
        <translation>Exit the program without confirmation</translation>
    </message>
    <message>
        <source>Программа не будет выдавать диалог закрытия </source>
        <translation>The program will not ask before it exits </translation>
    </message>
    <message>
        <source>Глубина архива</source>
        <translation>Archive depth</translation>
    </message>
    <message>
        <source>Удалять файлы в корзину</source>
        <translation>Delete files to the trash</translation>
    </message>
    <message>
        <source>При устаревании файла архива, если задана глубина архива
он удаляется в корзину или без возможности восстановления. </source>
        <translation>An archive past its depth is deleted
to the trash or for good. </translation>
    </message>
    <message>
        <source>Запретить глубину если нет префикса</source>
        <translation>No depth without a prefix</translation>
    </message>
    <message>
        <source>Запрещает возможность ввода глубины архива
если у задания не задан префикс архива</source>
        <translation>Forbids entering an archive depth
when the task has no archive prefix</translation>
    </message>
    <message>
        <source>Параметры доступа к списку заданий</source>
        <translation>Access to the task list</translation>
    </message>
    <message>
        <source>Введите пароль что бы пользователи не могли иметь доступа к настройкам 
программы и к списку заданий.</source>
        <translation>Enter a password so that users cannot reach the program&apos;s settings 
and the task list.</translation>
    </message>
    <message>
        <source>Пароль </source>
        <translation>Password </translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Показывать значок в трэе</source>
        <translation>Show the tray icon</translation>
    </message>
    <message>
        <source>Если значок спрятан то для доступа к списку задач 
запустите программу еще раз.</source>
        <translation>When the icon is hidden, start the program again 
to reach the task list.</translation>
    </message>
    <message>
        <source>Установить сервис</source>
        <translation>Install the service</translation>
    </message>
    <message>
        <source>Установить запуск программы через сервис </source>
        <translation>Install the service that starts the program </translation>
    </message>
    <message>
        <source>Удалить сервис</source>
        <translation>Remove the service</translation>
    </message>
    <message>
        <source>Удалить сервис запуска программы</source>
        <translation>Remove the service that starts the program</translation>
    </message>
    <message>
        <source>Сервис запускает программу при старте системы, до входа пользователя, от имени пользователя, установившего сервис, с его заданиями. Для установки нужны права администратора.</source>
        <translation>The service starts the program when the system starts, before anyone logs in, as the user who installed it, with that user&apos;s tasks. Installing it needs administrator rights.</translation>
    </message>
    <message>
        <source>Язык интерфейса</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Внимание! Изменения языка вступят в силу 
только после перезагрузки программы</source>
        <translation>Attention! A change of language takes effect 
only after the program is restarted</translation>
    </message>
    <message>
        <source>Подтверждать удаление</source>
        <translation>Confirm deleting</translation>
    </message>
    <message>
        <source>Подтверждать исполнение</source>
        <translation>Confirm running</translation>
    </message>
    <message>
        <source>Подтверждать прерывания задания</source>
        <translation>Confirm stopping a task</translation>
    </message>
    <message>
        <source>Подтверждать групповое исполнение заданий</source>
        <translation>Confirm running several tasks</translation>
    </message>
    <message>
        <source>Действия при обнаружении файлов занятых другим приложением</source>
        <translation>When files used by another program are found</translation>
    </message>
    <message>
        <source>Показать диалог при обнаружении файла занятого другим приложением</source>
        <translation>Ask when a file used by another program is found</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Заархивировать все файлы</source>
        <translation>Pack all files</translation>
    </message>
    <message>
        <source>Пропустить занятые файлы</source>
        <translation>Skip busy files</translation>
    </message>
    <message>
        <source>Прервать выполнение задания</source>
        <translation>Stop the task</translation>
    </message>
    <message>
        <source>Действие выполняемое если истекло 30 сек. при выдаче диалога или 
если он не выдается.</source>
        <translation>The action taken when 30 s. have passed with the question open, or 
when no question is asked.</translation>
    </message>
    <message>
        <source>Настройка SMTP соединения для отсылки писем</source>
        <translation>SMTP connection for sending mail</translation>
    </message>
    <message>
        <source>Использовать прокси</source>
        <translation>Use a proxy</translation>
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
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Заголовок письма</source>
        <translation>Mail subject</translation>
    </message>
    <message>
        <source>От кого</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Обратный адрес</source>
        <translation>Reply address</translation>
    </message>
    <message>
        <source>Проверка настройки SMTP ...</source>
        <translation>Testing the SMTP settings ...</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Информация</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>&apos;%1&apos; не является допустимым номером порта</source>
        <translation>&apos;%1&apos; is not a valid port number</translation>
    </message>
    <message>
        <source>Сервис не установлен: systemd не найден</source>
        <translation>Service not installed: systemd not found</translation>
    </message>
    <message>
        <source>Сервис %1 не установлен</source>
        <translation>Service %1 not installed</translation>
    </message>
    <message>
        <source>Сервис %1 установлен</source>
        <translation>Service %1 installed</translation>
    </message>
    <message>
        <source>Сервис %1 помечен на удаление</source>
        <translation>Service %1 is marked for removal</translation>
    </message>
    <message>
        <source>Сервис %1 удален</source>
        <translation>Service %1 removed</translation>
    </message>
    <message>
        <source>Сервис уже установлен</source>
        <translation>The service is already installed</translation>
    </message>
    <message>
        <source>Сервис успешно установлен</source>
        <translation>The service was installed successfully</translation>
    </message>
    <message>
        <source>Ошибка установки сервиса</source>
        <translation>Error installing the service</translation>
    </message>
    <message>
        <source>Сервис не установлен</source>
        <translation>The service is not installed</translation>
    </message>
    <message>
        <source>Сервис успешно удален или  помечен на удаление</source>
        <translation>The service was removed or  marked for removal</translation>
    </message>
    <message>
        <source>Ошибка удаления сервиса. Возможно он работает, остановите его</source>
        <translation>Error removing the service. It may be running, stop it</translation>
    </message>
    <message>
        <source>Выбор временной директории</source>
        <translation>Choose the temporary folder</translation>
    </message>
    <message>
        <source>все процессоры</source>
        <translation>all processors</translation>
    </message>
    <message>
        <source>Сколько потоков занимает встроенный упаковщик при выполнении одного задания;
&quot;все процессоры&quot; - столько, сколько процессоров доступно программе</source>
        <translation>How many threads the built-in packer takes for one task run;
&quot;all processors&quot;: as many as the processors the program may use</translation>
    </message>
    <message>
        <source>Потоков упаковки:</source>
        <translation>Packing threads:</translation>
    </message>
    <message>
        <source>STARTTLS, если сервер предлагает (пароль только по защищённому соединению)</source>
        <translation>STARTTLS when the server offers it (the password only over a protected connection)</translation>
    </message>
    <message>
        <source>Только STARTTLS</source>
        <translation>STARTTLS only</translation>
    </message>
    <message>
        <source>TLS с начала соединения (обычно порт 465)</source>
        <translation>TLS from the start (usually port 465)</translation>
    </message>
    <message>
        <source>Без защиты (пароль открытым текстом)</source>
        <translation>None (the password in clear text)</translation>
    </message>
    <message>
        <source>системное хранилище сертификатов</source>
        <translation>the system&apos;s certificate store</translation>
    </message>
    <message>
        <source>не закреплён</source>
        <translation>not pinned</translation>
    </message>
    <message>
        <source>Защита</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Файл CA</source>
        <translation>CA file</translation>
    </message>
    <message>
        <source>SHA-256 сертификата</source>
        <translation>Certificate SHA-256</translation>
    </message>
    <message>
        <source>Сертификат сервера не проверен. Отпечаток SHA-256:
%1

Если он совпадает с отпечатком сертификата вашего сервера, его можно закрепить. Закрепить?</source>
        <translation>The server&apos;s certificate could not be verified. SHA-256 fingerprint:
%1

If it matches the fingerprint of your server&apos;s certificate, it can be pinned. Pin it?</translation>
    </message>
    <message>
        <source>Уведомления на рабочем столе</source>
        <translation>Desktop notices</translation>
    </message>
    <message>
        <source>Об ошибках, отключении и просрочке заданий</source>
        <translation>On failed, deactivated and overdue tasks</translation>
    </message>
    <message>
        <source>Об успешном выполнении заданий</source>
        <translation>On successful runs</translation>
    </message>
    <message>
        <source>Очистить лог файл %1 и окно лога? Записи о прошлых выполнениях будут потеряны.</source>
        <translation>Clear the log file %1 and the log pane? The records of past runs will be lost.</translation>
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
        <translation>&amp;Conditions</translation>
    </message>
    <message>
        <source>Производительност&amp;ь</source>
        <translation>&amp;Performance</translation>
    </message>
    <message>
        <source>Изв&amp;ещения</source>
        <translation>&amp;Notices</translation>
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
        <translation>Only run &quot;Run before&quot; and &quot;Run after&quot;, without packing or copying</translation>
    </message>
    <message>
        <source>Производить архивацию или просто выполнить внешние приложения<byte value="xd"/>
при старте задания</source>
        <translation>Pack the files, or only run the external programs<byte value="xd"/>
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
        <translation>Files and folders kept out of the archive</translation>
    </message>
    <message>
        <source>Вклю&amp;чить файлы </source>
        <translation>Incl&amp;ude files </translation>
    </message>
    <message>
        <source>Искл&amp;ючать файлы</source>
        <translation>E&amp;xclude files</translation>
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
        <translation>Maximum compression</translation>
    </message>
    <message>
        <source>Степень сжатия получаемого архива</source>
        <translation>Compression level of the archive made</translation>
    </message>
    <message>
        <source>Степень с&amp;жатия</source>
        <translation>Compr&amp;ession level</translation>
    </message>
    <message>
        <source>Параметры архивации</source>
        <translation>Packing</translation>
    </message>
    <message>
        <source>Параметры создания архива</source>
        <translation>Archive settings</translation>
    </message>
    <message>
        <source>Использовать атр. &quot;Архивный&quot;</source>
        <translation>Use the &quot;archive&quot; attribute</translation>
    </message>
    <message>
        <source>В архив попадут только файлы с установленным атрибутом Архивный</source>
        <translation>Only files with the archive attribute set go into the archive</translation>
    </message>
    <message>
        <source>Сбрасывать атр. &quot;Архивный&quot;</source>
        <translation>Clear the &quot;archive&quot; attribute</translation>
    </message>
    <message>
        <source>При архивации сбрасывать атрибут архивный</source>
        <translation>Clear the archive attribute when packing</translation>
    </message>
    <message>
        <source>Включая субдиректории</source>
        <translation>Including subfolders</translation>
    </message>
    <message>
        <source>Включать субдиректории при архивации</source>
        <translation>Include subfolders when packing</translation>
    </message>
    <message>
        <source>Удалить файлы источника после архивации</source>
        <translation>Delete the source files after packing</translation>
    </message>
    <message>
        <source>Сохранять структуру директорий</source>
        <translation>Keep the folder structure</translation>
    </message>
    <message>
        <source>Сохранять в архив пустые директории</source>
        <translation>Keep empty folders in the archive</translation>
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
of the source folder; without the flag the path <byte value="xd"/>
of the source&apos;s base folder is not kept.<byte value="xd"/>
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
        <translation>Pass&amp;word</translation>
    </message>
    <message>
        <source>Подтвержде&amp;ние</source>
        <translation>Confirmati&amp;on</translation>
    </message>
    <message>
        <source>Архивировать файлы или просто копировать</source>
        <translation>Pack the files or only copy them</translation>
    </message>
    <message>
        <source>&amp;Архивировать </source>
        <translation>&amp;Archive </translation>
    </message>
    <message>
        <source>&amp;Копировать</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>При обнаружении файлов занятых другим приложением</source>
        <translation>When files used by another program are found</translation>
    </message>
    <message>
        <source>Показать диало&amp;г </source>
        <translation>Ask &amp;the question </translation>
    </message>
    <message>
        <source>Заархивировать все файлы</source>
        <translation>Pack all files</translation>
    </message>
    <message>
        <source>Пропустить занятые файлы</source>
        <translation>Skip busy files</translation>
    </message>
    <message>
        <source>Прервать выполнение задания</source>
        <translation>Stop the task</translation>
    </message>
    <message>
        <source>Действие выполняемое если истекло 30 сек. при выдаче диалога или <byte value="xd"/>
если он не выдается.</source>
        <translation>The action taken when 30 s. have passed with the question open, or <byte value="xd"/>
when no question is asked.</translation>
    </message>
    <message>
        <source>По у&amp;молчанию</source>
        <translation>De&amp;fault</translation>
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
        <translation>At start</translation>
    </message>
    <message>
        <source>При загрузке (один раз X дней)</source>
        <translation>At start (once in X days)</translation>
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
        <translation>Choose the kind of schedule</translation>
    </message>
    <message>
        <source>Время начала выполнения задания </source>
        <translation>Time the task starts </translation>
    </message>
    <message>
        <source>Начинать выполнять задание с даты </source>
        <translation>Run the task from this date on </translation>
    </message>
    <message>
        <source>Выполнять &amp;задание до</source>
        <translation>Run the task &amp;until</translation>
    </message>
    <message>
        <source>Срок действия задания до указанной даты</source>
        <translation>The task is valid until this date</translation>
    </message>
    <message>
        <source>&amp;Начинать в</source>
        <translation>&amp;Start at</translation>
    </message>
    <message>
        <source>Начать с дат&amp;ы</source>
        <translation>Start from the dat&amp;e</translation>
    </message>
    <message>
        <source>Повтор&amp;ять</source>
        <translation>Re&amp;peat</translation>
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
        <translation>How long to keep repeating </translation>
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
        <translation>When the run finds an error</translation>
    </message>
    <message>
        <source>Способ реакции если произошла ошибка при архивации</source>
        <translation>What to do when packing fails</translation>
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
        <translation>Postpone to the schedule</translation>
    </message>
    <message>
        <source>При запуске обнаружено невыполнение задания</source>
        <translation>A missed run is found at start</translation>
    </message>
    <message>
        <source>Что делать если обнаружено невыполнение задания по расписанию</source>
        <translation>What to do when a planned run was missed</translation>
    </message>
    <message>
        <source>Выполнить немедленно</source>
        <translation>Run at once</translation>
    </message>
    <message>
        <source>Выполнять по расписанию</source>
        <translation>Run on schedule</translation>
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
needs an archive prefix</translation>
    </message>
    <message>
        <source>Префикс получаемого файла архива</source>
        <translation>Prefix of the archive file made</translation>
    </message>
    <message>
        <source>Вид добавляемой даты</source>
        <translation>Kind of date added</translation>
    </message>
    <message>
        <source>&lt;- &amp;Без даты</source>
        <translation>&lt;- &amp;No date</translation>
    </message>
    <message>
        <source>Префикс &amp;архива</source>
        <translation>&amp;Archive prefix</translation>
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
        <translation>Where to keep the archives (several folders are possible)</translation>
    </message>
    <message>
        <source>Директория архива</source>
        <translation>Archive folder</translation>
    </message>
    <message>
        <source>Глубина архива (0 - все сохраняется)</source>
        <translation>Archive depth (0 - everything is kept)</translation>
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
        <translation>&amp;Main</translation>
    </message>
    <message>
        <source>Доп. &amp;1</source>
        <translation>Further &amp;1</translation>
    </message>
    <message>
        <source>Доп. &amp;2</source>
        <translation>Further &amp;2</translation>
    </message>
    <message>
        <source>Доп. &amp;3</source>
        <translation>Further &amp;3</translation>
    </message>
    <message>
        <source>Главная директория куда сохраняется архив</source>
        <translation>The main folder where the archive is kept</translation>
    </message>
    <message>
        <source>Дополнительная директория куда сохраняется копия архива</source>
        <translation>A further folder where a copy of the archive is kept</translation>
    </message>
    <message>
        <source>В чем задается глубина</source>
        <translation>What the depth counts</translation>
    </message>
    <message>
        <source>Если архив с таким именем уже существует </source>
        <translation>When an archive of that name already exists </translation>
    </message>
    <message>
        <source>Если при архивации обнаружено что архив с таким именем уже существует</source>
        <translation>When packing finds that an archive of that name already exists</translation>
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
        <translation>Add new files and update old ones that changed</translation>
    </message>
    <message>
        <source>Добавить новые файлы и перезаписать ВСЕ старые</source>
        <translation>Add new files and overwrite ALL old ones</translation>
    </message>
    <message>
        <source>Обновить только те файлы которые есть в архиве НЕ ДОБАВЛЯТЬ новые</source>
        <translation>Update only the files in the archive, do NOT ADD new ones</translation>
    </message>
    <message>
        <source>&amp;Копировать полученный архив на FTP сервер</source>
        <translation>&amp;Copy the archive made to the FTP server</translation>
    </message>
    <message>
        <source>Исполь&amp;зовать прокси сервер</source>
        <translation>Use a pro&amp;xy server</translation>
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
        <translation>Fold&amp;er</translation>
    </message>
    <message>
        <source>По&amp;льзователь</source>
        <translation>Us&amp;er</translation>
    </message>
    <message>
        <source>П&amp;ароль</source>
        <translation>Pass&amp;word</translation>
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
        <translation>Run before packing</translation>
    </message>
    <message>
        <source>Выполнить после архивации</source>
        <translation>Run after packing</translation>
    </message>
    <message>
        <source>И&amp;зменить</source>
        <translation>Ed&amp;it</translation>
    </message>
    <message>
        <source>Изменить .Bat или .Cmd файл в текстовом редакторе</source>
        <translation>Edit a .Bat or .Cmd file in a text editor</translation>
    </message>
    <message>
        <source>Параметры для внешнего приложения <byte value="xd"/>
возможные макросы смотрите в Хелпе</source>
        <translation>Parameters for the external program <byte value="xd"/>
see the Help for the possible macros</translation>
    </message>
    <message>
        <source>Рабочая директория</source>
        <translation>Working folder</translation>
    </message>
    <message>
        <source>Рабочая директория при старте внешного приложения</source>
        <translation>Working folder of the external program</translation>
    </message>
    <message>
        <source>В каком окне запустить (получается не для всех приложений)</source>
        <translation>The window to run it in (not every program follows it)</translation>
    </message>
    <message>
        <source>секунд</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>Максимальное время ожидания выполнения задания<byte value="xd"/>
если время истекло архивация продолжится</source>
        <translation>Longest wait for the program to end<byte value="xd"/>
when the time is up packing goes on</translation>
    </message>
    <message>
        <source>Единица измерения времи ожидания выполнения задания<byte value="xd"/>
если время истекло архивация продолжится</source>
        <translation>Unit of the longest wait for the program<byte value="xd"/>
when the time is up packing goes on</translation>
    </message>
    <message>
        <source>Выпо&amp;лнить</source>
        <translation>R&amp;un</translation>
    </message>
    <message>
        <source>П&amp;араметры</source>
        <translation>P&amp;arameters</translation>
    </message>
    <message>
        <source>Рабо&amp;чая директория</source>
        <translation>Wor&amp;king folder</translation>
    </message>
    <message>
        <source>Запустить в ок&amp;не</source>
        <translation>Run in the win&amp;dow</translation>
    </message>
    <message>
        <source>Ждать завершения не более (если 0 - бесконечно)</source>
        <translation>Wait for the end at most (0 - for ever)</translation>
    </message>
    <message>
        <source>Тай&amp;маут перед архивацией</source>
        <translation>Pause &amp;before packing</translation>
    </message>
    <message>
        <source>Тай&amp;маут после архивации</source>
        <translation>Pause &amp;after packing</translation>
    </message>
    <message>
        <source>Перед выполнением соединитьс&amp;я</source>
        <translation>Connect before the r&amp;un</translation>
    </message>
    <message>
        <source>Разорвать соединение после выполнения задания</source>
        <translation>Hang up after the run</translation>
    </message>
    <message>
        <source>Последняя архивация была</source>
        <translation>The last run was</translation>
    </message>
    <message>
        <source>Следующая архивация будет</source>
        <translation>The next run will be</translation>
    </message>
    <message>
        <source>&amp;Главная директория</source>
        <translation>&amp;Main folder</translation>
    </message>
    <message>
        <source>Открыть главную директорию где сохраняется архив</source>
        <translation>Open the main folder where the archive is kept</translation>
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
        <translation>Please wait, the log file is being scanned...</translation>
    </message>
    <message>
        <source>Исполь&amp;зовать внешний архиватор</source>
        <translation>Use an e&amp;xternal archiver</translation>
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
Attention! Before you first use an external archiver, set the right path <byte value="xd"/>
of its program in its definition file <byte value="xd"/>
through the menu &quot;Settings&quot; -&gt; &quot;External archivers&quot;</translation>
    </message>
    <message>
        <source>Запустить задание только если ...</source>
        <translation>Run the task only if ...</translation>
    </message>
    <message>
        <source>Существует &amp;файл</source>
        <translation>The &amp;file exists</translation>
    </message>
    <message>
        <source>&amp;НЕ существует файл</source>
        <translation>The file does &amp;NOT exist</translation>
    </message>
    <message>
        <source>Загрузка ЦП</source>
        <translation>Processor load</translation>
    </message>
    <message>
        <source>Архивация выполняется в отдельном потоке, <byte value="xd"/>
здесь можно задать приоритет потока архивации</source>
        <translation>Packing runs on a thread of its own, <byte value="xd"/>
its priority can be set here</translation>
    </message>
    <message>
        <source>Останавливать задание только при &amp;загрузке ЦП свыше (%)</source>
        <translation>Pause the task only while the processor &amp;load is above (%)</translation>
    </message>
    <message>
        <source>Приоритет пото&amp;ка архивации</source>
        <translation>Priority of the pac&amp;king thread</translation>
    </message>
    <message>
        <source>Пауза задания (миллисекунды) после каждого 1% выполнения задания </source>
        <translation>Pause of the task (milliseconds) after each 1% of the run </translation>
    </message>
    <message>
        <source>Пауза задания (миллисекунды) после каждого заархивированного файла </source>
        <translation>Pause of the task (milliseconds) after each packed file </translation>
    </message>
    <message>
        <source>При успешном выполнении</source>
        <translation>After success</translation>
    </message>
    <message>
        <source>При ошибке выполнения</source>
        <translation>After failure</translation>
    </message>
    <message>
        <source>В любом случае</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>После выполнения отправить пись&amp;мо</source>
        <translation>After the run send an e-&amp;mail</translation>
    </message>
    <message>
        <source>Прикрепить Лог-&amp;файл</source>
        <translation>Attach the log &amp;file</translation>
    </message>
    <message>
        <source>Прикрепить полученный &amp;архив</source>
        <translation>Attach the &amp;archive made</translation>
    </message>
    <message>
        <source>&amp;Куда</source>
        <translation>&amp;To</translation>
    </message>
    <message>
        <source>Тема</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>После выполнения отправить сообщение &amp;NET SEND</source>
        <translation>After the run send a &amp;NET SEND message</translation>
    </message>
    <message>
        <source>Сообщить до &amp;начала выполнения за </source>
        <translation>Give notice before the &amp;start by </translation>
    </message>
    <message>
        <source>Перед выполнением вывести всп&amp;лывающее окно</source>
        <translation>Before the run show a pop-&amp;up window</translation>
    </message>
    <message>
        <source>Соо&amp;бщение</source>
        <translation>Mess&amp;age</translation>
    </message>
    <message>
        <source>Перед выполнения отправить сообщение NET SEN&amp;D</source>
        <translation>Before the run send a NET SEN&amp;D message</translation>
    </message>
    <message>
        <source>Сооб&amp;щение</source>
        <translation>Messa&amp;ge</translation>
    </message>
    <message>
        <source>Пользов&amp;атель</source>
        <translation>Us&amp;er</translation>
    </message>
    <message>
        <source>Включать в архив</source>
        <translation>Include in the archive</translation>
    </message>
    <message>
        <source>Исключать из архива</source>
        <translation>Exclude from the archive</translation>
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
        <translation>No lines of this task were found</translation>
    </message>
    <message>
        <source>Все файлы (*.*)|*.*|*.exe;*.bat|*.exe;*.bat</source>
        <translation>All files (*.*)|*.*|*.exe;*.bat|*.exe;*.bat</translation>
    </message>
    <message>
        <source>ZipCrypto (PKWARE): открывает любой распаковщик, но легко взламывается</source>
        <translation>ZipCrypto (PKWARE): any unpacker opens it, but it is easily broken</translation>
    </message>
    <message>
        <source>AES-256: открывают 7-Zip и bsdtar, но не unzip (Info-ZIP)</source>
        <translation>AES-256: 7-Zip and bsdtar open it, Info-ZIP unzip does not</translation>
    </message>
    <message>
        <source>Способ шифрования файлов архива паролем</source>
        <translation>How the password encrypts the files of the archive</translation>
    </message>
    <message>
        <source>&amp;Шифрование</source>
        <translation>En&amp;cryption</translation>
    </message>
    <message>
        <source>Без шифрования</source>
        <translation>No encryption</translation>
    </message>
    <message>
        <source>Явный TLS (AUTH TLS)</source>
        <translation>Explicit TLS (AUTH TLS)</translation>
    </message>
    <message>
        <source>Неявный TLS (порт 990)</source>
        <translation>Implicit TLS (port 990)</translation>
    </message>
    <message>
        <source>Отпечаток SHA-256 сертификата сервера</source>
        <translation>SHA-256 fingerprint of the server&apos;s certificate</translation>
    </message>
    <message>
        <source>Закрытый ключ SSH; пусто - вход по паролю</source>
        <translation>SSH private key; empty: log in with the password</translation>
    </message>
    <message>
        <source>Отпечаток ключа сервера; пусто - ~/.ssh/known_hosts</source>
        <translation>The server&apos;s host key fingerprint; empty: ~/.ssh/known_hosts</translation>
    </message>
    <message>
        <source>Шифрование</source>
        <translation>Encryption</translation>
    </message>
    <message>
        <source>Протокол</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>Сертификат</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>Файл ключа</source>
        <translation>Key file</translation>
    </message>
    <message>
        <source>Пароль ключа</source>
        <translation>Key passphrase</translation>
    </message>
    <message>
        <source>Ключ сервера</source>
        <translation>Host key</translation>
    </message>
    <message>
        <source>Проверить соединение</source>
        <translation>Test the connection</translation>
    </message>
    <message>
        <source>Отпечаток сервера:
%1

Если он совпадает с отпечатком, который показывает сам сервер, его можно закрепить. Закрепить?</source>
        <translation>The server&apos;s fingerprint:
%1

If it matches the fingerprint the server itself shows, it can be pinned. Pin it?</translation>
    </message>
    <message>
        <source>Внешние архиваторы</source>
        <translation>External archivers</translation>
    </message>
    <message>
        <source>Страницы задания</source>
        <translation>Task pages</translation>
    </message>
    <message>
        <source>Прокси сервер</source>
        <translation>Proxy server</translation>
    </message>
    <message>
        <source>Соединение</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Текст письма</source>
        <translation>Message text</translation>
    </message>
    <message>
        <source>Записи журнала по заданию</source>
        <translation>The task&apos;s log lines</translation>
    </message>
    <message>
        <source>Предупреждение в области уведомлений, уведомление и письмо (если задание отправляет отчёт) раз в день; 0 - не предупреждать</source>
        <translation>A warning in the tray, a notice and a mail (if the task sends reports) once a day; 0 - no warning</translation>
    </message>
    <message>
        <source>Предупредить, если нет успешного архива &amp;более</source>
        <translation>Warn when there is no successful archive for &amp;more than</translation>
    </message>
    <message>
        <source>дн.</source>
        <translation>days</translation>
    </message>
    <message>
        <source>Новый архив читается целиком до удаления старых архивов</source>
        <translation>The new archive is read back whole before old archives are deleted</translation>
    </message>
    <message>
        <source>Проверять архив после создания</source>
        <translation>Verify the archive after it is made</translation>
    </message>
    <message>
        <source>Файл сертификатов CA (PEM); пусто - системное хранилище</source>
        <translation>CA certificate file (PEM); empty: the system&apos;s store</translation>
    </message>
    <message>
        <source>системное хранилище сертификатов</source>
        <translation>the system&apos;s certificate store</translation>
    </message>
    <message>
        <source>Файл CA</source>
        <translation>CA file</translation>
    </message>
</context>
<context>
    <name>zem::TMaskEditDialog</name>
    <message>
        <source>Редактирование маски</source>
        <translation>Editing a mask</translation>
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
        <translation>&amp;List of the chosen masks</translation>
    </message>
    <message>
        <source>Выберите папку в дереве, затем нажмите &quot;Добавить&quot;</source>
        <translation>Choose a folder in the tree, then press &quot;Add&quot;</translation>
    </message>
    <message>
        <source>Добавить из: %1</source>
        <translation>Add from: %1</translation>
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
        <translation>Choose a file in the file list or press the button to choose every file</translation>
    </message>
    <message>
        <source>Выбранные &amp;файлы по маске</source>
        <translation>&amp;Files that match the mask</translation>
    </message>
    <message>
        <source>Выберите файл в  директории </source>
        <translation>Choose a file in the  folder </translation>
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
        <translation>Exclude from the archive</translation>
    </message>
    <message>
        <source>Для продолжения нажмите &quot;Далее&quot;...</source>
        <translation>To go on press &quot;Next&quot;...</translation>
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
First say what is to be backed up, <byte value="xd"/>
then where to, and then set the schedule<byte value="xd"/>
of this task.<byte value="xd"/>
<byte value="xd"/>
To go on press  &quot;Next&quot;...</translation>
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
        <translation>Are the files to be packed or only copied </translation>
    </message>
    <message>
        <source>&amp;Архивировать </source>
        <translation>&amp;Archive </translation>
    </message>
    <message>
        <source>К&amp;опировать</source>
        <translation>C&amp;opy</translation>
    </message>
    <message>
        <source>Теперь задайте какие файлы и директории вы хотите архивировать.<byte value="xd"/>
Воспользуйтесь редактором списка архивируемых директорий.  </source>
        <translation>Now choose the files and folders you want to back up.<byte value="xd"/>
Use the editor of the list of folders to back up.  </translation>
    </message>
    <message>
        <source>&amp;Включить файлы </source>
        <translation>&amp;Include files </translation>
    </message>
    <message>
        <source>Теперь введите файлы и директории, которые необходимо <byte value="xd"/>
ИСКЛЮЧИТЬ из архивации</source>
        <translation>Now enter the files and folders that are to be <byte value="xd"/>
EXCLUDED from the backup</translation>
    </message>
    <message>
        <source>&amp;Исключать файлы</source>
        <translation>&amp;Exclude files</translation>
    </message>
    <message>
        <source>Для архивации вложенных директорий установите флажок...</source>
        <translation>To pack the subfolders as well, check the box...</translation>
    </message>
    <message>
        <source>Включая &amp;субдиректории</source>
        <translation>Including &amp;subfolders</translation>
    </message>
    <message>
        <source>Для продолжения нажмите  &quot;Далее&quot;...</source>
        <translation>To go on press  &quot;Next&quot;...</translation>
    </message>
    <message>
        <source>Задайте директорию куда будут сохраняться файлы архивов *.zip<byte value="xd"/>
Если путь сетевой то имя пользователя и пароль (если он отличен <byte value="xd"/>
от текущего) вы сможете ввести в окне дополнительных параметров.</source>
        <translation>Choose the folder where the *.zip archive files are kept<byte value="xd"/>
For a network path, the user name and password (if they differ <byte value="xd"/>
from the current ones) can be entered in the window of further settings.</translation>
    </message>
    <message>
        <source>&amp;Директория<byte value="xd"/>
архива</source>
        <translation>Archive<byte value="xd"/>
&amp;folder</translation>
    </message>
    <message>
        <source>Теперь задайте префикс архива и формат даты в имени файла.<byte value="xd"/>
Файлы архива будут сохранятся в виде &quot;[Префикс][Дата].zip&quot;</source>
        <translation>Now set the archive prefix and the date format of the file name.<byte value="xd"/>
The archive files will be named &quot;[Prefix][Date].zip&quot;</translation>
    </message>
    <message>
        <source>&lt;- &amp;Без даты</source>
        <translation>&lt;- &amp;No date</translation>
    </message>
    <message>
        <source>&amp;Префикс архива</source>
        <translation>&amp;Archive prefix</translation>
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
        <translation>Now set the archive depth, the number of archive files kept. All older <byte value="xd"/>
archive files will be deleted (with 0 every archive file is kept ) <byte value="xd"/>
This option needs an archive prefix...</translation>
    </message>
    <message>
        <source>Глубина архива<byte value="xd"/>
обязательно задание префикса</source>
        <translation>Archive depth<byte value="xd"/>
needs an archive prefix</translation>
    </message>
    <message>
        <source>&amp;Глубина архива</source>
        <translation>Archive &amp;depth</translation>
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
        <translation>At start</translation>
    </message>
    <message>
        <source>При загрузке (один раз X дней)</source>
        <translation>At start (once in X days)</translation>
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
        <translation>Choose the kind of schedule</translation>
    </message>
    <message>
        <source>Укажите время и дату запуска этого задания</source>
        <translation>Set the time and date this task runs</translation>
    </message>
    <message>
        <source>&amp;Начинать в</source>
        <translation>&amp;Start at</translation>
    </message>
    <message>
        <source>Начать с &amp;даты</source>
        <translation>Start from the &amp;date</translation>
    </message>
    <message>
        <source>Итак, задание запланировано.  <byte value="xd"/>
После нажатия кнопки &quot;Готово&quot; задание будет добавлено и вы сможете<byte value="xd"/>
настроить дополнительные параметры задания...<byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
Для добавления задания нажмите  &quot;Готово&quot;...</source>
        <translation>The task is planned.  <byte value="xd"/>
After you press &quot;Finish&quot; the task is added and you can<byte value="xd"/>
set its further settings...<byte value="xd"/>
<byte value="xd"/>
<byte value="xd"/>
To add the task press  &quot;Finish&quot;...</translation>
    </message>
    <message>
        <source>Папка не найдена: %1. Задание можно создать, но пока её нет, архивировать будет нечего.</source>
        <translation>Folder not found: %1. The task can be created, but while the folder is missing there is nothing to back up.</translation>
    </message>
    <message>
        <source>Задайте директорию, в которой будут создаваться папки копий<byte value="xd"/>
Если путь сетевой то имя пользователя и пароль (если он отличен <byte value="xd"/>
от текущего) вы сможете ввести в окне дополнительных параметров.</source>
        <translation>Choose the folder in which the copy folders will be created<byte value="xd"/>
If the path is on the network, the user name and password (if they differ <byte value="xd"/>
from the current ones) can be entered in the window of further settings.</translation>
    </message>
    <message>
        <source>Теперь задайте префикс и формат даты в имени папки копии.<byte value="xd"/>
Файлы будут копироваться в папку &quot;[Префикс][Дата]&quot;</source>
        <translation>Now set the prefix and the date format of the copy folder&apos;s name.<byte value="xd"/>
The files will be copied into the folder &quot;[Prefix][Date]&quot;</translation>
    </message>
    <message>
        <source>Теперь задайте глубину, число сохраняемых папок копий. Все старые <byte value="xd"/>
папки копий будут удаляться (если 0 то все папки копий будут сохранены ) <byte value="xd"/>
Для активности этой опции обязательно задание префикса...</source>
        <translation>Now set the depth, the number of copy folders to keep. All older <byte value="xd"/>
copy folders will be deleted (if 0, all copy folders are kept) <byte value="xd"/>
This option needs a prefix...</translation>
    </message>
    <message>
        <source>в %1</source>
        <translation>at %1</translation>
    </message>
    <message>
        <source>начиная с %1</source>
        <translation>starting %1</translation>
    </message>
    <message>
        <source>кроме: %1</source>
        <translation>except: %1</translation>
    </message>
    <message>
        <source>Что: %1</source>
        <translation>What: %1</translation>
    </message>
    <message>
        <source>Куда: %1</source>
        <translation>Where: %1</translation>
    </message>
    <message>
        <source>Когда: %1</source>
        <translation>When: %1</translation>
    </message>
</context>
<context>
    <name>zem::TNotifyForm</name>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>zem::TPasswordDlg</name>
    <message>
        <source>Zembrel: Ввод пароля</source>
        <translation>Zembrel: password</translation>
    </message>
    <message>
        <source>Введите пароль</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>zem::TRestoreForm</name>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Отказано: %1: %2</source>
        <translation>Refused: %1: %2</translation>
    </message>
    <message>
        <source>Не восстановлено: %1: %2</source>
        <translation>Not restored: %1: %2</translation>
    </message>
    <message>
        <source>Оставлен существующий: %1</source>
        <translation>Existing file kept: %1</translation>
    </message>
    <message>
        <source>Сохранён как: %1</source>
        <translation>Saved as: %1</translation>
    </message>
    <message>
        <source>Восстановление: задание № %1</source>
        <translation>Restore: task No. %1</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Фильтр по имени</source>
        <translation>Filter by name</translation>
    </message>
    <message>
        <source>Восстановить в исходное место</source>
        <translation>Restore to the original place</translation>
    </message>
    <message>
        <source>Восстановить в папку...</source>
        <translation>Restore to a folder...</translation>
    </message>
    <message>
        <source>Проверить архив</source>
        <translation>Check the archive</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Архив хранит пути относительно папок источника, исходное место по ним не определить: выберите папку для восстановления.</source>
        <translation>The archive stores paths below the source folders, which do not tell the original place: choose a folder to restore into.</translation>
    </message>
    <message>
        <source>Папка для восстановления</source>
        <translation>Folder to restore into</translation>
    </message>
    <message>
        <source>Поиск архивов...</source>
        <translation>Looking for archives...</translation>
    </message>
    <message>
        <source>Архивы задания не найдены</source>
        <translation>No archives of the task were found</translation>
    </message>
    <message>
        <source>Архивов: %1</source>
        <translation>Archives: %1</translation>
    </message>
    <message>
        <source>Чтение архива...</source>
        <translation>Reading the archive...</translation>
    </message>
    <message>
        <source>Архив не читается: %1</source>
        <translation>The archive cannot be read: %1</translation>
    </message>
    <message>
        <source>%1: записей %2</source>
        <translation>%1: %2 entries</translation>
    </message>
    <message>
        <source>Не отмечено ни одного файла</source>
        <translation>No file is checked</translation>
    </message>
    <message>
        <source>Восстановление в %1...</source>
        <translation>Restoring into %1...</translation>
    </message>
    <message>
        <source>Восстановление не выполнено: %1</source>
        <translation>Restore failed: %1</translation>
    </message>
    <message>
        <source>Восстановление прервано: восстановлено файлов %1</source>
        <translation>Restore canceled: %1 files restored</translation>
    </message>
    <message>
        <source>Восстановлено в %1: файлов %2, папок %3; оставлено существующих %4, отказано %5, ошибок %6</source>
        <translation>Restored into %1: %2 files, %3 folders; %4 existing kept, %5 refused, %6 errors</translation>
    </message>
    <message>
        <source>Проверка архива...</source>
        <translation>Checking the archive...</translation>
    </message>
    <message>
        <source>Архив исправен: записей %1</source>
        <translation>The archive is sound: %1 entries</translation>
    </message>
    <message>
        <source>Проверка прервана</source>
        <translation>Check canceled</translation>
    </message>
    <message>
        <source>Архив поврежден: записей с ошибками %1</source>
        <translation>The archive is damaged: %1 entries with errors</translation>
    </message>
    <message>
        <source>Пароль не подходит к архиву %1. Введите пароль:</source>
        <translation>The password does not open the archive %1. Enter the password:</translation>
    </message>
    <message>
        <source>Архив %1 зашифрован. Введите пароль:</source>
        <translation>The archive %1 is encrypted. Enter the password:</translation>
    </message>
</context>
<context>
    <name>zem::TScheduleGroups</name>
    <message>
        <source>Расписание по дням</source>
        <translation>Daily schedule</translation>
    </message>
    <message>
        <source>Каждый</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>Каждый указанный день начиная с даты начала задания</source>
        <translation>Every this many days from the task&apos;s start date</translation>
    </message>
    <message>
        <source>день</source>
        <translation>day(s)</translation>
    </message>
    <message>
        <source>Расписание по неделям</source>
        <translation>Weekly schedule</translation>
    </message>
    <message>
        <source>Каждую</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>Каждую указанную неделю начиная с даты начала задания</source>
        <translation>Every this many weeks from the task&apos;s start date</translation>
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
        <translation>Monthly schedule</translation>
    </message>
    <message>
        <source>Выполнять задание данного числа каждого месяца</source>
        <translation>Run the task on this day of every month</translation>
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
        <translation>Run</translation>
    </message>
    <message>
        <source>Выполнить задание однократно в данный день</source>
        <translation>Run the task once on this day</translation>
    </message>
    <message>
        <source>Начать с задержкой</source>
        <translation>Start after a delay</translation>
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
        <translation>Whatever the outcome</translation>
    </message>
    <message>
        <source>При успешном выполнении</source>
        <translation>After success</translation>
    </message>
    <message>
        <source>При ошибке выполнения задания</source>
        <translation>After the task&apos;s failure</translation>
    </message>
    <message>
        <source>При изменении в:</source>
        <translation>On changes in:</translation>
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
        <translation>Security attributes</translation>
    </message>
    <message>
        <source>Выполнить после:Задание не может ссылаться на себя</source>
        <translation>Run after: the task cannot refer to itself</translation>
    </message>
</context>
<context>
    <name>zem::TTaskGridModel</name>
    <message>
        <source>активно</source>
        <translation>active</translation>
    </message>
    <message>
        <source>неактивно</source>
        <translation>inactive</translation>
    </message>
    <message>
        <source>выполняется</source>
        <translation>running</translation>
    </message>
    <message>
        <source>пауза</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>только программы</source>
        <translation>programs only</translation>
    </message>
    <message>
        <source>редактируется</source>
        <translation>being edited</translation>
    </message>
</context>
<context>
    <name>zem::TTrayController</name>
    <message>
        <source>Выполнить</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Программа продолжает работать здесь, в области уведомлений, и выполняет задания по расписанию. Окно открывается двойным щелчком по значку, меню - щелчком правой кнопкой.</source>
        <translation>The program keeps running here, in the notification area, and runs the tasks on schedule. Double-click the icon to open the window, right-click it for the menu.</translation>
    </message>
</context>
<context>
    <name>zem::TZembrel_MainForm</name>
    <message>
        <source>Добавить </source>
        <translation>Add </translation>
    </message>
    <message>
        <source>Добавить задание</source>
        <translation>Add a task</translation>
    </message>
    <message>
        <source>Создать копию</source>
        <translation>Make a copy</translation>
    </message>
    <message>
        <source>Создать задание на основе текущего</source>
        <translation>Make a task from the current one</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Редактировать задание</source>
        <translation>Edit the task</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Удалить задание</source>
        <translation>Delete the task</translation>
    </message>
    <message>
        <source>Выполнить</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Выполнить задание</source>
        <translation>Run the task</translation>
    </message>
    <message>
        <source>Выполнить цепочку</source>
        <translation>Run chain</translation>
    </message>
    <message>
        <source>Выполнить задание и все задания которые ссылаются на него</source>
        <translation>Run the task and every task that refers to it</translation>
    </message>
    <message>
        <source>Прервать</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Прервать выполнение задания</source>
        <translation>Stop the task</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Приостановить архивацию</source>
        <translation>Pause packing</translation>
    </message>
    <message>
        <source>Выполнить все задания</source>
        <translation>Run all tasks</translation>
    </message>
    <message>
        <source>Выполнить все активные задания</source>
        <translation>Run all active tasks</translation>
    </message>
    <message>
        <source>Выполнить все неактивные задания</source>
        <translation>Run all inactive tasks</translation>
    </message>
    <message>
        <source>Открыть директорию архива</source>
        <translation>Open archive folder</translation>
    </message>
    <message>
        <source>Открыть директорию основного архива текущего задания</source>
        <translation>Open the main archive folder of the current task</translation>
    </message>
    <message>
        <source>Архивируемые директории</source>
        <translation>Source folders</translation>
    </message>
    <message>
        <source>Просмотреть лог файл</source>
        <translation>View the log file</translation>
    </message>
    <message>
        <source>Лог для текущего задания</source>
        <translation>Log of the current task</translation>
    </message>
    <message>
        <source>Опции...</source>
        <translation>Options...</translation>
    </message>
    <message>
        <source>Настройка </source>
        <translation>Settings </translation>
    </message>
    <message>
        <source>Настройка внешних архиваторов</source>
        <translation>External archivers</translation>
    </message>
    <message>
        <source>Показать задания</source>
        <translation>Show tasks</translation>
    </message>
    <message>
        <source>Показать список заданий</source>
        <translation>Show the task list</translation>
    </message>
    <message>
        <source>Помощь...</source>
        <translation>Help...</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Поддержка через Интернет</source>
        <translation>Online support</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Задания</source>
        <translation>Tasks</translation>
    </message>
    <message>
        <source>Действия</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Панель инструментов</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Открыть директорию основного архива <byte value="xd"/>
для текущего задания</source>
        <translation>Open the main archive folder <byte value="xd"/>
of the current task</translation>
    </message>
    <message>
        <source>Удалить задание № %1 ?</source>
        <translation>Delete task No. %1 ?</translation>
    </message>
    <message>
        <source>Выполнить задание № %1 немедленно ?</source>
        <translation>Run task No. %1 now ?</translation>
    </message>
    <message>
        <source>Прервать выполнение задания № %1 ?</source>
        <translation>Stop the run of task No. %1 ?</translation>
    </message>
    <message>
        <source>Выполнить ВСЕ задания немедленно ?</source>
        <translation>Run ALL tasks now ?</translation>
    </message>
    <message>
        <source>Выполнить ВСЕ AКТИВНЫЕ задания немедленно ?</source>
        <translation>Run ALL ACTIVE tasks now ?</translation>
    </message>
    <message>
        <source>Выполнить ВСЕ НЕAКТИВНЫЕ задания немедленно ?</source>
        <translation>Run ALL INACTIVE tasks now ?</translation>
    </message>
    <message>
        <source>Файл помощи %1 не найден</source>
        <translation>Help file %1 not found</translation>
    </message>
    <message>
        <source>Вы уверены что хотите выгрузить Zembrel?</source>
        <translation>Are you sure you want to unload Zembrel?</translation>
    </message>
    <message>
        <source>Восстановить...</source>
        <translation>Restore...</translation>
    </message>
    <message>
        <source>Журнал</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Заданий пока нет.</source>
        <translation>No tasks yet.</translation>
    </message>
    <message>
        <source>Добавить задание...</source>
        <translation>Add a task...</translation>
    </message>
    <message>
        <source>Сейчас выполняются задания № %1: они будут прерваны.</source>
        <translation>Tasks No. %1 are running now: they will be stopped.</translation>
    </message>
    <message>
        <source>Восстановить</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Восстановить файлы из архива задания</source>
        <translation>Restore files from the task&apos;s archive</translation>
    </message>
</context>
</TS>
