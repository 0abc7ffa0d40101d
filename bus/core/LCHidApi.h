// The one owner of hidapi's process-wide state: every call that sets the library up, lists or opens
// converters, or closes one goes through here, one at a time for the whole process (and so must any
// reader of the global error text, hid_error(NULL)). Reads and writes on an open converter stay
// with its port and take no part in this lock, so that the ports poll their lines side by side.
//
// Why (hidapi 0.13.1, hidraw backend, linux/hid.c): hid_init, hid_exit, hid_enumerate, hid_open and
// hid_open_path free and replace one static string, last_global_error_str, on every call
// (hid_enumerate and hid_open_path run hid_init again first), and hid_error(NULL) hands out that
// very pointer: two threads in these calls at once free it twice. hid_init also reads the C locale
// (setlocale(LC_CTYPE, NULL)) that the error texts are converted with. hid_write, hid_read_timeout
// and hid_close touch only their own device (its descriptor and its own error text); a close takes
// the lock all the same, so that every call that makes or ends a handle keeps to one rule, at no
// cost (closes are rare).
#pragma once

#include <string>

struct hid_device_;

class LCHidApi {
public:
    // Sets hidapi up once (later calls do nothing). Called on the user-interface thread before the
    // first port thread starts; Open does it too, should a caller come first.
    static void Init();
    // hid_open under the process-wide lock: the converter with this serial number, or nullptr.
    static hid_device_* Open(unsigned short vendorId, unsigned short productId, const std::wstring& serial);
    // hid_close under the process-wide lock; nullptr is ignored.
    static void Close(hid_device_* device);
};
