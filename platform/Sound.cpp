/*
 * Passes PlaySound-style calls to the installed sound service, or to the system one when none is
 * installed, and implements a recorder that logs calls instead of playing. The service is looked
 * up again on each call, so a swap takes effect from the next one. The installed pointer is only
 * borrowed: its object must stay alive until another is set. The recorder guards its call list and
 * playing state with one mutex.
 */
#include "platform/Sound.h"

namespace {
SoundService* g_installed = nullptr;

std::string BaseName(const std::string& path)
{
    // Either separator counts, so "snd\a.wav" and "snd/a.wav" both give "a.wav".
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

SoundService& SystemSoundService();  // SoundQt.cpp

SoundService* SetSoundService(SoundService* service)
{
    SoundService* previous = g_installed;
    g_installed = service;
    return previous;
}

SoundService& GetSoundService() { return g_installed ? *g_installed : SystemSoundService(); }

BOOL PlaySoundA(const char* sound, HANDLE, DWORD flags)
{
    if (!sound) {
        GetSoundService().Stop();
        return TRUE;
    }
    return GetSoundService().Play(sound, flags) ? TRUE : FALSE;
}

bool SoundRecorder::Play(const std::string& path, DWORD flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A sound played once is taken as finished by the next call: the recorder has no clock.
    const bool busy = !m_strPlaying.empty() && m_bLooping;
    // Only a loop can hold its place: while one plays, a SND_NOSTOP call is logged with started
    // false and the loop's name stays; without the flag the new sound takes over.
    const bool started = !((flags & SND_NOSTOP) && busy);
    m_calls.push_back({path, flags, started});
    if (started) {
        m_strPlaying = BaseName(path);
        m_bLooping = (flags & SND_LOOP) != 0;
    }
    return started;
}

void SoundRecorder::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({std::string(), 0, false});
    m_strPlaying.clear();
    m_bLooping = false;
}

std::vector<SoundRecorder::Call> SoundRecorder::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> SoundRecorder::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const Call& c : m_calls) {
        if (c.path.empty()) {
            out.push_back("stop");
            continue;
        }
        std::string word = ((c.flags & SND_LOOP) ? "loop " : "once ") + BaseName(c.path);
        if (!c.started)
            word += ", kept";
        out.push_back(word);
    }
    return out;
}

void SoundRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The playing state stays, so a loop begun before the clear still refuses SND_NOSTOP calls.
    m_calls.clear();
}

std::string SoundRecorder::Playing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strPlaying;
}
