#!/usr/bin/env python3
"""Writes the language tables of the message catalogue, archiver/messages_<lang>.cpp.

The texts below are the source: readable UTF-8. Each language's column is encoded in
the ANSI code page it is shown in (Western European 1252, traditional Chinese Big5 as
code page 950, Cyrillic 1251) and written as C++ string literals whose non-ASCII bytes
are hex escapes, so the bytes do not depend on the compiler's source encoding.

    python3 scripts/gen_messages.py            # rewrite the tables
    python3 scripts/gen_messages.py --check    # fail when a table is out of date
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

BASE = [
    "BadSignature", "FileNameNeeded", "SystemMessage", "AcceptArchiveFailed",
    "EnterCryptKey", "EnterDecryptKey", "KeyTooShort", "ConfirmCryptKey",
    "KeyNotConfirmed", "ArchiveIsReadOnly", "CanNotCreateArchive", "CannotCreateDir",
    "SelectADirectory", "Ok", "Cancel", "Information", "Warning", "Confirmation",
    "Error", "CanNotBuildTempFileName", "Yes", "YesToAll", "No", "AFile",
    "CanContinue", "UnknownVersion",
]
EXTR = [
    "CouldNotUncompressBlock", "AskOverwrite", "NeedExtractPath", "InsertDisk",
    "LocateSegment", "WrongSegment", "InsertLastSegment", "LocateLastSegment",
    "WrongLastSegment", "WrongNextSegment", "BadCRC", "BadKey", "ReplaceFile",
    "WithFile", "ConfirmFileOverwrite", "ExtractingFile", "LoadingArchiveContnent",
    "UncompressingSolidArchive", "CheckingFile",
]
# The extractor's texts for what it refuses to write; not among the published texts
# that a component stores, so they always follow the catalogue's language.
REFUSAL = [
    "RefusedEntry", "ClimbsOutOfFolder", "StrayColon", "EndsInDotOrSpace",
    "ReservedDeviceName", "IsALink", "IsNotAFolder", "IsAFolder", "IsASpecialFile",
    "IsNotARegularFile", "CannotCreateFolder",
]

# None: the language does not set the text (it keeps what it had before the fill).
LANGUAGES = {
    "English": ("cp1252", {
        "BadSignature": 'Bad signature: file "%s" is not a valid archive',
        "FileNameNeeded": '"Archiver" needs property "FileName"',
        "SystemMessage": "System Message",
        "AcceptArchiveFailed": "This archive can not be used",
        "EnterCryptKey": "Enter the encrypt key:",
        "EnterDecryptKey": "Enter the decrypt key:",
        "KeyTooShort": "The key is too short. It must contain %d chars at least.",
        "ConfirmCryptKey": "Confirm the encrypt key:",
        "KeyNotConfirmed": "The key could not be confirmed. Enter it again.",
        "ArchiveIsReadOnly": "Archive is ReadOnly",
        "CanNotCreateArchive": "This component can not create an archive",
        "CannotCreateDir": "Can not create directory",
        "SelectADirectory": "Select a directory:",
        "Ok": "OK",
        "Cancel": "Cancel",
        "Information": "Information",
        "Warning": "Warning",
        "Confirmation": "Confirmation",
        "Error": "Error",
        "CanNotBuildTempFileName": "Can not build a temporary FileName",
        "Yes": "&Yes",
        "YesToAll": "Yes to &All",
        "No": "&No",
        "AFile": "File",
        "CanContinue": "Do you want to continue ?",
        "UnknownVersion": "Unknown version",
        "CouldNotUncompressBlock": "Could not uncompress Block",
        "AskOverwrite": None,
        "NeedExtractPath": "I need a path for the extraction (property ExtractPath)",
        "InsertDisk": "Insert disk for segment #%d in drive %s",
        "LocateSegment": "Locate segment #%d of Archive %s",
        "WrongSegment": "This was not the segment #%d of Archive %s !",
        "InsertLastSegment": "Insert disk containing the last segment in drive %s",
        "LocateLastSegment": "Locate last segment of Archive %s",
        "WrongLastSegment": "This is not the last segment !",
        "WrongNextSegment": "This segment is not the next in the sequence",
        "BadCRC": "Bad CRC: data stored in the archive is corrupted",
        "BadKey": "The file could not be decrypted. You entered a bad key",
        "ReplaceFile": "Replace File :",
        "WithFile": "With File :",
        "ConfirmFileOverwrite": "Confirm File Overwrite",
        "ExtractingFile": "Extracting %s (%d)",
        "LoadingArchiveContnent": "Loading archive content...",
        "UncompressingSolidArchive": "Uncompressing solid archive...",
        "CheckingFile": "Checking %s (%d)",
        "RefusedEntry": "Refused entry %s: %s",
        "ClimbsOutOfFolder": "its \"..\" folder would place it outside the destination folder",
        "StrayColon": "a colon other than after a drive letter would place it outside the destination folder",
        "EndsInDotOrSpace": "a part of it ends in a dot or a space",
        "ReservedDeviceName": "\"%s\" is a reserved device name",
        "IsALink": "%s is a link; nothing is written through it",
        "IsNotAFolder": "%s is not a folder",
        "IsAFolder": "%s is a folder",
        "IsASpecialFile": "%s is not a regular file (a FIFO, socket or device) and is left as it is",
        "IsNotARegularFile": "%s is not a regular file and is left as it is",
        "CannotCreateFolder": "Cannot create folder %s: %s",
    }),
    "French": ("cp1252", {
        "BadSignature": 'Signature incorrecte : le fichier "%s" n\'est pas une archive valide',
        "FileNameNeeded": '"Archiver" a besoin de la propriété "FileName"',
        "SystemMessage": "Message système",
        "AcceptArchiveFailed": "Cette archive ne peut pas être utilisée",
        "EnterCryptKey": "Entrez la clé de cryptage :",
        "EnterDecryptKey": "Entrez la clé de décryptage :",
        "KeyTooShort": "La clé est trop courte. Elle doit contenir au moins %d caractères.",
        "ConfirmCryptKey": "Confirmez la clé de cryptage :",
        "KeyNotConfirmed": "La clé n'a pas pu être confirmée. Entrez-la de nouveau.",
        "ArchiveIsReadOnly": "L'archive est en lecture seule",
        "CanNotCreateArchive": "Ce composant ne peut pas créer d'archive",
        "CannotCreateDir": "Impossible de créer le répertoire",
        "SelectADirectory": "Sélectionnez un répertoire :",
        "Ok": "OK",
        "Cancel": "Annuler",
        "Information": "Information",
        "Warning": "Avertissement",
        "Confirmation": "Confirmation",
        "Error": "Erreur",
        "CanNotBuildTempFileName": "Impossible de construire un nom de fichier temporaire",
        "Yes": "&Oui",
        "YesToAll": "Oui à &Tout",
        "No": "&Non",
        "AFile": "Fichier",
        "CanContinue": "Voulez-vous continuer ?",
        "UnknownVersion": "Version inconnue",
        "CouldNotUncompressBlock": "Impossible de décompresser le bloc",
        "AskOverwrite": None,
        "NeedExtractPath": "Il faut un chemin pour l'extraction (propriété ExtractPath)",
        "InsertDisk": "Insérez le disque du segment #%d dans le lecteur %s",
        "LocateSegment": "Localisez le segment #%d de l'archive %s",
        "WrongSegment": "Ce n'était pas le segment #%d de l'archive %s !",
        "InsertLastSegment": "Insérez le disque contenant le dernier segment dans le lecteur %s",
        "LocateLastSegment": "Localisez le dernier segment de l'archive %s",
        "WrongLastSegment": "Ce n'est pas le dernier segment !",
        "WrongNextSegment": "Ce segment n'est pas le suivant dans la séquence",
        "BadCRC": "CRC incorrect : les données de l'archive sont endommagées",
        "BadKey": "Le fichier n'a pas pu être décrypté. Vous avez entré une clé incorrecte",
        "ReplaceFile": "Remplacer :",
        "WithFile": "Par :",
        "ConfirmFileOverwrite": "Confirmer le remplacement du fichier",
        "ExtractingFile": "Extraction de %s (%d)",
        "LoadingArchiveContnent": "Chargement du contenu de l'archive...",
        "UncompressingSolidArchive": "Décompression de l'archive solide...",
        "CheckingFile": "Vérification de %s (%d)",
        "RefusedEntry": "Entrée %s refusée : %s",
        "ClimbsOutOfFolder": "son dossier \"..\" la placerait hors du dossier de destination",
        "StrayColon": "un deux-points ailleurs qu'après une lettre de lecteur la placerait hors du dossier de destination",
        "EndsInDotOrSpace": "une partie du nom se termine par un point ou une espace",
        "ReservedDeviceName": "\"%s\" est un nom de périphérique réservé",
        "IsALink": "%s est un lien ; rien n'est écrit à travers lui",
        "IsNotAFolder": "%s n'est pas un dossier",
        "IsAFolder": "%s est un dossier",
        "IsASpecialFile": "%s n'est pas un fichier ordinaire (FIFO, socket ou périphérique) et reste tel quel",
        "IsNotARegularFile": "%s n'est pas un fichier ordinaire et reste tel quel",
        "CannotCreateFolder": "Impossible de créer le dossier %s : %s",
    }),
    "Chinese": ("cp950", {
        "BadSignature": '簽章錯誤: 檔案 "%s" 不是有效的壓縮檔',
        "FileNameNeeded": '"Archiver" 需要 "FileName" 屬性',
        "SystemMessage": "系統訊息",
        "AcceptArchiveFailed": "無法使用此壓縮檔",
        "EnterCryptKey": "請輸入加密金鑰:",
        "EnterDecryptKey": "請輸入解密金鑰:",
        "KeyTooShort": "金鑰太短，至少必須包含 %d 個字元。",
        "ConfirmCryptKey": "請確認加密金鑰:",
        "KeyNotConfirmed": "無法確認金鑰，請重新輸入。",
        "ArchiveIsReadOnly": "壓縮檔為唯讀",
        "CanNotCreateArchive": "此元件無法建立壓縮檔",
        "CannotCreateDir": "無法建立目錄",
        "SelectADirectory": "請選擇目錄:",
        "Ok": "確定",
        "Cancel": "取消",
        "Information": "資訊",
        "Warning": "警告",
        "Confirmation": "確認",
        "Error": "錯誤",
        "CanNotBuildTempFileName": "無法建立暫存檔名",
        "Yes": "是(&Y)",
        "YesToAll": "全部皆是(&A)",
        "No": "否(&N)",
        "AFile": "檔案",
        "CanContinue": "您是否要繼續?",
        "UnknownVersion": "未知的版本",
        "CouldNotUncompressBlock": "無法解壓縮區塊",
        "AskOverwrite": None,
        "NeedExtractPath": "需要解壓縮的路徑 (ExtractPath 屬性)",
        "InsertDisk": "請將第 #%d 段的磁片插入磁碟機 %s",
        "LocateSegment": "請找出第 #%d 段 (壓縮檔 %s)",
        "WrongSegment": "這不是第 #%d 段 (壓縮檔 %s) !",
        "InsertLastSegment": "請將含有最後一段的磁片插入磁碟機 %s",
        "LocateLastSegment": "請找出壓縮檔 %s 的最後一段",
        "WrongLastSegment": "這不是最後一段 !",
        "WrongNextSegment": "此段不是序列中的下一段",
        "BadCRC": "CRC 錯誤: 壓縮檔中的資料已損毀",
        "BadKey": "無法解密檔案，您輸入的金鑰錯誤",
        "ReplaceFile": "取代檔案:",
        "WithFile": "使用檔案:",
        "ConfirmFileOverwrite": "確認覆寫檔案",
        "ExtractingFile": None,
        "LoadingArchiveContnent": "正在載入壓縮檔內容...",
        "UncompressingSolidArchive": "正在解壓縮固實壓縮檔...",
        "CheckingFile": "正在檢查 %s (%d)",
        "RefusedEntry": "已拒絕項目 %s：%s",
        "ClimbsOutOfFolder": "其中的 \"..\" 資料夾會使它位於目的資料夾之外",
        "StrayColon": "不在磁碟機代號之後的冒號會使它位於目的資料夾之外",
        "EndsInDotOrSpace": "名稱的某一部分以句點或空格結尾",
        "ReservedDeviceName": "\"%s\" 是保留的裝置名稱",
        "IsALink": "%s 是連結，不會透過它寫入任何內容",
        "IsNotAFolder": "%s 不是資料夾",
        "IsAFolder": "%s 是資料夾",
        "IsASpecialFile": "%s 不是一般檔案（FIFO、通訊端或裝置），保持原狀",
        "IsNotARegularFile": "%s 不是一般檔案，保持原狀",
        "CannotCreateFolder": "無法建立資料夾 %s：%s",
    }),
    "Portuguese": ("cp1252", {
        "BadSignature": 'Assinatura inválida: o arquivo "%s" não é um arquivo compactado válido',
        "FileNameNeeded": '"Archiver" precisa da propriedade "FileName"',
        "SystemMessage": "Mensagem do Sistema",
        "AcceptArchiveFailed": "Este arquivo compactado não pode ser usado",
        "EnterCryptKey": "Digite a chave de criptografia:",
        "EnterDecryptKey": "Digite a chave de descriptografia:",
        "KeyTooShort": "A chave é muito curta. Ela deve conter pelo menos %d caracteres.",
        "ConfirmCryptKey": "Confirme a chave de criptografia:",
        "KeyNotConfirmed": "A chave não pôde ser confirmada. Digite-a novamente.",
        "ArchiveIsReadOnly": "O arquivo compactado é somente leitura",
        "CanNotCreateArchive": "Este componente não pode criar um arquivo compactado",
        "CannotCreateDir": "Não é possível criar o diretório",
        "SelectADirectory": "Selecione um diretório:",
        "Ok": "OK",
        "Cancel": "Cancelar",
        "Information": "Informação",
        "Warning": "Aviso",
        "Confirmation": "Confirmação",
        "Error": "Erro",
        "CanNotBuildTempFileName": "Não é possível criar um nome de arquivo temporário",
        "Yes": "&Sim",
        "YesToAll": "Sim para &Todos",
        "No": "&Não",
        "AFile": "Arquivo",
        "CanContinue": "Deseja continuar ?",
        "UnknownVersion": "Versão desconhecida",
        "CouldNotUncompressBlock": "Não foi possível descompactar o bloco",
        "AskOverwrite": None,
        "NeedExtractPath": "É necessário um caminho para a extração (propriedade ExtractPath)",
        "InsertDisk": "Insira o disco do segmento #%d na unidade %s",
        "LocateSegment": "Localize o segmento #%d do arquivo %s",
        "WrongSegment": "Este não era o segmento #%d do arquivo %s !",
        "InsertLastSegment": "Insira o disco que contém o último segmento na unidade %s",
        "LocateLastSegment": "Localize o último segmento do arquivo %s",
        "WrongLastSegment": "Este não é o último segmento !",
        "WrongNextSegment": "Este segmento não é o próximo da sequência",
        "BadCRC": "CRC inválido: os dados gravados no arquivo estão corrompidos",
        "BadKey": "Não foi possível descriptografar o arquivo. Você digitou uma chave inválida",
        "ReplaceFile": "Substituir :",
        "WithFile": "Por :",
        "ConfirmFileOverwrite": "Confirmar substituição de arquivo",
        "ExtractingFile": "Extraindo %s (%d)",
        "LoadingArchiveContnent": "Carregando o conteúdo do arquivo...",
        "UncompressingSolidArchive": "Descompactando arquivo sólido...",
        "CheckingFile": "Verificando %s (%d)",
        "RefusedEntry": "Entrada %s recusada: %s",
        "ClimbsOutOfFolder": "a sua pasta \"..\" a colocaria fora da pasta de destino",
        "StrayColon": "dois-pontos que não seguem uma letra de unidade a colocariam fora da pasta de destino",
        "EndsInDotOrSpace": "uma parte do nome termina em ponto ou espaço",
        "ReservedDeviceName": "\"%s\" é um nome de dispositivo reservado",
        "IsALink": "%s é um link; nada é gravado através dele",
        "IsNotAFolder": "%s não é uma pasta",
        "IsAFolder": "%s é uma pasta",
        "IsASpecialFile": "%s não é um arquivo comum (FIFO, soquete ou dispositivo) e fica como está",
        "IsNotARegularFile": "%s não é um arquivo comum e fica como está",
        "CannotCreateFolder": "Não é possível criar a pasta %s: %s",
    }),
    "German": ("cp1252", {
        "BadSignature": 'Ungültige Signatur: Die Datei "%s" ist kein gültiges Archiv',
        "FileNameNeeded": '"Archiver" benötigt die Eigenschaft "FileName"',
        "SystemMessage": "Systemmeldung",
        "AcceptArchiveFailed": "Dieses Archiv kann nicht verwendet werden",
        "EnterCryptKey": "Geben Sie den Schlüssel zum Verschlüsseln ein:",
        "EnterDecryptKey": "Geben Sie den Schlüssel zum Entschlüsseln ein:",
        "KeyTooShort": "Der Schlüssel ist zu kurz. Er muss mindestens %d Zeichen enthalten.",
        "ConfirmCryptKey": "Bestätigen Sie den Schlüssel zum Verschlüsseln:",
        "KeyNotConfirmed": "Der Schlüssel konnte nicht bestätigt werden. Geben Sie ihn erneut ein.",
        "ArchiveIsReadOnly": "Das Archiv ist schreibgeschützt",
        "CanNotCreateArchive": "Diese Komponente kann kein Archiv erstellen",
        "CannotCreateDir": "Verzeichnis kann nicht erstellt werden",
        "SelectADirectory": "Wählen Sie ein Verzeichnis:",
        "Ok": "OK",
        "Cancel": "Abbruch",
        "Information": "Information",
        "Warning": "Warnung",
        "Confirmation": "Bestätigung",
        "Error": "Fehler",
        "CanNotBuildTempFileName": "Temporärer Dateiname kann nicht gebildet werden",
        "Yes": "&Ja",
        "YesToAll": "&Immer Ja",
        "No": "&Nein",
        "AFile": "Datei",
        "CanContinue": "Möchten Sie fortfahren?",
        "UnknownVersion": "Unbekannte Version",
        "CouldNotUncompressBlock": "Block konnte nicht entpackt werden",
        "AskOverwrite": None,
        "NeedExtractPath": "Zum Entpacken wird ein Pfad benötigt (Eigenschaft ExtractPath)",
        "InsertDisk": "Legen Sie die Diskette mit Segment #%d in Laufwerk %s ein",
        "LocateSegment": "Suchen Sie Segment #%d des Archivs %s",
        "WrongSegment": "Dies war nicht Segment #%d des Archivs %s !",
        "InsertLastSegment": "Legen Sie die Diskette mit dem letzten Segment in Laufwerk %s ein",
        "LocateLastSegment": "Suchen Sie das letzte Segment des Archivs %s",
        "WrongLastSegment": "Dies ist nicht das letzte Segment !",
        "WrongNextSegment": "Dieses Segment ist nicht das nächste der Folge",
        "BadCRC": "CRC-Fehler: Die im Archiv gespeicherten Daten sind beschädigt",
        "BadKey": "Die Datei konnte nicht entschlüsselt werden. Der Schlüssel ist falsch",
        "ReplaceFile": "Ersetze Datei :",
        "WithFile": "Durch Datei :",
        "ConfirmFileOverwrite": "Überschreiben bestätigen",
        "ExtractingFile": "Entpacken von %s (%d)",
        "LoadingArchiveContnent": "Einlesen des Archiv Inhalts...",
        "UncompressingSolidArchive": "Einlesen des Archiv Inhalts...",
        "CheckingFile": "Prüfen von %s (%d)",
        "RefusedEntry": "Eintrag %s abgelehnt: %s",
        "ClimbsOutOfFolder": "sein Ordner \"..\" würde ihn außerhalb des Zielordners ablegen",
        "StrayColon": "ein Doppelpunkt, der nicht auf einen Laufwerksbuchstaben folgt, würde ihn außerhalb des Zielordners ablegen",
        "EndsInDotOrSpace": "ein Teil des Namens endet mit einem Punkt oder Leerzeichen",
        "ReservedDeviceName": "\"%s\" ist ein reservierter Gerätename",
        "IsALink": "%s ist ein Link; durch ihn wird nichts geschrieben",
        "IsNotAFolder": "%s ist kein Ordner",
        "IsAFolder": "%s ist ein Ordner",
        "IsASpecialFile": "%s ist keine normale Datei (FIFO, Socket oder Gerät) und bleibt unverändert",
        "IsNotARegularFile": "%s ist keine normale Datei und bleibt unverändert",
        "CannotCreateFolder": "Ordner %s kann nicht erstellt werden: %s",
    }),
    "Italian": ("cp1252", {
        "BadSignature": 'Firma non valida: il file "%s" non è un archivio valido',
        "FileNameNeeded": '"Archiver" richiede la proprietà "FileName"',
        "SystemMessage": "Messaggio di sistema",
        "AcceptArchiveFailed": "Questo archivio non può essere usato",
        "EnterCryptKey": "Inserire la chiave di cifratura:",
        "EnterDecryptKey": "Inserire la chiave di decifratura:",
        "KeyTooShort": "La chiave è troppo corta. Deve contenere almeno %d caratteri.",
        "ConfirmCryptKey": "Confermare la chiave di cifratura:",
        "KeyNotConfirmed": "Impossibile confermare la chiave. Inserirla di nuovo.",
        "ArchiveIsReadOnly": "L'archivio è di sola lettura",
        "CanNotCreateArchive": "Questo componente non può creare un archivio",
        "CannotCreateDir": "Impossibile creare la directory",
        "SelectADirectory": "Selezionare una directory:",
        "Ok": "OK",
        "Cancel": "Annulla",
        "Information": "Informazione",
        "Warning": "Attenzione",
        "Confirmation": "Conferma",
        "Error": "Errore",
        "CanNotBuildTempFileName": "Impossibile creare un nome di file temporaneo",
        "Yes": "&Si",
        "YesToAll": "Si a &Tutti",
        "No": "&No",
        "AFile": "File",
        "CanContinue": "Vuoi continuare ?",
        "UnknownVersion": "Versione sconosciuta",
        "CouldNotUncompressBlock": "Impossibile decomprimere il blocco",
        "AskOverwrite": None,
        "NeedExtractPath": "Serve un percorso per l'estrazione (proprietà ExtractPath)",
        "InsertDisk": "Inserire il disco del segmento #%d nell'unità %s",
        "LocateSegment": "Individuare il segmento #%d dell'archivio %s",
        "WrongSegment": "Questo non era il segmento #%d dell'archivio %s !",
        "InsertLastSegment": "Inserire il disco con l'ultimo segmento nell'unità %s",
        "LocateLastSegment": "Individuare l'ultimo segmento dell'archivio %s",
        "WrongLastSegment": "Questo non è l'ultimo segmento !",
        "WrongNextSegment": "Questo segmento non è il successivo della sequenza",
        "BadCRC": "CRC errato: i dati memorizzati nell'archivio sono danneggiati",
        "BadKey": "Impossibile decifrare il file. La chiave inserita è errata",
        "ReplaceFile": "Sostituisci :",
        "WithFile": "Con :",
        "ConfirmFileOverwrite": "Conferma sovrascrittura file",
        "ExtractingFile": "Estrazione %s (%d)",
        "LoadingArchiveContnent": "Caricamento del contenuto dell'archivio...",
        "UncompressingSolidArchive": "Decompressione dell'archivio solido...",
        "CheckingFile": "Verifica %s (%d)",
        "RefusedEntry": "Voce %s rifiutata: %s",
        "ClimbsOutOfFolder": "la sua cartella \"..\" la porrebbe fuori dalla cartella di destinazione",
        "StrayColon": "un segno di due punti che non segue una lettera di unità la porrebbe fuori dalla cartella di destinazione",
        "EndsInDotOrSpace": "una parte del nome termina con un punto o uno spazio",
        "ReservedDeviceName": "\"%s\" è un nome di dispositivo riservato",
        "IsALink": "%s è un collegamento; attraverso di esso non si scrive nulla",
        "IsNotAFolder": "%s non è una cartella",
        "IsAFolder": "%s è una cartella",
        "IsASpecialFile": "%s non è un file normale (FIFO, socket o dispositivo) e resta com'è",
        "IsNotARegularFile": "%s non è un file normale e resta com'è",
        "CannotCreateFolder": "Impossibile creare la cartella %s: %s",
    }),
    "Russian": ("cp1251", {
        "BadSignature": 'Неверная сигнатура: файл "%s" не является архивом',
        "FileNameNeeded": '"Archiver" требует свойство "FileName"',
        "SystemMessage": "Системное сообщение",
        "AcceptArchiveFailed": "Этот архив не может быть использован",
        "EnterCryptKey": "Введите ключ шифрования:",
        "EnterDecryptKey": "Введите ключ расшифровки:",
        "KeyTooShort": "Ключ слишком короткий. Он должен содержать не менее %d символов.",
        "ConfirmCryptKey": "Подтвердите ключ шифрования:",
        "KeyNotConfirmed": "Ключ не подтверждён. Введите его ещё раз.",
        "ArchiveIsReadOnly": "Архив доступен только для чтения",
        "CanNotCreateArchive": "Этот компонент не может создать архив",
        "CannotCreateDir": "Невозможно создать каталог",
        "SelectADirectory": "Выберите каталог:",
        "Ok": "OK",
        "Cancel": "Отменить",
        "Information": "Информация",
        "Warning": "Предупреждение",
        "Confirmation": "Подтверждение",
        "Error": "Ошибка",
        "CanNotBuildTempFileName": "Невозможно создать имя временного файла",
        "Yes": "&Да",
        "YesToAll": "Да для вс&ех",
        "No": "&Нет",
        "AFile": "Файл",
        "CanContinue": "Хотите продолжить ?",
        "UnknownVersion": "Неизвестная версия",
        "CouldNotUncompressBlock": "Невозможно распаковать блок",
        "AskOverwrite": None,
        "NeedExtractPath": "Необходим путь для извлечения (свойство ExtractPath)",
        "InsertDisk": "Вставьте диск с сегментом #%d в дисковод %s",
        "LocateSegment": "Укажите сегмент #%d архива %s",
        "WrongSegment": "Это не сегмент #%d архива %s !",
        "InsertLastSegment": "Вставьте диск с последним сегментом в дисковод %s",
        "LocateLastSegment": "Укажите последний сегмент архива %s",
        "WrongLastSegment": "Это не последний сегмент !",
        "WrongNextSegment": "Этот сегмент не следующий в последовательности",
        "BadCRC": "Ошибка CRC: данные в архиве повреждены",
        "BadKey": "Не удалось расшифровать файл. Введён неверный ключ",
        "ReplaceFile": "Заменить :",
        "WithFile": "Файлом :",
        "ConfirmFileOverwrite": "Подтверждение замены файла",
        "ExtractingFile": "Извлечение %s (%d)",
        "LoadingArchiveContnent": "Загрузка содержимого архива...",
        "UncompressingSolidArchive": "Распаковка непрерывного архива...",
        "CheckingFile": "Проверка %s (%d)",
        "RefusedEntry": "Элемент %s отклонён: %s",
        "ClimbsOutOfFolder": "папка \"..\" в его имени поместила бы его вне папки назначения",
        "StrayColon": "двоеточие не после буквы диска поместило бы его вне папки назначения",
        "EndsInDotOrSpace": "часть имени оканчивается точкой или пробелом",
        "ReservedDeviceName": "\"%s\" — зарезервированное имя устройства",
        "IsALink": "%s является ссылкой; через неё ничего не записывается",
        "IsNotAFolder": "%s не является папкой",
        "IsAFolder": "%s является папкой",
        "IsASpecialFile": "%s не является обычным файлом (FIFO, сокет или устройство) и остаётся как есть",
        "IsNotARegularFile": "%s не является обычным файлом и остаётся как есть",
        "CannotCreateFolder": "Не удаётся создать папку %s: %s",
    }),
    "Spanish": ("cp1252", {
        "BadSignature": 'Firma incorrecta: el archivo "%s" no es un archivo comprimido válido',
        "FileNameNeeded": '"Archiver" necesita la propiedad "FileName"',
        "SystemMessage": "Mensaje del sistema",
        "AcceptArchiveFailed": "Este archivo comprimido no se puede usar",
        "EnterCryptKey": "Introduzca la clave de cifrado:",
        "EnterDecryptKey": "Introduzca la clave de descifrado:",
        "KeyTooShort": "La clave es demasiado corta. Debe contener al menos %d caracteres.",
        "ConfirmCryptKey": "Confirme la clave de cifrado:",
        "KeyNotConfirmed": "No se pudo confirmar la clave. Introdúzcala de nuevo.",
        "ArchiveIsReadOnly": "El archivo comprimido es de sólo lectura",
        "CanNotCreateArchive": "Este componente no puede crear un archivo comprimido",
        "CannotCreateDir": "No se puede crear el directorio",
        "SelectADirectory": "Seleccione un directorio:",
        "Ok": "Aceptar",
        "Cancel": "Cancelar",
        "Information": "Información",
        "Warning": "Advertencia",
        "Confirmation": "Confirmación",
        "Error": "Error",
        "CanNotBuildTempFileName": "No se puede crear un nombre de archivo temporal",
        "Yes": "&Si",
        "YesToAll": "Si a &Todo",
        "No": "&No",
        "AFile": "Archivo",
        "CanContinue": "¿ Desea continuar ?",
        "UnknownVersion": "Versión desconocida",
        "CouldNotUncompressBlock": "No se pudo descomprimir el bloque",
        "AskOverwrite": None,
        "NeedExtractPath": "Se necesita una ruta para la extracción (propiedad ExtractPath)",
        "InsertDisk": "Inserte el disco del segmento #%d en la unidad %s",
        "LocateSegment": "Localice el segmento #%d del archivo %s",
        "WrongSegment": "¡ Éste no era el segmento #%d del archivo %s !",
        "InsertLastSegment": "Inserte el disco que contiene el último segmento en la unidad %s",
        "LocateLastSegment": "Localice el último segmento del archivo %s",
        "WrongLastSegment": "¡ Éste no es el último segmento !",
        "WrongNextSegment": "Este segmento no es el siguiente de la secuencia",
        "BadCRC": "CRC incorrecto: los datos guardados en el archivo están dañados",
        "BadKey": "No se pudo descifrar el archivo. La clave introducida es incorrecta",
        "ReplaceFile": "Reemplazar :",
        "WithFile": "Con :",
        "ConfirmFileOverwrite": "Confirmar reemplazo de archivo",
        "ExtractingFile": "Extrayendo %s (%d)",
        "LoadingArchiveContnent": "Cargando el contenido del archivo...",
        "UncompressingSolidArchive": "Descomprimiendo archivo sólido...",
        "CheckingFile": "Comprobando %s (%d)",
        "RefusedEntry": "Entrada %s rechazada: %s",
        "ClimbsOutOfFolder": "su carpeta \"..\" lo colocaría fuera de la carpeta de destino",
        "StrayColon": "dos puntos que no siguen a una letra de unidad lo colocarían fuera de la carpeta de destino",
        "EndsInDotOrSpace": "una parte del nombre termina en punto o espacio",
        "ReservedDeviceName": "\"%s\" es un nombre de dispositivo reservado",
        "IsALink": "%s es un vínculo; no se escribe nada a través de él",
        "IsNotAFolder": "%s no es una carpeta",
        "IsAFolder": "%s es una carpeta",
        "IsASpecialFile": "%s no es un archivo normal (FIFO, socket o dispositivo) y se deja como está",
        "IsNotARegularFile": "%s no es un archivo normal y se deja como está",
        "CannotCreateFolder": "No se puede crear la carpeta %s: %s",
    }),
}

FORMAT = re.compile(r"%[sd]")
HEX = set("0123456789abcdefABCDEF")


def literal(text, codepage):
    """The C++ literal of text in codepage; every byte of a non-ASCII character is an
    escape (a Big5 trail byte can be an ASCII letter or a backslash)."""
    out = ['"']
    after_escape = False
    for ch in text:
        data = ch.encode(codepage)
        if len(data) == 1 and 0x20 <= data[0] < 0x7F:
            if after_escape and ch in HEX:
                out.append('" "')  # end the escape before a hex digit extends it
            out.append('\\' + ch if ch in '"\\' else ch)
            after_escape = False
        else:
            out.extend("\\x%02X" % b for b in data)
            after_escape = True
    out.append('"')
    return "".join(out)


def check(language, texts):
    english = LANGUAGES["English"][1]
    for name in BASE + EXTR + REFUSAL:
        if name not in texts:
            sys.exit(f"{language}: no text for {name}")
        text = texts[name]
        if text is not None and FORMAT.findall(text) != FORMAT.findall(english[name] or ""):
            sys.exit(f"{language}: {name} does not keep the format patterns of English")
    extra = set(texts) - set(BASE + EXTR + REFUSAL)
    if extra:
        sys.exit(f"{language}: unknown texts {sorted(extra)}")


def table(language, kind, names, texts, codepage):
    suffix = {"TBaseMessageTable": "Base", "TExtrMessageTable": "Extr", "TRefusalMessageTable": "Refusal"}[kind]
    lines = [f"const {kind} {language}{suffix}Messages = {{"]
    for name in names:
        text = texts[name]
        if text is None:
            lines.append(f"    .{name} = nullptr,  // not set by this language")
            continue
        lit = literal(text, codepage)
        note = f"  // {text}" if not text.isascii() else ""
        lines.append(f"    .{name} = {lit},{note}")
    lines.append("};")
    return lines


PAGES = {"cp1252": "Western European code page 1252", "cp950": "traditional Chinese Big5 (code page 950)",
         "cp1251": "Cyrillic code page 1251"}


def render(language):
    codepage, texts = LANGUAGES[language]
    check(language, texts)
    lines = [
        f"// {language} texts of the message catalogue, in the {PAGES[codepage]}.",
        "// Generated by scripts/gen_messages.py; change the texts there and run it again.",
        '#include "archiver/messages_tables.h"',
        "",
    ]
    lines += table(language, "TBaseMessageTable", BASE, texts, codepage)
    lines.append("")
    lines += table(language, "TExtrMessageTable", EXTR, texts, codepage)
    lines.append("")
    lines += table(language, "TRefusalMessageTable", REFUSAL, texts, codepage)
    return "\n".join(lines) + "\n"


def main():
    checking = "--check" in sys.argv[1:]
    stale = []
    for language in LANGUAGES:
        path = ROOT / "archiver" / f"messages_{language.lower()}.cpp"
        content = render(language)
        if checking:
            if not path.exists() or path.read_text(encoding="utf-8") != content:
                stale.append(str(path.relative_to(ROOT)))
        else:
            path.write_text(content, encoding="utf-8")
    if stale:
        sys.exit("out of date: " + ", ".join(stale))


if __name__ == "__main__":
    main()
