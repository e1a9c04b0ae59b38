<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>moravel::AudioPage</name>
    <message>
        <source>Выбор аудио файла</source>
        <translation>Choosing an audio file</translation>
    </message>
    <message>
        <source>Музыкальное сопровождение: </source>
        <translation>Soundtrack: </translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Путь к файлу:</source>
        <translation>File path:</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Путь к файлу</source>
        <translation>File path</translation>
    </message>
    <message>
        <source>Разделитель</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>Звуковые файлы</source>
        <translation>Sound files</translation>
    </message>
    <message>
        <source>Длина звука</source>
        <translation>Soundtrack length</translation>
    </message>
    <message>
        <source>Длина: %1</source>
        <translation>Length: %1</translation>
    </message>
</context>
<context>
    <name>moravel::FitToMusic</name>
    <message>
        <source>Сначала выберите картинки: время кадра делит длину музыки между ними.</source>
        <translation>First choose the pictures: the frame time shares the length of the music among them.</translation>
    </message>
    <message>
        <source>Сначала выберите звуковой файл: время кадра подгоняется под его длину.</source>
        <translation>First choose a sound file: the frame time is fitted to its length.</translation>
    </message>
    <message>
        <source>Не удалось узнать длину музыки.
</source>
        <translation>Could not find out the length of the music.
</translation>
    </message>
</context>
<context>
    <name>moravel::Messages</name>
    <message>
        <source>Нет программы, которая открывает &quot;%1&quot;.</source>
        <translation>No program on this desktop opens &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Файл &quot;%1&quot; не найден.</source>
        <translation>The file &quot;%1&quot; was not found.</translation>
    </message>
</context>
<context>
    <name>moravel::PicturePreview</name>
    <message>
        <source>Просмотр картинки</source>
        <translation>Picture preview</translation>
    </message>
    <message>
        <source>Картинка</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Размер картинки</source>
        <translation>Picture size</translation>
    </message>
</context>
<context>
    <name>moravel::PicturesPage</name>
    <message>
        <source>Все(%1)</source>
        <translation>All(%1)</translation>
    </message>
    <message>
        <source>Выбор и добавление картинок</source>
        <translation>Choosing and adding pictures</translation>
    </message>
    <message>
        <source>Вверх</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Вниз</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Добавить картинки</source>
        <translation>Add pictures</translation>
    </message>
    <message>
        <source>Удалить выбранные</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>Очистить список</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>Список картинок</source>
        <translation>Picture list</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить выделенные элементы?</source>
        <translation>Are you sure you want to remove the selected items?</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите очистить список?</source>
        <translation>Are you sure you want to clear the list?</translation>
    </message>
    <message>
        <source>Картинок и длина видео</source>
        <translation>Pictures and video length</translation>
    </message>
    <message>
        <source>Картинок: %1, длина видео: %2</source>
        <translation>Pictures: %1, video length: %2</translation>
    </message>
    <message>
        <source>Картинок: %1</source>
        <translation>Pictures: %1</translation>
    </message>
</context>
<context>
    <name>moravel::ProjectCommands</name>
    <message>
        <source>Проект не сохранен!
</source>
        <translation>The project was not saved!
</translation>
    </message>
    <message>
        <source>Сначала выберите картинки,муз.сопровождение,и параметры сжатия видео!</source>
        <translation>First choose the pictures, the soundtrack and the video compression settings!</translation>
    </message>
    <message>
        <source>Проект успешно сохранен</source>
        <translation>The project was saved successfully</translation>
    </message>
    <message>
        <source>Загружаю проект...</source>
        <translation>Loading the project...</translation>
    </message>
    <message>
        <source>Проект не загружен!
</source>
        <translation>The project was not loaded!
</translation>
    </message>
    <message>
        <source>Проект &quot;%1&quot; не загружен: размер кадра %2 x %3 больше допустимого (%4 x %5).</source>
        <translation>The project &quot;%1&quot; was not loaded: the frame size %2 x %3 is larger than allowed (%4 x %5).</translation>
    </message>
    <message>
        <source>Проект &quot;%1&quot; успешно загружен!</source>
        <translation>The project &quot;%1&quot; was loaded successfully!</translation>
    </message>
    <message>
        <source>Проект &quot;%1&quot; загружен, но %2 из %3 картинок нет там, где он их указывает (папку переместили или скопировали?).
Поискать их в другой папке?</source>
        <translation>Project &quot;%1&quot; is open, but %2 of its %3 pictures are not where it says (was the folder moved or copied?).
Look for them in another folder?</translation>
    </message>
    <message>
        <source>Папка с картинками проекта</source>
        <translation>Folder with the project&apos;s pictures</translation>
    </message>
    <message>
        <source>Найдено картинок: %1 из %2.</source>
        <translation>Pictures found: %1 of %2.</translation>
    </message>
    <message>
        <source>Не найдены:</source>
        <translation>Not found:</translation>
    </message>
    <message>
        <source>... и ещё %1</source>
        <translation>... and %1 more</translation>
    </message>
</context>
<context>
    <name>moravel::QtDesktop</name>
    <message>
        <source>Не сохранять</source>
        <translation>Don&apos;t save</translation>
    </message>
</context>
<context>
    <name>moravel::RecordingPage</name>
    <message>
        <source>Добавление кадров... %1/%2</source>
        <translation>Adding frames... %1/%2</translation>
    </message>
    <message>
        <source>Запись...</source>
        <translation>Writing...</translation>
    </message>
    <message>
        <source>Запись видео</source>
        <translation>Video recording</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>Начать запись</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>Имя файла:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Имя файла</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Состояние записи</source>
        <translation>Recording state</translation>
    </message>
    <message>
        <source>Прогресс</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Проиграть видеофайл</source>
        <translation>Play the video file</translation>
    </message>
    <message>
        <source>Открыть папку с видеофайлом</source>
        <translation>Open the video file&apos;s folder</translation>
    </message>
    <message>
        <source>Прогресс записи</source>
        <translation>Recording progress</translation>
    </message>
    <message>
        <source>Имя файла: </source>
        <translation>File name: </translation>
    </message>
    <message>
        <source>Сначала выберите куда сохранить видео-файл!</source>
        <translation>First choose where to save the video file!</translation>
    </message>
    <message>
        <source>Ошибка!Запись невозможна!Вы не выбрали изображения!</source>
        <translation>Error! Cannot record! You have not chosen any pictures!</translation>
    </message>
    <message>
        <source>Инициализация видео...</source>
        <translation>Preparing the video...</translation>
    </message>
    <message>
        <source>Запись остановлена. Видеофайл содержит первые %1 из %2 картинок.</source>
        <translation>Recording stopped. The video file holds the first %1 of %2 pictures.</translation>
    </message>
    <message>
        <source>Запись остановлена. Видеофайл не создан.</source>
        <translation>Recording stopped. No video file was made.</translation>
    </message>
    <message>
        <source>Готово!...</source>
        <translation>Done!...</translation>
    </message>
    <message>
        <source>Запись успешно завершена!</source>
        <translation>Recording completed successfully!</translation>
    </message>
    <message>
        <source>Остановить запись?</source>
        <translation>Stop recording?</translation>
    </message>
    <message>
        <source>, %1 картинок/с, осталось %2</source>
        <translation>, %1 pictures/s, %2 left</translation>
    </message>
    <message>
        <source>Идёт запись видео</source>
        <translation>Recording a video</translation>
    </message>
</context>
<context>
    <name>moravel::SettingsPage</name>
    <message>
        <source>Самое высокое</source>
        <translation>Highest</translation>
    </message>
    <message>
        <source>Очень высокое</source>
        <translation>Very high</translation>
    </message>
    <message>
        <source>Высокое</source>
        <translation>High</translation>
    </message>
    <message>
        <source>Среднее</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Низкое</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>Настройки видео</source>
        <translation>Video settings</translation>
    </message>
    <message>
        <source>Опции сжатия(настройка кодека)</source>
        <translation>Compression options (codec settings)</translation>
    </message>
    <message>
        <source>Ширина кадра</source>
        <translation>Frame width</translation>
    </message>
    <message>
        <source>Высота кадра</source>
        <translation>Frame height</translation>
    </message>
    <message>
        <source>Время кадра(сек)</source>
        <translation>Frame time (ms)</translation>
    </message>
    <message>
        <source>Фомат пикселей</source>
        <translation>Pixel format</translation>
    </message>
    <message>
        <source>Сжатие(кодек)</source>
        <translation>Compression (codec)</translation>
    </message>
    <message>
        <source>Уровень сжатия</source>
        <translation>Compression level</translation>
    </message>
    <message>
        <source>своё</source>
        <translation>custom</translation>
    </message>
    <message>
        <source>Формат файла</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>Размер кадра</source>
        <translation>Frame size</translation>
    </message>
    <message>
        <source>Вписать целиком</source>
        <translation>Fit whole</translation>
    </message>
    <message>
        <source>Заполнить кадр</source>
        <translation>Fill the frame</translation>
    </message>
    <message>
        <source>Растянуть</source>
        <translation>Stretch</translation>
    </message>
    <message>
        <source>По центру</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>Показ картинок</source>
        <translation>How pictures appear</translation>
    </message>
    <message>
        <source>Картинка в кадре</source>
        <translation>Picture in the frame</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Наплыв</source>
        <translation>Crossfade</translation>
    </message>
    <message>
        <source>Через чёрное</source>
        <translation>Through black</translation>
    </message>
    <message>
        <source>Сдвиг</source>
        <translation>Slide</translation>
    </message>
    <message>
        <source>Переход</source>
        <translation>Transition</translation>
    </message>
    <message>
        <source>Время перехода(мс)</source>
        <translation>Transition time (ms)</translation>
    </message>
    <message>
        <source>Кадров в секунду</source>
        <translation>Frames a second</translation>
    </message>
    <message>
        <source>Нарастание(мс)</source>
        <translation>Fade-in (ms)</translation>
    </message>
    <message>
        <source>Затухание(мс)</source>
        <translation>Fade-out (ms)</translation>
    </message>
    <message>
        <source>Движение</source>
        <translation>Motion</translation>
    </message>
</context>
<context>
    <name>moravel::StatusHints</name>
    <message>
        <source>Добавить картинки...</source>
        <translation>Add pictures...</translation>
    </message>
    <message>
        <source>Удалить выбранные картинки...</source>
        <translation>Remove the selected pictures...</translation>
    </message>
    <message>
        <source>Очистить список...</source>
        <translation>Clear the list...</translation>
    </message>
    <message>
        <source>Выбрать звуковой файл...</source>
        <translation>Choose a sound file...</translation>
    </message>
    <message>
        <source>Опции сжатия видео...</source>
        <translation>Video compression options...</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Начать запись в файл...</source>
        <translation>Start recording to the file...</translation>
    </message>
    <message>
        <source>Выбор аудио...</source>
        <translation>Choose audio...</translation>
    </message>
    <message>
        <source>Настройки видео...</source>
        <translation>Video settings...</translation>
    </message>
    <message>
        <source>Запись в файл...</source>
        <translation>Recording to a file...</translation>
    </message>
    <message>
        <source>Просмотр созданного видео...</source>
        <translation>Preview the created video...</translation>
    </message>
    <message>
        <source>Формат видео-файла: AVI, MP4, WebM или MKV...</source>
        <translation>Video file format: AVI, MP4, WebM or MKV...</translation>
    </message>
    <message>
        <source>Выбрать размер кадра из списка...</source>
        <translation>Choose a frame size from the list...</translation>
    </message>
    <message>
        <source>Как картинка ложится в кадр: целиком, заполняя кадр, растянутой или по центру...</source>
        <translation>How a picture lies in the frame: whole, filling the frame, stretched or centred...</translation>
    </message>
    <message>
        <source>Переход между картинками: наплыв, через чёрное или сдвиг...</source>
        <translation>Transition between pictures: crossfade, through black or slide...</translation>
    </message>
    <message>
        <source>Время перехода в миллисекундах...</source>
        <translation>Transition time in milliseconds...</translation>
    </message>
    <message>
        <source>Кадров в секунду видео с переходами или движением...</source>
        <translation>Frames a second of a video with transitions or motion...</translation>
    </message>
    <message>
        <source>Нарастание звука в начале, в миллисекундах...</source>
        <translation>The soundtrack's fade-in at the start, in milliseconds...</translation>
    </message>
    <message>
        <source>Затухание звука к последнему кадру, в миллисекундах...</source>
        <translation>The soundtrack's fade-out up to the last frame, in milliseconds...</translation>
    </message>
    <message>
        <source>Медленное приближение и сдвиг по каждой картинке...</source>
        <translation>A slow zoom and pan over each picture...</translation>
    </message>
</context>
<context>
    <name>moravel::TForm1</name>
    <message>
        <source>О программе Moravel</source>
        <translation>About Moravel</translation>
    </message>
    <message>
        <source>Информация о программе</source>
        <translation>About the program</translation>
    </message>
    <message>
        <source>Программа - Moravel</source>
        <translation>Program - Moravel</translation>
    </message>
    <message>
        <source>Версия %1, 2026 год</source>
        <translation>Version %1, 2026</translation>
    </message>
    <message>
        <source>Картинки и звук - в видео</source>
        <translation>Pictures and sound to video</translation>
    </message>
    <message>
        <source>Мы благодарим:</source>
        <translation>With thanks to:</translation>
    </message>
    <message>
        <source>Qt - за окна и рисование
libjpeg-turbo - за чтение JPEG
FFmpeg - за кодеки видео</source>
        <translation>Qt - for windows and drawing
libjpeg-turbo - for reading JPEG
FFmpeg - for the video codecs</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>moravel::TMainForm</name>
    <message>
        <source>Навигация</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Создание видео</source>
        <translation>Create video</translation>
    </message>
    <message>
        <source>Выбор картинок</source>
        <translation>Choose pictures</translation>
    </message>
    <message>
        <source>Выбор аудио</source>
        <translation>Choose audio</translation>
    </message>
    <message>
        <source>Настройки видео</source>
        <translation>Video settings</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help topics</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Посетить сайт</source>
        <translation>Visit the website</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Открыть проект</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>Сохранить проект как</source>
        <translation>Save project as</translation>
    </message>
    <message>
        <source>Выйти</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Запись...</source>
        <translation>Recording...</translation>
    </message>
    <message>
        <source>Подогнать под музыку</source>
        <translation>Fit to music</translation>
    </message>
    <message>
        <source>Домашняя страница</source>
        <translation>Home page</translation>
    </message>
    <message>
        <source>Написать нам письмо</source>
        <translation>Write to us</translation>
    </message>
    <message>
        <source>Вы не создали видео файл!</source>
        <translation>You have not created a video file!</translation>
    </message>
    <message>
        <source>Не найден файл помощи!</source>
        <translation>The help file was not found!</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить изменения в проекте?</source>
        <translation>Save the changes to the project?</translation>
    </message>
</context>
<context>
    <name>moravel::WavPreviewPlayer</name>
    <message>
        <source>Нет устройства вывода звука: прослушивание недоступно.</source>
        <translation>No sound output device: listening is not available.</translation>
    </message>
    <message>
        <source>Устройство вывода звука «%1» не воспроизводит звук с частотой %2 Гц.</source>
        <translation>The sound output device “%1” does not play sound at %2 Hz.</translation>
    </message>
    <message>
        <source>Воспроизвести</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Прослушивание звукового файла</source>
        <translation>Listening to the sound file</translation>
    </message>
    <message>
        <source>Файл «%1» нельзя прослушать: кодировка его звука (код формата %2) не поддерживается.</source>
        <translation>The file “%1” cannot be played: its sound encoding (format code %2) is not supported.</translation>
    </message>
    <message>
        <source>Воспроизведение прервано: устройство вывода звука сообщило об ошибке.</source>
        <translation>Playback stopped: the sound output device reported an error.</translation>
    </message>
    <message>
        <source>Не удалось запустить устройство вывода звука.</source>
        <translation>The sound output device could not be started.</translation>
    </message>
</context>
<context>
    <name>moravel::WelcomePage</name>
    <message>
        <source>Moravel - это простая программа, которая поможет вам соз-</source>
        <extracomment>The first of two lines of one sentence; the next line goes on where this one breaks off.</extracomment>
        <translation>Moravel is a simple program that helps you make a</translation>
    </message>
    <message>
        <source>дать видео файл из картинок различного формата.</source>
        <extracomment>The second line of the sentence begun in the line above.</extracomment>
        <translation>video file from pictures of various formats.</translation>
    </message>
    <message>
        <source>Мастер поможет вам быстро создать видео файл</source>
        <translation>The wizard helps you make a video file quickly</translation>
    </message>
    <message>
        <source>Мастер создания видео</source>
        <translation>Video wizard</translation>
    </message>
    <message>
        <source>Выбор картинок</source>
        <translation>Choose pictures</translation>
    </message>
    <message>
        <source>Выбор аудио</source>
        <translation>Choose audio</translation>
    </message>
    <message>
        <source>Настройки видео</source>
        <translation>Video settings</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
</context>
</TS>
