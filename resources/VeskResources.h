// The workstation's resources: the string table (data-file paths, messages, captions, command
// prompts, status-bar panes), the menus and the toolbar. LoadVeskResources registers them all; the
// program calls it before anything reads a path, and tests that run program code call it too.
#pragma once

#include "platform/WinTypes.h"

// Resource ids.
constexpr UINT IDR_MAINFRAME = 129;
constexpr UINT IDR_VESKSYSTYPE = 132;
constexpr UINT IDS_START_IMPOSSIBLE = 62000;
constexpr UINT IDP_OLE_INIT_FAILED = 100;
constexpr UINT IDP_SOCKETS_INIT_FAILED = 101;

// Data-file paths, relative to the program's folder.
constexpr UINT IDS_PATH_DOCUMENT = 60000;
constexpr UINT IDS_PATH_DEVICE_TYPES = 60004;
constexpr UINT IDS_PATH_SCHEME1 = 60005;
constexpr UINT IDS_PATH_SCHEME2 = 60006;
constexpr UINT IDS_PATH_SCHEME = 60007;
constexpr UINT IDS_PATH_PORTS = 60008;
constexpr UINT IDS_PATH_SEGMENTS = 60009;
constexpr UINT IDS_PATH_DEVICES = 60010;
constexpr UINT IDS_PATH_ALARM_SOUND = 60014;
constexpr UINT IDS_PATH_REMINDER_SOUND = 60015;
constexpr UINT IDS_PATH_PRINTOUT = 60016;
constexpr UINT IDS_PATH_ARCHIVE = 60017;
constexpr UINT IDS_PATH_RIGHTS = 60018;
constexpr UINT IDS_PATH_OUT_CHANNELS = 60022;
constexpr UINT IDS_PATH_ACTION_BAR_IMAGE = 60023;
constexpr UINT IDS_PATH_MODEMS = 60024;
constexpr UINT IDS_PATH_UNCHECKED = 60027;
constexpr UINT IDS_PATH_ADJUST = 60028;

// Commands of the "Работа" menu.
constexpr UINT ID_VIEW_LOGIN = 302;
constexpr UINT ID_VIEW_ARCHIVE = 303;
constexpr UINT ID_VIEW_ADJUST = 304;
constexpr UINT ID_VIEW_RAS_USERS = 305;

// Status-bar panes.
constexpr UINT ID_INDICATOR_PORT1 = 61100;
constexpr UINT ID_INDICATOR_PORT2 = 61101;
constexpr UINT ID_INDICATOR_CONTROL = 61102;  // the station in control
constexpr UINT ID_INDICATOR_PORTS = 61104;
constexpr UINT ID_INDICATOR_PORT3 = 61105;

void LoadVeskResources();
