// The dialog templates of the side panels (action bar 401, alarm strip 402, clock 457, alarm list
// 460) and their control ids.
#pragma once

#include "platform/WinTypes.h"

constexpr UINT IDD_ACTION_BAR = 401;
constexpr UINT IDD_ALARM_MSG = 402;
constexpr UINT IDD_CURRENT_DATE_TIME = 457;
constexpr UINT IDD_ALARM_LIST = 460;

// Action bar.
constexpr UINT IDC_ACTION_LOGO = 1127;
constexpr UINT IDC_ACTION_LEGEND = 1167;
constexpr UINT IDC_ACTION_SLIDER = 1514;
constexpr UINT IDC_ACTION_TEXT1 = 1515;
constexpr UINT IDC_ACTION_TEXT2 = 1516;
constexpr UINT IDC_ACTION_TEXT3 = 1517;

// Alarm strip.
constexpr UINT IDC_ALARM_TEXT = 1044;
constexpr UINT IDC_ALARM_ACCEPT = 1057;

// Clock.
constexpr UINT IDC_CLOCK_DATE = 1059;
constexpr UINT IDC_CLOCK_TIME = 1061;

// Alarm list.
constexpr UINT IDC_ALARM_LIST = 1038;
constexpr UINT IDC_ALARM_TOTAL_LABEL = 1052;
constexpr UINT IDC_ALARM_TOTAL = 1046;
constexpr UINT IDC_ALARM_SELECTED_LABEL = 1054;
constexpr UINT IDC_ALARM_SELECTED = 1048;
constexpr UINT IDC_ALARM_MODE_LABEL = 1056;
constexpr UINT IDC_ALARM_MODE = 1050;

// Registers the four templates (again: replaces them).
void PCRegisterPanelTemplates();
