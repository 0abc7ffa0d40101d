// Records every message box shown while it lives; answers with a chosen button (default: the box's
// default button). Restores the previous sink when destroyed.
#pragma once

#include <mutex>
#include <vector>

#include "platform/MessageBox.h"

class MsgBoxRecorder {
public:
    MsgBoxRecorder();
    ~MsgBoxRecorder();
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    std::vector<MessageBoxCall> Calls() const;
    size_t Count() const;
    MessageBoxCall Last() const;
    void Clear();
    // 0: answer with the default button.
    void SetAnswer(int answer);

private:
    mutable std::mutex m_mutex;
    std::vector<MessageBoxCall> m_calls;
    int m_answer = 0;
    MessageBoxSink m_previous;
};
