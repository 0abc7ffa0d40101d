// The system's sound service: Qt Multimedia's sound effect, one sound at a time.
#include <sys/stat.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include <cstdio>

#include "platform/Cp1251.h"
#include "platform/Sound.h"

namespace {

class QtSoundService : public SoundService {
public:
    bool Play(const std::string& path, DWORD flags) override
    {
        const std::string native = Cp1251ToUtf8(path);
        struct stat st {};
        if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;  // a missing sound plays nothing, without a message
        if (!QCoreApplication::instance() || !HasOutput())
            return false;
        if ((flags & SND_NOSTOP) && m_effect && m_effect->isPlaying())
            return false;
        if (!m_effect)
            m_effect = new QSoundEffect(QCoreApplication::instance());  // goes with the application
        m_effect->stop();
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(native));
        if (m_effect->source() != url)
            m_effect->setSource(url);
        m_effect->setLoopCount((flags & SND_LOOP) ? QSoundEffect::Infinite : 1);
        m_effect->play();
        return true;
    }

    void Stop() override
    {
        if (m_effect)
            m_effect->stop();
    }

private:
    // Asked once: without an output device every sound stays silent, which the log says once.
    bool HasOutput()
    {
        if (m_checked)
            return m_hasOutput;
        m_checked = true;
        m_hasOutput = !QMediaDevices::defaultAudioOutput().isNull();
        if (!m_hasOutput)
            std::fprintf(stderr, "VESKSys: no audio output device; alarm sounds are not played\n");
        return m_hasOutput;
    }

    QPointer<QSoundEffect> m_effect;
    bool m_checked = false;
    bool m_hasOutput = false;
};

}  // namespace

SoundService& SystemSoundService()
{
    static QtSoundService service;
    return service;
}
