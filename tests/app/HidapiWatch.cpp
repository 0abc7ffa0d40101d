// hidapi's hidraw backend frees and replaces one process-wide error text in hid_init, hid_exit,
// hid_enumerate, hid_open and hid_open_path. The memory checks see that text go wrong inside the
// library, the thread checks cannot look into it; so these entry points are wrapped here: each
// forwards to the library and counts in a plain variable of this (checked) code, which the thread
// checks see written by two threads at once when the calls are not made under one lock.
#include <dlfcn.h>
#include <hidapi.h>

#include <cstdlib>

namespace {

unsigned long g_sharedStateCalls = 0;

template <class F>
F Library(const char* name)
{
    void* entry = dlsym(RTLD_NEXT, name);
    if (!entry)
        std::abort();
    return reinterpret_cast<F>(entry);
}

}  // namespace

extern "C" {

int hid_init(void)
{
    static const auto next = Library<int (*)(void)>("hid_init");
    ++g_sharedStateCalls;
    return next();
}

int hid_exit(void)
{
    static const auto next = Library<int (*)(void)>("hid_exit");
    ++g_sharedStateCalls;
    return next();
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    static const auto next = Library<hid_device_info* (*)(unsigned short, unsigned short)>("hid_enumerate");
    ++g_sharedStateCalls;
    return next(vendor_id, product_id);
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number)
{
    static const auto next = Library<hid_device* (*)(unsigned short, unsigned short, const wchar_t*)>("hid_open");
    ++g_sharedStateCalls;
    return next(vendor_id, product_id, serial_number);
}

hid_device* hid_open_path(const char* path)
{
    static const auto next = Library<hid_device* (*)(const char*)>("hid_open_path");
    ++g_sharedStateCalls;
    return next(path);
}

}  // extern "C"
