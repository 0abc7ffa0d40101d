// Message boxes (in place of MessageBoxA). A sink decides how a box is shown: the application installs
// one that shows a real dialog, tests install one that records. Without a sink the box is printed to
// standard error and answered with its default button, so nothing ever blocks headless.
#pragma once

#include <functional>
#include <string>

#include "platform/WinTypes.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxCall {
    HWND owner = nullptr;
    std::string text;     // CP1251
    std::string caption;  // CP1251
    UINT type = 0;
};

using MessageBoxSink = std::function<int(const MessageBoxCall&)>;

// Installs a sink (an empty one restores the headless default); returns the previous sink.
// Safe from any thread; the sink itself is called on the calling thread.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

// The answer of the default button of a box of the given type.
int MessageBoxDefaultAnswer(UINT type);

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
