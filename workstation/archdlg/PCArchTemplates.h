// The dialog templates of the archive viewer (500), the filter (461) and its pages (137, 138, 139)
// and their control ids.
#pragma once

#include "platform/WinTypes.h"

// Templates are registered by these ids, so they must differ from one another: registering an id
// again replaces the earlier template.
constexpr UINT IDD_ARCH = 500;
constexpr UINT IDD_FILTER = 461;
// The three pages in order: the results, the period with the event types, and the segments.
constexpr UINT IDD_FILTER_TAB1 = 137;
constexpr UINT IDD_FILTER_TAB2 = 138;
constexpr UINT IDD_FILTER_TAB3 = 139;

// The viewer.
constexpr UINT IDC_ARCH_LIST = 1039;
constexpr UINT IDC_ARCH_PREV = 1058;
constexpr UINT IDC_ARCH_NEXT = 1060;
constexpr UINT IDC_ARCH_FIRST = 1062;
constexpr UINT IDC_ARCH_LAST = 1065;
constexpr UINT IDC_ARCH_GOTO = 1067;
constexpr UINT IDC_ARCH_FOLLOW = 1070;
constexpr UINT IDC_ARCH_FILTER = 1071;
// IDC_FILTER_PRINT has the same value. Control ids need to be unique only within one dialog, and
// the two buttons belong to different ones.
constexpr UINT IDC_ARCH_PRINT = 1072;
constexpr UINT IDC_ARCH_PAGE_LABEL = 1073;
constexpr UINT IDC_ARCH_PAGES = 1074;
constexpr UINT IDC_ARCH_COUNT_LABEL = 1075;
constexpr UINT IDC_ARCH_COUNT = 1076;
constexpr UINT IDC_ARCH_SEL_LABEL = 1077;
constexpr UINT IDC_ARCH_SEL = 1078;
constexpr UINT IDC_ARCH_PAGE_EDIT = 1576;

// The filter and its pages.
constexpr UINT IDC_FILTER_PRINT = 1072;
constexpr UINT IDC_FILTER_FROM = 1112;
constexpr UINT IDC_FILTER_TO = 1114;
constexpr UINT IDC_FILTER_SEGMENTS = 1116;
// This id and IDC_FILTER_NONE appear on both the event type page and the segment page, so a click
// has to be handled by the page that owns the button.
constexpr UINT IDC_FILTER_ALL = 1117;
constexpr UINT IDC_FILTER_NONE = 1118;
constexpr UINT IDC_FILTER_DEVICE = 1119;
constexpr UINT IDC_FILTER_TYPES = 1121;
constexpr UINT IDC_FILTER_TAB = 1541;
constexpr UINT IDC_FILTER_APPLY = 1542;
constexpr UINT IDC_FILTER_RESULTS = 1543;
constexpr UINT IDC_FILTER_MONTH = 1544;
constexpr UINT IDC_FILTER_WEEK = 1545;
constexpr UINT IDC_FILTER_DAY = 1546;
constexpr UINT IDC_FILTER_WHOLE = 1547;
constexpr UINT IDC_FILTER_PROGRESS = 1548;
constexpr UINT IDC_FILTER_INFO = 1549;

// Registers the five templates (again: replaces them).
void PCRegisterArchTemplates();
