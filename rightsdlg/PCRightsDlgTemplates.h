// The templates of the rights dialogs (ids, controls, rectangles in dialog units), registered with
// the dialog layer before a rights dialog is created.
#pragma once

#include "platform/WinTypes.h"

constexpr UINT IDD_RAS_USERS = 463;
constexpr UINT IDD_LOGIN = 468;
constexpr UINT IDD_ACCESS_DENIED = 469;
constexpr UINT IDD_CHANGE_PASSWORD = 470;

// Control ids.
constexpr UINT IDC_RAS_PROMPT = 1044;
constexpr UINT IDC_RAS_GROUPS = 1180;
constexpr UINT IDC_RAS_RIGHTS = 1181;
constexpr UINT IDC_RAS_GROUP_DESC = 1183;
constexpr UINT IDC_RAS_RIGHT_DESC = 1184;
constexpr UINT IDC_RAS_NOTE = 1185;
constexpr UINT IDC_RAS_RIGHTS_CAPTION = 1186;
constexpr UINT IDC_RAS_LOGIN = 1188;  // "Вход"; "Активировать" in the editor
constexpr UINT IDC_RAS_LOGIN_LIST = 1189;
constexpr UINT IDC_RAS_PASSWORD = 1190;
constexpr UINT IDC_RAS_LOGIN_EDIT = 1191;
constexpr UINT IDC_RAS_CHANGE_PASSWORD = 1193;
constexpr UINT IDC_RAS_LOGOUT = 1194;
constexpr UINT IDC_RAS_CONFIRM = 1197;
constexpr UINT IDC_RAS_REMOVE_PASSWORD = 1198;
constexpr UINT IDC_RAS_USERS_PASSWORD = 1584;

// Style bits of template items: an edit that hides what is typed; a static whose text wraps, from
// the top left.
constexpr DWORD PC_ES_PASSWORD = 0x0020;
constexpr DWORD PC_SS_WRAP = 0x2000;

// Registers the four templates (again: replaces them).
void PCRegisterRightsDlgTemplates();

class CDialogEx;
// Gives the dialog's edits and statics the styles of their template items; called before the
// controls are bound.
void PCApplyTemplateStyles(CDialogEx& dialog);
