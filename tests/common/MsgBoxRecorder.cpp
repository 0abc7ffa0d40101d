/*
 * Puts a sink in place of the current one that stores each call and returns an answer at once; the
 * destructor puts the earlier sink back. One mutex guards both the list and the answer.
 */
#include "tests/common/MsgBoxRecorder.h"

MsgBoxRecorder::MsgBoxRecorder()
{
    m_previous = SetMessageBoxSink([this](const MessageBoxCall& call) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        // Zero cannot be a chosen answer: it selects the default for this call's type.
        return m_answer ? m_answer : MessageBoxDefaultAnswer(call.type);
    });
}

MsgBoxRecorder::~MsgBoxRecorder() { SetMessageBoxSink(std::move(m_previous)); }

std::vector<MessageBoxCall> MsgBoxRecorder::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

size_t MsgBoxRecorder::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
}

MessageBoxCall MsgBoxRecorder::Last() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.empty() ? MessageBoxCall{} : m_calls.back();
}

void MsgBoxRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void MsgBoxRecorder::SetAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
}
