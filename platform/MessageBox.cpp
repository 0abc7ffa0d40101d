/*
 * Routes each message box to the installed sink, or prints it and picks the default answer when
 * there is none. MessageBoxA packs its arguments into a MessageBoxCall, replacing null text and
 * caption, and returns the sink's answer unchanged.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

#include "platform/Cp1251.h"

namespace {
std::mutex g_sinkMutex;
MessageBoxSink g_sink;
}  // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    MessageBoxSink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}

int MessageBoxDefaultAnswer(UINT type)
{
    // Rows follow the MB_ button-set values, columns the default button; shorter sets repeat their
    // last button. MB_YESNO | MB_DEFBUTTON2 is 0x104, which gives row 4, column 1: IDNO.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},             // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},            // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
    };
    const UINT kind = type & MB_TYPEMASK;
    if (kind >= sizeof(buttons) / sizeof(buttons[0]))
        return IDOK;
    UINT def = (type & MB_DEFMASK) >> 8;
    if (def > 2)
        def = 0;
    return buttons[kind][def];
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    MessageBoxCall call;
    call.owner = owner;
    call.text = text ? text : "";
    call.caption = caption ? caption : "Ошибка";
    call.type = type;

    // The sink is copied under the lock and called after its release, so it may open another box
    // or install a new sink without deadlocking.
    MessageBoxSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        return sink(call);

    std::fprintf(stderr, "[%s]\n%s\n", Cp1251ToUtf8(call.caption).c_str(), Cp1251ToUtf8(call.text).c_str());
    return MessageBoxDefaultAnswer(type);
}
