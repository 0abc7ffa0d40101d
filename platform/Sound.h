// Wave playback by file name (in place of PlaySound): asynchronous, looped or once, with or without
// interrupting a sound that is playing, over a replaceable sound service. The system service plays
// through Qt Multimedia; where there is no audio output it plays nothing and says so once in the
// log. Tests install a recorder.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_FILENAME = 0x00020000;

class SoundService {
public:
    virtual ~SoundService() = default;
    // Plays the wave file (CP1251 path); false when nothing starts: a missing or unreadable file,
    // no audio output, or SND_NOSTOP while a sound plays (that sound goes on).
    virtual bool Play(const std::string& path, DWORD flags) = 0;
    // Stops whatever plays.
    virtual void Stop() = 0;
};

// Installs a service (null restores the system's); returns the previous one. Not owned.
SoundService* SetSoundService(SoundService* service);
SoundService& GetSoundService();

// PlaySound of a file name; a null name stops any sound.
BOOL PlaySoundA(const char* sound, HANDLE module, DWORD flags);

// A sound service that plays nothing and records every call, in order.
class SoundRecorder : public SoundService {
public:
    struct Call {
        std::string path;  // empty for a stop
        DWORD flags = 0;
        bool started = false;
    };

    bool Play(const std::string& path, DWORD flags) override;
    void Stop() override;

    std::vector<Call> Calls() const;
    // The calls as short words: "loop <name>", "once <name>", "stop"; ", kept" marks a play that
    // left a playing sound alone.
    std::vector<std::string> Log() const;
    void Clear();
    // The file name of the sound that plays now (empty when none).
    std::string Playing() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::string m_strPlaying;
    bool m_bLooping = false;
};
