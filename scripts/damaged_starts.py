#!/usr/bin/env python3
"""Starts the real workstation on damaged copies of the sample installation and records its boxes.

Each case copies Bin/, Object/ and Data/ of the build tree to <work>/<case>/, damages one file
there (or none, for the forms that must start clean), hashes every file of the copy, and starts
Bin/VESKSys on its own Xvfb display with openbox, its own XDG_RUNTIME_DIR (mode 0700, which holds
the program's instance lock) and QT_SCALE_FACTOR=2 (bigger text for the OCR), in a network
namespace of its own (unshare -n, loopback up) so that its station link has TCP port 7998 to itself. Every box shown before the main frame has been quiet for
a few seconds is grabbed (tools/screengrab for the whole screen, xwd for the box), read with
tesseract (rus+eng) and answered with Enter (Escape if it stays). The program is then stopped by its
PID with SIGTERM (SIGKILL after a grace time); openbox and Xvfb are stopped by their PIDs. The copy
is hashed again (changes under Object/Data/Arch/ and Unchecked.tbl are the program's own to make),
and the rows "Конфигурация системы" of the archive are read with sqlite3 to check the exact causes.

QMessageBox copies its text to the clipboard on Ctrl+C only on Windows builds of Qt, hence the OCR.
The OCR text is compared with blanks, case, quote forms and Cyrillic/Latin look-alikes folded (a
phrase 90 % alike is taken and noted); the archive rows are compared exactly.

Needs: Xvfb, openbox, xdotool, xwd (x11-apps), tesseract-ocr with tesseract-ocr-rus, and the built
build/Bin/VESKSys and build/tools/screengrab/screengrab. Run as:

    python3 scripts/damaged_starts.py [--build build] [--work DIR] [--out DIR] [--only NAME ...]

It prints one line per case (PASS/FAIL and why) and writes, per case, the screenshots, the OCR text
and run.json into --out. Each start is limited to --limit seconds (default 45); cases run one
after another. Runs side by side share nothing: each run takes a fresh work folder (/tmp/dmg-XXXX
unless --work is given; --out defaults to its out/), Xvfb picks a free display itself (-displayfd)
and each start has its own runtime folder and network namespace. Without unshare (not root) the
starts share the machine's TCP port 7998: the run says so.
"""

import argparse
import difflib
import hashlib
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

FRAME_TITLE = "Тесморин-М КСБ"
WARNING_HEAD = "Не все файлы конфигурации системы прочитаны:"
FOLDER = "это папка, а не файл"
# Written by the program in a run: the archive, and the disarmed list at the close.
OWN_WRITES = ("Object/Data/Arch", "Object/Data/Settings/Unchecked.tbl")
SEG = "Object/Data/Segments/Segments.table"
PTPIP = "Object/Data/PTPIP/PTPIP.ini"
PORT1 = "Object/Data/PTPIP/Port0001.ini"
WSINI = "Object/Data/Settings/Workstation.ini"


def c(s):
    return s.encode("cp1251")


# A damage: (op, rel, *args); may_change gives the files a start writes again, with their bytes after. Ops: edit (from, to) at the first place, empty, half, folder, lf,
# remove, write (bytes).
CASES = [
    # Type file that Devices.ini gives for the QX72 device.
    dict(name="qx72_name_qx73", damage=[("edit", "Data/Devices/QX72.ini", b"QX72", b"QX73")],
         named="Data/Devices/QX72.ini",
         phrases=['название типа "Тесморин-М QX73" не соответствует строке 4 "QX72.ini" списка типов',
                  'без каналов: Device002.ini'], unwatched=["Прожектор"],
         forbid=["Object/Data/Devices/Device002.ini", "отличается одним знаком", "от типа QX42"]),
    dict(name="qx72_empty", damage=[("empty", "Data/Devices/QX72.ini")], named="Data/Devices/QX72.ini",
         phrases=['устройства типа "Тесморин-М QX72" без каналов: Device002.ini'], unwatched=["Прожектор"],
         forbid=["Object/Data/Devices/Device002.ini", "отличается одним знаком"]),
    dict(name="qx72_folder", damage=[("folder", "Data/Devices/QX72.ini")], named="Data/Devices/QX72.ini",
         phrases=[FOLDER, 'устройства типа "Тесморин-М QX72" без каналов: Device002.ini'], unwatched=["Прожектор"],
         forbid=["Object/Data/Devices/Device002.ini", "отличается одним знаком"]),
    dict(name="qx72_name_no_text", damage=[("edit", "Data/Devices/QX72.ini", c("Тесморин-М QX72"),
                                            c("Тесморин-М QX") + b"\x01\x98")],
         named="Data/Devices/QX72.ini",
         phrases=['устройства типа "Тесморин-М QX72" без каналов: Device002.ini'], unwatched=["Прожектор"],
         forbid=["Object/Data/Devices/Device002.ini", "отличается одним знаком"]),
    # A segment's device number (the first record, line 12, of device 0001A001).
    dict(name="seg_33_bits", damage=[("edit", SEG, b"0001A001\r\n", b"10001A001\r\n")], named=SEG,
         phrases=['строка 12: серийный номер "10001A001" больше 32 бит, принят 0001A001'], forbid=["FFFFFFFF"]),
    dict(name="seg_read_in_part", damage=[("edit", SEG, b"0001A001\r\n", b"0001A001x\r\n")], named=SEG,
         phrases=['строка 12: серийный номер "0001A001x" прочитан как 0001A001'], forbid=["FFFFFFFF"]),
    dict(name="seg_100_more_digits", damage=[("edit", SEG, b"0001A001\r\n", b"0001A001" + b"0123456789" * 10 + b"\r\n")],
         named=SEG, phrases=["строка 12", "больше 32 бит, принят 23456789",
                             'участок "Север: устройство" не контролируется'], unwatched=["Север: устройство"],
         forbid=["FFFFFFFF"]),
    dict(name="seg_1mib_digits", damage=[("edit", SEG, b"0001A001\r\n", b"0001A001" + b"0" * (1 << 20) + b"\r\n")],
         named=SEG, phrases=["строка 12", "больше 32 бит, принят 00000000",
                             'участок "Север: устройство" не контролируется'], unwatched=["Север: устройство"],
         forbid=["FFFFFFFF"]),
    # Folders in place of files read whole; a file "keep" inside each must stay as it is.
    dict(name="folder_segments", damage=[("folder", SEG)], named=SEG, phrases=[FOLDER], archive=False,
         caption="Запуск системы невозможен", forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    dict(name="folder_scheme", damage=[("folder", "Object/Schemes/Scheme.table")], named="Object/Schemes/Scheme.table",
         phrases=[FOLDER], archive=False, caption="Схема не загружена",
         forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    dict(name="folder_ras", damage=[("folder", "Object/Data/Settings/RAS.dbc")], named="Object/Data/Settings/RAS.dbc",
         phrases=[FOLDER], archive=False, caption="Запуск системы невозможен",
         forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    dict(name="folder_modem", damage=[("folder", "Object/Data/Settings/Modem.tbl")], named="Object/Data/Settings/Modem.tbl",
         phrases=[FOLDER], archive=False, caption="Запуск системы невозможен",
         forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    dict(name="folder_outchannels", damage=[("folder", "Object/Data/Settings/OutChannels.tbl")],
         named="Object/Data/Settings/OutChannels.tbl", phrases=[FOLDER], archive=False, caption="Предупреждение",
         forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    dict(name="folder_adjust", damage=[("folder", "Object/Data/Settings/Adjust.tbl")],
         named="Object/Data/Settings/Adjust.tbl", phrases=[FOLDER], archive=False,
         caption="Настройка управления чувствительностью",
         forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    dict(name="folder_arch", damage=[("folder", "Object/Data/Arch/Arch.db")], named="Object/Data/Arch/Arch.db",
         phrases=[FOLDER], archive=False, caption="Архив событий",
         forbid=["ошибка 5", "unable to open", "Отказано в доступе"]),
    # Load report.
    dict(name="state_path_no_text", damage=[("edit", "Data/Devices/In1.ini", b"States", b"Stat\x98\x01s")],
         named="Data/Devices/Stat<98h><01h>s/InStates.ini",
         phrases=['Data/Devices/Stat<98h><01h>s/InStates.ini" не прочитан'], no_raw=b"Stat\x98\x01s"),
    dict(name="devstates_half", damage=[("half", "Data/Devices/States/DevStates.ini")],
         named="Data/Devices/States/DevStates.ini",
         phrases=['файл прочитан не полностью, состояния с номера 3 могут быть без названий; файл повреждён: в списке 4 '
                  'состояний, а у канала устройства их 7'],
         archive_phrases=['состояния с номера 3 могут быть без названий; файл повреждён: в списке 4 состояний, а у '
                          'канала устройства их 7']),
    dict(name="ptpip_name_twice", damage=[("edit", "Object/Data/PTPIP/PTPIP.ini", b"Port0002.ini\r\n",
                                           b"Port0002.ini\r\nPort0002.ini\r\n")],
         named="Object/Data/PTPIP/PTPIP.ini", phrases=['строка 3 повторяет имя "Port0002.ini", порт загружен один раз'],
         forbid=["Не опрашиваются порты"]),
    dict(name="devices_name_twice", damage=[("edit", "Data/Devices/Devices.ini", b"QX42.ini\r\n",
                                             b"QX42.ini\r\nQX42.ini\r\n")],
         named="Data/Devices/Devices.ini",
         phrases=['строка 4 повторяет имя "QX42.ini", тип устройства загружен один раз']),
    dict(name="port_false_lost", damage=[("edit", "Object/Data/PTPIP/Port0001.ini", b"false\r\n100\r\n", b"250\r\n")],
         named="Object/Data/PTPIP/Port0001.ini",
         phrases=['в строке 4 число вместо "false"; время ожидания ответа 250 мс из строки 4, файл не изменён']),
    # Forms that read as the loaders read them: no box at all.
    dict(name="clean_sample", damage=[], clean=True),
    dict(name="clean_seg_cyrillic_a", damage=[("edit", SEG, b"0001A001\r\n", b"0001\xc0001\r\n")], clean=True),
    dict(name="clean_seg_blanks_0x", damage=[("edit", SEG, b"|0001A001\r\n", b"|  0x0001A001\r\n")], clean=True),
    dict(name="clean_seg_sign_lower", damage=[("edit", SEG, b"|0001A001\r\n", b"|+0001a001\r\n")], clean=True),
    dict(name="clean_device_forms",
         damage=[("edit", "Object/Data/Devices/Device003.ini", b"\x004\x002\x0000020001\x0004h\x0038400",
                  b"\x00x\x00 +2\x00  20001\x00 0x04\x00 38400 "),
                 ("edit", "Object/Data/Devices/Device005.ini", b"10h", b"0x10")], clean=True),
    dict(name="clean_counts_blanks", damage=[("edit", "Data/Devices/QX21.ini", b"\r\n1\r\n3\r\n0\r\n",
                                              b"\r\n1 \r\n 3\r\n0\t\r\n")], clean=True),
    dict(name="clean_lf_ends", damage=[("lf", r) for r in (
        "Object/Data/Devices/DeviceItm.ini", "Data/Devices/Devices.ini", "Object/Data/PTPIP/PTPIP.ini",
        "Object/Data/PTPIP/Port0001.ini", "Data/Devices/QX21.ini", "Data/Devices/In1.ini",
        "Data/Devices/States/InStates.ini", SEG, "Object/Data/Settings/Workstation.ini")], clean=True),
    # Ports and the workstation's settings: the port list that names no port file, time-outs that
    # lost their "false" line, a port number held by two files, a speed with no code, an address
    # beyond IPv4; then their legal forms.
    dict(name="ptpip_empty", damage=[("empty", PTPIP)], named=PTPIP,
         phrases=["список портов пуст, ни один порт не загружен"]),
    dict(name="ptpip_missing", damage=[("remove", PTPIP)], named=PTPIP, may_add=[PTPIP],
         phrases=["файл не найден и создан пустым, ни один порт не загружен"]),
    dict(name="ptpip_cut_line_2", damage=[("edit", PTPIP, b"Port0002.ini\r\n", b"Port00")], named=PTPIP,
         phrases=['строка 2 "Port00" без конца строки не называет файла порта, порт не загружен'],
         forbid=["Object/Data/PTPIP/Port00\""]),
    dict(name="ptpip_cut_line_1", damage=[("edit", PTPIP, b"Port0001.ini\r\nPort0002.ini\r\n", b"Port00")],
         named=PTPIP, phrases=['строка 1 "Port00" без конца строки не называет файла порта, порт не загружен'],
         forbid=["Object/Data/PTPIP/Port00\""]),
    dict(name="port_timeout_250ms_line_4", damage=[("edit", PORT1, b"false\r\n100\r\n", b"250ms\r\n")], named=PORT1,
         phrases=['строка 4: время ожидания ответа "250ms" прочитано как 250 мс, файл не изменён']),
    dict(name="port_timeout_line_4_blank_after", damage=[("edit", PORT1, b"false\r\n100\r\n", b"250\r\n\r\n")],
         named=PORT1, phrases=["время ожидания ответа 250 мс из строки 4, файл не изменён"], forbid=["принято 100"]),
    dict(name="port_number_twice", damage=[("edit", PTPIP, b"Port0002.ini\r\n", b"Port0002.ini\r\nPort0003.ini\r\n"),
                                           ("write", "Object/Data/PTPIP/Port0003.ini", b"2\r\n38400\r\nFFh\r\nfalse\r\n100\r\n")],
         named="Object/Data/PTPIP/Port0003.ini",
         phrases=['номер порта 2 уже открыт по строке 2 списка портов ("Port0002.ini"), порт открыт один раз, файл не изменён'],
         threads_as="clean_sample"),
    dict(name="port_speed_99999999", damage=[("edit", PORT1, b"38400", b"99999999")], named=PORT1,
         phrases=["строка 2: скорость 99999999 не поддерживается преобразователем, сохранена как есть"]),
    dict(name="settings_allowed_999", damage=[("edit", WSINI, b"AllowedStations=127.0.0.2",
                                               b"PowerOffOnExit=0\r\nAllowedStations=999.1.1.1")], named=WSINI,
         phrases=['строка 4: станция "999.1.1.1" в AllowedStations не является адресом (число "999" адреса IPv4 не '
                  'от 0 до 255), пропущена'], forbid=["PowerOffOnExit", "строка 3"]),
    dict(name="clean_port_forms", damage=[("edit", PORT1, b"38400", b"115200"), ("edit", PORT1, b"FFh", b"1Ah"),
                                          ("edit", PORT1, b"100", b"250")], clean=True),
    dict(name="clean_settings_allowed_forms", damage=[("edit", WSINI, b"AllowedStations=127.0.0.2",
                                                       b"PowerOffOnExit=1\r\nAllowedStations=127.0.0.2, ::1, post3.local, 10.0.0.255")],
         clean=True),
    # Segments, the device list and type files: what leaves segments unwatched names its file (with
    # its line); missing devices are asked of once, after the file that lost them is named.
    dict(name="seg_type_line_deleted", damage=[("edit", SEG, b"|0|0|0|0|A01|0\r\n", b"")], named=SEG,
         phrases=["строка 2:", "поле 5 (номер устройства) не числовое"],
         unwatched=["Север: устройство", "Котельная: зона 1"]),
    dict(name="seg_type_line_1mib", damage=[("edit", SEG, b"|0|0|0|0|A01|0\r\n", b"|" * (1 << 20) + b"\r\n")],
         named=SEG, phrases=["строка 2: поле 5 (номер устройства) не числовое"],
         unwatched=["Север: устройство", "Котельная: зона 1"]),
    dict(name="seg_empty_number", damage=[("edit", SEG, b"|0001A001\r\n", b"|\r\n")], named=SEG,
         phrases=['строка 12: номер устройства не указан, участок "Север: устройство" не контролируется'],
         unwatched=["Север: устройство"]),
    dict(name="seg_number_blank_x", damage=[("edit", SEG, b"0001A001\r\n", b"0001A001 x\r\n")], named=SEG,
         phrases=['строка 12: серийный номер "0001A001 x" прочитан как 0001A001']),
    dict(name="deviceitm_missing", damage=[("remove", "Object/Data/Devices/DeviceItm.ini")],
         named="Object/Data/Devices/DeviceItm.ini",
         phrases=["Не загружено ни одного устройства", "файл не найден: устройства не загружены",
                  "Список оборудования прочитан не полностью"],
         archive_phrases=["файл не найден: устройства не загружены"],
         unwatched=["Север: устройство"], forbid=["не найдено в списке оборудования"]),
    dict(name="deviceitm_empty", damage=[("empty", "Object/Data/Devices/DeviceItm.ini")],
         named="Object/Data/Devices/DeviceItm.ini", phrases=["Не загружено ни одного устройства", "файл пуст"],
         archive_phrases=["файл пуст: устройства не загружены"], unwatched=["Север: устройство"], forbid=["не найдено в списке оборудования"]),
    dict(name="deviceitm_folder", damage=[("folder", "Object/Data/Devices/DeviceItm.ini")],
         named="Object/Data/Devices/DeviceItm.ini", phrases=["Не загружено ни одного устройства", FOLDER],
         archive_phrases=[FOLDER], unwatched=["Север: устройство"], forbid=["не найдено в списке оборудования"]),
    dict(name="deviceitm_no_text", damage=[("edit", "Object/Data/Devices/DeviceItm.ini", b"Device000", b"Dev\x01ce000")],
         named="Object/Data/Devices/DeviceItm.ini", phrases=["Не загружено ни одного устройства"],
         archive_phrases=["строки не являются именами файлов устройств"], unwatched=["Север: устройство"], forbid=["не найдено в списке оборудования"]),
    dict(name="device_serial_one_char", damage=[("edit", "Object/Data/Devices/Device001.ini", b"00004201", b"00004211")],
         named="Object/Data/Devices/Device001.ini",
         phrases=["серийный номер 00004211 отличается одним знаком от номера 00004201"], unwatched=["Ворота: калитка"]),
    dict(name="device_type_tolvek", damage=[("edit", "Object/Data/Devices/Device003.ini", c("Сирвел-200"), c("Толвек-40"))],
         named="Object/Data/Devices/Device003.ini", phrases=['тип устройства "Толвек-40" не найден в файлах типов',
                  'тип "Толвек-40" вместо типа "Сирвел-200" участков с номером 00020001'],
         unwatched=["Юг: зона 1"], forbid=["Ombrex2440.ini", "Омбрекс 24-40"]),
    dict(name="device_type_x21", damage=[("edit", "Object/Data/Devices/Device004.ini", b"QX21", b"X21")],
         named="Object/Data/Devices/Device004.ini", phrases=['тип устройства "Тесморин-М X21" не найден в файлах типов',
                  'тип "Тесморин-М X21" вместо типа "Тесморин-М QX21" участков с номером 0001A002'],
         unwatched=["Восток: зона 1"], forbid=["QX21.ini"]),
    dict(name="device_address_ffffffff", damage=[("edit", "Object/Data/Devices/Device001.ini", b"02h", b"FFFFFFFF")],
         named="Object/Data/Devices/Device001.ini", phrases=['адрес "FFFFFFFF" больше FFh, принят FFh']),
    dict(name="type_chanel_file_twice", damage=[("edit", "Data/Devices/QX21.ini", b"In2.ini", b"In1.ini")],
         named="Data/Devices/QX21.ini", phrases=['строка 7 повторяет файл канала "In1.ini" строки 6'],
         unwatched=["Север: зона 2"]),
    # Wide type lines (extra type words, every field typed as written) read fast and start clean.
    dict(name="clean_seg_type_line_256kib", damage=[("edit", SEG, b"|A01|0\r\n", b"|A01|0" + b"|0" * (128 << 10) + b"\r\n")],
         clean=True),
    dict(name="clean_seg_type_line_1mib", damage=[("edit", SEG, b"|A01|0\r\n", b"|A01|0" + b"|0" * (512 << 10) + b"\r\n")],
         clean=True),
    # Two files of port 1, the first under another name: the second, said unchanged, keeps its bytes;
    # the file without its time-out is the only one written, the list is neither written nor named.
    dict(name="port_number_twice_other_name",
         damage=[("write", PTPIP, b"Line.ini\r\nPort0001.ini\r\nPort0003.ini\r\n"),
                 ("write", "Object/Data/PTPIP/Line.ini", b"1\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"),
                 ("write", PORT1, b"1\r\n19200\r\n05h\r\nfalse\r\n777\r\n"),
                 ("write", "Object/Data/PTPIP/Port0003.ini", b"3\r\n38400\r\nFFh\r\nfalse\r\n")],
         named=PORT1, may_change={"Object/Data/PTPIP/Port0003.ini": b"3\r\n38400\r\nFFh\r\nfalse\r\n100\r\n"},
         phrases=['номер порта 1 уже открыт по строке 1 списка портов ("Line.ini"), порт открыт один раз, файл не изменён'],
         forbid=['PTPIP/PTPIP.ini"', 'PTPIP/Line.ini"', 'PTPIP/Port0003.ini"']),
    # The segments and a device file disagree on a type: the side no type file holds is named, with
    # its line; both where both types are known. A device file the device list lacks names the list.
    dict(name="seg_type_trailing_blank", damage=[("edit", SEG, c("|Тесморин-М QX21|Вход|Вход 1|0001A002"),
                                                  c("|Тесморин-М QX21 |Вход|Вход 1|0001A002"))], named=SEG,
         phrases=['строка 19: тип устройства "Тесморин-М QX21 " (с пробелом в конце) не найден в файлах типов, устройство '
                  'с номером 0001A002 в файле "Device004.ini" типа "Тесморин-М QX21"'],
         unwatched=["Восток: зона 1"], forbid=["Devices/Device004.ini"]),
    dict(name="seg_type_both_known", damage=[("edit", SEG, c("|Тесморин-М QX21|Вход|Вход 1|0001A002"),
                                              c("|Тесморин-М QX31|Вход|Вход 1|0001A002"))], named=SEG,
         phrases=['строка 19: тип "Тесморин-М QX31" вместо типа "Тесморин-М QX21" устройства с номером 0001A002 в файле '
                  '"Device004.ini"', 'Devices/Device004.ini": ',
                  'тип "Тесморин-М QX21" вместо типа "Тесморин-М QX31" участков с номером 0001A002'],
         archive_phrases=['строка 19: тип "Тесморин-М QX31" вместо типа "Тесморин-М QX21"',
                          'тип "Тесморин-М QX21" вместо типа "Тесморин-М QX31" участков с номером 0001A002'],
         unwatched=["Восток: зона 1"]),
    dict(name="deviceitm_line_deleted", damage=[("edit", "Object/Data/Devices/DeviceItm.ini", b"Device003.ini\r\n", b"")],
         named="Object/Data/Devices/DeviceItm.ini",
         phrases=['файл "Device003.ini" устройства типа "Сирвел-200" с номером 00020001 не указан в списке, устройство не '
                  'загружено', 'Устройство типа "Сирвел-200" с номером 00020001 не найдено в списке оборудования'],
         archive_phrases=['файл "Device003.ini" устройства типа "Сирвел-200" с номером 00020001 не указан в списке'],
         unwatched=["Юг: зона 1"]),
]


def damage(root, ops):
    for op, rel, *args in ops:
        path = os.path.join(root, rel)
        if op == "edit":
            data = open(path, "rb").read()
            at = data.find(args[0])
            if at < 0:
                raise SystemExit(f"{rel}: the sample no longer holds {args[0][:40]!r}")
            open(path, "wb").write(data[:at] + args[1] + data[at + len(args[0]):])
        elif op == "empty":
            open(path, "wb").close()
        elif op == "half":
            data = open(path, "rb").read()
            open(path, "wb").write(data[:len(data) // 2])
        elif op == "folder":
            if os.path.isdir(path):
                shutil.rmtree(path)
            elif os.path.exists(path):
                os.remove(path)
            os.makedirs(path)
            open(os.path.join(path, "keep"), "wb").write(b"the operator's")
        elif op == "remove":
            os.remove(path)
        elif op == "write":
            open(path, "wb").write(args[0])
        elif op == "lf":
            data = open(path, "rb").read()
            open(path, "wb").write(data.replace(b"\r\n", b"\n"))


def hashes(root):
    out = {}
    for top in ("Bin", "Object", "Data"):
        for d, dirs, files in os.walk(os.path.join(root, top)):
            for n in dirs:
                out[os.path.relpath(os.path.join(d, n), root)] = "dir"
            for n in files:
                p = os.path.join(d, n)
                h = hashlib.sha256()
                with open(p, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                out[os.path.relpath(p, root)] = h.hexdigest()
    return out


# Letters the OCR takes for one another (Cyrillic and Latin look-alikes), each to one form.
LOOKALIKE = str.maketrans("авеёкмнорстухАВЕЁКМНОРСТУХ“”„«»‘’'`", "abeekmhopctyxabeekmhopctyx\"\"\"\"\"\"\"\"\"")


def norm(s):
    return re.sub(r"\s+", "", s).lower().translate(LOOKALIKE)


def seen(phrase, text):
    """Exact after norm(), else the best window of the OCR text 90 % alike: 'exact', 'approx' or ''."""
    p, t = norm(phrase), norm(text)
    if p in t:
        return "exact"
    m = difflib.SequenceMatcher(None, autojunk=False)
    m.set_seq2(p)
    for i in range(0, max(1, len(t) - len(p) + 1)):
        m.set_seq1(t[i:i + len(p)])
        if m.real_quick_ratio() >= 0.9 and m.quick_ratio() >= 0.9 and m.ratio() >= 0.9:
            return "approx"
    return ""


def start_xvfb():
    """Xvfb on a display it picks itself (no race with other runs): (process, display number)."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "2560x2048x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    data = b""
    with os.fdopen(r, "rb") as f:
        while not data.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                break
            data += chunk
    if not data.strip().isdigit():
        xvfb.terminate()
        xvfb.wait(5)
        raise SystemExit("Xvfb gave no display")
    return xvfb, int(data)


def own_network():
    """The command prefix that gives a start its own network namespace, or [] where it cannot."""
    prefix = ["unshare", "-n", "sh", "-c", 'ip link set lo up; exec "$0"']
    try:
        ok = subprocess.run(prefix + ["true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        ok = False
    return prefix if ok else []


def x(env, *args, timeout=5):
    try:
        r = subprocess.run(args, env=env, capture_output=True, timeout=timeout)
        return r.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return ""


def windows(env, pid):
    out = []
    for w in x(env, "xdotool", "search", "--onlyvisible", "--pid", str(pid)).split():
        out.append((w, x(env, "xdotool", "getwindowname", w).strip()))
    return out


def xwd_to_ppm(data):
    """A ZPixmap XWD of 24/32 bits per pixel as a binary PPM."""
    u = lambda i: int.from_bytes(data[i * 4:i * 4 + 4], "big")
    header, width, height, bpp, line = u(0), u(4), u(5), u(11), u(12)
    ncolors = u(19)
    if bpp not in (24, 32):
        return None
    pixels = data[header + ncolors * 12:]
    step = bpp // 8
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = pixels[y * line:y * line + width * step]
        o = y * width * 3
        rgb[o + 0:o + width * 3:3] = row[2::step]
        rgb[o + 1:o + width * 3:3] = row[1::step]
        rgb[o + 2:o + width * 3:3] = row[0::step]
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb)


def grab_box(env, win, out, stem, grabber):
    subprocess.run([grabber, os.path.join(out, stem + ".png")], env=env, capture_output=True, timeout=15)
    text = ""
    try:
        data = subprocess.run(["xwd", "-silent", "-id", win], env=env, capture_output=True, timeout=15).stdout
        ppm = xwd_to_ppm(data) if data else None
        if ppm:
            ppm_path = os.path.join(out, stem + ".ppm")
            open(ppm_path, "wb").write(ppm)
            # The page layout may split a box's lines into columns; one block of text reads them whole.
            for psm in ("3", "6"):
                r = subprocess.run(["tesseract", ppm_path, "-", "-l", "rus+eng", "--psm", psm], capture_output=True,
                                   timeout=60)
                text += r.stdout.decode("utf-8", "replace") + "\n"
            os.remove(ppm_path)
    except (subprocess.TimeoutExpired, OSError) as e:
        text = f"(no OCR: {e})"
    open(os.path.join(out, stem + ".txt"), "w").write(text)
    return text


def archive_rows(root):
    db = os.path.join(root, "Object/Data/Arch/Arch.db")
    if not os.path.isfile(db):
        return []
    try:
        con = sqlite3.connect(f"file:{db}?mode=ro&immutable=1", uri=True)
        con.text_factory = bytes
        rows = con.execute("SELECT segment, message FROM Arch ORDER BY id").fetchall()
        con.close()
    except sqlite3.Error as e:
        return [(b"", f"(archive not read: {e})".encode("cp1251", "replace"))]
    return [(bytes(s), bytes(m)) for s, m in rows]


def threads(pid):
    """The program's threads: all, and its own (unnamed, so "VESKSys"; Qt names the ones it starts,
    and its pooled host lookups come and go)."""
    names = []
    try:
        for t in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{t}/comm") as f:
                names.append(f.read().strip())
    except OSError:
        return {}
    return dict(threads=len(names), own_threads=names.count("VESKSys"))


def start(case, args):
    name = case["name"]
    root = os.path.join(args.work, name)
    out = os.path.join(args.out, name)
    for p in (root, out, root + ".run"):
        if os.path.exists(p):
            shutil.rmtree(p)
    os.makedirs(out)
    for top in ("Bin", "Object", "Data"):
        shutil.copytree(os.path.join(args.build, "Bin" if top == "Bin" else top), os.path.join(root, top), symlinks=True)
    damage(root, case["damage"])
    before = hashes(root)
    os.mkdir(root + ".run", 0o700)
    procs = []
    result = dict(name=name, boxes=[], outcome="")
    try:
        xvfb, display = start_xvfb()
        procs.append(xvfb)
        result["display"] = display
        env = dict(os.environ, DISPLAY=f":{display}", XDG_RUNTIME_DIR=root + ".run", QT_SCALE_FACTOR="2")
        env.pop("WAYLAND_DISPLAY", None)
        procs.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        log = open(os.path.join(out, "program.log"), "wb")
        # exec keeps the PID: the program is the process started here.
        app = subprocess.Popen(args.netns + [os.path.join(root, "Bin/VESKSys")], cwd=root, env=env, stdout=log, stderr=log)
        started = time.time()
        procs.append(app)
        deadline = time.time() + args.limit
        frame_since = None
        while time.time() < deadline:
            if app.poll() is not None:
                result["outcome"] = f"ended by itself, status {app.returncode}"
                break
            wins = windows(env, app.pid)
            boxes = [w for w in wins if w[1] and not w[1].startswith(FRAME_TITLE)]
            if boxes:
                win, caption = boxes[0]
                time.sleep(1.0)
                stem = f"box{len(result['boxes']) + 1}"
                text = grab_box(env, win, out, stem, args.grabber)
                result["boxes"].append(dict(caption=caption, text=text, shot=os.path.join(out, stem + ".png")))
                for key in ("Return", "Escape", "Escape"):
                    x(env, "xdotool", "windowactivate", "--sync", win, "key", key)
                    t = time.time()
                    while time.time() - t < 3 and win in [w[0] for w in windows(env, app.pid)]:
                        time.sleep(0.2)
                    if win not in [w[0] for w in windows(env, app.pid)]:
                        break
                frame_since = None
                continue
            if any(w[1].startswith(FRAME_TITLE) for w in wins):
                frame_since = frame_since or time.time()
                result.setdefault("frame_seconds", round(frame_since - started, 1))
                if time.time() - frame_since >= args.quiet:
                    result["outcome"] = "main frame up"
                    result.update(threads(app.pid))
                    break
            time.sleep(0.3)
        else:
            result["outcome"] = "time limit reached (hang?)"
        if app.poll() is None:
            subprocess.run([args.grabber, os.path.join(out, "frame.png")], env=env, capture_output=True, timeout=15)
            app.send_signal(signal.SIGTERM)
            t = time.time()
            try:
                result["status_after_sigterm"] = app.wait(15)
                result["sigterm_seconds"] = round(time.time() - t, 2)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait(5)
                result["status_after_sigterm"] = "killed (SIGTERM not obeyed in 15 s)"
        log.close()
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(5)
        shutil.rmtree(root + ".run", ignore_errors=True)
    after = hashes(root)
    changed = sorted(k for k in before if k in after and before[k] != after[k])
    removed = sorted(k for k in before if k not in after)
    added = sorted(k for k in after if k not in before)
    result.update(changed=changed, removed=removed, added=added)
    rows = [(s.decode("cp1251", "replace"), m) for s, m in archive_rows(root)]
    result["config_rows"] = [m.decode("cp1251", "replace") for s, m in rows if s == "Конфигурация системы"]
    result["unwatched_rows"] = [s for s, m in rows if m.decode("cp1251", "replace") == "неопределено"]
    result["raw_rows"] = [m for s, m in rows]
    return root, result


def judge(case, root, r, results=()):
    why, notes = [], []
    own = lambda k: k.startswith(OWN_WRITES)
    # A file the case lets the start write again must hold what it gives.
    meant = lambda k: k in r["changed"] and open(os.path.join(root, k), "rb").read() == case.get("may_change", {}).get(k)
    foreign = [k for k in r["changed"] + r["removed"] + r["added"]
               if not own(k) and not meant(k) and not (k in r["added"] and k in case.get("may_add", []))]
    if foreign:
        why.append("files changed: " + ", ".join(foreign))
    if r["outcome"].startswith("time limit"):
        why.append("hang: " + r["outcome"])
    texts = [b["text"] for b in r["boxes"]]
    ocr = "\n".join(texts)
    rows = "\n".join(r["config_rows"])
    every_row = b"\n".join(r["raw_rows"]).decode("cp1251", "replace")
    if case.get("clean"):
        if r["boxes"]:
            why.append("box on a clean start: " + " | ".join(b["caption"] + ": " + b["text"][:200] for b in r["boxes"]))
        if r["config_rows"]:
            why.append("archived as damaged: " + r["config_rows"][0][:200])
        if r["outcome"] != "main frame up":
            why.append("outcome: " + r["outcome"])
        return why, notes
    if not r["boxes"]:
        why.append("no box")
        return why, notes

    def in_box(phrase, what):
        how = seen(phrase, ocr)
        if not how:
            why.append(f"box lacks (OCR) {what}{phrase!r}")
        elif how == "approx":
            notes.append(f"OCR matched {what}{phrase[:50]!r} 90 %")

    path = f"{root}/{case['named']}"
    in_box(path if case.get("archive", True) is False else f'"{path}"', "the file ")
    if case.get("caption") and case["caption"] not in [b["caption"] for b in r["boxes"]]:
        why.append("no box titled " + case["caption"])
    for p in case.get("phrases", []):
        in_box(p, "")
    for p in case.get("forbid", []):
        if norm(p) in norm(ocr) or p in every_row:
            why.append(f"forbidden phrase seen {p!r}")
    if case.get("archive", True):
        entry = [row for row in r["config_rows"] if row.startswith(f'Файл "{path}"')]
        if len(entry) != 1:
            why.append(f"{len(entry)} archive rows for the file")
        for row in entry:
            cause = row[len(f'Файл "{path}"'):]
            parts = [p for p in cause.rstrip(";").split("; ")]
            if len(parts) != len(set(parts)):
                why.append("a cause told twice: " + cause[:200])
            for p in case.get("archive_phrases", case.get("phrases", [])):
                if p not in cause and p not in rows:
                    why.append(f"archive lacks {p!r}")
    if case.get("threads_as"):
        base = [b for b in results if b["name"] == case["threads_as"] and "own_threads" in b]
        if base and r.get("own_threads") != base[0]["own_threads"]:
            why.append(f"{r.get('own_threads')} threads of its own, {base[0]['own_threads']} in {case['threads_as']}")
        elif not base:
            notes.append(f"{r.get('own_threads')} threads of its own ({case['threads_as']} not run)")
    for seg in case.get("unwatched", []):
        in_box(seg, "the segment ")
        if seg not in r["unwatched_rows"]:
            why.append(f"no archive row {seg}|неопределено")
    if case.get("no_raw"):
        raw = [m for m in r["raw_rows"] if case["no_raw"] in m]
        if raw:
            why.append(f"{len(raw)} archive rows hold the raw bytes")
    return why, notes


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "build"))
    ap.add_argument("--work", help="folder of the copies (default: a fresh /tmp/dmg-XXXX)")
    ap.add_argument("--out", help="folder of the results (default: <work>/out)")
    ap.add_argument("--limit", type=float, default=45, help="seconds per start")
    ap.add_argument("--quiet", type=float, default=8, help="seconds of main frame with no box before the stop")
    ap.add_argument("--only", nargs="*", help="case names")
    args = ap.parse_args()
    args.grabber = os.path.join(args.build, "tools/screengrab/screengrab")
    for tool in ("Xvfb", "openbox", "xdotool", "xwd", "tesseract"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is not installed")
    args.work = args.work or tempfile.mkdtemp(prefix="dmg-")
    args.out = args.out or os.path.join(args.work, "out")
    os.makedirs(args.out, exist_ok=True)
    args.netns = own_network()
    print(f"work: {args.work}, out: {args.out}"
          + ("" if args.netns else "; no network namespace (unshare -n failed): starts share TCP port 7998"))
    cases = [c_ for c_ in CASES if not args.only or c_["name"] in args.only]
    results, failed = [], 0
    print("skipped: QX72.ini unreadable (a mode of 000 does not stop root)")
    for case in cases:
        root, r = start(case, args)
        why, notes = judge(case, root, r, results)
        r["notes"] = notes
        r["verdict"] = "FAIL" if why else "PASS"
        r["why"] = why
        failed += bool(why)
        r.pop("raw_rows")
        json.dump(r, open(os.path.join(args.out, case["name"], "run.json"), "w"), ensure_ascii=False, indent=1)
        results.append(r)
        files = ", ".join(r["changed"] + ["+" + a for a in r["added"]] + ["-" + d for d in r["removed"]]) or "none"
        print(f"{r['verdict']} {case['name']}: {len(r['boxes'])} box(es) "
              f"[{'; '.join(b['caption'] for b in r['boxes'])}], {r['outcome']}"
              f" (frame at {r.get('frame_seconds', '-')} s, SIGTERM obeyed in {r.get('sigterm_seconds', '-')} s),"
              f" files changed: {files}"
              + "".join("\n    " + w for w in why + ["(" + n + ")" for n in notes]), flush=True)
    print(f"{len(results)} starts, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
